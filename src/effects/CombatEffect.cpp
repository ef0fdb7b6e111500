/*
 * Steps attacks through their states and runs the special effects bound to one object. Both start
 * their visible parts through StartEffects, which gets an effect string and a phase number and
 * picks the items from them. An attack moves on one state per update, and its record deletes
 * itself once it has ended and its elements are gone. A special effect hangs its items on an
 * anchor projectile that follows the object, and it counts as running while elements remain. The
 * world's code reaches all this through gEffectHooks, filled in during static initialization.
 */
#include "effects/CombatEffect.h"

#include <cstring>

#include "characters/BaseCharacterObject.h"
#include "characters/WeaponModuleTemplate.h"
#include "characters/WeaponTemplate.h"
#include "effects/AttackResolution.h"
#include "effects/EffectStrings.h"
#include "effects/ProjectileElement.h"
#include "properties/GlobalFeel.h"
#include "world/manager/EffectElement.h"
#include "world/manager/EffectHooks.h"
#include "world/manager/ObjectManager.h"
#include "world/objects/ItemObject.h"
#include "world/templates/BaseTemplate.h"

namespace {

// The order must match the enum in CSpecialEffect, whose values index this table.
const char* const kCommonNames[CSpecialEffect::kCommonEffects] = {
    "Item-floater", "Item-taken", "Item-drop", "Appear-character"};

// The phases of the attack's items: untagged at the start, "AT" when it fires, "P0" to "P3".
constexpr int kPhaseRelease = 1;
constexpr int kPhaseStart = 4;
constexpr int kPhaseFirstNamed = 5;
constexpr int kPhaseSpecial = 10;

CGameTime Now() { return CGameTime(CBaseObject::GetGameTicks()); }


// Every record of the list that refers to the object lets go of it.
template <sListNode<CCombatEffect> CCombatEffect::*Node>
void NotifyRemoved(CCombatEffect* first, const CBaseObject* object) {
  // The next record is read before the callback, so the walk can go on even if OnObjectRemoved
  // takes the present one off the list.
  for (CCombatEffect* effect = first; effect;) {
    CCombatEffect* next = (effect->*Node).next;
    if (effect->IsSource(object)) effect->OnObjectRemoved(object);
    effect = next;
  }
}

}  // namespace

CVector3 WorldBoxCentre(const CBaseObject& object) {
  Vector centre;
  // The qualified call picks the base class's version, even for an object whose class overrides
  // it.
  object.CBaseObject::GetLOSStart(centre);
  return CVector3(centre);
}

// Makes at most one state change per call. The call may delete the attack, so a caller must not
// touch the record afterwards without knowing that it still exists.
void UpdateAttack(CCombatEffect& attack, const CGameTime& now) {
  switch (attack.AttackState) {
    case CCombatEffect::ATTACK_CREATED:
      StartWeaponEffects(attack, kPhaseStart, true, nullptr, sEffectSelector());
      // A scripted attack needs no release from outside: it fires on the next update. Any other
      // stays in ATTACK_WAITING, which nothing in this function leaves.
      attack.AttackState =
          attack.StartedByScript ? CCombatEffect::ATTACK_RELEASED : CCombatEffect::ATTACK_WAITING;
      break;
    case CCombatEffect::ATTACK_WAITING:
      break;
    case CCombatEffect::ATTACK_RELEASED: {
      // Fire comes before the target is read, so the test below sees the target as Fire leaves it.
      // Without a target, and without a weapon that allows shooting without one, the attack ends
      // with no release items.
      Fire(attack);
      const CWeaponTemplate* weapon = attack.WeaponTemplate;
      if ((weapon && weapon->Allow_shooting_without_target) || attack.GetTarget()) {
        // Elements already present are released before the new ones start, so the release items do
        // not get this ReleaseAt call. The index loop reads the size again on each turn and so
        // tolerates elements being added.
        for (size_t i = 0; i < attack.Elements.size(); ++i) attack.Elements[i]->ReleaseAt(now);
        StartWeaponEffects(attack, kPhaseRelease, true, nullptr, sEffectSelector());
        // The used-up weapon object is deleted only after its release items have started.
        if (weapon && weapon->Destroy_after_use)
          if (CItemObject* used = attack.GetWeapon())
            if (CObjectManager* manager = gObjectManager) manager->DeleteObject(used);
        attack.AttackState = CCombatEffect::ATTACK_ENDED;
        DetonateImmediately(attack);
      } else {
        attack.AttackState = CCombatEffect::ATTACK_ENDED;
      }
      break;
    }
    default:
      // An ended attack waits here until its last element has gone. The return matters: after the
      // delete, the call at the end of the function would use a freed record.
      if (attack.Elements.empty()) {
        delete &attack;
        return;
      }
      break;
  }
  attack.DestroyPendingSource();
}

