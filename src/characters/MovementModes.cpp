// The movement-mode machine: what starting each mode does, and the per-frame progress that ends
// the timed modes and chains them on.
#include "characters/MovementModes.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "characters/BaseCharacterObject.h"
#include "characters/WeaponObject.h"
#include "core/Console.h"
#include "navigation/PathCalculator.h"
#include "properties/GameDebugFeel.h"
#include "properties/GlobalFeel.h"
#include "script/LuaSystem.h"
#include "characters/BaseCharacterTemplate.h"
#include "world/manager/CombatEffect.h"
#include "world/manager/ObjectManager.h"

namespace {

// Runs a character's movement modes. StartMovement releases a conflicting action and passes the
// mode to StartMode, which sets the mode, plays its clip and usually stores an end time;
// PlayMovement then checks time, ground and flags and starts the mode that follows. A jump, for
// example, goes through MM_JUMP_START, MM_JUMP and MM_JUMP_FINISH to MM_RUN. The state sits in the
// character's CurrentMovementMode fields, which modes reuse: the start height is a height for
// jumps and falls but an angle for the alignment. The names below are indexed by mode number, so
// their order must match the enumeration.
const char* const kModeNames[MM_COUNT] = {
    "MM_RUN",           "MM_JUMP",           "MM_CLIMB",       "MM_SQUAT",       "MM_JUMP_START",
    "MM_HYPNOTISED",    "MM_PARALYZED",      "MM_USER",        "MM_FLY",         "MM_FALL",
    "MM_JUMP_FINISH",   "MM_FALL_FINISH",    "MM_CLIMB_START", "MM_SQUAT_START", "MM_SQUAT_FINISH",
    "MM_PICKUP_GROUND", "MM_DROP_TO_GROUND", "MM_PRESS",       "MM_DEAD",        "MM_DEAD_HIT",
    "MM_ALIGN",         "MM_CHANGE_START",   "MM_CHANGE_END",
};

constexpr int kStaticDeathFlag = 8;  // AF_STATIC_DEATH: the body stays where it died

// Converts seconds to timer ticks, rounded to the nearest. A length of 0 gives now itself, which
// PlayMovement already counts as ended.
CGameTime After(const CGameTime& now, float seconds) {
  return now + CGameTime(int64_t(std::llround(double(seconds) * CGlobalTimer::GetFrequency())));
}

bool Reports(int32_t CGameDebugFeel::*report) { return gGameDebugFeel && gGameDebugFeel->*report; }

// Plays a standard animation under the weapon in hand's category, without an end event.
float Play(CBaseCharacterObject& c, int mask, int uniid, int flags) {
  return c.ActivateAnimationByUniidIfDiff(mask, uniid, flags, eventtype{gEventNone, 0}, -1, -1, -1);
}

// Plays on mask 2 alone, where full-body clips use mask 3, and then brings the action channel into
// step with it.
float PlayMovementChannel(CBaseCharacterObject& c, int uniid) {
  const float length = Play(c, 2, uniid, ACTANIM_SOUND);
  c.SynchroniseActionChannel();
  return length;
}

// The jump's clips by direction code: standing (0), forward, left, right and backward; none where
// a code has none.
enum eJumpSide { JUMP_UP, JUMP_F, JUMP_L, JUMP_R, JUMP_B, JUMP_NONE };

// Sorts a direction code into a side. Codes 2, 7, 8, 11, 16 and 17 reach the default and count as
// backward. The result indexes the clip tables of StartJump and PlayJumpAnimationStep, so the
// enumeration's order must match theirs.
eJumpSide JumpSide(int code) {
  if (code == 0) return JUMP_UP;
  if (code == 9 || code > 17) return JUMP_NONE;
  switch (code) {
    case 1:
    case 10:
      return JUMP_F;
    case 3:
    case 5:
    case 12:
    case 14:
      return JUMP_L;
    case 4:
    case 6:
    case 13:
    case 15:
      return JUMP_R;
    default:
      return JUMP_B;
  }
}

void Busy(CBaseCharacterObject& c) { c.CurrentActionMode = AM_IMPORTANT_MOVEMENT; }

// Leaves a finished mode for the crouch or the run, so a character that was crouching doesn't
// stand up because of it.
void BackToGround(CBaseCharacterObject& c) {
  c.StartMovement(c.Crouching ? MM_SQUAT : MM_RUN, Vector(0, 0, 0, 0));
}

// Tells a player by its place on the player characters list, not by its type.
bool IsPlayer(const CBaseCharacterObject& c) { return c.PlayerCharactersNode.member != 0; }

void Log(const CBaseCharacterObject& c, int mode) {
  if (Reports(&CGameDebugFeel::Report_movement_modes))
    CConsole::print("(%s) Current movement mode: %s @ %f", c.Name, kModeNames[mode],
                    Seconds(gGlobalTimer.GetTime()));
}

// Declared ahead because StartRun and StartJump hand some requests back to it.
void StartMode(CBaseCharacterObject& c, int mode, const Vector& vector, int previous);

void StartRun(CBaseCharacterObject& c, int previous) {
  if (previous == MM_RUN) return;
  // A landing asks for MM_RUN, and this turns it into the finishing mode. When that mode ends it
  // asks for MM_RUN again, now with the finish as the previous mode, and gets through.
  if (previous == MM_JUMP) return StartMode(c, MM_JUMP_FINISH, Vector(0, 0, 0, 0), previous);
  if (previous == MM_FALL) return StartMode(c, MM_FALL_FINISH, Vector(0, 0, 0, 0), previous);
  // The mode is set before the idle is chosen: a character leaving a crouch stands up instead of
  // keeping the crouching idle.
  c.CurrentMovementMode = MM_RUN;
  Play(c, 2, c.ChooseIdleAnimation(), ACTANIM_LOOP | ACTANIM_SOUND);
  c.SynchroniseActionChannel();
  // Code 9 has no jump side, so a jump started with it still in place becomes a run.
  c.CurrentMovementDirection = 9;
  Log(c, MM_RUN);
}

void StartJump(CBaseCharacterObject& c, int previous, const CGameTime& now) {
  const int code = c.CurrentMovementDirection;
  const eJumpSide side = JumpSide(code);
  if (side == JUMP_NONE) return StartMode(c, MM_RUN, Vector(0, 0, 0, 0), previous);
  const CBaseCharacterTemplate* t = c.CharacterTemplate();
  const float up = t ? t->Jump_Y_multiplier : 1.0f;
  CVector3 velocity(0, up, 0);
  int anim = CategA_Jump_Up_Start;
  if (side != JUMP_UP) {
    const float s = c.GetMovementSpeed(1, code);
    const CVector3& d = c.CurrentMovementModeStartDir;
    // The jump adds the upward speed to the run. With s = 4, direction (1, 0, 0) and up = 5 the
    // velocity is (4, 5, 0).
    velocity = CVector3(s * d.x, up + s * d.y, s * d.z);
    static const int kStarts[] = {0, CategA_Jump_Run_F_Start, CategA_Jump_Run_L_Start,
                                  CategA_Jump_Run_R_Start, CategA_Jump_Run_B_Start};
    anim = kStarts[side];
  }
  c.AdditionalVelocity = velocity;
  const float length = velocity.length();
  // The start direction becomes the unit vector of the whole jump, upward part included. The test
  // avoids a division by zero when the template's multiplier is 0 and the character stands.
  if (length > 0) c.CurrentMovementModeStartDir = velocity / length;
  const float animLength = PlayMovementChannel(c, anim);
  c.CurrentMovementMode = MM_JUMP;
  c.CurrentMovementModeStartTime = now;
  // The jump has no end time: PlayMovement ends it by ground contact or height. The phase time
  // below only marks when the start clip gives way to the middle one.
  c.CurrentMovementModeEndTime = CGameTime();
  c.CurrentMovementModeStage = 1;
  c.CurrentMovementModePhaseTime = After(now, animLength);
  // The take-off height serves twice: dropping below it turns the jump into a fall, and
  // ApplyFallDamage measures the drop from it.
  c.CurrentMovementModeStartHeight = c.Position.y;
  c.CurrentVelocity.y = 0;
  c.GroundSnap = false;
  Log(c, MM_JUMP);
}

void StartJumpFinish(CBaseCharacterObject& c, const CGameTime& now) {
  float length = 0;
  // A landing that hurts takes both channels and holds the action mode. A soft one plays on the
  // movement channel alone and leaves the action mode as it is.
  if (c.ApplyFallDamage(false)) {
    length = Play(c, 3, CategA_Fall_End, ACTANIM_SOUND);
    Busy(c);
  } else {
    const int code = c.CurrentMovementDirection;
    int anim = -1;
    // Landing clips have their own grouping: codes 0 to 8 share the upright clip, and 10 to 17 go
    // by side. Code 9 finds no clip, so the length stays 0 and the mode ends at the next check.
    if (code >= 0 && code <= 8) {
      anim = CategA_Jump_Up_5;
    } else if (code == 10) {
      anim = CategA_Jump_Run_F_5;
    } else if (code == 11 || code == 16 || code == 17) {
      anim = CategA_Jump_Run_B_5;
    } else if (code == 12 || code == 14) {
      anim = CategA_Jump_Run_L_5;
    } else if (code == 13 || code == 15) {
      anim = CategA_Jump_Run_R_5;
    }
    if (anim >= 0) length = PlayMovementChannel(c, anim);
  }
  c.CurrentMovementMode = MM_JUMP_FINISH;
  c.CurrentMovementModeEndTime = After(now, length);
  Log(c, MM_JUMP_FINISH);
}

void StartDead(CBaseCharacterObject& c, int previous, const CGameTime& now) {
  // Coming back from MM_DEAD_HIT only the mode and the action mode are set. Otherwise each hit on
  // the body would replay the death clip and repeat the clean-up.
  if (previous != MM_DEAD_HIT) {
    c.SetCurrentWeapon(nullptr);
    c.Dead = 1;
    c.CurrentMovementModeEndTime = After(now, Play(c, 3, CategA_Death, ACTANIM_SOUND));
    if (c.PathRequestPending.load() != 0 && c.PathCalculator) c.PathCalculator->CancelRequest(&c);
    c.AttackFlags &= ~CBaseCharacterObject::kFlyingAttackFlag;
    c.CurrentVelocity = CVector3(0, 0, 0);
    c.AdditionalVelocity = CVector3(0, 0, 0);
    c.ClearMark();
    // Unless the body is to stay put, it is taken out of rest and placed anew where it is.
    // PlayMovement applies the same flag when it goes on moving dead bodies.
    if (!(c.AttackFlags & kStaticDeathFlag)) {
      c.AtRest = false;
      c.MoveToPosition(c.Position, c.GroundMaterial, c.Platform, 1);
    }
    // The manager must not keep a dead character as its selected or hovered object.
    if (CObjectManager* manager = gObjectManager) {
      if (manager->SelectedObject == &c) manager->SelectedObject = nullptr;
      if (manager->HoveredObject == &c) manager->HoveredObject = nullptr;
    }
  }
  c.CurrentMovementMode = MM_DEAD;
  Busy(c);
  Log(c, MM_DEAD);
}

// Expects the target to be stored beforehand: the position in the end direction, the angle in the
// end height and the duration in the phase time. Position and angle at the start are recorded
// here, and PlayMovement blends between the two.
void StartAlign(CBaseCharacterObject& c, const CGameTime& now) {
  c.CurrentMovementMode = MM_ALIGN;
  c.CurrentMovementModeStartTime = now;
  c.CurrentMovementModeStartDir = CVector3(c.Position);
  // fmod keeps the sign of its argument, so a negative rest is lifted by a full turn: -30 becomes
  // 330.
  auto wrap = [](float a) {
    a = std::fmod(a, 360.0f);
    return a < 0 ? a + 360.0f : a;
  };
  const float start = wrap(c.GetRotation().y);
  float d = wrap(c.CurrentMovementModeEndHeight) - start;
  // Picks the shorter way round. From 350 to 10 the difference is -340, which becomes 20, so the
  // end is stored as 370 and the turn doesn't sweep back through the whole circle.
  if (d > 180.0f) d -= 360.0f;
  if (d < -180.0f) d += 360.0f;
  c.CurrentMovementModeStartHeight = start;
  c.CurrentMovementModeEndHeight = start + d;
  Log(c, MM_ALIGN);
}

// A timed start: the mode, busy, an animation on both channels and its end.
void StartTimed(CBaseCharacterObject& c, int mode, int anim, const CGameTime& now) {
  c.CurrentMovementMode = mode;
  Busy(c);
  c.CurrentMovementModeStartTime = now;
  c.CurrentMovementModeEndTime = After(now, Play(c, 3, anim, ACTANIM_SOUND));
  Log(c, mode);
}

// Dispatches one start. The previous mode is passed along through redirects, so StartRun and
// StartDead still see what the character was really leaving.
void StartMode(CBaseCharacterObject& c, int mode, const Vector& vector, int previous) {
  const CGameTime now = gGlobalTimer.GetTime();
  // The death modes and the alignment come first: a dead character still takes them.
  switch (mode) {
    case MM_DEAD:
      return StartDead(c, previous, now);
    case MM_DEAD_HIT:
      // A hit is ignored while the death clip is still playing, so the clip isn't cut short.
      if (c.CurrentMovementMode == MM_DEAD && now < c.CurrentMovementModeEndTime) return;
      c.CurrentMovementMode = MM_DEAD_HIT;
      Busy(c);
      c.CurrentMovementModeEndTime =
          After(now, Play(c, 3, CategA_Dead_Hit, ACTANIM_SOUND | ACTANIM_RESTART));
      return Log(c, MM_DEAD_HIT);
    case MM_ALIGN:
      return StartAlign(c, now);
    default:
      break;
  }
  // From here on a dead character refuses the mode and keeps the one it has.
  if (c.Dead) return;
  const CBaseCharacterTemplate* t = c.CharacterTemplate();
  switch (mode) {
    case MM_RUN:
      return StartRun(c, previous);
    case MM_JUMP:
      return StartJump(c, previous, now);
    case MM_CLIMB:
      Play(c, 3, CategA_Ladder_Up_Climb, ACTANIM_LOOP | ACTANIM_SOUND);
      c.CurrentActionMode = AM_FREE;
      c.CurrentMovementMode = MM_CLIMB;
      c.CurrentActionModePhase = 2;
      return Log(c, MM_CLIMB);
    case MM_SQUAT: {
      c.CurrentMovementMode = MM_SQUAT;
      c.CurrentActionMode = AM_FREE;
      c.CurrentActionModePhase = 2;
      Play(c, 3, c.ChooseIdleAnimation(), ACTANIM_LOOP | ACTANIM_SOUND);
      const CVector3 at(c.Position);
      c.TileForm = c.GetTileFormV(at);
      c.TileBox = c.GetTileBoxV(at);
      Log(c, MM_SQUAT);
      // A player's crouch can change who sees it, so the others look again. StartMovement does the
      // same when the crouch is left.
      if (IsPlayer(c) && !c.Dead && !c.Paralyzed) c.MakeOthersLookAgain();
      return;
    }
    case MM_JUMP_START: {
      c.CurrentMovementMode = MM_JUMP_START;
      const CVector3 direction(vector);
      const float length = direction.length();
      // A zero vector stays zero instead of being divided by its length.
      c.CurrentMovementModeStartDir = length > 0 ? direction / length : CVector3(0, 0, 0);
      // Codes from 9 up get no launch clip. Their length of 0 lets the next PlayMovement go
      // straight on to MM_JUMP.
      const float animLength =
          c.CurrentMovementDirection < 9 ? PlayMovementChannel(c, CategA_Jump_Up_1) : 0.0f;
      c.CurrentMovementModeStartTime = now;
      c.CurrentMovementModeEndTime = After(now, animLength);
      return Log(c, MM_JUMP_START);
    }
    case MM_HYPNOTISED:
      // Hypnosis and paralysis shut each other out: whichever came first stays, and the second
      // start changes neither mode nor flag.
      if (previous == MM_PARALYZED) return;
      c.Hypnotised = true;
      c.CurrentMovementMode = MM_HYPNOTISED;
      Play(c, 3, CategA_Idle, ACTANIM_LOOP | ACTANIM_SOUND);
      return Log(c, MM_HYPNOTISED);
    case MM_PARALYZED:
      if (previous == MM_HYPNOTISED) return;
      c.CurrentMovementMode = MM_PARALYZED;
      // PlayMovement holds the mode for as long as this flag is set, so clearing the flag is what
      // ends it.
      c.Paralyzed = true;
      Busy(c);
      Play(c, 3, CategA_Idle, ACTANIM_LOOP | ACTANIM_SOUND);
      return Log(c, MM_PARALYZED);
    case MM_USER:
      c.CurrentMovementMode = MM_USER;
      Busy(c);
      return Log(c, MM_USER);
    case MM_FLY:
      Play(c, 3, CategA_Fly_F, ACTANIM_LOOP | ACTANIM_SOUND);
      c.CurrentMovementMode = MM_FLY;
      Busy(c);
      return Log(c, MM_FLY);
    case MM_FALL:
      // A fall asked for on the ground goes through the run instead, which turns it into a finish
      // if the character was jumping or falling.
      if (c.OnGround) return StartMode(c, MM_RUN, vector, previous);
      Play(c, 3, CategA_Fall, ACTANIM_LOOP | ACTANIM_SOUND);
      c.CurrentMovementMode = MM_FALL;
      Busy(c);
      c.CurrentMovementModeEndTime = now;
      // A jump that becomes a fall measures its damage from here, not from the take-off height.
      // The end time set above doesn't end the fall; touching the ground does.
      c.CurrentMovementModeStartHeight = c.Position.y;
      return Log(c, MM_FALL);
    case MM_JUMP_FINISH:
      return StartJumpFinish(c, now);
    case MM_FALL_FINISH: {
      c.CurrentMovementMode = MM_FALL_FINISH;
      Busy(c);
      // Must come before the clip, since the damage result chooses between the hard and the short
      // landing. It relies on the start height that MM_FALL stored.
      const bool hard = c.ApplyFallDamage(true);
      c.CurrentMovementModeEndTime =
          After(now, Play(c, 3, hard ? CategA_Fall_End : CategA_Fall_Short_End, ACTANIM_SOUND));
      return Log(c, MM_FALL_FINISH);
    }
    case MM_CLIMB_START:
      return StartTimed(c, MM_CLIMB_START, CategA_Ladder_Up_Catch, now);
    case MM_SQUAT_START:
      return StartTimed(c, MM_SQUAT_START, CategA_Squat_Down, now);
    case MM_SQUAT_FINISH: {
      const CVector3 at(c.Position);
      // StartTimed sets the same mode again, but the tile lookups in between already run with the
      // crouch left behind.
      c.CurrentMovementMode = MM_SQUAT_FINISH;
      c.TileForm = c.GetTileFormV(at);
      c.TileBox = c.GetTileBoxV(at);
      return StartTimed(c, MM_SQUAT_FINISH, CategA_Squat_Up, now);
    }
    case MM_PICKUP_GROUND:
    case MM_PRESS:
      // A template that forbids pick-ups refuses presses as well, and the current mode goes on. A
      // character without a template is allowed both.
      if (t && !t->Allow_pickup) return;
      c.CurrentMovementMode = mode;
      Busy(c);
      // Only the stage is reset here. PlayPickupOrPress does the work, clip and end time included,
      // from stage 0 on.
      c.CurrentMovementModeStage = 0;
      return Log(c, mode);
    case MM_DROP_TO_GROUND:
      c.CurrentMovementMode = MM_DROP_TO_GROUND;
      Busy(c);
      c.CurrentMovementModeEndTime = After(now, Play(c, 3, CategA_Pickup_Ground, ACTANIM_SOUND));
      return Log(c, MM_DROP_TO_GROUND);
    case MM_CHANGE_START:
      c.CurrentMovementMode = MM_CHANGE_START;
      Busy(c);
      c.CurrentMovementModeEndTime = now;
      // The setting doubles as the first stage: 0 waits for the clip before the change is
      // requested, while 1 skips the wait and requests it at the next PlayMovement.
      c.CurrentMovementModeStage = c.ChangeAnimationsOff;
      if (c.ChangeAnimationsOff == 0)
        c.CurrentMovementModeEndTime = After(now, Play(c, 3, CategA_Change_Start, ACTANIM_SOUND));
      return Log(c, MM_CHANGE_START);
    case MM_CHANGE_END:
      c.CurrentMovementMode = MM_CHANGE_END;
      Busy(c);
      c.CurrentMovementModeEndTime = c.ChangeAnimationsOff == 0
                                         ? After(now, Play(c, 3, CategA_Change_End, ACTANIM_SOUND))
                                         : now;
      return Log(c, MM_CHANGE_END);
    default:
      return;  // no mode of that number
  }
}

}  // namespace

