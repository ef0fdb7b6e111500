/*
 * Ties a weapon to the character holding it and to the ammunition module it has loaded, and works
 * out the values an attack takes from them. ReloadAmmo picks a module among the holder's children
 * and sets CurrentAmmo; ConsumeAmmo draws rounds from it and, once it is empty, refills or deletes
 * it and notes its template in NeedReloadingOfType. CurrentAmmo is a plain pointer to an item of
 * the holder, so it is cleared before that module is deleted and when the weapon is dropped. Steps
 * that may run scripts take a registry stamp first, since the weapon may not outlive them.
 */
#include "characters/WeaponObject.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "characters/BaseCharacterObject.h"
#include "characters/MovementModes.h"
#include "core/Console.h"
#include "properties/DescribedClassRow.h"
#include "world/manager/EffectHooks.h"
#include "world/manager/ObjectManager.h"
#include "world/scene/Scene.h"
#include "characters/WeaponModuleObject.h"
#include "characters/WeaponModuleTemplate.h"
#include "characters/WeaponTemplate.h"

namespace {

// Whether some type letter of the weapon's `own` occurs in the first `limit` letters of `types`.
bool SharesTypeLetter(const char* own, const char* types, size_t limit) {
  if (!own || !types) return false;
  // The length leaves out the terminator, so only real letters can match: "AB" and "CB" share B,
  // while an empty text shares nothing.
  const size_t ownLength = strnlen(own, CWeaponTemplate::kAttackTypesLength);
  for (size_t j = 0; j < limit && types[j]; ++j)
    if (std::memchr(own, types[j], ownLength)) return true;
  return false;
}

const CWeaponModuleTemplate* ModuleTemplateOf(const CBaseObject* module) {
  return module ? dynamic_cast<const CWeaponModuleTemplate*>(module->Template) : nullptr;
}

}  // namespace

CWeaponObject::~CWeaponObject() { LeaveHoldersHand(true); }

const CWeaponTemplate* CWeaponObject::GetWeaponTemplate() const {
  return dynamic_cast<const CWeaponTemplate*>(Template);
}

const CWeaponModuleTemplate* CWeaponObject::GetAmmoTemplate() const {
  return ModuleTemplateOf(CurrentAmmo);
}

CBaseCharacterObject* CWeaponObject::GetHolder() const {
  return IsCharacter(belongsTo) ? dynamic_cast<CBaseCharacterObject*>(belongsTo) : nullptr;
}

void CWeaponObject::LeaveHoldersHand(bool quietly) {
  CBaseCharacterObject* holder = GetHolder();
  // The holder may have another weapon in hand, which has to stay there.
  if (!holder || holder->CurrentWeapon != this) return;
  if (quietly) {
    holder->CurrentWeapon = nullptr;
  } else {
    holder->SetCurrentWeapon(nullptr);
  }
}

// ---- overrides ----

void CWeaponObject::ChangeParent(CBaseObject* newParent) {
  CBaseObject* parent = newParent;
  // No parent stands for the scene in this comparison, so a weapon already in the scene does not
  // count as moved. The base step still gets the argument as it was given.
  if (!parent && gObjectManager) parent = gObjectManager->GetScene();
  // Only a move to another parent takes the weapon out of the hand, whose scripts may delete it.
  CObjectManager* manager = gObjectManager;
  // A stamp of 0 means there is nothing to check against, and the test below is then skipped.
  const uint64_t stamp = manager ? manager->Registry.GetStamp(this) : 0;
  if (parent != belongsTo) LeaveHoldersHand(false);
  if (stamp && !manager->Registry.IsAlive(this, stamp)) return;
  CItemObject::ChangeParent(newParent);
}

void CWeaponObject::OnStatus(int64_t time, int status, int transferred) {
  CItemObject::OnStatus(time, status, transferred);
  if (status == 0) ReadyTime = CGameTime::ZERO;
  if (status != 2 || transferred) return;
  CurrentAmmo = nullptr;
  const CWeaponTemplate* t = GetWeaponTemplate();
  // Passing the weapon's own letters accepts the first carried module that shares one of them and
  // still has rounds.
  if (t && UsesAmmo()) ReloadAmmo(t->Ammo_types, nullptr, false, false);
}

void CWeaponObject::OnPickedUp(CBaseObject* character, bool quiet) {
  // The event's script may delete the weapon: it is touched again only while it lives.
  CObjectManager* manager = gObjectManager;
  const uint64_t stamp = manager ? manager->Registry.GetStamp(this) : 0;
  CItemObject::OnPickedUp(character, quiet);
  if (stamp && !manager->Registry.IsAlive(this, stamp)) return;
  if (!(flags & FLAG_CARRIED)) CurrentAmmo = nullptr;
}