// Accepts n from 0 to 3 and ignores other values. The existing elements hear of the event before
// the phase's own items start, so new items do not receive the event that created them.
void StartAttackPhase(CCombatEffect& attack, int n) {
  if (n < 0 || n > 3) return;
  const CGameTime now = Now();
  for (size_t i = 0; i < attack.Elements.size(); ++i) attack.Elements[i]->OnPhaseEvent(n, now);
  // Named phases follow each other from 5, so n = 2 starts the items of phase 7. They get no
  // trajectory values.
  StartWeaponEffects(attack, kPhaseFirstNamed + n, false, nullptr, sEffectSelector());
}

// The flag is cleared first, so the request is used up even when there is no source or manager to
// act on.
void DestroyAttackSource(CCombatEffect& attack) {
  attack.DestroySource = false;
  CBaseObject* source = attack.GetSource();
  CObjectManager* manager = gObjectManager;
  if (source && manager) {
    if (auto* character = dynamic_cast<CBaseCharacterObject*>(source)) {
      // The death items' scripts may delete the character themselves.
      const uint64_t stamp = manager->Registry.GetStamp(character);
      // The stamp is taken before this call because the pointer alone cannot show whether the
      // character survived it. If it did not, source becomes null and the second deletion is
      // skipped.
      character->CreateCarriedItems('d');
      if (stamp && !manager->Registry.IsAlive(character, stamp)) source = nullptr;
    }
    if (source) {
      manager->DeleteObject(source);
      // The object's deletion told the lists already, unless it went through another path; the
      // special effects bound to it must not update with it either.
      NotifyRemoved<&CCombatEffect::AttacksNode>(manager->Attacks.first, source);
      NotifyRemoved<&CCombatEffect::EffectsNode>(manager->Effects.first, source);
    }
  }
  // Both references are dropped on every path, including the one where the source was already
  // gone.
  attack.Source.Clear();
  attack.Weapon.Clear();
}

void StartWeaponEffects(CCombatEffect& attack, int phase, bool withProjectile,
                        CEffectCarrier* carrier, const sEffectSelector& selector) {
  bool common = true;
  if (const CWeaponModuleTemplate* module = attack.ModuleTemplate) {
    // The result of StartEffects decides whether the weapon's own string is used too. Since common
    // begins as true, an attack without a module goes straight to the weapon's string. Zeros stand
    // in for the trajectory values when withProjectile is false.
    common = StartEffects(&attack, phase, module->Effect_params.c_str(),
                          withProjectile ? module->Ammo_trajectory : 0,
                          withProjectile ? module->Bullet_movement_speed : 0,
                          withProjectile ? module->Bullet_parameter_A : 0, carrier, selector);
  }
  const CWeaponTemplate* weapon = attack.WeaponTemplate;
  if (weapon && common) {
    StartEffects(&attack, phase, weapon->Effect_params.c_str(),
                 withProjectile ? weapon->Ammo_trajectory : 0,
                 withProjectile ? weapon->Bullet_movement_speed : 0,
                 withProjectile ? weapon->Bullet_parameter_A : 0, carrier, selector);
  }
}