// The entry point for every change of mode. It clears the way in the action mode, starts the mode,
// runs the script left by the old one and lets others look again if a player left its crouch.
void CBaseCharacterObject::StartMovement(int mode, const Vector& vector) {
  if (CurrentActionMode == AM_ATTACK) AbortAttacks("start movement");
  // The modes numbered below MM_USER give up a hold left by an important movement, so a run after
  // a hard landing frees the action. Later modes keep the hold, and many of them set it
  // themselves.
  if (mode >= 0 && mode < MM_USER && CurrentActionMode == AM_IMPORTANT_MOVEMENT) {
    CurrentActionModeFlags = 0;
    StartAction(AM_FREE);
  }
  // Kept from before the start, which overwrites the field. Both the start and the crouch test at
  // the end need it.
  const int previous = CurrentMovementMode;
  StartMode(*this, mode, vector, previous);
  // The end script belongs to the mode being left: it runs once, whatever the start did.
  if (!CurrentMovementModeEndScript.empty()) {
    // The swap empties the field before the call, so a script that starts another movement can't
    // run itself again, and one that stores a new script doesn't lose it.
    std::string script;
    script.swap(CurrentMovementModeEndScript);
    gLua.CallMethod(this, script.c_str());
  }
  if (previous == MM_SQUAT && CurrentMovementMode != MM_SQUAT && IsPlayer(*this) && !Dead &&
      !Paralyzed)
    MakeOthersLookAgain();
}