void CWeaponObject::OnDelete() {
  CObjectManager* manager = gObjectManager;
  const uint64_t stamp = manager ? manager->Registry.GetStamp(this) : 0;
  LeaveHoldersHand(false);
  if (stamp && !manager->Registry.IsAlive(this, stamp)) return;
  CItemObject::OnDelete();
}

int CWeaponObject::GetAutoselectRating(const CBaseCharacterObject* holder,
                                       const CBaseObject* against) const {
  // A value beyond the int range (or none at all) rates as nothing rather than as anything.
  const float base = CurrentBaseValue;
  int v = 0;
  // The strict bounds keep the conversion defined: float(INT_MAX) rounds up to 2147483648, which
  // an int cannot hold, and a NaN fails both tests.
  if (base > float(INT_MIN) && base < float(INT_MAX)) v = int(base);
  if (!against) return v;
  if (!holder || holder->CurrentWeapon != this) v /= 2;
  const CWeaponTemplate* t = GetWeaponTemplate();
  // The divisions add up and truncate: a base value of 100, not in hand and without range, gives
  // 50 and then 16.
  if (!t || t->Range <= 0) v /= 3;
  return v;
}

// ---- ammunition ----

bool CWeaponObject::UsesAmmo() const {
  const CWeaponTemplate* t = GetWeaponTemplate();
  return t && t->Ammo_types[0] != '\0';
}

bool CWeaponObject::HasAmmo(const CBaseCharacterObject*) const {
  if (!UsesAmmo()) return true;
  return CurrentAmmo && CurrentAmmo->CurrentBullets > 0;
}

bool CWeaponObject::ConsumeAmmo(int& count, CBaseCharacterObject* holder) {
  CWeaponModuleObject* module = CurrentAmmo;
  if (!module) {
    count = 0;
    return false;
  }
  // A negative count would hand bullets back.
  count = std::max(0, std::min(count, module->CurrentBullets));
  module->CurrentBullets -= count;
  if (module->CurrentBullets > 0) return false;
  CConsole::print("ZERO BULLETS!");
  auto* moduleTemplate = const_cast<CWeaponModuleTemplate*>(ModuleTemplateOf(module));
  // Noted even when the module is refilled below; a successful load clears it again.
  NeedReloadingOfType = moduleTemplate;
  if ((moduleTemplate && moduleTemplate->Infinite_number) || (holder && holder->InfiniteAmmo)) {
    // The same module stays loaded, yet the result is still true because it did run empty.
    module->CurrentBullets = moduleTemplate ? moduleTemplate->Size : 0;
    return true;
  }
  // Let go before the deletion, so the weapon never points at a deleted module.
  CurrentAmmo = nullptr;
  if (CObjectManager* manager = gObjectManager) manager->DeleteObject(module);
  return true;
}

void CWeaponObject::ThrowAwayCurrentAmmoClip() {
  if (!CurrentAmmo) return;
  // Asking for exactly what is left brings the module to zero, so it is refilled or deleted by the
  // same path as after a last shot.
  int count = CurrentAmmo->CurrentBullets;
  ConsumeAmmo(count, GetHolder());
}

bool CWeaponObject::ReloadAmmo(const char* types, CWeaponModuleTemplate* moduleTemplate,
                               bool testOnly, bool nextKind) {
  const CWeaponTemplate* t = GetWeaponTemplate();
  if (!t || t->Ammo_types[0] == '\0') return false;
  const char* own = t->Ammo_types;
  constexpr size_t kLetters = CWeaponTemplate::kAttackTypesLength;
  // The request is settled in this order: types, then the module template, then cycling. One that
  // shares no letter with the weapon is refused before the holder is searched.
  if (types) {
    if (!SharesTypeLetter(own, types, std::strlen(types))) return false;
  } else if (moduleTemplate) {
    if (!SharesTypeLetter(own, moduleTemplate->Ammo_type, kLetters)) return false;
  } else if (!nextKind) {
    return false;
  }
  CBaseCharacterObject* holder = GetHolder();
  if (!holder) return false;

  // The holder's modules in order; cycling starts after the loaded one and comes round once.
  Dynarray<CWeaponModuleObject*> modules;
  int start = 0;
  for (CBaseObject* child = holder->objfirst; child; child = child->next) {
    if (!(child->kind & OBJ_WEAPON_MODULE)) continue;
    auto* module = dynamic_cast<CWeaponModuleObject*>(child);
    if (!module) continue;
    // The count is taken before the module is added, so start is the index after the loaded one.
    // With four modules and the third loaded, start is 3 and the search visits 3, 0 and 1, then
    // stops at 2.
    if (module == CurrentAmmo) start = modules.count + 1;
    modules.Add(module, true);
  }
  const CWeaponModuleObject* loaded = CurrentAmmo;
  const bool cycling = nextKind && loaded;
  // With nothing loaded there is no kind to move on from, so the request becomes a plain search
  // for the first module that fits.
  if (nextKind && !loaded) types = own;
  if (!cycling) start = 0;
  for (int i = 0; i < modules.count; ++i) {
    CWeaponModuleObject* module = modules[(start + i) % modules.count];
    if (cycling && module == loaded) break;  // came round to the loaded one
    if (module->CurrentBullets < 1) continue;
    const CWeaponModuleTemplate* kind = ModuleTemplateOf(module);
    // Another module of the loaded one's template is the same kind, so cycling passes over it.
    if (cycling && module->Template == loaded->Template) continue;
    bool match;
    if (types || cycling) {
      match = kind && SharesTypeLetter(own, kind->Ammo_type, kLetters);
    } else {
      // Here the very same template is required; a shared type letter is not enough.
      match = moduleTemplate && module->Template == moduleTemplate;
    }
    if (!match) continue;
    if (!testOnly) {
      CurrentAmmo = module;
      NeedReloadingOfType = nullptr;
    }
    return true;
  }
  return false;
}

