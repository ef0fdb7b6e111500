// The character's frame: the movement, action and damage steps, the settling after them, the
// move-stop event and the dialog eye motion.
#include "characters/BaseCharacterObject.h"
#include "properties/GlobalFeel.h"
#include "characters/BaseCharacterTemplate.h"
#include "world/manager/ObjectManager.h"

namespace {

constexpr int kModeRun = 0;    // MM_RUN
constexpr int kModeSquat = 3;  // MM_SQUAT
constexpr int kModeFall = 9;   // MM_FALL
constexpr int kIdleFlags = 1 | 2;  // ACTANIM_LOOP + ACTANIM_SOUND
// The speed limit of a settling step: none that matters, the carried velocity decides.
constexpr float kSettlingSpeed = 10000.0f;
// How long a character may stand before it counts as stopped.
constexpr double kMoveStopSeconds = 0.2;

bool IsWalkAnimation(int mode, int animation) {
  if (mode == kModeRun) return animation >= 1 && animation <= 25;
  if (mode == kModeSquat)
    return (animation >= 31 && animation <= 38) || (animation >= 120 && animation <= 127);
  return false;
}

}  // namespace

void CBaseCharacterObject::ResetFrameFlags() {
  MovedThisFrame = false;
  RotatedThisFrame = false;
}

void CBaseCharacterObject::UpdateFrame(const CGameTime& time) {
  CObjectManager* manager = gObjectManager;
  const uint64_t stamp = manager ? manager->Registry.GetStamp(this) : 0;
  auto alive = [&] { return !manager || manager->Registry.IsAlive(this, stamp); };
  PlayMovement();
  if (!alive()) return;
  PlayAction();
  if (!alive()) return;
  PlayDamageEffects();
  if (!alive()) return;

  // Characters stay upright.
  if (Rotation.x != 0 || Rotation.z != 0) SetRotation(Vector(0, Rotation.y, 0, 1));
  const int mode = CurrentMovementMode;
  if (!AtRest && !RotatedThisFrame &&
      (mode == kModeRun || mode == kModeSquat || mode == kModeFall || Dead)) {
    if (!IsPlayerCharacter() || mode == kModeFall)
      MoveAndRotateCharacter(CVector3(0, 0, 0), kSettlingSpeed, 0, 0, 0);
    if (!alive()) return;
  }
  if (time == LastUpdateTime) return;
  const CVector3 position(Position);
  if (position.x == LastUpdatePosition.x && position.y == LastUpdatePosition.y &&
      position.z == LastUpdatePosition.z) {
    // A walk still shown by a character that stands: it gets its idle choice.
    if (IsWalkAnimation(mode, ChannelRecords[0].Animation)) {
      ActivateAnimationByUniidIfDiff(1, ChooseIdleAnimation(), kIdleFlags,
                                     eventtype{gEventNone, 0}, -1, -1, -1);
      if (!alive()) return;
    }
  }
  LastUpdateTime = time;
  LastUpdatePosition = position;

  if (Moving && time.TimeDifference(LastMoveTime) > kMoveStopSeconds) {
    const auto* t = CharacterTemplate();
    Moving = false;
    if (t && t->Send_movement_events && !CallScript("OnMoveStop")) return;
  }

  // The dialog's eye motion eases in over the interpolation time, holds, and eases out before
  // its end.
  const float h = DialogHeadMotion[0], v = DialogHeadMotion[1], d = DialogHeadMotion[2];
  if (h == 0 && v == 0 && d == 0) return;
  const double f = gGlobalFeel ? gGlobalFeel->Eyes_rotation_interpolation_time : 0.04;
  const double t = time.TimeDifference(CGameTime::ZERO) - DialogHeadMotionStart;
  double weight;
  if (d - t >= f) {
    weight = t < f ? t / f : 1.0;
  } else if (t > d) {
    DialogHeadMotion[0] = DialogHeadMotion[1] = DialogHeadMotion[2] = 0;
    weight = 0;
  } else {
    weight = (d - t) / f;
  }
  SetEyeAngles(float(weight * h), float(weight * v));
}

void CBaseCharacterObject::SetDialogHeadMotion(float horizontal, float vertical, float duration) {
  DialogHeadMotion[0] = horizontal;
  DialogHeadMotion[1] = vertical;
  DialogHeadMotion[2] = duration;
  DialogHeadMotionStart = CGameTime(GetGameTicks()).TimeDifference(CGameTime::ZERO);
}