void CBaseCharacterObject::MakeOthersLookAgain() {
  CObjectManager* manager = gObjectManager;
  if (!manager) return;
  for (CBaseCharacterObject* c = AsCharacter(manager->Characters.first); c;) {
    // Read before the look, in case what it sets off takes this character off the list.
    CBaseCharacterObject* next = AsCharacter(c->CharactersNode.next);
    if (!IsPlayer(*c)) c->ResolveSee(true);
    c = next;
  }
}

// Measures the drop from the stored start height and has the script apply damage for the part
// beyond the threshold. With a threshold of 20 and 1 per unit, a drop of 26 costs 6. A drop of
// exactly 20 counts as hard with an amount of 0. The result says whether the landing was hard,
// even when there is no script state to apply the damage.
bool CBaseCharacterObject::ApplyFallDamage(bool alwaysLog) {
  const float h = std::max(0.0f, CurrentMovementModeStartHeight - Position.y);
  if (alwaysLog || Reports(&CGameDebugFeel::Report_movement_params))
    CConsole::print("Fall value = %f", h);
  const float threshold = gGlobalFeel ? gGlobalFeel->Fall_damage_threshold : 20.0f;
  if (!(h >= threshold)) return false;
  const float perUnit = gGlobalFeel ? gGlobalFeel->Fall_damage_per_unit : 1.0f;
  // object:ApplyDamageWrp(kind 0, amount, 0, no attacker, "A", 0)
  if (gLua.State) {
    gLua.PushNumber(0);
    gLua.PushNumber((h - threshold) * perUnit);
    gLua.PushNumber(0);
    gLua.PushObject(nullptr, nullptr, false);
    gLua.PushString("A");
    gLua.PushNumber(0);
    // The count must match the six values pushed above.
    gLua.CallMethodWithArgs(this, "ApplyDamageWrp", 6);
  }
  return true;
}