// ---- special effect ----

const char* CSpecialEffect::GetCommonName(int index) {
  return index >= 0 && index < kCommonEffects ? kCommonNames[index] : nullptr;
}

// An item may hold this effect in an owning pointer while something else deletes it. The pointers
// are released, not reset, because a reset would delete this object a second time.
CSpecialEffect::~CSpecialEffect() {
  if (CObjectManager* manager = gObjectManager) {
    for (CItemObject* item = manager->Items.first; item; item = item->ItemsNode.next) {
      if (item->FloatingEffect.get() == this) (void)item->FloatingEffect.release();
      if (item->TakeDropEffect.get() == this) (void)item->TakeDropEffect.release();
    }
  }
}

// Binds the effect and, unless it is already started, creates its elements. A repeated Start only
// refreshes the object, points, end time, time shift and precise hit; new items need a Stop or
// Clear first, or an Update that finds no elements left. The result is true even when no item
// matched.
bool CSpecialEffect::Start(CBaseObject* object, const char* name, double duration,
                           float timeShift, const sPreciseHitWrp* preciseHit) {
  SetSource(object);
  SetTarget(object);
  if (object) {
    SourcePoint = WorldBoxCentre(*object);
    TargetPoint = SourcePoint;
  }
  const CGameTime now = Now();
  SpecialEndTime = now + CGameTime(int64_t(duration * CGlobalTimer::GetFrequency()));
  TimeShift = timeShift;
  if (preciseHit) PreciseHit = *preciseHit;
  if (!Started) {
    auto* anchor = new CProjectileElement;
    // The anchor never ends by its own timing, so it can carry items of any length. It is marked
    // as following the source, which Update checks.
    anchor->SetTiming(kPhaseSpecial, Seconds(now), kEndless);
    anchor->Init(this, 1, 0, 0, TargetPoint, CVector3(0, 0, 0));
    anchor->followsSource = 1;
    const char* text = name ? name : "";
    if (const char* hash = std::strchr(text, '#')) {
      // The tag between the "#" and the next "(" names the items of the string to start.
      if (const char* open = std::strchr(hash, '(')) {
        // For "#glow(size=2)" the tag is "glow", and the string handed on starts at the "#".
        // Without a "(" nothing starts. The selector only points into tag, so tag has to outlive
        // the call.
        const std::string tag(hash + 1, open);
        sEffectSelector selector;
        selector.name = tag.c_str();
        StartEffects(this, kPhaseSpecial, hash, 0, 0, 0, anchor, selector);
      }
    } else {
      std::strncpy(Name, text, sizeof(Name) - 1);
      // strncpy writes no terminator when the text fills the buffer, so the last byte is set by
      // hand; longer names are cut.
      Name[sizeof(Name) - 1] = '\0';
      sEffectSelector selector;
      selector.name = Name;
      const CBaseTemplate* t = object ? object->Template : nullptr;
      // The template's string comes first and its result decides whether the global one follows.
      // An object without a template, or no object at all, uses the global string directly.
      const bool common = !t || StartEffects(this, kPhaseSpecial, t->Special_effects.c_str(), 0,
                                             0, 0, anchor, selector);
      if (common && gGlobalFeel)
        StartEffects(this, kPhaseSpecial, gGlobalFeel->Special_effects.c_str(), 0, 0, 0, anchor,
                     selector);
    }
    // An anchor that carries nothing has no use: it goes at once.
    if (anchor->attachedElements == 0) anchor->Remove(this);
    // The start time and the list entry belong to the first start only; the membership test
    // prevents a second entry.
    SpecialStartTime = now;
    if (CObjectManager* manager = gObjectManager)
      if (!manager->IsOnEffectsList(this)) manager->AddObjectToEffectsList(this);
  }
  Started = true;
  Running = !Elements.empty();
  return true;
}

bool CSpecialEffect::StartCommon(CBaseObject* object, int index, double duration,
                                 float timeShift) {
  const char* name = GetCommonName(index);
  return name && Start(object, name, duration, timeShift, nullptr);
}

