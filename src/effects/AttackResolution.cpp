/*
 * Carries an attack from its creation to its effect on whatever it strikes. CreateAttack copies
 * the weapon's values into a CCombatEffect, Fire spends the ammunition and settles target, aim and
 * accuracy, and DetonateImmediately resolves the attacks that go off at the source or at the
 * target. ResolveAttack picks who is struck, one target or all within a splash, and ApplyHit deals
 * with a single character. The steps talk through the attack itself: an accuracy that Fire sets to
 * 0 later sends DetonateImmediately down its miss path. Scripts run in between may delete objects,
 * so pointers are fetched again or checked by stamp after such calls.
 */
#include "effects/AttackResolution.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "characters/BaseCharacterObject.h"
#include "characters/BaseCharacterTemplate.h"
#include "characters/MovementModes.h"
#include "characters/WeaponModuleObject.h"
#include "characters/WeaponModuleTemplate.h"
#include "characters/WeaponObject.h"
#include "characters/WeaponTemplate.h"
#include "core/Console.h"
#include "core/Random.h"
#include "effects/CombatEffect.h"
#include "effects/EffectStrings.h"
#include "effects/ProjectileElement.h"
#include "navigation/FreeSpaceMap.h"
#include "properties/GameDebugFeel.h"
#include "properties/GlobalFeel.h"
#include "render/CameraController.h"
#include "script/LuaSystem.h"
#include "script/ScriptWorld.h"
#include "world/manager/CombatEffect.h"
#include "world/manager/ObjectManager.h"

namespace {

constexpr int kLineOfSightMask = 0x400;
constexpr int kSceneryTraceMask = 1024;
constexpr int kPreciseSceneryTraceMask = 0x80500;
constexpr int kNoiseAttack = 3;
constexpr int kNoiseExplosion = 4;
constexpr int kHitOnBody = 1;
// Added to the surface's material, so material 3 gives hit code 5.
constexpr int kHitOnScenery = 2;  // plus the surface's material
constexpr int kPhaseHit = 2;
constexpr int kStaticTrajectory = 1;
constexpr int kSpecialAttackPhase = 4;  // the action mode's phase of the special attack
constexpr double kAnchorLifeSeconds = 10;
// The damage-modifier kind each additional effect type (1 to 8) hands to ApplyDamageWrp: freeze,
// sight, hearing, fire, hypnosis, poison, forbidden attack, burning earth.
constexpr int kAdditionalEffectKinds[] = {4, 6, 7, 3, 9, 2, 5, 10};

CGameTime Now() { return CGameTime(CBaseObject::GetGameTicks()); }

bool ReportsAttacks() { return gGameDebugFeel && gGameDebugFeel->Report_attack_results; }

CBaseCharacterObject* AsCharacterObject(CBaseObject* object) {
  return CItemObject::IsCharacter(object) ? dynamic_cast<CBaseCharacterObject*>(object) : nullptr;
}

bool IsPlayer(const CBaseCharacterObject* character) {
  return character && character->IsPlayerCharacter();
}

// Where a character is struck: the centre of its world box once dead, else of its tile form.
CVector3 CharacterCentre(const CBaseCharacterObject& character) {
  if (character.Dead) return WorldBoxCentre(character);
  CBoundingBox form;
  character.GetTileForm(form);
  return form.GetCenter();
}

CVector3 LineOfSightEnd(const CBaseObject& object) {
  Vector point;
  object.GetLOSEnd(point);
  return CVector3(point);
}

// The roll of an attack: 1 to 100 from the combat stream, shown when attacks are reported.
float RollAgainst(float accuracy) {
  // Callers count a hit only when the roll is below the accuracy; an equal roll misses, and an
  // accuracy of 0 can never hit.
  const float roll = RandomRoll(1, 100);
  if (ReportsAttacks()) CConsole::print("Attack roll = %.2f, accuracy = %.2f", roll, accuracy);
  return roll;
}

CLuaSystem* Scripts() { return gObjectManager ? gObjectManager->ScriptHost : nullptr; }

// Hands the script a copy of the attack's precise hit, which the script side owns from then on.
void PushPreciseHit(CLuaSystem& scripts, const CCombatEffect& attack) {
  scripts.PushObject(new sPreciseHitWrp(attack.PreciseHit), "sPreciseHitWrp", true);
}

// object:name(copy of the precise hit)
void CallWithPreciseHit(CBaseObject* object, const char* name, const CCombatEffect& attack) {
  CLuaSystem* scripts = Scripts();
  // Tested before anything is pushed, so that an early return leaves no stray argument behind for
  // a later call.
  if (!scripts || !scripts->State || !object) return;
  PushPreciseHit(*scripts, attack);
  scripts->CallMethodWithArgs(object, name, 1);
}

// A static anchor at the point that carries the hit's "HT" items: the module's string first,
// then the weapon's when the module's lets the common string follow. An anchor left carrying
// nothing goes at once.
void StartHitEffects(CCombatEffect& attack, const CVector3& point, int hitCode) {
  auto* anchor = new CProjectileElement;
  anchor->SetTiming(kPhaseHit, Now().TimeDifference(CGameTime::ZERO), kAnchorLifeSeconds);
  anchor->Init(&attack, kStaticTrajectory, 0, 0, point, CVector3(0, 0, 0));
  sEffectSelector selector;
  selector.hitCode = hitCode;
  StartWeaponEffects(attack, kPhaseHit, false, anchor, selector);
  // The count means something only after StartWeaponEffects, which is where elements are given
  // this anchor as their carrier.
  if (anchor->attachedElements == 0) anchor->Remove(&attack);
}

// The object stays alive through script calls that may delete it.
class CHeld {
 public:
  // Owns nothing and does not prolong the object's life: it notes the stamp now, so it has to be
  // built before the script call whose outcome it is to judge. A null object always reads as not
  // alive.
  explicit CHeld(CBaseObject* object)
      : Object(object),
        Stamp(object && gObjectManager ? gObjectManager->Registry.GetStamp(object) : 0) {}
  bool Alive() const {
    if (!Object) return false;
    if (!Stamp || !gObjectManager) return true;  // unknown to the registry: nothing to check
    return gObjectManager->Registry.IsAlive(Object, Stamp);
  }

