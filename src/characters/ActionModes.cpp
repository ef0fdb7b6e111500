// The action-mode machine of the upper-body (action) channel: whether a new action may interrupt
// the current one, what starting each action does, and the per-frame step that swaps weapons at
// the animation's switch moment, releases attacks, reloads, repeats attack sequences and plays
// idle activities.
//
// Script events ("OnAttack", "OnAttackPerformed", "OnOutOfAmmo") may delete the character: what
// follows such a call runs only while it lives.
#include <climits>
#include <cmath>

#include "characters/BaseCharacterObject.h"
#include "characters/BaseCharacterTemplate.h"
#include "characters/MovementModes.h"
#include "characters/WeaponObject.h"
#include "characters/WeaponTemplate.h"
#include "core/Console.h"
#include "core/Random.h"
#include "mesh/animation/AnimationDefinition.h"
#include "properties/GameDebugFeel.h"
#include "properties/GlobalFeel.h"
#include "script/LuaSystem.h"
#include "world/manager/CombatEffect.h"
#include "world/manager/EffectHooks.h"
#include "world/manager/ObjectManager.h"

namespace {

// Indexed by action mode, so the order must match the AM_ enumerators. Log does not check its
// index; numbers outside the range are printed by StartMode's default branch, which never looks
// here.
const char* const kActionNames[AM_COUNT] = {
    "AM_FREE",   "AM_IMPORTANT_MOVEMENT", "AM_HIDE_WEAPON", "AM_DRAW_WEAPON", "AM_ATTACK",
    "AM_BLOCK",  "AM_RELOAD",             "AM_DROWNING",    "AM_HIT",
    "AM_ATTACK_EQUIVALENT",
};

// Whether a mode may follow AM_HIT, by mode (the attack and its equivalent have rules of their
// own that take precedence).
constexpr bool kAllowedAfterHit[AM_COUNT] = {true, false, true, true, true,
                                             false, true, true, true, true};

// A start that names no follow-up mode; no action number is this.
constexpr int kNoFollowUp = INT_MIN;

// Values of CurrentActionModePhase during an attack. The same field means something else in other
// modes: in free mode 0 is the plain idle and 1 a running idle activity; in hide and reload 1 asks
// for the next kind of ammunition.
constexpr int kOrdinaryAttackPhase = 3;
constexpr int kSpecialAttackPhase = 4;
constexpr int kSpecialDuringJump = 1;  // Special_attack_type "During jump"
constexpr int kIsometricWithCursor = 2;  // Control_system

const eventtype kNoEvent{gEventNone, 0};

// Turns seconds into counter ticks, rounded to the nearest: at a frequency of 1000 ticks a second,
// 0.2 s adds 200 ticks. Going through double keeps the product exact enough for high frequencies.
CGameTime After(const CGameTime& now, float seconds) {
  return now + CGameTime(int64_t(std::llround(double(seconds) * CGlobalTimer::GetFrequency())));
}

// Takes the debug switch as a member pointer, so that absent debug settings read as every report
// off.
bool Reports(int32_t CGameDebugFeel::*report) { return gGameDebugFeel && gGameDebugFeel->*report; }

void Log(const CBaseCharacterObject& c, int mode) {
  if (Reports(&CGameDebugFeel::Report_action_modes))
    CConsole::print("(%s) Current action mode: %s @ %f", c.Name, kActionNames[mode],
                    Seconds(gGlobalTimer.GetTime()));
}

// Plays a standard animation under the weapon in hand's category.
float Play(CBaseCharacterObject& c, int mask, int uniid, int flags, int category = -1) {
  // The result is used as the animation's length in seconds, from which the callers set their end
  // times. A category of -1 leaves the choice to the character; drawing passes one explicitly,
  // because the wanted weapon is not in hand yet.
  return c.ActivateAnimationByUniidIfDiff(mask, uniid, flags, kNoEvent, category, -1, -1);
}

// Null both for an empty hand and for a held object that is no weapon, so callers need a single
// test.
CWeaponObject* WeaponInHand(const CBaseCharacterObject& c) {
  return dynamic_cast<CWeaponObject*>(c.CurrentWeapon);
}

// A missing weapon or template gives 0, hence two weapons without templates count as one category
// when StartHideWeapon compares them.
uint32_t CategoryOf(const CWeaponObject* weapon) {
  const CWeaponTemplate* t = weapon ? weapon->GetWeaponTemplate() : nullptr;
  return t ? t->Category : 0;
}

// The character's life across a script call.
class CLife {
 public:
  // Pointer and stamp are taken before the risky call, so that Alive can ask the registry without
  // reading the character, whose memory may be gone by then.
  explicit CLife(const CBaseCharacterObject& c)
      : Object(&c), Stamp(gObjectManager ? gObjectManager->Registry.GetStamp(&c) : 0) {}
  // An object the registry never knew (stamp 0) cannot be followed: it counts as alive.
  bool Alive() const {
    return !Stamp || !gObjectManager || gObjectManager->Registry.IsAlive(Object, Stamp);
  }