// Moves the jump's clips from start (stage 1) to middle (2) to end (3). The tables follow the
// order of eJumpSide, with the idle standing in for JUMP_NONE.
void CBaseCharacterObject::PlayJumpAnimationStep() {
  static const int kMiddles[] = {CategA_Jump_Up_Middle,    CategA_Jump_Run_F_Middle,
                                 CategA_Jump_Run_L_Middle, CategA_Jump_Run_R_Middle,
                                 CategA_Jump_Run_B_Middle, CategA_Idle};
  static const int kEnds[] = {CategA_Jump_Up_End,    CategA_Jump_Run_F_End, CategA_Jump_Run_L_End,
                              CategA_Jump_Run_R_End, CategA_Jump_Run_B_End, CategA_Idle};
  const eJumpSide side = JumpSide(CurrentMovementDirection);
  const CGameTime now = gGlobalTimer.GetTime();
  if (CurrentMovementModeStage == 1 &&
      (now >= CurrentMovementModePhaseTime || CurrentVelocity.y < 0)) {
    CurrentMovementModeStage = 2;
    PlayMovementChannel(*this, kMiddles[side]);
  }
  // Not an else: a character already sinking while the start clip plays passes both tests in one
  // call and goes from stage 1 to 3.
  if (CurrentMovementModeStage == 2 && CurrentVelocity.y < 0) {
    CurrentMovementModeStage = 3;
    PlayMovementChannel(*this, kEnds[side]);
  }
}