 private:
  CBaseObject* Object;
  uint64_t Stamp;
};

// The members of the Characters and of the Targetable list, each with its stamp: the scripts a
// splash walk calls may delete any of them, and a dead one is skipped.
std::vector<sHeldObject> HoldCharacters(const CObjectManager& manager) {
  // The list is copied before any script runs, because a walk over the live one could step through
  // the node of a deleted object. Characters added during the splash are therefore not struck by
  // it.
  std::vector<sHeldObject> held;
  for (CListedCharacter* c = manager.Characters.first; c; c = c->CharactersNode.next) {
    CBaseObject* object = AsCharacter(c);
    held.push_back({object, manager.Registry.GetStamp(object)});
  }
  return held;
}
std::vector<sHeldObject> HoldTargetables(const CObjectManager& manager) {
  std::vector<sHeldObject> held;
  for (CBaseObject* o = manager.Targetable.first; o; o = o->TargetableNode.next)
    held.push_back({o, manager.Registry.GetStamp(o)});
  return held;
}

// The values of the shot itself come from the loaded module when there is one, else from the
// weapon: both templates name them alike.
template <class T>
void TakeShotValues(CCombatEffect& attack, const T& from) {
  attack.AttackNoiseRange = from.Attack_noise_range;
  attack.ExplosionNoiseRange = from.Explosion_noise_range;
  attack.AdditionalEffectType = from.Additional_effect_type;
  attack.AdditionalEffectParameter = from.Additional_effect_parameter;
  attack.TimeOfEffect = from.Time_of_effect;
  attack.SplashDamage = from.Splash_damage;
  attack.DetonationTrigger = from.Detonation_trigger;
  // A name longer than the buffer is cut and still ends in a zero.
  std::snprintf(attack.AttackType, sizeof attack.AttackType, "%s", from.Attack_type);
}

}  // namespace

