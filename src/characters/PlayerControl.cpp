// The player's two calls a frame: a movement request (noise, crouching, jumping, the movement
// step) and an action command (attack or use, talk, change ammunition, block, use, drop).
#include <cmath>
#include <cstring>
#include <string>

#include "characters/BaseCharacterObject.h"
#include "characters/BaseCharacterTemplate.h"
#include "characters/MovementModes.h"
#include "characters/WeaponModuleObject.h"
#include "characters/WeaponModuleTemplate.h"
#include "characters/WeaponObject.h"
#include "characters/WeaponTemplate.h"
#include "core/GlobalTimer.h"
#include "navigation/FreeSpaceMap.h"
#include "properties/GlobalFeel.h"
#include "world/objects/ItemObject.h"
#include "world/manager/ObjectManager.h"
#include "world/manager/WorldDialogs.h"

namespace {

// Player requests either change a mode or pass through as an ordinary movement step.
// ControlPlayerMovement starts crouching, standing up or jumping and ends there, or hands the wish
// to MoveAndRotateCharacter. ControlPlayerAction first checks the movement and action modes, then
// branches to attack, use, talk, reload or drop. The object being handled travels in
// CurrentMovementModeObject, which is set before the pickup or press movement starts and read
// again by the item commands.
constexpr int kNoisePlayerMoves = 2;  // the stimulus kind of a moving player
constexpr int kTalkTriggerMask = 2;
constexpr float kCellUnits = 5;  // one free-space-map cell

// Seconds become ticks in double precision and are rounded to the nearest: at a frequency of 1000,
// 0.25 s adds 250 ticks.
CGameTime After(const CGameTime& now, float seconds) {
  return now + CGameTime(int64_t(std::llround(double(seconds) * CGlobalTimer::GetFrequency())));
}

// The object the player points at: the selected enemy, else the selected usable object or item.
CBaseObject* CurrentTarget() {
  CObjectManager* m = gObjectManager;
  if (!m) return nullptr;
  return m->SelectedObject ? m->SelectedObject : m->SelectedItem;
}

bool IsItem(const CBaseObject* o) { return o && (o->kind & OBJ_ITEM); }

}  // namespace

// Returns the obstacle bits of the step; 0 also comes back when the request was skipped or became
// a change of mode.
int CBaseCharacterObject::ControlPlayerMovement(const Vector& wishIn, float turnIn, float,
                                                int flags) {
  // This return comes before MovementFlags is stored, so a skipped request leaves the earlier
  // flags in place.
  if (IsPlayerCharacter() && RotatedThisFrame) return 0;
  MovementFlags = flags;
  const int mode = CurrentMovementMode;
  CVector3 wish(wishIn);
  float turn = turnIn;
  // This relies on the numeric order of eMovementMode: modes from MM_USER (7) up, such as MM_FALL
  // (9), lose wish and turn, yet the step below still runs for them. The cleared wish also keeps
  // them from making noise.
  if (mode > MM_PARALYZED) {
    wish = CVector3(0, 0, 0);
    turn = 0;
  }
  const CBaseCharacterTemplate* t = CharacterTemplate();
  const bool wishes = !(wish.x == 0 && wish.y == 0 && wish.z == 0);
  if (wishes && t) {
    // A range left at 0, as when climbing, makes no noise.
    float range = 0;
    if (mode == MM_RUN) range = (flags & MOVE_RUN) ? t->Run_noise_range : t->Walk_noise_range;
    else if (mode == MM_JUMP) range = t->Jump_noise_range;
    else if (mode == MM_SQUAT) range = t->Crouch_noise_range;
    if (range > 0) GenerateNoise(kNoisePlayerMoves, CVector3(Position), range);  // scaled there
  }

  float speed;
  if (mode == MM_RUN) {
    speed = GetMovementSpeed(0, flags);
  } else if (mode == MM_JUMP) {
    // The jump passes the stored direction code, which the take-off below sets, where the other
    // modes pass the flags.
    speed = GetMovementSpeed(1, CurrentMovementDirection);
    wish = wish * (gGlobalFeel ? gGlobalFeel->Jump_user_movement_speed : 20.0f);
  } else if (mode == MM_CLIMB) {
    speed = GetMovementSpeed(2, flags);
  } else if (mode == MM_SQUAT) {
    speed = GetMovementSpeed(3, flags);
  } else {
    speed = GetMovementSpeed(mode, flags);
  }

  const bool allowCrouch = !t || t->Allow_crouch;
  if (flags & MOVE_SQUAT) {
    // When one of these conditions fails, the request goes on as an ordinary step.
    if (mode == MM_RUN && CurrentActionMode == AM_FREE && allowCrouch) {
      StartMovement(MM_SQUAT_START, Vector(0, 0, 0, 0));
      return 0;
    }
  } else if (mode == MM_SQUAT && CurrentActionMode == AM_FREE && Crouching == 0) {
    // The standing box depends on the mode: it is measured as if standing.
    const CVector3 at(Position);
    // The mode is swapped for this one measurement and put back before the fit test, so a
    // character without headroom stays in MM_SQUAT and tries again on a later request without
    // MOVE_SQUAT.
    CurrentMovementMode = MM_RUN;
    const CBoundingBox standing = GetTileFormV(at);
    CurrentMovementMode = MM_SQUAT;
    const CFreeSpaceMap* map = gObjectManager ? gObjectManager->FreeSpaceMap : nullptr;
    // Without a map the standing box counts as fitting.
    if (!map || map->Fits(standing, 0, this, this, nullptr)) {
      StartMovement(MM_SQUAT_FINISH, Vector(0, 0, 0, 0));
      TileForm = GetTileFormV(CVector3(Position));
      return 0;
    }
  }

  if ((flags & MOVE_JUMP) && CurrentMovementMode == MM_RUN && (!t || t->Allow_jump)) {
    const float steepest = gGlobalFeel ? gGlobalFeel->Max_jump_surface_normal : 0.5f;
    // Despite its name the setting is a lower bound on the upward part of the ground's normal:
    // with a unit normal, 0.5 allows slopes up to 60 degrees.
    if (GroundPlane.y >= steepest && !(flags & MOVE_BACKWARD)) {
      const bool run = flags & MOVE_RUN;
      const bool f = flags & MOVE_FORWARD;
      const bool l = flags & MOVE_STRAFE_LEFT, r = flags & MOVE_STRAFE_RIGHT;
      int code = 0;
      // Diagonals are tested first, or forward with left would end as plain left. Running adds 9,
      // so forward-left is 5 walking and 14 running; a jump without direction stays 0 even with
      // MOVE_RUN.
      if (f && l) code = 5;
      else if (f && r) code = 6;
      else if (l) code = 3;
      else if (r) code = 4;
      else if (f) code = 1;
      if (run && code != 0) code += 9;
      CurrentMovementDirection = code;
      StartMovement(MM_JUMP_START, Vector(wish.normalized()));
      return 0;
    }
  }

  // The mode is read afresh after this call, since the step itself may have changed it.
  int result = MoveAndRotateCharacter(wish, speed, flags, turn);
  if ((CurrentMovementMode == MM_JUMP || CurrentMovementMode == MM_FALL) &&
      (result & OBSTACLE_NO_MOVEMENT)) {
    // Stuck in mid-air: without the wish, and when that cannot move either, it has landed.
    result = MoveAndRotateCharacter(CVector3(0, 0, 0), speed, flags, 0);
    if (result & OBSTACLE_NO_MOVEMENT) OnGround = true;
  }
  return result;
}