bool CWeaponObject::ReloadAmmoWithModule(const char* types, CWeaponModuleObject* module) {
  // Null without types also goes this way and ends in false, as ReloadAmmo then has nothing to
  // look for.
  if (types || !module || module->belongsTo != belongsTo) {
    auto* moduleTemplate = const_cast<CWeaponModuleTemplate*>(ModuleTemplateOf(module));
    return ReloadAmmo(types, moduleTemplate, false, false);
  }
  CurrentAmmo = module;
  NeedReloadingOfType = nullptr;
  return true;
}

float CWeaponObject::GetReloadingProgress() const {
  const CBaseCharacterObject* holder = GetHolder();
  if (holder && holder->CurrentActionMode == AM_ATTACK && holder->CurrentWeapon == this)
    return 1.0f;
  const CWeaponTemplate* t = GetWeaponTemplate();
  const float timeToUse = t ? t->Time_to_use : 0;
  // No time to use (or none that is a number): always ready.
  if (!(timeToUse > 0)) return 1.0f;
  const double left = ReadyTime.TimeDifference(CGameTime(GetGameTicks()));
  // With 0.5 left of a time to use of 2 the progress is 0.75. Once ReadyTime has passed the value
  // exceeds 1 and is clamped.
  const double progress = 1.0 - left / timeToUse;
  return float(std::clamp(progress, 0.0, 1.0));
}

// ---- attack values ----

float CWeaponObject::GetDamage(bool special) const {
  const CWeaponTemplate* t = GetWeaponTemplate();
  if (!t) return 0;
  if (UsesAmmo()) {
    const CWeaponModuleTemplate* ammo = GetAmmoTemplate();
    // The special attack makes no difference here, and an unloaded weapon that needs ammunition
    // does no damage.
    return ammo ? ammo->Damage * t->Weapon_damage_multiplier : 0;
  }
  // The modifier is added before the multiplier: damage 10, modifier 5 and multiplier 2 give 30.
  const float damage = special ? t->Damage + t->Special_attack_damage_modifier : t->Damage;
  return damage * t->Weapon_damage_multiplier;
}

float CWeaponObject::GetSplashRadius() const {
  const CWeaponTemplate* t = GetWeaponTemplate();
  if (!t) return 0;
  if (UsesAmmo()) {
    const CWeaponModuleTemplate* ammo = GetAmmoTemplate();
    return ammo ? ammo->Splash_radius : 0;
  }
  return t->Splash_radius;
}

float CWeaponObject::GetAccuracy(float distance) const {
  const CWeaponTemplate* t = GetWeaponTemplate();
  if (!t) return 0;
  const CWeaponModuleTemplate* ammo = GetAmmoTemplate();
  const float decrease = ammo ? ammo->Accuracy_decrease_per_distance_unit : 0;
  // Accuracy 0.9 with a decrease of 0.01 gives 0.4 at distance 50, which a minimum of 0.5 raises
  // to 0.5. Without a loaded module the distance has no effect.
  return std::max(t->Accuracy - decrease * distance, t->Minimal_accuracy);
}

void CWeaponObject::StartAttackEffect(CBaseObject* target) {
  // A weapon whose parent is the scene is held by nobody, so there is no one to attack with it.
  if (!belongsTo || (belongsTo->kind & OBJ_SCENE)) return;
  if (gEffectHooks.CreateAttack) gEffectHooks.CreateAttack(belongsTo, target, this, 1);
}

namespace {

// This class's row in the table of described classes.
const CDescribedClassRow<CWeaponObject, CItemObject> kWeaponObjectRow("CWeaponObject", 61);

}  // namespace