// Gives the share of damage left at a distance, from 1 down to the template's minimum. The two
// distances are percentages of the range, so the same settings scale with it.
float RangeFactor(const CWeaponTemplate& weapon, float range, float distance) {
  if (!weapon.Damage_decreases_with_distance) return 1;
  const float nearest = weapon.Distance_perc_for_max_damage;
  const float farthest = weapon.Distance_perc_for_min_damage;
  const float least = weapon.Min_damage_perc / 100;
  const float full = nearest * range / 100;
  // Without a range, or with the two distances in the wrong order, the falloff has no slope: full
  // damage up to the first distance, the least beyond it.
  if (!(range > 0) || !(farthest > nearest)) return distance <= full ? 1 : least;
  if (distance < full) return 1;
  if (distance > farthest * range / 100) return least;
  // A straight line between the two distances. With range 40, the distances at 50 and 100 percent
  // and a minimum of 20 percent, a distance of 30 is 75 percent of the range: 1 - 0.8 * 25 / 50 =
  // 0.6.
  return 1 - (1 - least) * (distance / range * 100 - nearest) / (farthest - nearest);
}

// At half the radius kind 0 leaves 0.75, kind 1 leaves 0.5 and any other kind 1. Beyond the radius
// kinds 0 and 1 turn negative, so the caller has to drop such distances first, as ResolveAttack
// does.
float SplashFalloff(int kind, float distance, float radius) {
  if (!(radius > 0)) return 0;
  const float share = distance / radius;
  switch (kind) {
    case 0: return 1 - share * share;
    case 1: return (radius - distance) / radius;
    default: return 1;
  }
}

// Returns null when there is no manager, attacker, weapon or weapon template, or when the
// ammunition is lacking. All these refusals come before the allocation, so none of them leaves a
// half-made attack to free.
CCombatEffect* CreateAttack(CBaseObject* attacker, CBaseObject* target, CWeaponObject* weapon,
                            int startedByScript) {
  CObjectManager* manager = gObjectManager;
  if (!manager || !attacker || !weapon) return nullptr;
  const CWeaponTemplate* t = weapon->GetWeaponTemplate();
  if (!t) {
    CConsole::print(1, "%s: %s is no weapon and makes no attack", attacker->Name, weapon->Name);
    return nullptr;
  }
  CBaseCharacterObject* character = AsCharacterObject(attacker);
  // A character needs ammunition for the weapon; an attacker that is no character can use only a
  // weapon that spends none.
  if (character ? !weapon->HasAmmo(character) : weapon->UsesAmmo()) return nullptr;

  auto* attack = new CCombatEffect;
  attack->SetSource(attacker);
  if (character) {
    // Shots leave from the weapon point while aims without a target are mostly measured from the
    // eye, hence two points. An attacker that is no character uses its box centre for both.
    attack->SourcePoint = CVector3(character->GetWeaponPointMatrix()[3]);
    Vector eye;
    character->GetLOSStart(eye);
    attack->EyePoint = CVector3(eye);
  } else {
    attack->SourcePoint = attack->EyePoint = WorldBoxCentre(*attacker);
  }
  attack->SetTarget(target);
  // The zero point is only a placeholder: each aiming branch in Fire writes the target point
  // again.
  attack->TargetPoint = target ? LineOfSightEnd(*target) : CVector3(0, 0, 0);

  attack->StartSeconds = float(Now().TimeDifference(CGameTime::ZERO));
  attack->WeaponType = int(t->Weapon_type);
  attack->WeaponCategory = int(t->Category);
  // Rounded up to a whole multiple of 5, so 12 becomes 15, in step with the 5-unit cells of the
  // gap that Fire compares it with.
  attack->Range = 5 * std::ceil(t->Range / 5);
  attack->WeaponTemplate = t;
  attack->SetWeapon(weapon);
  // Type, category, range and accuracy stay the weapon's own even with a module loaded; only the
  // values in TakeShotValues change their origin.
  const CWeaponModuleTemplate* module = weapon->GetAmmoTemplate();
  attack->ModuleTemplate = module;
  if (module) {
    TakeShotValues(*attack, *module);
  } else {
    TakeShotValues(*attack, *t);
  }
  attack->StartedByScript = startedByScript;
  attack->SplashRadius = weapon->GetSplashRadius();

  const CBaseCharacterTemplate* ct = character ? character->CharacterTemplate() : nullptr;
  const bool special = character && character->CurrentActionModePhase == kSpecialAttackPhase;
  float modifier = 0;
  if (ct) modifier = special ? ct->Special_attack_damage_modifier : ct->Damage_modifier;
  // The modifier is added, not multiplied: 20 from the weapon and a modifier of 5 make 25. An
  // attacker without a character template adds 0.
  attack->Damage = weapon->GetDamage(special) + modifier;
  attack->Accuracy = t->Accuracy;
  // For the player's weapons of any type but 0 the targetter's current accuracy replaces the
  // template's.
  if (IsPlayer(character) && t->Weapon_type != 0)
    attack->Accuracy = manager->Targetter.CurrentAccuracy;

  // The weapon's script sets the damage its ApplyDamageWrp reads; it may delete the weapon.
  if (CLuaSystem* scripts = Scripts()) {
    const CHeld held(weapon);
    scripts->CallMethod(weapon, "OnSetDamage");
    // Taken after OnSetDamage, so that the reference is to the value this call has just set. If
    // the script deleted the weapon, the attack keeps its initial reference.
    if (held.Alive()) attack->DamageScriptRef = scripts->RefObjectField(weapon, "Damage");
  }
  manager->AddObjectToAttacksList(attack);
  return attack;
}

