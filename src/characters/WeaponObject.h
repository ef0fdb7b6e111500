// The weapon as an object: its loaded ammunition module and the ammunition rules scripts ask
// about. Reloading from carried ammunition, consumption and the attacks it makes come with the
// character code; until then those stand-ins change nothing.
#pragma once

#include "core/GlobalTimer.h"
#include "world/ItemObject.h"

class CBaseCharacterObject;
class CWeaponModuleObject;
class CWeaponModuleTemplate;

class CWeaponObject : public CItemObject {
 public:
  CWeaponObject() { kind |= OBJ_WEAPON; }
  ITEM_CLASS(CWeaponObject)

  // Whether the template names ammunition types.
  bool UsesAmmo() const;
  // True for a weapon that uses no ammunition; else whether a loaded module holds bullets.
  bool HasAmmo(const CBaseCharacterObject* holder) const;
  // The template's Accuracy less the loaded module's decrease per distance unit times the
  // distance, never below the template's Minimal_accuracy.
  float GetAccuracy(float distance) const;
  // 1 while the holder attacks with it as its current weapon; else how far the reload is, 0..1.
  virtual float GetReloadingProgress() const { return 1.0f; }
  virtual bool ReloadAmmo(const char* types, CWeaponModuleTemplate* moduleTemplate, bool testOnly,
                          bool nextKind) {
    return false;
  }
  // A module given without types and held by the weapon's own holder is loaded at once;
  // otherwise a reload with the types and the module's template.
  bool ReloadAmmoWithModule(const char* types, CWeaponModuleObject* module);
  // An attack by the weapon's holder with this weapon; nothing without a holder.
  virtual void StartAttackEffect() {}
  virtual void ThrowAwayCurrentAmmoClip() {}

  CGameTime ReadyTime;
  CWeaponModuleObject* CurrentAmmo = nullptr;
  CWeaponModuleTemplate* NeedReloadingOfType = nullptr;
};