 private:
  const CBaseObject* Object;
  uint64_t Stamp;
};

// Raises the script event on the character; false when the character did not survive it.
bool Raise(CBaseCharacterObject& c, const char* event) {
  // Without a script host no event runs, so the character cannot have been lost to it and the
  // answer is true. After a false answer the caller must not touch the character again.
  CObjectManager* manager = gObjectManager;
  if (!manager || !manager->ScriptHost) return true;
  const CLife life(c);
  manager->ScriptHost->CallMethod(&c, event);
  return life.Alive();
}

// The object in the character's script field "CurrentAttackTarget", when it is a live object.
CBaseObject* ScriptAttackTarget(CBaseCharacterObject& c) {
  CObjectManager* manager = gObjectManager;
  if (!manager || !manager->ScriptHost) return nullptr;
  // The script field can outlive the object it names, so the pointer is only handed on once the
  // registry confirms it.
  auto* object =
      static_cast<CBaseObject*>(manager->ScriptHost->GetObjectUserdata(&c, "CurrentAttackTarget"));
  return object && manager->Registry.IsAlive(object) ? object : nullptr;
}

// Non-players aim at what their script chose. A player aims at the selected character; only the
// cursor-driven isometric control falls back to the script's target. Null is a valid answer, and
// StartAttack then decides by the weapon.
CBaseObject* AttackTarget(CBaseCharacterObject& c) {
  if (!c.IsPlayerCharacter()) return ScriptAttackTarget(c);
  CObjectManager* manager = gObjectManager;
  CBaseObject* selected = manager ? manager->SelectedObject : nullptr;
  if (selected && (selected->kind & OBJ_CHARACTER)) return selected;
  if (gGlobalFeel && gGlobalFeel->Control_system == kIsometricWithCursor)
    return ScriptAttackTarget(c);
  return nullptr;
}

// The attack animation by the override, the movement mode, the direction code and the phase.
int ChooseAttackAnimation(const CBaseCharacterObject& c) {
  // A named override wins over every movement-dependent choice.
  if (!c.AttackAnimationOverride.empty()) return CategA_Override_Attack;
  const int code = c.CurrentMovementDirection;
  // Direction codes 1 to 8 map onto eight consecutive animation numbers, so those enumerators must
  // stay together and in direction order: code 3 gives first + 2. Any other code in a squat falls
  // through to the plain or special attack at the end.
  if (c.CurrentMovementMode == MM_SQUAT && code >= 1 && code <= 8) {
    const int first = (c.MovementFlags & kUltraCrouchFlag) ? CategA_Attack_UltraSquat_F
                                                           : CategA_Attack_Squat_F;
    return first + code - 1;
  }
  if (c.CurrentMovementMode == MM_RUN) {
    // The running mode has two bands of codes, 1 to 8 for sneaking and 10 to 17 for running: code
    // 12 gives CategA_Attack_Run_F + 2. Codes 0 and 9 belong to neither and get the standing
    // attack.
    if (code >= 1 && code <= 8) return CategA_Attack_Sneak_F + code - 1;
    if (code >= 10 && code <= 17) return CategA_Attack_Run_F + code - 10;
  }
  return c.CurrentActionModePhase == kSpecialAttackPhase ? CategA_Attack_Special_1 : CategA_Attack;
}

// The next idle activity: after the idle's whole lengths already played, Idle_activity_cycles
// lengths more. A restart plays the idle again first, so that the count starts with it.
void ScheduleIdleActivity(CBaseCharacterObject& c, bool restart) {
  // Idle activities exist only in free mode under MM_RUN; in any other state the phase and the
  // planned time stay as they are.
  if (c.CurrentMovementMode != MM_RUN || c.CurrentActionMode != AM_FREE) return;
  c.CurrentActionModePhase = 0;
  if (restart) Play(c, 3, c.ChooseIdleAnimation(), ACTANIM_LOOP | ACTANIM_SOUND);
  const CGameTime now = gGlobalTimer.GetTime();
  const sAnimChannel& channel = c.channels[0];
  const CAnimationDefinition* definition = MeshDefinition(c, channel.slot);
  const double length = definition ? definition->time : 0;
  const CBaseCharacterTemplate* t = c.CharacterTemplate();
  const int cycles = t ? t->Idle_activity_cycles : 0;
  // An animation of no length has no whole lengths to count.
  double played = 0;
  // Rounding up lands the activity on the end of a whole idle loop instead of cutting into one.
  // With an idle of 2 s begun 5 s ago and 3 cycles, 2.5 becomes 3, and the activity is due (3 + 3)
  // * 2 = 12 s after the idle's start, 7 s from now.
  if (length > 0) played = std::ceil(now.TimeDifference(channel.start) / length);
  c.CurrentActionModeStartTime = After(channel.start, float((played + cycles) * length));
}

// ---- the starts: each answers the follow-up mode, or kNoFollowUp ----

int StartFree(CBaseCharacterObject& c) {
  // The mode is set before anything else because ScheduleIdleActivity, called below, does nothing
  // in another mode.
  c.CurrentActionMode = AM_FREE;
  // When both channels show the same animation the idle can replace it as a whole. When they
  // differ, the movement has an animation of its own that a fresh idle would disturb, so the
  // channels are only synchronised.
  if (c.ChannelRecords[0].Animation == c.ChannelRecords[1].Animation) {
    Play(c, 3, c.ChooseIdleAnimation(), c.CurrentActionModeFlags | ACTANIM_LOOP);
  } else {
    c.SynchroniseAnimationChannel(1, 2);
  }
  ScheduleIdleActivity(c, false);
  Log(c, AM_FREE);
  return kNoFollowUp;
}

// Serves three requests: put the weapon away, change to another one, or, when the wanted weapon is
// already in hand, reload it. CurrentActionModeWeapon says which; null means just put away.
int StartHideWeapon(CBaseCharacterObject& c, const CGameTime& now) {
  c.CurrentActionMode = AM_HIDE_WEAPON;
  c.CurrentActionModeStartTime = now;
  Log(c, AM_HIDE_WEAPON);
  CWeaponObject* wanted = c.GetLive(c.CurrentActionModeWeapon);
  CBaseObject* held = c.CurrentWeapon;
  // With an empty hand there is nothing to hide. The free mode is entered before the draw is
  // returned as follow-up, since CanChangeAction would refuse a draw while the mode is still
  // AM_HIDE_WEAPON.
  if (!held) {
    c.CurrentActionModeFlags = 0;
    if (!wanted) return AM_FREE;
    c.CurrentActionModePhase = 0;
    c.StartAction(AM_FREE);
    return AM_DRAW_WEAPON;
  }
  const auto* heldWeapon = dynamic_cast<const CWeaponObject*>(held);
  if (wanted && !c.IsPlayerCharacter() && heldWeapon &&
      CategoryOf(heldWeapon) == CategoryOf(wanted)) {
    // One animation set serves both: the weapons change hands at once.
    c.SetCurrentWeapon(wanted);
    c.CurrentActionModeFlags = 0;
    return AM_FREE;
  }
  if (held != wanted) {
    const float length = Play(c, 1, CategA_Hide, ACTANIM_SOUND);
    // Both times start at the animation's end. The animation's own event may bring the switch time
    // forward, and then the weapon leaves the hand earlier while the mode still lasts to the end
    // time.
    c.CurrentActionModeEndTime = c.CurrentActionModeSwitchTime = After(now, length);
    return kNoFollowUp;
  }
  // The weapon in hand was asked for again: a reload with its next kind of ammunition.
  c.CurrentActionModeFlags = 0;
  // Only phase 1 asks for the next kind of ammunition; asking for the held weapon in another phase
  // changes nothing.
  if (c.CurrentActionModePhase != 1) return AM_FREE;
  // Entering free mode opens the way for the reload but may reset the phase to 0, which is why 1
  // is written again below, after the weapon has said that it can load.
  c.StartAction(AM_FREE);
  CWeaponObject* weapon = WeaponInHand(c);
  if (weapon && weapon->ReloadAmmo(nullptr, nullptr, true, true)) {
    c.CurrentActionModePhase = 1;
    return AM_RELOAD;
  }
  return kNoFollowUp;
}

// Only starts the animation; PlayAction puts the weapon into the hand at the switch time. A wanted
// weapon deleted in the meantime leads straight back to the free mode.
int StartDrawWeapon(CBaseCharacterObject& c, const CGameTime& now) {
  c.CurrentActionMode = AM_DRAW_WEAPON;
  Log(c, AM_DRAW_WEAPON);
  CWeaponObject* wanted = c.GetLive(c.CurrentActionModeWeapon);
  if (!wanted) {
    c.CurrentActionModeFlags = 0;
    return AM_FREE;
  }
  const float length = Play(c, 1, CategA_Draw, ACTANIM_SOUND, int(CategoryOf(wanted)));
  c.CurrentActionModeEndTime = c.CurrentActionModeSwitchTime = After(now, length);
  return kNoFollowUp;
}

// The mode becomes AM_ATTACK only at the end of a successful start. Each refusal on the way
// returns with the previous mode still in force, so a failed attack does not interrupt what the
// character was doing.
int StartAttack(CBaseCharacterObject& c, const CGameTime& now) {
  CWeaponObject* weapon = WeaponInHand(c);
  if (c.IsAttackForbidden() || !weapon) return kNoFollowUp;
  const CWeaponTemplate* t = weapon->GetWeaponTemplate();
  c.CurrentActionModeWeaponTemplate = t;
  // Without the global settings the targetting time is 0.2 s.
  const float targetting = gGlobalFeel ? gGlobalFeel->Targetting_time : 0.2f;
  if (!weapon->HasAmmo(&c)) {
    Log(c, AM_ATTACK);
    const float length = Play(c, 1, CategA_wo_Ammo, ACTANIM_SOUND);
    c.TargettingEndTime = After(now, targetting);
    c.CurrentActionModeEndTime = After(now, length);
    // A zero switch time tells PlayAttack that there is nothing to release, and the null template
    // tells EndAttack that no attack was made, so it raises no "OnAttackPerformed". The mode then
    // just waits for the animation's end.
    c.CurrentActionModeSwitchTime = CGameTime::ZERO;
    c.CurrentActionModeWeaponTemplate = nullptr;
    c.CurrentActionMode = AM_ATTACK;
    return kNoFollowUp;
  }
  CBaseObject* target = AttackTarget(c);
  // A weapon without a template counts as one that needs a target.
  if (!target && !(t && t->Allow_shooting_without_target)) return kNoFollowUp;
  const CBaseCharacterTemplate* ct = c.CharacterTemplate();
  const int mode = c.CurrentMovementMode;
  const bool jumping = mode == MM_JUMP || mode == MM_JUMP_START || mode == MM_JUMP_FINISH;
  // The phase picks the animation later: a jumping character whose template has
  // Special_attack_type 1 gets phase 4, and ChooseAttackAnimation answers CategA_Attack_Special_1
  // unless an override or a squat or run direction comes first.
  c.CurrentActionModePhase = ct && ct->Special_attack_type == kSpecialDuringJump && jumping
                                 ? kSpecialAttackPhase
                                 : kOrdinaryAttackPhase;
  CCombatEffect* attack =
      gEffectHooks.CreateAttack ? gEffectHooks.CreateAttack(&c, target, weapon, 0) : nullptr;
  if (!attack) return kNoFollowUp;
  // The effect is created now but waits; PlayAttack releases it at the switch time. It is stored
  // before the script event so that the event already finds it on the character.
  c.CurrentActionModeAttack = attack;
  Log(c, AM_ATTACK);
  // The script runs before the animation starts. If it deleted the character, none of the writes
  // below may happen.
  if (!Raise(c, "OnAttack")) return kNoFollowUp;
  const int attacks = t ? t->Number_of_attacks : 1;
  int flags = ACTANIM_SOUND | ACTANIM_RESTART;
  // A weapon with several attacks plays them as a sequence, with the repetition counter naming the
  // step: for 3 attacks the counter passes 0, 1 and 2.
  if (attacks > 1) flags |= ACTANIM_SEQUENCE;
  const float length = c.ActivateAnimationByUniidIfDiff(
      3, ChooseAttackAnimation(c), flags, kNoEvent, -1, c.CurrentActionModeRepetition, attacks);
  c.TargettingEndTime = After(now, targetting);
  // The release falls on the animation's end unless its "!ATTACK" event brings the switch time
  // forward.
  c.CurrentActionModeEndTime = c.CurrentActionModeSwitchTime = After(now, length);
  c.CurrentActionMode = AM_ATTACK;
  return kNoFollowUp;
}

// Any held object allows a block, not only a weapon. No switch time is set, because PlayAction
// ends a block by its end time alone.
int StartBlock(CBaseCharacterObject& c, const CGameTime& now) {
  c.CurrentActionMode = AM_BLOCK;
  Log(c, AM_BLOCK);
  if (!c.CurrentWeapon) {
    c.CurrentActionModeFlags = 0;
    return AM_FREE;
  }
  c.CurrentActionModeEndTime = After(now, Play(c, 1, CategA_Block, ACTANIM_SOUND));
  return kNoFollowUp;
}

// Whether the weapon can load from the module kind it asks for, else from its own types.
bool CanReloadAsked(CWeaponObject& weapon) {
  // The third argument true makes ReloadAmmo answer without loading, so this can be asked before
  // the animation plays. PlayAction repeats the same order of choices when it really loads, and
  // the two must stay in step.
  CWeaponModuleTemplate* asked = weapon.NeedReloadingOfType;
  if (asked && weapon.ReloadAmmo(nullptr, asked, true, false)) return true;
  const CWeaponTemplate* t = weapon.GetWeaponTemplate();
  return t && weapon.ReloadAmmo(t->Ammo_types, nullptr, true, false);
}

int StartReload(CBaseCharacterObject& c, const CGameTime& now) {
  CWeaponObject* weapon = WeaponInHand(c);
  if (!weapon) return kNoFollowUp;  // every caller has a weapon in hand
  c.CurrentActionMode = AM_RELOAD;
  Log(c, AM_RELOAD);
  // Only the possibility is tested here. The ammunition is loaded by PlayAction when the animation
  // ends, so a reload broken off before that loads nothing.
  const bool possible = c.CurrentActionModePhase == 1
                            ? weapon->ReloadAmmo(nullptr, nullptr, true, true)
                            : CanReloadAsked(*weapon);
  if (possible) {
    c.CurrentActionModeEndTime = After(now, Play(c, 3, CategA_Reload, ACTANIM_SOUND));
    return kNoFollowUp;
  }
  if (c.IsPlayerCharacter()) CConsole::print("StartAction(AM_RELOAD) - cannot reload #1");
  // Dropping the request keeps EndAttack and the end of a hit from starting the same hopeless
  // reload again.
  weapon->NeedReloadingOfType = nullptr;
  c.CurrentActionModeFlags = 0;
  const CLife life(c);
  c.StartAction(AM_FREE);
  // The event comes last, after the free mode is in place, because the script may start another
  // action or delete the character.
  if (life.Alive()) Raise(c, "OnOutOfAmmo");
  return kNoFollowUp;
}

// Loops without an end time, and PlayAction does nothing for this mode. CanChangeAction lets
// nothing but AM_FREE end it, not even a hit.
int StartDrowning(CBaseCharacterObject& c) {
  Play(c, 1, CategA_Drowning, ACTANIM_LOOP | ACTANIM_SOUND);
  c.CurrentActionMode = AM_DROWNING;
  Log(c, AM_DROWNING);
  return kNoFollowUp;
}

int StartHit(CBaseCharacterObject& c, const CGameTime& now) {
  // Must come before the mode changes, as the old mode is what tells that an attack was
  // interrupted. Without it the character's attacks would go on although the blow broke them off.
  if (c.CurrentActionMode == AM_ATTACK) c.AbortAttacks("start action");
  c.CurrentActionMode = AM_HIT;
  Log(c, AM_HIT);
  const int flags = ACTANIM_SOUND | ACTANIM_RESTART;
  // MM_RUN also covers standing still. A standing character plays the idle hit with mask 3; a
  // moving one uses mask 1, so that its movement animation continues. The restart flag lets a
  // second hit begin the animation anew.
  const float length = c.CurrentMovementMode == MM_RUN && !c.MovedThisFrame
                           ? Play(c, 3, CategA_Hit_Idle, flags)
                           : Play(c, 1, CategA_Hit, flags);
  c.CurrentActionModeEndTime = After(now, length);
  return kNoFollowUp;
}

// Carries out a start that StartAction has already permitted. A returned mode is the next one to
// try, and it passes the permission test again.
int StartMode(CBaseCharacterObject& c, int mode) {
  const CGameTime now = gGlobalTimer.GetTime();
  switch (mode) {
    case AM_FREE:
      return StartFree(c);
    case AM_HIDE_WEAPON:
      return StartHideWeapon(c, now);
    case AM_DRAW_WEAPON:
      return StartDrawWeapon(c, now);
    case AM_ATTACK:
      return StartAttack(c, now);
    case AM_BLOCK:
      return StartBlock(c, now);
    case AM_RELOAD:
      return StartReload(c, now);
    case AM_DROWNING:
      return StartDrowning(c);
    case AM_HIT:
      return StartHit(c, now);
    default:
      // AM_IMPORTANT_MOVEMENT, AM_ATTACK_EQUIVALENT and numbers of no mode are only kept; the
      // report names the latter by number.
      c.CurrentActionMode = mode;
      if ((mode < 0 || mode >= AM_COUNT) && Reports(&CGameDebugFeel::Report_action_modes))
        CConsole::print("(%s) Current action mode: %d @ %f", c.Name, mode, Seconds(now));
      return kNoFollowUp;
  }
}

// ---- the per-frame steps ----

void PlayFree(CBaseCharacterObject& c, const CGameTime& now) {
  // In phase 1 the start time holds the activity's end. Once it is reached, the idle is restarted
  // and the counting of cycles begins afresh.
  if (c.CurrentActionModePhase == 1) {
    if (now >= c.CurrentActionModeStartTime) ScheduleIdleActivity(c, true);
    return;
  }
  if (c.CurrentActionModePhase != 0) return;
  if (c.CurrentMovementMode != MM_RUN) return ScheduleIdleActivity(c, false);
  if (now < c.CurrentActionModeStartTime) return;
  c.CurrentActionModeStartTime = now;
  const CBaseCharacterTemplate* t = c.CharacterTemplate();
  const float probability = t ? t->Idle_activity_probability : 0;
  if (RandomFloat(RANDOM_VISUAL) < probability) {
    const float length = Play(c, 3, CategA_Idle_Activity, ACTANIM_SOUND);
    // A length of 0 means that no activity was played, and the code falls through to plan the next
    // chance.
    if (length > 0) {
      c.CurrentActionModePhase = 1;
      c.CurrentActionModeStartTime = After(now, length);
      return;
    }
  }
  // No activity this time: the next chance comes after as many idle lengths again, not on the
  // next frame, or the probability would mean nothing.
  ScheduleIdleActivity(c, false);
}

// The attack's end: the targetter, the script, the free mode, then the re-arming, the reload or
// the next attack of the sequence.
void EndAttack(CBaseCharacterObject& c) {
  // The template and the role are read before the script runs, since the event and the free mode
  // below may change both. A null template marks an attack made without ammunition.
  const CWeaponTemplate* used = c.CurrentActionModeWeaponTemplate;
  const bool player = c.IsPlayerCharacter();
  const CLife life(c);
  if (used) {
    if (CObjectManager* manager = player ? gObjectManager : nullptr) {
      // The player's aiming starts over after each attack, with no object and no progress.
      manager->AimStart = gGlobalTimer.GetTime();
      manager->AimObject = nullptr;
      manager->AimProgress = 0;
    }
    // A non-player gets the event only while its script target still lives; the player gets it
    // regardless.
    if ((player || ScriptAttackTarget(c)) && !Raise(c, "OnAttackPerformed")) return;
  }
  c.CurrentActionModeFlags = 0;
  // Free mode has to come first: from AM_ATTACK, CanChangeAction would refuse both the reload and
  // the next attack started below.
  c.StartAction(AM_FREE);
  if (!life.Alive()) return;
  bool tookWeapon = false;
  bool reloading = false;
  CWeaponObject* weapon = WeaponInHand(c);
  if (!used) {
    if (player)
      CConsole::print(
          "StartAction(AM_RELOAD): - cannot reload #2 [CurrentActionModeWeaponTemplate == 0]");
  } else if (!weapon) {
    if (player)
      CConsole::print("StartAction(AM_RELOAD): - cannot reload #3 [GetCurrentWeapon() == 0]");
    // The hand became empty during the attack, so another carried weapon of the same template
    // takes the place of the used one.
    if (CWeaponObject* carried = c.FindCarriedWeapon(used)) {
      c.SetCurrentWeapon(carried);
      tookWeapon = true;
    }
  } else if (weapon->NeedReloadingOfType) {
    // Phase 0 makes the reload use the kind the weapon asked for instead of moving on to the next
    // kind.
    c.CurrentActionModePhase = 0;
    c.StartAction(AM_RELOAD);
    reloading = true;
  } else if (player) {
    CConsole::print("StartAction(AM_RELOAD): - cannot reload #4 [NeedReloadingOfType == 0]");
  }
  // Taking a weapon or trying a reload ends the sequence here without counting a step, as does any
  // action a script has started meanwhile.
  if (!life.Alive() || tookWeapon || reloading || c.CurrentActionMode != AM_FREE) return;
  weapon = WeaponInHand(c);
  if (!weapon) return;
  ++c.CurrentActionModeRepetition;
  const CWeaponTemplate* t = weapon->GetWeaponTemplate();
  // With 3 attacks, counter 0 becomes 1 and 1 becomes 2, each starting another attack; 2 becomes 3
  // and the sequence stops.
  if (t && c.CurrentActionModeRepetition < t->Number_of_attacks) c.StartAction(AM_ATTACK);
}

void PlayAttack(CBaseCharacterObject& c, const CGameTime& now) {
  CCombatEffect* attack = c.CurrentActionModeAttack;
  // An attack passes two gates: first the release at the switch time, which then becomes zero, and
  // after it the end. Zero thus means that the release is settled.
  if (c.CurrentActionModeSwitchTime != CGameTime::ZERO && now >= c.CurrentActionModeSwitchTime) {
    // An attack still being made waits for its next step; one that is gone or over has nothing
    // left to release, and keeping the switch time would hold the action for ever.
    if (!attack || attack->AttackState >= CCombatEffect::ATTACK_ENDED) {
      c.CurrentActionModeSwitchTime = CGameTime::ZERO;
    } else if (attack->AttackState == CCombatEffect::ATTACK_WAITING) {
      attack->AttackState = CCombatEffect::ATTACK_RELEASED;
      c.CurrentActionModeSwitchTime = CGameTime::ZERO;
    }
  }
  if (c.CurrentActionModeSwitchTime != CGameTime::ZERO || now < c.CurrentActionModeEndTime) return;
  // An animation can be over before its effect is; the mode lasts until both are, so that the next
  // attack does not replace one still running.
  if (attack && attack->AttackState < CCombatEffect::ATTACK_ENDED) return;
  EndAttack(c);
}

void Free(CBaseCharacterObject& c) {
  // Writing the mode directly matters for a dead character: StartAction does nothing for it, yet
  // it still leaves the finished mode.
  c.CurrentActionMode = AM_FREE;
  c.CurrentActionModeFlags = 0;
  c.StartAction(AM_FREE);
}

}  // namespace