// Running stays set, since the elements may still be fading out; Update clears it when the last
// has gone. With Started false, a new Start can add items beside the old ones.
void CSpecialEffect::Stop() {
  Started = false;
  const CGameTime now = Now();
  for (size_t i = 0; i < Elements.size(); ++i) Elements[i]->StopAt(now);
}

// Remove has to take the element out of Elements, otherwise this loop would not end. The front is
// fetched anew each time because the list shrinks under it.
void CSpecialEffect::Clear() {
  Started = false;
  Running = false;
  while (!Elements.empty()) Elements.front()->Remove(this);
}

void CSpecialEffect::Update(const CGameTime& now) {
  // If the source has gone, the last points are kept and the elements run on from there.
  if (CBaseObject* source = GetSource()) {
    SourcePoint = WorldBoxCentre(*source);
    TargetPoint = SourcePoint;
    // The anchor that Start set at the object's point then (an item may be placed only after
    // its floater started) follows the object, and the elements riding on it with it; the
    // projectiles its items throw fly on their own.
    for (CEffectElement* element : Elements)
      if (element->IsProjectile()) {
        auto* projectile = static_cast<CProjectileElement*>(element);
        if (projectile->followsSource) projectile->MoveTo(TargetPoint);
      }
  }
  // Runs after the anchor has moved, so elements use this frame's position. Elements can leave
  // during the call, which is why the empty test follows it.
  UpdateElements(now);
  if (Elements.empty()) {
    Started = false;
    Running = false;
  }
}

namespace {

// Creates a record that the Effects list owns; the flag is set before Start, which puts the record
// on that list. The returned pointer is therefore not the caller's to delete, and the number
// serves as the time shift.
CCombatEffect* StartSpecialEffect(CBaseObject* object, const char* effect, double seconds,
                                  int number, const sPreciseHitWrp* preciseHit) {
  auto* record = new CSpecialEffect;
  record->OwnedByEffectsList = true;
  record->Start(object, effect, seconds, float(number), preciseHit);
  return record;
}

// The constant exists for its initializer, which fills the hooks during static initialization.
// Other static initializers cannot count on the hooks being set yet.
const bool kHooksInstalled = [] {
  gEffectHooks.StartSpecialEffect = &StartSpecialEffect;
  gEffectHooks.CreateAttack = &CreateAttack;
  gEffectHooks.UpdateAttack = [](CCombatEffect* attack, const CGameTime& now) {
    UpdateAttack(*attack, now);
  };
  gEffectHooks.StartPhase = [](CCombatEffect* attack, int n) { StartAttackPhase(*attack, n); };
  gEffectHooks.DestroySource = [](CCombatEffect* attack) { DestroyAttackSource(*attack); };
  // Clears the character's pointer only if it still names this attack, so a newer attack stays in
  // place.
  gEffectHooks.ForgetAttack = [](CBaseObject* source, const CCombatEffect* attack) {
    if (auto* character = dynamic_cast<CBaseCharacterObject*>(source))
      if (character->CurrentActionModeAttack == attack)
        character->CurrentActionModeAttack = nullptr;
  };
  gEffectHooks.CreateSpecialEffect = []() -> CCombatEffect* { return new CSpecialEffect; };
  // The cast is unchecked, so the record must be a CSpecialEffect such as CreateSpecialEffect
  // returns; the same holds for StopSpecialEffect. The result of StartCommon is dropped, so an
  // index outside the table does nothing.
  gEffectHooks.StartCommon = [](CCombatEffect* effect, CBaseObject* object, int index,
                                double seconds, float timeShift) {
    static_cast<CSpecialEffect*>(effect)->StartCommon(object, index, seconds, timeShift);
  };
  gEffectHooks.StopSpecialEffect = [](CCombatEffect* effect) {
    static_cast<CSpecialEffect*>(effect)->Stop();
  };
  return true;
}();

}  // namespace