void CBaseCharacterObject::StartPlayerConversation(CBaseObject* with) {
  if (gWorldDialogs)
    gWorldDialogs->StartDialog(with->Name, with, kTalkTriggerMask, nullptr,
                               gGlobalTimer.GetTime());
}

// True means the weapon was ready and the attack was requested; false leaves weapon and action
// untouched.
bool CBaseCharacterObject::StartPlayerAttack() {
  auto* weapon = dynamic_cast<CWeaponObject*>(CurrentWeapon);
  if (!weapon) return false;
  const CGameTime now = gGlobalTimer.GetTime();
  if (now < weapon->ReadyTime) return false;
  const CWeaponTemplate* w = weapon->GetWeaponTemplate();
  // The next attack waits for the animation plus the weapon's own time: 0.8 s and 0.5 s block it
  // for 1.3 s.
  weapon->ReadyTime =
      After(now, GetAnimationTimeByUniid(CategA_Attack) + (w ? w->Time_to_use : 0.0f));
  CurrentActionModeRepetition = 0;
  StartAction(AM_ATTACK);
  return true;
}

// An item is picked up, an activated object pressed; a character is talked to when talk is set.
bool CBaseCharacterObject::UseTarget(CBaseObject* target, bool talk) {
  if (!target) return false;
  // Items are tested first, so one that is also activated is picked up, not pressed.
  if (IsItem(target)) {
    CurrentMovementModeObject = target;
    StartMovement(MM_PICKUP_GROUND, Vector(0, 0, 0, 0));
    return true;
  }
  if (target->IsActivated()) {
    CurrentMovementModeObject = target;
    StartMovement(MM_PRESS, Vector(0, 0, 0, 0));
    return true;
  }
  if (talk && dynamic_cast<CBaseCharacterObject*>(target)) {
    StartPlayerConversation(target);
    return true;
  }
  return false;
}