// Settles everything that depends on the moment of firing, in a fixed order: ammunition, aim,
// noise, then range, sight and spread, and last the warning to the victim. Deals no damage itself;
// its verdict is left in the attack's target, point, accuracy and result.
void Fire(CCombatEffect& attack) {
  CObjectManager* manager = gObjectManager;
  CBaseObject* source = attack.GetSource();
  if (!manager || !source) return;
  CBaseCharacterObject* character = AsCharacterObject(source);
  const CWeaponTemplate* t = attack.WeaponTemplate;

  // Spending the bullets may delete the emptied module, whose scripts may delete anything.
  if (auto* weapon = dynamic_cast<CWeaponObject*>(attack.GetWeapon())) {
    int count = t ? t->Series : 0;
    weapon->ConsumeAmmo(count, character);
    // Asked for anew because a script may have deleted it. `character` is the same object, so this
    // null test covers it as well.
    source = attack.GetSource();
    if (!source) return;
  }

  const bool player = IsPlayer(character);
  const int controlSystem = gGlobalFeel ? gGlobalFeel->Control_system : 0;
  const bool freeMode = CObjectManager::GameControl && CObjectManager::GameControl->IsFreeMode();
  const CVector3 forward =
      CVector3(character ? character->CurrentMatrix[2] : source->renderMatrix[2]);
  // Attackers other than the player, and the player under control system 2, keep the target given
  // to CreateAttack, but only if they face it closely enough.
  if (!player || controlSystem == 2) {
    if (CBaseObject* target = attack.GetTarget()) {
      const CBaseCharacterTemplate* ct = character ? character->CharacterTemplate() : nullptr;
      const float front = character ? (ct ? ct->Front_quarter_angle : 0) : 90;
      float angle = 0;
      source->Get2ndObjectPosition(target, front, &angle);
      const float most = gGlobalFeel ? gGlobalFeel->Max_targetter_angle : 5;
      // Dropping the target makes the aim below run straight ahead for the full range, and the
      // zero accuracy rules out a hit by roll. The result set here survives the check for a
      // missing target further down.
      if (std::fabs(angle) > most) {
        attack.SetTarget(nullptr);
        attack.Accuracy = 0;
        attack.Result = CCombatEffect::RESULT_INVALID_ANGLE;
        attack.PreciseHit.object.Clear();
      }
    }
    CBaseObject* target = attack.GetTarget();
    attack.TargetPoint =
        target ? LineOfSightEnd(*target) : attack.EyePoint + forward * attack.Range;
  } else if (attack.WeaponType == 0) {
    // The player's weapons of type 0 go for the selected object and aim at its position, not at
    // its line-of-sight end as the other branches do.
    CBaseObject* target = manager->SelectedObject;
    attack.SetTarget(target);
    attack.TargetPoint = target ? target->CopyPosition()
                                : attack.EyePoint + CVector3(source->GetGlobalDirVector()) *
                                                        attack.Range;
  } else if (freeMode || (t && !t->Allow_shooting_without_target)) {
    // In free mode, or with a weapon that may not shoot without a target, the selection decides
    // and the targetter's aim is not used.
    CBaseObject* target = manager->SelectedObject;
    attack.SetTarget(target);
    attack.TargetPoint =
        target ? LineOfSightEnd(*target) : attack.EyePoint + forward * attack.Range;
  } else {
    // Brought up to date first, so that the shot follows the aim of this moment and not that of an
    // earlier update.
    manager->UpdateTarget();
    const CTargetter& aim = manager->Targetter;
    if (!aim.validTarget) {
      attack.SetTarget(nullptr);
      attack.PreciseHit.object.Clear();
      // The ray's height is left out, so the shot ends level with the weapon point.
      attack.TargetPoint = attack.SourcePoint + CVector3(aim.ray.x, 0, aim.ray.z) * attack.Range;
    } else {
      attack.SetTarget(aim.target);
      attack.TargetPoint = aim.aimPoint;
      // Attacks that go off on contact are left out: no precise hit is stored for them here.
      if (attack.DetonationTrigger != CCombatEffect::DETONATE_ON_CONTACT && gGlobalFeel &&
          gGlobalFeel->Precise_targetting) {
        sPreciseHitWrp& hit = attack.PreciseHit;
        hit.valid = 1;
        hit.object.Set(aim.target);
        hit.point = aim.aimPoint;
        hit.matrix = aim.matrix;
        hit.tmatrix = aim.tmatrix;
        // Kept in the hit object's own space, so that the hit's frame follows the object.
        if (aim.target) {
          hit.matrix = aim.target->inverseRenderMatrix * aim.matrix;
          hit.tmatrix = aim.target->inverseRenderMatrix * aim.tmatrix;
        }
        hit.triangle = aim.triangle;
      }
    }
  }

  // The player's attack is heard as far as his noise multiplier carries it (the character's own
  // noise applies it); the noise's scripts may delete the source or the target.
  if (player) {
    source->GenerateNoise(kNoiseAttack, source->CopyPosition(), attack.AttackNoiseRange);
    source = attack.GetSource();
    if (!source) return;
    character = AsCharacterObject(source);
  }

  // Read only now, since the aiming above may have changed it and the noise's scripts may have
  // deleted it.
  CBaseObject* target = attack.GetTarget();
  if (!target) {
    if (attack.DetonationTrigger == CCombatEffect::DETONATE_AT_TARGET) {
      // A reason set earlier, such as the invalid angle, is more exact and is kept.
      if (attack.Result == CCombatEffect::RESULT_NONE)
        attack.Result = CCombatEffect::RESULT_NO_TARGET;
      attack.Accuracy = 0;
    }
    return;
  }

  // `spread` lets a contact shot scatter by its accuracy, and `mayTell` lets the victim hear of
  // the attack. A source that is no character scatters but tells no one.
  bool spread = true;
  bool mayTell = false;
  if (character) {
    const CFreeSpaceMap* map = manager->FreeSpaceMap;
    // The player's own line of sight is not tested here, and without a map the way counts as
    // clear. A blocked attacker's shot keeps its exact aim, and its victim is not told.
    if (!player && map && !map->IsLineOfSight(character, target, kLineOfSightMask, nullptr)) {
      if (attack.DetonationTrigger == CCombatEffect::DETONATE_AT_TARGET) {
        attack.Result = CCombatEffect::RESULT_NO_LINE_OF_SIGHT;
        attack.Accuracy = 0;
      }
      spread = false;
    } else {
      const float gap = CBaseObject::combatDistance(character, target);  // 5 units a cell
      // A gap equal to the range still reaches: range 15 covers a gap of 15 but not one of 20.
      if (attack.DetonationTrigger == CCombatEffect::DETONATE_AT_TARGET && attack.Range < gap) {
        attack.Result = CCombatEffect::RESULT_OUT_OF_RANGE;
        attack.Accuracy = 0;
      }
      // Told within twice the range, so with a range of 15 a target hears of an attack from less
      // than 30 away, even one that falls short.
      mayTell = gap < 2 * attack.Range;
    }
  }

  if (spread && attack.DetonationTrigger == CCombatEffect::DETONATE_ON_CONTACT) {
    const float roll = RandomRoll(1, 100);
    if (attack.Accuracy < roll) {
      // A miss lands off the aim, the farther the worse the roll: k of a third of the shot's
      // length, spread evenly around the aim on x and on z.
      const float length = 0.33f * (attack.TargetPoint - attack.SourcePoint).length();
      // The roll is above the accuracy and at most 100, so the divisor stays positive. Accuracy 60
      // and roll 80 give k = 0.5; a shot 30 long then lands up to about 2.5 off on each axis.
      // Height is left alone.
      const float k = (roll - attack.Accuracy) / (100 - attack.Accuracy);
      attack.TargetPoint.x += RandomFloat(RANDOM_ROLLS) * k * length - k * length / 2;
      attack.TargetPoint.z += RandomFloat(RANDOM_ROLLS) * k * length - k * length / 2;
    }
  }

  auto* victim = AsCharacterObject(target);
  // Comes last in Fire because the script may delete the source or the victim, and nothing after
  // it touches either.
  if (mayTell && victim && !IsPlayer(victim) && !victim->Dead && victim != source) {
    if (CLuaSystem* scripts = Scripts()) scripts->CallMethodObject(victim, "OnAttacked", source);
  }
}