// Works through a pick-up or press over several calls: stage 0 puts the weapon away, 1 plays the
// clip, 2 takes or uses the object and draws a weapon, and the last one returns to the ground.
void CBaseCharacterObject::PlayPickupOrPress(bool press) {
  // Any other action mode makes the stage wait, so the clip doesn't start before an action begun
  // by the previous stage is over.
  if (CurrentActionMode != AM_FREE && CurrentActionMode != AM_IMPORTANT_MOVEMENT) return;
  CurrentActionMode = AM_IMPORTANT_MOVEMENT;
  const int pickupSystem = gGlobalFeel ? gGlobalFeel->Pickup_system : 1;
  // Pick-up system 6 keeps the weapon in hand for both; 4 keeps it for a press.
  const bool keepWeapon = pickupSystem == 6 || (press && pickupSystem == 4);
  const CGameTime now = gGlobalTimer.GetTime();
  // Starts the same action as stage 0, but with the stashed weapon named where stage 0 gives null.
  // GetLive is asked because the weapon may have gone since it was stashed.
  auto drawStashed = [&] {
    CurrentActionModeFlags = 0;
    StartAction(AM_FREE);
    CurrentActionModeWeapon = dynamic_cast<CWeaponObject*>(GetLive(StashedWeapon));
    CurrentActionModePhase = 0;
    StartAction(AM_HIDE_WEAPON);
  };
  switch (CurrentMovementModeStage) {
    case 0:
      if (auto* weapon = dynamic_cast<CWeaponObject*>(CurrentWeapon); weapon && !keepWeapon) {
        StashedWeapon = weapon;
        CurrentActionModeFlags = 0;
        StartAction(AM_FREE);
        CurrentActionModeWeapon = nullptr;
        CurrentActionModePhase = 0;
        StartAction(AM_HIDE_WEAPON);
      }
      CurrentMovementModeStage = 1;
      return;
    case 1:
      CurrentMovementModeEndTime = After(
          now, Play(*this, 3, press ? CategA_Press_Button : CategA_Pickup_Ground, ACTANIM_SOUND));
      CurrentMovementModeStage = 2;
      return;
    case 2:
      if (now < CurrentMovementModeEndTime) return;
      if (press) {
        if (CBaseObject* object = CurrentMovementModeObject) {
          // Cleared before the script runs, so an object that the script sets here is not wiped
          // afterwards.
          CurrentMovementModeObject = nullptr;
          gLua.CallMethod(object, "OnUse");
        }
        if (!keepWeapon) drawStashed();
      } else {
        // The kind test is what makes the static_cast valid; an object that isn't an item is not
        // taken.
        if (CurrentMovementModeObject && (CurrentMovementModeObject->kind & OBJ_ITEM)) {
          auto* item = static_cast<CItemObject*>(CurrentMovementModeObject);
          CurrentMovementModeObject = nullptr;
          // The whole item, as the "!PICKUP" event takes it.
          TakeItem(item, false, -1, nullptr);
        }
        if (CItemObject* taken = LastTakenItem) {
          const auto* weapon = dynamic_cast<const CWeaponObject*>(CurrentWeapon);
          if (taken->kind & OBJ_WEAPON) {
            if (gGlobalFeel && gGlobalFeel->Immediately_use_taken_weapon) {
              UseItem(taken);
              // The pick-up still holds the action mode, which refuses the draw the use asks
              // for: the taken weapon is drawn in place of the stashed one as the pick-up hands
              // the action back, or it would stay in the backpack.
              if (!keepWeapon && GetLive(CurrentWeapon) != taken) StashedWeapon = taken;
            }
            LastTakenItem = nullptr;
            // The stage stays at 2. The next call finds neither an object nor a taken item, so it
            // skips to the draw below and moves on to stage 3.
            return;
          }
          // An ammunition module is used at once only if the weapon in hand needs ammunition and
          // has none. Otherwise it just stays taken.
          if ((taken->kind & OBJ_WEAPON_MODULE) && weapon && weapon->UsesAmmo() &&
              !weapon->HasAmmo(this)) {
            UseItem(taken);
            LastTakenItem = nullptr;
            return;
          }
        }
        // Draws only into an empty hand, so a weapon that taking or using an item has already put
        // there is kept.
        if (!keepWeapon && !CurrentWeapon) drawStashed();
      }
      CurrentMovementModeStage = 3;
      return;
    default:
      // Reached once the draw no longer holds the action mode. The stash is forgotten so that a
      // later pick-up can't draw an old weapon.
      StashedWeapon = nullptr;
      BackToGround(*this);
      return;
  }
}

