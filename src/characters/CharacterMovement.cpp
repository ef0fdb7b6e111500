// The movement step: a wish, a speed, the MOVE flags and a turn become a velocity, integrated
// with gravity and handed to the collision solver; the legs follow with their animation.
#include <cmath>

#include "characters/BaseCharacterObject.h"
#include "characters/BaseCharacterTemplate.h"
#include "characters/MovementModes.h"
#include "characters/WeaponObject.h"
#include "characters/WeaponTemplate.h"
#include "core/Console.h"
#include "core/GlobalTimer.h"
#include "properties/GameDebugFeel.h"
#include "properties/GlobalFeel.h"
#include "render/Camera.h"
#include "render/CameraController.h"
#include "world/manager/WorldDialogs.h"
#include "world/manager/ObjectManager.h"

namespace {

constexpr int kLoopSound = ACTANIM_LOOP | ACTANIM_SOUND;
// The channel masks: the action channel (the upper body) and the movement channel (the legs),
// which the action channel follows while no action runs.
constexpr int kActionChannel = 1;
constexpr int kMovementChannel = 2;
constexpr int kWorldStopped = 0x200;
constexpr int kNoAnimationChange = 0x100000;  // MOVE_TOWARDS: the path follower animates
// The settling step is one very long step: at a gravity of -500 it asks the solver for a fall of
// 500 * 10 * 10 / 2 = 25000 units, so the character lands on whatever lies below.
constexpr float kSettleSeconds = 10.0f;
constexpr int kRangedWeapon = 1;     // Weapon_type
constexpr int kAutomaticTargeting = 1;  // the camera controller's targeting system

// Zero when no frame time is set. IntegrateVelocity therefore divides by its step only after
// testing that it is above zero.
float FrameStep() { return CObjectManager::FrameElapsed ? *CObjectManager::FrameElapsed : 0; }

bool Reports() { return gGameDebugFeel && gGameDebugFeel->Report_movement_params; }

void Report(const char* label, const CVector3& v) {
  if (Reports()) CConsole::print("%s%f %f %f", label, v.x, v.y, v.z);
}

bool Finite(const CVector3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// An angle brought into (-180, 180]; fmod keeps a huge value from looping.
float Wrap180(float a) {
  a = std::fmod(a, 360.0f);
  if (a <= -180.0f) a += 360.0f;
  if (a > 180.0f) a -= 360.0f;
  return a;
}

// Brings an angle into the range from 0 up to 360: -90 gives 270, 450 gives 90.
float Wrap360(float a) {
  a = std::fmod(a, 360.0f);
  return a < 0 ? a + 360.0f : a;
}

bool Backward(int flags) { return flags & MOVE_BACKWARD; }
bool Sideways(int flags) { return flags & (MOVE_STRAFE_LEFT | MOVE_STRAFE_RIGHT); }

// Backward wins over sideways.
float BySide(int flags, float forward, float sideways, float backward) {
  if (Backward(flags)) return backward;
  return Sideways(flags) ? sideways : forward;
}

float AirFriction() { return gGlobalFeel ? gGlobalFeel->Air_friction : 200.0f; }

// The product is taken in double and rounded to the nearest tick, so that a short time does not
// lose ticks to float precision.
CGameTime After(const CGameTime& now, float seconds) {
  return now + CGameTime(int64_t(std::llround(double(seconds) * CGlobalTimer::GetFrequency())));
}

bool DialogRunning() { return gWorldDialogs && gWorldDialogs->IsDialogRunning(); }

const CWeaponTemplate* WeaponTemplateOf(const CBaseObject* weapon) {
  return weapon ? dynamic_cast<const CWeaponTemplate*>(weapon->Template) : nullptr;
}

}  // namespace

// The diagonals are tested before the plain directions, and backward before forward. With
// contradicting flags the earlier test decides: forward and backward together give 2, left and
// right together give 3. ChooseGroundAnimation uses the code less one as an index, so the numbers
// must keep the order of the animation blocks.
int MoveDirectionCode(int flags) {
  const bool f = flags & MOVE_FORWARD, b = flags & MOVE_BACKWARD;
  const bool l = flags & MOVE_STRAFE_LEFT, r = flags & MOVE_STRAFE_RIGHT;
  if (b && l) return 7;
  if (b && r) return 8;
  if (f && l) return 5;
  if (f && r) return 6;
  if (b) return 2;
  if (l) return 3;
  if (r) return 4;
  return f ? 1 : 0;
}

// The meaning of flags depends on kind: MOVE bits for 0 and 3, a direction code for 1. An unknown
// kind, a missing template or a jump code above 17 gives 0. The result is scaled by the multiplier
// of the weapon in hand, jumps included.
float CBaseCharacterObject::GetMovementSpeed(int kind, int flags) const {
  const CBaseCharacterTemplate* t = CharacterTemplate();
  if (!t) return 0;
  float speed = 0;
  switch (kind) {
    case 0:
      if (flags & MOVE_RUN)
        speed = BySide(flags, t->Run_F_speed, t->Run_LR_speed, t->Run_B_speed);
      else if (flags & MOVE_WALK)
        speed = t->Walk_speed;
      else if (flags & MOVE_SQUAT)
        speed = BySide(flags, t->Croach_F_speed, t->Croach_LR_speed, t->Croach_B_speed);
      else
        speed = BySide(flags, t->Sneak_F_speed, t->Sneak_LR_speed, t->Sneak_B_speed);
      break;
    case 1:
      // Direction codes: 0 up, 1 forward, 2 back, 3 to 6 sideways, 7 and 8 back-sideways; the
      // running jumps add 9.
      if (flags <= 1) speed = t->Jump_F_speed;
      else if (flags == 2 || flags == 7 || flags == 8) speed = t->Jump_B_speed;
      else if (flags <= 6) speed = t->Jump_LR_speed;
      else if (flags <= 10) speed = t->Jump_run_F_speed;
      else if (flags == 11 || flags == 16 || flags == 17) speed = t->Jump_run_B_speed;
      else if (flags <= 15) speed = t->Jump_run_LR_speed;
      break;
    case 3:
      if (flags & MOVE_ULTRASQUAT)
        speed = BySide(flags, t->UltraCroach_F_speed, t->UltraCroach_LR_speed,
                       t->UltraCroach_B_speed);
      else
        speed = BySide(flags, t->Croach_F_speed, t->Croach_LR_speed, t->Croach_B_speed);
      break;
    default:
      return 0;
  }
  if (const CWeaponTemplate* w = WeaponTemplateOf(CurrentWeapon))
    speed *= w->Character_velocity_multiplier;
  return speed;
}

// Moves first and turns last, so the step is integrated with the facing from before this turn. The
// result holds the solver's OBSTACLE bits; 0 also comes back when the world is stopped, the
// character is paralyzed or the step was skipped at rest.
int CBaseCharacterObject::MoveAndRotateCharacter(const CVector3& wishIn, float speedIn, int flags,
                                                 float turnIn, float) {
  RotatedThisFrame = true;
  if ((CObjectManager::FilterFlags && (*CObjectManager::FilterFlags & kWorldStopped)) ||
      Paralyzed)
    return 0;
  // Scripts may hand anything: what is not a number moves and turns nothing.
  const CVector3 wish = Finite(wishIn) ? wishIn : CVector3(0, 0, 0);
  const float speed = std::isfinite(speedIn) ? speedIn : 0;
  const float turn = std::isfinite(turnIn) ? turnIn : 0;

  const CCameraController* control = CObjectManager::GameControl;
  CameraHeading = control && control->IsFreeMode() && gMainCamera
                      ? Wrap180(gMainCamera->camRotation[1])
                      : 0;
  // The body turns at once and the legs lag behind: each turn adds to the twist, which is worked
  // off below, or dropped as soon as the character really moves.
  LegsTwist = Wrap180(turn + LegsTwist);

  const uint64_t stamp = gObjectManager ? gObjectManager->Registry.GetStamp(this) : 0;
  int result = 0;
  bool moved = false;
  // A resting character skips the solver only while nothing pushes it; a pending
  // AdditionalVelocity gets it integrated even with an empty wish.
  const bool still = wish.x == 0 && wish.y == 0 && wish.z == 0 && AdditionalVelocity.x == 0 &&
                     AdditionalVelocity.y == 0 && AdditionalVelocity.z == 0;
  // Without a character template there is no size to collide with and no speed to move by:
  // such a stand-in stays where it is put, as before characters walked.
  if (!(AtRest && still) && CharacterTemplate()) {
    const CVector3 before(Position);
    result = IntegrateVelocity(wish, speed, flags);
    // The character may have been deleted during the step, so no member may be touched before this
    // test. The stamp has to be taken before the step for the same reason.
    if (gObjectManager && stamp && !gObjectManager->Registry.IsAlive(this, stamp)) return result;
    moved = !(result & OBSTACLE_NO_MOVEMENT) && !CVector3(Position).equal(before);
  }

  const CBaseCharacterTemplate* t = CharacterTemplate();
  const float threshold = t ? t->Legs_threshold_angle : 45.0f;
  const float legsSpeed = t ? t->Legs_speed : 180.0f;
  const CGameTime now = gGlobalTimer.GetTime();
  bool turnStarted = false;
  // The end time is set to now as a placeholder. Only a standing character gets a real duration
  // below; for one that moves, the next call finds the time passed and ends the turn.
  if (!LegsTurning && std::fabs(LegsTwist) > threshold) {
    LegsTurning = true;
    turnStarted = true;
    LegsTurnStartTime = now;
    LegsTurnEndTime = now;
  } else if (LegsTurning && now >= LegsTurnEndTime) {
    LegsTurning = false;
  }

  if (!moved) {
    PlayStandingAnimation();
    if (LegsTurning) {
      // A positive twist is a turn to the left. Modes other than running and squatting keep -1:
      // they have no turning animation, but their twist is still worked off.
      const bool left = LegsTwist >= 0;
      int animation = -1;
      if (CurrentMovementMode == MM_RUN)
        animation = left ? CategA_Turn_L : CategA_Turn_R;
      else if (CurrentMovementMode == MM_SQUAT && (MovementFlags & MOVE_ULTRASQUAT))
        animation = left ? CategA_UltraSquat_Turn_L : CategA_UltraSquat_Turn_R;
      else if (CurrentMovementMode == MM_SQUAT)
        animation = left ? CategA_Squat_Turn_L : CategA_Squat_Turn_R;
      if (animation >= 0)
        ActivateAnimationByUniidIfDiff(kMovementChannel, animation, kLoopSound,
                                       eventtype{gEventNone, 0}, -1, -1, -1);
      // A legs speed of nothing would never catch up: the turn ends at once.
      if (turnStarted && legsSpeed > 0)
        LegsTurnEndTime = After(now, std::fabs(LegsTwist) / legsSpeed);
      else if (turnStarted)
        LegsTurning = false;
    }
  } else {
    LegsTwist = 0;
  }

  if (LegsTurning) {
    const float step = legsSpeed * FrameStep();
    // The twist is first cut to the threshold, then reduced by one step towards zero without
    // crossing it. With a threshold of 45, a legs speed of 180 and a frame of 0.02 s, a twist of
    // 50 becomes 45 and then 41.4.
    float twist = std::fmax(-threshold, std::fmin(threshold, LegsTwist));
    if (std::fabs(twist) < step)
      twist = 0;
    else
      twist -= twist > 0 ? step : -step;
    LegsTwist = twist;
  }

  if (turn != 0) {
    Vector r = Rotation;
    // A rotation with z at 180 is rewritten with z near 0 before the turn is added: (180, 30, 180)
    // becomes (0, 150, 0). Since y enters as 180 - y, adding the turn to the old y would turn the
    // other way.
    if (std::lround(r.z) == 180)
      r = Vector(Wrap360(r.x + 180), Wrap360(180 - r.y), Wrap360(r.z + 180), 1);
    SetRotation(Vector(r.x, r.y + turn, r.z, 1));
  }
  return result;
}

// Builds the wanted displacement d from wish, speed, kept velocity and gravity, gives it to the
// solver, then corrects CurrentVelocity by what the solver achieved. The caller must check that
// the character still exists before using it again.
int CBaseCharacterObject::IntegrateVelocity(const CVector3& wish, float speed, int flags) {
  const bool settle = flags & kSettleFlag;
  const float dt = settle ? kSettleSeconds : FrameStep();
  const CVector3 n = wish.normalized();
  const int mode = CurrentMovementMode;
  const bool integrating = mode == MM_RUN || mode == MM_JUMP || mode == MM_SQUAT ||
                           mode == MM_FALL || mode == MM_DEAD || mode == MM_DEAD_HIT;
  if (!integrating) {
    // The take-off does not move the character yet, but it keeps following the wish, so that the
    // jump leaves in the latest direction. Codes from 9 up are left alone.
    if (mode == MM_JUMP_START && CurrentMovementDirection < 9) {
      CurrentMovementDirection = MoveDirectionCode(flags);
      CurrentMovementModeStartDir = n;
    }
    return 0;
  }

  const CVector3 forward = CVector3(GetGlobalDirVector()).normalized();
  const CVector3 right = -CVector3(GetGlobalLeftVector()).normalized();
  if (mode == MM_JUMP && CurrentMovementDirection == 0) {
    // A jump straight up may be pushed once in mid-air; the code keeps it from happening again.
    CVector3 d(0, 0, 0);
    if (flags & MOVE_FORWARD) d = forward;
    else if (flags & MOVE_BACKWARD) d = -forward;
    if (flags & MOVE_STRAFE_LEFT) d = d - right;
    else if (flags & MOVE_STRAFE_RIGHT) d = d + right;
    d.normalize();
    const int code = MoveDirectionCode(flags);
    if (code != 0) {
      CurrentMovementDirection = code;
      CurrentMovementModeStartDir = d;
      AdditionalVelocity = AdditionalVelocity + d * GetMovementSpeed(1, code);
    }
  }
  Report("Entering CurrentVelocity = ", CurrentVelocity);
  Report("Entering AdditionalVelocity = ", AdditionalVelocity);
  Report("Entering moveDir = ", n);

  const bool constant = flags & MOVE_CONSTANT_VELOCITY;
  // A normal step adds the wish to the velocity kept from the last one. A constant-velocity step
  // forgets the kept velocity and ignores pushes; its wish also serves as the distance left, which
  // the displacement may not exceed.
  CVector3 v = n * speed;
  if (constant)
    CurrentVelocity = CVector3(0, 0, 0);
  else
    v = v + CurrentVelocity + AdditionalVelocity;

  const bool flying = AttackFlags & AF_ATT_FLYING;
  CVector3 d;
  if (flying) {
    d = v * dt;
    if (constant && d.length() > wish.length()) d.setLength(wish.length());
    CurrentVelocity = dt > 0 ? d / dt : CurrentVelocity;
  } else {
    // Gravity is left out only for a living character on the ground without a vertical push. A
    // player character on the ground is still pulled down, except in a constant-velocity step.
    const bool grounded = OnGround && !Dead && AdditionalVelocity.y == 0 &&
                          !(IsPlayerCharacter() && !constant);
    const float g = grounded ? 0.0f : (gGlobalFeel ? gGlobalFeel->Gravity : -500.0f);
    CVector3 h(v.x, 0, v.z);
    // In a jump the horizontal part of v is replaced by the start direction at the given speed. A
    // mid-air push therefore steers through CurrentMovementModeStartDir, and v supplies just the
    // vertical part.
    if (mode == MM_JUMP) {
      h = CVector3(CurrentMovementModeStartDir.x, 0, CurrentMovementModeStartDir.z);
      h.setLength(speed);
    }
    // With gravity -500, a frame of 0.02 s and no vertical speed, the step falls 0.1 units and
    // leaves a velocity of -10.
    d = CVector3(h.x * dt, v.y * dt + g * dt * dt / 2, h.z * dt);
    CurrentVelocity = CVector3(h.x, v.y + g * dt, h.z);
    if (dt > 0) {
      const CVector3 average = d / dt;
      // With speed 100 and a frame of 0.05 s the step would be 5 units; if the wish is only 3
      // long, it is cut to 3 and the velocity becomes 60, so the target is not overshot.
      if (constant) {
        CVector3 flat(average.x, 0, average.z);
        flat.setLength(speed);
        d = CVector3(flat.x * dt, d.y, flat.z * dt);
        const float limit = wish.lengthXZ();
        if (d.lengthXZ() > limit) d.setLengthXZ(limit);
        CurrentVelocity = d / dt;
      } else if (average.lengthXZ() > speed) {
        d.setLengthXZ(speed * dt);
        CurrentVelocity.setLengthXZ(speed);
      }
    }
  }
  // A push lasts one step. It is cleared only here because the ground test above still reads it.
  AdditionalVelocity = CVector3(0, 0, 0);
  Report("CurrentVelocity = ", CurrentVelocity);
  Report("Current nMDir = ", d);

  const CVector3 previous = CurrentVelocity;
  int result = 0;
  CVector3 achieved(0, 0, 0);
  CVector3 made = d;
  const bool solverMoved =
      IsPlayerCharacter()
          ? PlayerCollisionSolver(made, result, achieved, false, false, nullptr)
          : GeneralCollisionSolver(made, result, achieved, false, false, nullptr);
  if (settle) {
    // The velocity gained over the long settling step means nothing for the next frame and must
    // not be carried into it.
    CurrentVelocity = CVector3(0, 0, 0);
  } else if (dt > 0) {
    const CVector3 wished = d / dt;
    const CVector3 diff = achieved - wished;
    // A difference of 1 or more on an axis means something got in the way. The achieved velocity
    // is kept, but it may neither rise faster nor be longer than before: from (100, -10, 0) with
    // (0, 5, 0) achieved, y is cut to -10 and the length to 5, giving (0, -5, 0).
    if (std::fabs(diff.x) >= 1 || std::fabs(diff.y) >= 1 || std::fabs(diff.z) >= 1) {
      CVector3 c = achieved;
      if (c.y > previous.y) c.y = previous.y;
      const float limit = std::fmin(previous.length(), achieved.length());
      if (c.length() > limit) c.setLength(limit);
      if (c.y > previous.y && c.y > 0 && previous.y > 0) c = c * (previous.y / c.y);
      CurrentVelocity = c;
    }
  }
  if (flying) {
    const float length = std::fmax(0.0f, CurrentVelocity.length() - dt * AirFriction());
    CurrentVelocity.setLength(length);
  }
  if (Reports()) {
    CConsole::print("translation = %s%f %f %f (%f)", d.y > 0 ? "GT " : "", d.x, d.y, d.z,
                    d.y * 100000);
    Report("Resulting CurrentVelocity = ", CurrentVelocity);
  }

  // This judges the wanted step, not the achieved one. The wide vertical tolerance keeps the small
  // pull of gravity on a standing character from counting as movement, which would replace its
  // standing animation.
  const bool negligible =
      std::fabs(d.x) <= 1e-6f && std::fabs(d.z) <= 1e-6f && std::fabs(d.y) <= 5;
  if (!solverMoved || (result & OBSTACLE_NO_MOVEMENT) || negligible) {
    result |= OBSTACLE_NO_MOVEMENT;
  } else if (!(flags & kNoAnimationChange)) {
    ChooseGroundAnimation(flags);
  }
  // A pushed vertical jump keeps its code, so that the push comes only once.
  const int code = MoveDirectionCode(flags);
  // Code 9 (standing) and 10 to 17 (running), set by the animation methods, survive here; only
  // codes below 9 are refreshed, together with the start direction.
  if (CurrentMovementDirection < 9 &&
      !(mode == MM_JUMP && code == 0 && CurrentMovementDirection != 0)) {
    CurrentMovementDirection = code;
    CurrentMovementModeStartDir = n;
  }
  return result;
}

void CBaseCharacterObject::ChooseGroundAnimation(int flags) {
  const int mode = CurrentMovementMode;
  if (mode != MM_RUN && mode != MM_SQUAT) return;
  // A running action blocks the change of the legs' animation, with two exceptions: the hit idle
  // pose, and an important movement during a dialog.
  if (CurrentActionMode != AM_FREE && ChannelRecords[1].Animation != CategA_Hit_Idle &&
      !(CurrentActionMode == AM_IMPORTANT_MOVEMENT && DialogRunning()))
    return;
  // The offsets of F, B, L, R, FL, FR, BL, BR in every block of eight.
  const int code = MoveDirectionCode(flags);
  const int offset = code == 0 ? 0 : code - 1;
  int animation;
  int direction = offset + 1;
  // The order of the tests is the priority: attack, run, squat, then walk or sneak. Running
  // forward and left has code 5 and offset 4, so it plays CategA_Run_F + 4 and stores direction 5
  // + 9 = 14, which GetMovementSpeed reads as a sideways running jump.
  if (mode == MM_RUN && (flags & MOVE_ATTACK)) {
    animation = CategA_Run_Attack_F + offset;
    direction += 9;
  } else if (mode == MM_RUN && (flags & MOVE_RUN)) {
    animation = CategA_Run_F + offset;
    direction += 9;
  } else if (mode == MM_RUN && (flags & MOVE_SQUAT) && !(flags & MOVE_WALK)) {
    animation = CategA_Squat_F + offset;
  } else if (mode == MM_RUN) {
    // Walking has a forward animation only; in other directions a walking character plays the
    // sneaking ones.
    animation = (flags & MOVE_WALK) && offset == 0 ? CategA_Walk_F : CategA_Sneak_F + offset;
  } else {
    animation = (flags & MOVE_ULTRASQUAT) ? CategA_UltraSquat_F + offset : CategA_Squat_F + offset;
  }
  CurrentMovementDirection = direction;
  ActivateAnimationByUniidIfDiff(kMovementChannel, animation, kLoopSound, eventtype{gEventNone, 0},
                                 -1, -1, -1);
  // Comes after the legs' animation is set, since the action channel may have to follow it.
  PlayTargettingOrFollow();
}

void CBaseCharacterObject::PlayTargettingOrFollow() {
  const CWeaponTemplate* w = WeaponTemplateOf(CurrentWeapon);
  // The aiming pose needs all of this at once: time left on the hold, no action, attacks allowed
  // and a weapon that uses the pose. Otherwise the upper body goes back to following the legs.
  if (gGlobalTimer.GetTime() < TargettingEndTime && CurrentActionMode == AM_FREE &&
      !IsAttackForbidden() && w && w->Uses_idle_targetting) {
    const int pose =
        CurrentMovementMode == MM_SQUAT ? CategA_Squat_Idle_Targetting : CategA_IdleTargetting;
    ActivateAnimationByUniidIfDiff(kActionChannel, pose, kLoopSound, eventtype{gEventNone, 0}, -1,
                                   -1, -1);
    return;
  }
  SynchroniseActionChannel();
}

void CBaseCharacterObject::PlayStandingAnimation() {
  // While the legs turn, the turning animation owns the movement channel, and an idle animation
  // would cut it off.
  if (LegsTurning && !(DialogRunning() && ChannelRecords[0].Animation >= 0)) return;
  if (CurrentMovementMode != MM_RUN && CurrentMovementMode != MM_SQUAT) return;
  if (CurrentActionMode != AM_FREE || CurrentActionModePhase == 1) return;
  const CWeaponTemplate* w = WeaponTemplateOf(CurrentWeapon);
  if (IsPlayerCharacter() && w && w->Weapon_type == kRangedWeapon && gObjectManager) {
    const CCameraController* control = CObjectManager::GameControl;
    const CBaseObject* target = gObjectManager->SelectedObject;
    const bool automatic = control && control->Settings.TargettingSystem == kAutomaticTargeting;
    // Without the automatic targeting only a locked target would hold the pose, and the object
    // manager keeps no lock yet.
    if (automatic && dynamic_cast<const CBaseCharacterObject*>(target)) {
      const float hold = gGlobalFeel ? gGlobalFeel->Targetting_time : 0.2f;
      // Each call with a target pushes the end forward, so the pose outlasts the last such call by
      // the hold time.
      TargettingEndTime = After(gGlobalTimer.GetTime(), hold);
    }
  }
  ActivateAnimationByUniidIfDiff(kMovementChannel, ChooseIdleAnimation(), kLoopSound,
                                 eventtype{gEventNone, 0}, -1, -1, -1);
  // 9 marks standing. IntegrateVelocity does not overwrite it, and as a jump code it takes the
  // forward running speed.
  CurrentMovementDirection = 9;
  PlayTargettingOrFollow();
}

// Turns by at most one frame's share and answers for the angle found before that turn. At 360
// degrees a second and 0.02 s the share is 7.2: from 10 degrees the first call leaves 2.8, the
// second turns the rest and still returns false, the third returns true.
bool CBaseCharacterObject::TryToRotateTowardsPoint(CVector3 point) {
  const CBaseCharacterTemplate* t = CharacterTemplate();
  float a = 0;
  Get2ndObjectPositionV(Vector(point.x, point.y, point.z, 1), t ? t->Front_quarter_angle : 120.0f,
                        &a);
  if (!std::isfinite(a)) return false;
  const float most = FrameStep() * (t ? t->Turn_speed : 360.0f);
  const float turn = std::copysign(std::fmin(std::fabs(a), most), a);
  // The turn goes through a full movement step with an empty wish, so gravity and pending pushes
  // act too. The character may be gone afterwards; only the local angle is read.
  if (turn != 0) MoveAndRotateCharacter(CVector3(0, 0, 0), 0, 0, turn);
  return std::fabs(a) < 1.0f;
}