// Handles the attacks that need no flight. One that goes off on contact leaves here unresolved.
void DetonateImmediately(CCombatEffect& attack) {
  CObjectManager* manager = gObjectManager;
  if (!manager) return;
  if (attack.DetonationTrigger == CCombatEffect::DETONATE_AT_SOURCE) {
    // Goes off at the attacker's eye with no character named, so characters are struck only
    // through a splash.
    ResolveAttack(attack, true, attack.EyePoint, nullptr);
    return;
  }
  if (attack.DetonationTrigger != CCombatEffect::DETONATE_AT_TARGET) return;

  // The accuracy is still to be rolled against: without a splash, ApplyHit makes that roll for the
  // character passed here.
  if (attack.Accuracy > 0) {
    ResolveAttack(attack, true, attack.TargetPoint, AsCharacterObject(attack.GetTarget()));
    return;
  }
  // A blow that cannot hit is followed past its aim to the scenery it strikes.
  bool struckScenery = false;
  int material = 0;
  CBaseObject* source = attack.GetSource();
  if (const CFreeSpaceMap* map = manager->FreeSpaceMap) {
    CVector3 along = attack.TargetPoint - attack.EyePoint;
    // If the aim and the eye coincide there is no direction to normalize; the zero vector then
    // leaves the end at the target point.
    if (along.length2() > 0) along.normalize();
    // Uses the template's range, not the attack's rounded one: a range of 12 follows the blow 22
    // units past its aim.
    const float reach = (attack.WeaponTemplate ? attack.WeaponTemplate->Range : 0) + 10;
    const CVector3 end = attack.TargetPoint + along * reach;
    CBaseCharacterObject* character = AsCharacterObject(source);
    const int mask = IsPlayer(character) && gGlobalFeel && gGlobalFeel->Precise_targetting
                         ? kPreciseSceneryTraceMask
                         : kSceneryTraceMask;
    float fraction = 1;
    Vector plane(0, 0, 0, 0);
    const int code = map->IntersectLine(Vector(attack.SourcePoint), Vector(end), &fraction, &plane,
                                        mask, nullptr, nullptr, source, attack.GetTarget());
    // Characters in the way do not count as scenery. The fraction is the part of the line covered
    // before the strike: on a line of 20 units, 0.4 puts the point 8 units from the weapon.
    if (code != CI_NONE && code != CI_CHARACTER) {
      attack.TargetPoint = attack.SourcePoint + (end - attack.SourcePoint) * fraction;
      material = map->GetIntersectingMaterial();
      struckScenery = true;
    }
  }
  // Not reached, so at most the source's miss handler is called. With the accuracy at 0 no roll
  // can be below it, and the handler is given 0.
  if (source) ResolveAttack(attack, false, attack.TargetPoint, nullptr);
  if (struckScenery) StartHitEffects(attack, attack.TargetPoint, kHitOnScenery + material);
}