bool CBaseCharacterObject::CanChangeAction(int mode) const {
  const int current = CurrentActionMode;
  // Relies on AM_FREE being the lowest mode: free mode and the -1 set at a game's start accept
  // anything. A request for AM_FREE is granted from every mode, which is how running actions are
  // ended.
  if (current <= AM_FREE || mode == AM_FREE) return true;
  if (current == AM_HIT) {
    const auto* weapon = dynamic_cast<const CWeaponObject*>(CurrentWeapon);
    const CWeaponTemplate* t = weapon ? weapon->GetWeaponTemplate() : nullptr;
    // For an attack the weapon's template decides; without a weapon or template the table's entry,
    // true, applies.
    if (mode == AM_ATTACK && t) return t->Attack_breaks_hit_action != 0;
    if (mode == AM_ATTACK_EQUIVALENT) {
      const CBaseCharacterTemplate* ct = CharacterTemplate();
      return ct && ct->Movement_activity_breaks_hit_action;
    }
    return mode >= 0 && mode < AM_COUNT && kAllowedAfterHit[mode];
  }
  // Outside free and hit modes nothing but a hit can interrupt. A reload, for example, refuses a
  // draw and, by the tests below, a hit too.
  if (mode != AM_HIT || !HitEnabled) return false;
  if (current == AM_IMPORTANT_MOVEMENT || current == AM_ATTACK_EQUIVALENT) return true;
  if (current != AM_ATTACK) return false;
  // An attack without ammunition has no template here and can be interrupted by a hit.
  return !CurrentActionModeWeaponTemplate ||
         CurrentActionModeWeaponTemplate->Performs_hit_action_during_attack;
}

