#include "characters/WeaponObject.h"

#include <algorithm>

#include "world/WeaponModuleObject.h"
#include "world/WeaponModuleTemplate.h"
#include "world/WeaponTemplate.h"

bool CWeaponObject::UsesAmmo() const {
  const auto* t = dynamic_cast<const CWeaponTemplate*>(Template);
  return t && t->Ammo_types[0] != '\0';
}

bool CWeaponObject::HasAmmo(const CBaseCharacterObject*) const {
  if (!UsesAmmo()) return true;
  return CurrentAmmo && CurrentAmmo->CurrentBullets > 0;
}

float CWeaponObject::GetAccuracy(float distance) const {
  const auto* t = dynamic_cast<const CWeaponTemplate*>(Template);
  if (!t) return 0;
  const auto* moduleTemplate =
      CurrentAmmo ? dynamic_cast<const CWeaponModuleTemplate*>(CurrentAmmo->Template) : nullptr;
  const float decrease = moduleTemplate ? moduleTemplate->Accuracy_decrease_per_distance_unit : 0;
  return std::max(t->Accuracy - decrease * distance, t->Minimal_accuracy);
}

bool CWeaponObject::ReloadAmmoWithModule(const char* types, CWeaponModuleObject* module) {
  if (!types && module && module->belongsTo == belongsTo) {
    CurrentAmmo = module;
    return true;
  }
  auto* moduleTemplate =
      module ? dynamic_cast<CWeaponModuleTemplate*>(module->Template) : nullptr;
  return ReloadAmmo(types, moduleTemplate, false, false);
}