// Decides who is struck at the point. Without a splash radius that is the target or the given
// character; with one it is all that stands within the radius and in the permitted quarters.
// `reached` is false for a blow that got nowhere, which makes no explosion noise and harms no one.
void ResolveAttack(CCombatEffect& attack, bool reached, const CVector3& point,
                   CBaseCharacterObject* hitCharacter) {
  CObjectManager* manager = gObjectManager;
  if (!manager) return;
  // Built before the noise and the target's handlers, since their scripts may delete the
  // character.
  const CHeld hit(hitCharacter);
  if (reached) {
    auto* character = AsCharacterObject(attack.GetSource());
    // An explosion is as loud however the player moves: his noise multiplier stays out of it.
    if (IsPlayer(character))
      character->CBaseObject::GenerateNoise(kNoiseExplosion, point, attack.ExplosionNoiseRange);
  }
  // Measured from the weapon point to where the attack went off, so all characters in one splash
  // share this factor.
  const float factor = attack.WeaponTemplate
                           ? RangeFactor(*attack.WeaponTemplate, attack.Range,
                                         (point - attack.SourcePoint).length())
                           : 1;
  // Whether a contact attack hits was settled by where it landed, so the single-target branches
  // below do not roll for it again.
  const bool contact = attack.DetonationTrigger == CCombatEffect::DETONATE_ON_CONTACT;

  if (!(attack.SplashRadius > 0)) {
    if (!reached) {
      if (CBaseObject* source = attack.GetSource()) {
        const bool struck = contact || RandomRoll(1, 100) < attack.Accuracy;
        if (CLuaSystem* scripts = Scripts())
          scripts->CallMethodNumber(source, "OnAttackTargetMiss", struck ? 1 : 0);
      }
      return;
    }
    CBaseObject* target = attack.GetTarget();
    // Targets that are no characters take no damage here; their own script learns whether they
    // were struck and gets the precise hit.
    if (target && !CItemObject::IsCharacter(target) && manager->IsOnTargetableList(target)) {
      const bool struck = contact || RollAgainst(attack.Accuracy) < attack.Accuracy;
      CallWithPreciseHit(target, struck ? "OnHit" : "OnMiss", attack);
    }
    // OnHit or OnMiss above may have deleted the character, hence the check just before use.
    if (hitCharacter && hit.Alive()) ApplyHit(attack, hitCharacter, !contact, factor);
    return;
  }
  if (!reached) return;

  const float radius = attack.SplashRadius;
  const CWeaponTemplate* t = attack.WeaponTemplate;
  const uint32_t quarters = t ? t->Splash_damage_quarters : 7;
  const float frontAngle = t ? t->Splash_damage_front_quarter_angle : 90;
  // Whether the object lies in the quarters the weapon's splash reaches, seen from the source.
  auto inQuarters = [&](const CBaseObject* object) {
    const CBaseObject* source = attack.GetSource();
    // If the source is gone there is nothing to measure quarters from, and all directions count.
    if (!source) return true;
    return source->IsPositionValid(source->Get2ndObjectPosition(object, frontAngle, nullptr),
                                   int(quarters));
  };
  for (const sHeldObject& held : HoldCharacters(*manager)) {
    if (!manager->Registry.IsAlive(held.object, held.stamp)) continue;
    auto* character = static_cast<CBaseCharacterObject*>(held.object);
    const float distance = (CharacterCentre(*character) - point).length();
    if (distance > radius || !inQuarters(character)) continue;
    // The two falloffs multiply: linear splash at 4 of 10 units gives 0.6, and with a range factor
    // of 0.5 the character takes 0.3 of the damage. A splash does not roll against the accuracy.
    ApplyHit(attack, character, false, SplashFalloff(attack.SplashDamage, distance, radius) * factor);
  }
  // Listed only after the characters are done, so whatever their scripts removed is already
  // missing. Characters are skipped because the first walk dealt with them, and the rest hear
  // OnHit without any falloff.
  for (const sHeldObject& held : HoldTargetables(*manager)) {
    if (!manager->Registry.IsAlive(held.object, held.stamp)) continue;
    CBaseObject* object = held.object;
    if (CItemObject::IsCharacter(object)) continue;
    if ((WorldBoxCentre(*object) - point).length() > radius || !inQuarters(object)) continue;
    CallWithPreciseHit(object, "OnHit", attack);
  }
}