void CBaseCharacterObject::PlayMovement() {
  const CGameTime now = gGlobalTimer.GetTime();
  // Taken once, before any start below can move the end time. Modes without a timed end don't look
  // at it.
  const bool ended = now >= CurrentMovementModeEndTime;
  const Vector zero(0, 0, 0, 0);
  switch (CurrentMovementMode) {
    case MM_RUN:
      // Lost ground doesn't start a fall at once: the character keeps running until FallTime has
      // passed.
      if (FallPending && now > FallTime) StartMovement(MM_FALL, zero);
      return;
    case MM_JUMP:
      PlayJumpAnimationStep();
      // The speed test keeps ground contact from ending a jump that is still rising. Landing is
      // tested before height, so touching lower ground counts as a landing and not as a fall.
      if (OnGround && CurrentVelocity.y <= 0) {
        StartMovement(MM_JUMP_FINISH, zero);
      } else if (Position.y < CurrentMovementModeStartHeight) {
        StartMovement(MM_FALL, zero);
      }
      return;
    case MM_JUMP_START:
      if (ended) StartMovement(MM_JUMP, zero);
      return;
    case MM_HYPNOTISED:
      if (!Hypnotised) BackToGround(*this);
      return;
    case MM_PARALYZED:
      // A paused channel moves its times on with the frame, so the pose stays frozen.
      PauseAnimation(Paralyzed);
      // The pause has just been lifted by the call above, so the next mode doesn't begin with a
      // frozen channel.
      if (!Paralyzed) BackToGround(*this);
      return;
    case MM_FALL:
      AtRest = false;
      // Asking for the run is enough: StartRun sees the fall as the previous mode and starts
      // MM_FALL_FINISH.
      if (OnGround) StartMovement(MM_RUN, zero);
      return;
    case MM_JUMP_FINISH:
    case MM_FALL_FINISH:
    case MM_SQUAT_FINISH:
    case MM_CHANGE_END:
      if (ended) StartMovement(MM_RUN, zero);
      return;
    case MM_CLIMB_START:
      if (ended) StartMovement(MM_CLIMB, zero);
      return;
    case MM_SQUAT_START:
      if (ended) StartMovement(MM_SQUAT, zero);
      return;
    case MM_PICKUP_GROUND:
      return PlayPickupOrPress(false);
    case MM_PRESS:
      return PlayPickupOrPress(true);
    case MM_DROP_TO_GROUND:
      // The item leaves the hands only when the clip has ended. Without an item the mode simply
      // ends.
      if (!ended) return;
      if (CurrentMovementModeObject && (CurrentMovementModeObject->kind & OBJ_ITEM)) {
        auto* item = static_cast<CItemObject*>(CurrentMovementModeObject);
        CurrentMovementModeObject = nullptr;
        DropItem(item, float(Seconds(now)), 0, 0);
      }
      return BackToGround(*this);
    case MM_DEAD:
      // A dead character that isn't a player goes on being moved with a zero step, unless its body
      // is to stay where it died.
      if (!IsPlayer(*this) && !(AttackFlags & kStaticDeathFlag))
        MoveAndRotateCharacter(CVector3(0, 0, 0), 10000, 0, 0, 0);
      return;
    case MM_DEAD_HIT:
      if (ended) StartMovement(MM_DEAD, zero);
      return;
    case MM_ALIGN: {
      // A phase of 0 or less (scripts write it) ends the alignment at once.
      const int64_t phase = CurrentMovementModePhaseTime.Value;
      // The share of the way covered, held at 1. With a phase of 200 ticks and 50 gone it is 0.25,
      // a quarter of the way from the start to the end position.
      const double w =
          phase <= 0 ? 1.0
                     : std::min(1.0, double((now - CurrentMovementModeStartTime).Value) / phase);
      const float wf = float(w);
      const CVector3 at =
          CurrentMovementModeEndDir * wf + CurrentMovementModeStartDir * (1.0f - wf);
      MoveToPosition(Vector(at.x, at.y, at.z, 1), GroundMaterial, Platform);
      SetRotation(Vector(
          0, AngleLerp(CurrentMovementModeStartHeight, CurrentMovementModeEndHeight, wf), 0, 1));
      if (w < 1.0) return;
      // The mode is set directly because StartMode refuses the run to a dead character, and
      // starting MM_DEAD from here would repeat the whole death.
      if (Dead) {
        CurrentMovementMode = MM_DEAD;
      } else {
        StartMovement(MM_RUN, zero);
      }
      return;
    }
    case MM_CHANGE_START:
      if (CurrentMovementModeStage == 0) {
        if (ended) CurrentMovementModeStage = 1;
      } else if (CurrentMovementModeStage == 1) {
        // The target is looked up only now, since it may have gone during the clip. The stage
        // moves to 2 either way, so the request is queued once at most.
        if (CBaseObject* target = GetLive(ChangeTarget); gObjectManager && target)
          gObjectManager->QueueChangeRequest(this, target->GetTemplate(), ChangeAnimationsOff);
        else
          CConsole::print(2, "(%s) Change without a target", Name);
        CurrentMovementModeStage = 2;
      }
      return;
    default:
      return;  // the modes only another start ends
  }
}