// Runs a chain of starts until one names no follow-up. A hide with an empty hand and a wanted
// weapon returns AM_DRAW_WEAPON, which the loop tests and starts in turn. A dead character starts
// nothing, not even the free mode.
void CBaseCharacterObject::StartAction(int mode) {
  const CLife life(*this);
  while (!Dead && CanChangeAction(mode)) {
    mode = StartMode(*this, mode);
    if (mode == kNoFollowUp || !life.Alive()) return;
  }
}

void CBaseCharacterObject::PlayAction() {
  const CGameTime now = gGlobalTimer.GetTime();
  const bool switchCome =
      CurrentActionModeSwitchTime != CGameTime::ZERO && now >= CurrentActionModeSwitchTime;
  // The two conditions exclude each other: while a switch is pending the end cannot come, so a
  // mode never finishes with its weapon change left undone.
  const bool endCome =
      CurrentActionModeSwitchTime == CGameTime::ZERO && now >= CurrentActionModeEndTime;
  switch (CurrentActionMode) {
    case AM_FREE:
      return PlayFree(*this, now);
    case AM_HIDE_WEAPON:
      if (switchCome) {
        // Cleared before the weapon changes, so that the change happens once.
        CurrentActionModeSwitchTime = CGameTime::ZERO;
        const CLife life(*this);
        SetCurrentWeapon(nullptr);
        if (!life.Alive()) return;
        // If the animation's event brought the switch forward, say to 0.4 s of a 1 s animation,
        // the mode goes on and a later frame ends it through endCome.
        if (now < CurrentActionModeEndTime) return;
      } else if (!endCome) {
        return;
      }
      CurrentActionModeFlags = 0;
      // Checked again because the wanted weapon may have been deleted while the old one was being
      // put away.
      if (GetLive(CurrentActionModeWeapon)) {
        const CLife life(*this);
        StartAction(AM_FREE);
        if (life.Alive()) StartAction(AM_DRAW_WEAPON);
      } else {
        StartAction(AM_FREE);
      }
      return;
    case AM_DRAW_WEAPON:
      if (switchCome) {
        CurrentActionModeSwitchTime = CGameTime::ZERO;
        const CLife life(*this);
        SetCurrentWeapon(GetLive(CurrentActionModeWeapon));
        if (!life.Alive() || now < CurrentActionModeEndTime) return;
      } else if (!endCome) {
        return;
      }
      CurrentActionModeFlags = 0;
      StartAction(AM_FREE);
      return;
    case AM_ATTACK:
      return PlayAttack(*this, now);
    case AM_BLOCK:
      if (now >= CurrentActionModeEndTime) Free(*this);
      return;
    case AM_RELOAD: {
      CWeaponObject* weapon = WeaponInHand(*this);
      // Losing the weapon ends the reload at once, with nothing loaded.
      if (weapon && now < CurrentActionModeEndTime) return;
      if (weapon) {
        if (CurrentActionModePhase == 1) {
          weapon->ReloadAmmo(nullptr, nullptr, false, true);
        } else if (CWeaponModuleTemplate* kind = weapon->NeedReloadingOfType;
                   kind && weapon->ReloadAmmo(nullptr, kind, true, false)) {
          weapon->ReloadAmmo(nullptr, kind, false, false);
        } else if (const CWeaponTemplate* t = weapon->GetWeaponTemplate()) {
          weapon->ReloadAmmo(t->Ammo_types, nullptr, false, false);
        }
      }
      CurrentActionModeFlags = 0;
      StartAction(AM_FREE);
      return;
    }
    case AM_HIT: {
      if (now < CurrentActionModeEndTime) return;
      const CLife life(*this);
      Free(*this);
      if (!life.Alive()) return;
      CWeaponObject* weapon = WeaponInHand(*this);
      CWeaponModuleTemplate* kind = weapon ? weapon->NeedReloadingOfType : nullptr;
      // A hit that broke off an attack also skipped EndAttack, and with it the reload the weapon
      // asked for; it is taken up here if it is still possible.
      if (kind && weapon->ReloadAmmo(nullptr, kind, true, false)) {
        CurrentActionModePhase = 0;
        StartAction(AM_RELOAD);
      }
      return;
    }
    default:
      return;  // the important movement, drowning and the attack's equivalent end from outside
  }
}

void CBaseCharacterObject::AbortAttacks(const char* reason) {
  CObjectManager* manager = gObjectManager;
  if (!manager) return;
  for (CCombatEffect* attack = manager->Attacks.first; attack;) {
    // The next node is read first because stopping the elements may take the attack off the list.
    CCombatEffect* next = attack->AttacksNode.next;
    if (attack->IsSource(this)) {
      attack->StopElements();
      if (Reports(&CGameDebugFeel::Report_attack_results))
        CConsole::print("%s: Aborting combat effect (%s)", Name, reason);
    }
    attack = next;
  }
}

int CBaseCharacterObject::ActivateAnimation(const char* name, int flags, const char* scriptCall,
                                            const CGameTime& start) {
  const CLife life(*this);
  const int result = CMeshObject::ActivateAnimation(name, flags, scriptCall, start);
  if (!life.Alive()) return result;
  if (result > 0) {
    // Set directly, past CanChangeAction: a played animation takes over from whatever action was
    // running. A failed one only gives up an important movement, and without starting an idle.
    CurrentActionMode = AM_IMPORTANT_MOVEMENT;
  } else if (CurrentActionMode == AM_IMPORTANT_MOVEMENT) {
    CurrentActionMode = AM_FREE;
  }
  return result;
}