// Takes one character through warning, roll, block, damage, additional effect and reaction.
// `factor` scales the damage only, not the additional effect. After each script call that is
// followed by more work the character is checked, and the method ends at once if it is gone.
void ApplyHit(CCombatEffect& attack, CBaseCharacterObject* character, bool roll, float factor) {
  if (!character) return;
  const CHeld held(character);
  CLuaSystem* scripts = Scripts();
  const bool running = scripts && scripts->State;

  CBaseObject* source = attack.GetSource();
  if (!character->Dead && source && source != attack.GetTarget() && running) {
    // The source goes first and the hit second, the order in which OnAttacked2 receives them. It
    // is called before the roll, so a character hears of blows that then miss.
    scripts->PushObject(source, IScriptWorld::ClassOf(source), false);
    PushPreciseHit(*scripts, attack);
    scripts->CallMethodWithArgs(character, "OnAttacked2", 2);
    if (!held.Alive()) return;
    source = attack.GetSource();
  }
  const CWeaponTemplate* t = attack.WeaponTemplate;
  // The attacker is spared from his own attack unless the weapon's template says otherwise; an
  // attack without a template spares him too.
  if ((!t || !t->Damages_attacker) && character == source) return;

  float damage = factor * attack.Damage;
  bool missed = false;
  if (roll && !(RollAgainst(attack.Accuracy) < attack.Accuracy)) {
    damage = 0;
    attack.Accuracy = 0;
    attack.Result = CCombatEffect::RESULT_ROLL_MISSED;
    missed = true;
  }
  // Only type 0 weapons that go off at the target can be blocked, and only by the weapon now in
  // the character's hand. A block ability of 5 turns 12 into 7; the floor at 0 keeps a strong
  // guard from healing.
  if (!missed && damage > 0 && attack.DetonationTrigger == CCombatEffect::DETONATE_AT_TARGET &&
      attack.WeaponType == 0 && character->CurrentActionMode == AM_BLOCK) {
    auto* shield = dynamic_cast<CWeaponObject*>(character->GetLive(character->CurrentWeapon));
    const CWeaponTemplate* guard = shield ? shield->GetWeaponTemplate() : nullptr;
    if (guard) damage = std::max(0.0f, damage - guard->Block_ability);
  }

  // An additional effect is enough to go on, even when the damage was missed or blocked down to 0.
  if (damage != 0 || attack.AdditionalEffectType != 0) {
    StartHitEffects(attack, CharacterCentre(*character), kHitOnBody);
    bool react = false;
    if (damage != 0) {
      react = scripts && scripts->CallApplyDamage(character, 0, damage, 0, source,
                                                  attack.AttackType, attack.DamageScriptRef);
      attack.Result = CCombatEffect::RESULT_HIT;
      if (!held.Alive()) return;
      source = attack.GetSource();
    }
    const int effect = attack.AdditionalEffectType;
    // Read after the damage, so a character killed by it gets no additional effect. The bounds
    // keep the table index valid: type 4 reads entry 3, which is kind 3.
    if (!character->Dead && effect >= 1 && effect <= 8) {
      // The answer replaces that of the damage call, so with both the later one decides on the
      // reaction.
      react = scripts && scripts->CallApplyDamage(character, uint32_t(kAdditionalEffectKinds[effect - 1]),
                                                  attack.AdditionalEffectParameter,
                                                  attack.TimeOfEffect, source, attack.AttackType, -1);
      attack.Result = CCombatEffect::RESULT_HIT;
      if (!held.Alive()) return;
      source = attack.GetSource();
    }
    if (react) {
      // A dead body can only be moved by the blow, while a living character plays its hit action.
      if (character->Dead) {
        character->StartMovement(MM_DEAD_HIT, Vector(0, 0, 0, 0));
      } else {
        character->StartAction(AM_HIT);
      }
      if (!held.Alive()) return;
      source = attack.GetSource();
    }
  }
  // Tests the final damage, not the roll: a blow fully absorbed by a block, or a splash that has
  // fallen to 0 at its edge, is reported to the source as a miss too.
  if (source && damage == 0 && running)
    scripts->CallMethodObject(source, "OnAttackRollMiss", character);
}