void CBaseCharacterObject::ControlPlayerAction(int command) {
  if (CurrentMovementMode < MM_RUN || CurrentMovementMode > MM_PARALYZED) return;
  const int action = CurrentActionMode;
  // A character being hit passes this test but is not free: it can still attack, block or use an
  // item, while the branches that ask for free refuse.
  if (action > AM_FREE && action != AM_HIT) return;
  const bool free = action == AM_FREE;
  CBaseObject* target = CurrentTarget();
  auto* weapon = dynamic_cast<CWeaponObject*>(GetLive(CurrentWeapon));
  switch (command) {
    case 1: {
      if (!weapon) {
        if (free && CurrentMovementMode != MM_JUMP) UseTarget(target, true);
        return;
      }
      const int system = gGlobalFeel ? gGlobalFeel->Pickup_system : 1;
      const CBaseTemplate* targetTemplate = target ? target->GetTemplate() : nullptr;
      // Under systems 0 and 1 an armed player attacks whatever is pointed at. Under the others,
      // only a target that is neither targetable nor a character reaches UseTarget, which is why
      // talk is false there.
      if (system == 0 || system == 1 || !target ||
          (targetTemplate && targetTemplate->Object_targetable) ||
          dynamic_cast<CBaseCharacterObject*>(target)) {
        StartPlayerAttack();
        return;
      }
      if (free) UseTarget(target, false);
      return;
    }
    case 2: {
      if (!free || CurrentMovementMode == MM_JUMP || !gObjectManager) return;
      CBaseObject* hovered = gObjectManager->HoveredObject;
      if (hovered && gObjectManager->Registry.IsAlive(hovered, gObjectManager->HoveredStamp) &&
          hovered->IsActivated()) {
        CurrentMovementModeObject = hovered;
        StartMovement(MM_PRESS, Vector(0, 0, 0, 0));
      }
      auto* other = dynamic_cast<CBaseCharacterObject*>(target);
      const float reach = gGlobalFeel ? gGlobalFeel->Min_pickup_distance : 30.0f;
      // The box distance is in cells: with a reach of 30, 5 cells (25 units) are near enough and 6
      // (30) are not.
      if (other && other != this && GetTileBox().MaxDistance(other->GetTileBox()) * kCellUnits < reach)
        StartPlayerConversation(other);
      return;
    }
    case 3:
      if (free && weapon) ChangeAmmunition(*weapon);
      return;
    case 4:
      if (weapon) StartAction(AM_BLOCK);
      return;
    case 5:
      if (auto* item = dynamic_cast<CItemObject*>(GetLive(CurrentMovementModeObject)))
        UseItem(item);
      return;
    case 6: {
      if (!free) return;
      CBaseObject* object = GetLive(CurrentMovementModeObject);
      if (!IsItem(object)) return;
      // The weapon in hand is put away through the action machine; any other item is dropped
      // through the movement machine.
      if (object == weapon) {
        CurrentActionModeWeapon = nullptr;
        CurrentActionModePhase = 0;
        StartAction(AM_HIDE_WEAPON);
      } else {
        StartMovement(MM_DROP_TO_GROUND, Vector(0, 0, 0, 0));
      }
      return;
    }
    default:
      return;
  }
}

// Switches to another carried kind of ammunition, and returns without changing anything unless the
// weapon allows it, the clip is not full and at least two usable kinds are carried.
void CBaseCharacterObject::ChangeAmmunition(CWeaponObject& weapon) {
  const CWeaponTemplate* w = weapon.GetWeaponTemplate();
  CWeaponModuleObject* loaded = weapon.CurrentAmmo;
  const auto* loadedKind =
      loaded ? dynamic_cast<const CWeaponModuleTemplate*>(loaded->Template) : nullptr;
  if (!w || !w->Allows_manual_reloading) return;
  if (loaded && loadedKind && loaded->CurrentBullets >= loadedKind->Size) return;
  // The other kind comes from the weapon's own types, in the order the modules are carried.
  const std::string own(w->Ammo_types, strnlen(w->Ammo_types, sizeof w->Ammo_types));
  std::string kinds;
  CWeaponModuleTemplate* next = nullptr;
  for (CBaseObject* child = objfirst; child; child = child->next) {
    auto* module = dynamic_cast<CWeaponModuleObject*>(child);
    const auto* kind =
        module ? dynamic_cast<CWeaponModuleTemplate*>(module->Template) : nullptr;
    if (!kind || module->CurrentBullets < 1) continue;
    // Only the first letter of a module's type is matched against the weapon's types.
    const char letter = kind->Ammo_type[0];
    if (letter == '\0' || own.find(letter) == std::string::npos) continue;
    if (kinds.find(letter) == std::string::npos) kinds += letter;
    // The first fitting module whose template differs from the loaded one wins.
    if (!next && kind != loadedKind) next = const_cast<CWeaponModuleTemplate*>(kind);
  }
  // With A loaded and filled A and B modules carried, kinds is "AB" and next is B; if only B
  // modules are found, kinds is "B" and nothing changes.
  if (kinds.size() < 2 || !next) return;
  if (loaded && loadedKind && (loadedKind->Infinite_number || InfiniteAmmo))
    loaded->CurrentBullets = loadedKind->Size;
  else if (loaded)
    weapon.ThrowAwayCurrentAmmoClip();
  // The wanted kind and the reset phase are set before the reload action starts.
  weapon.NeedReloadingOfType = next;
  CurrentActionModePhase = 0;
  StartAction(AM_RELOAD);
}
