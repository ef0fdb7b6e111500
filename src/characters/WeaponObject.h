// The weapon as an object: an item a character carries and holds in its hand, with its loaded
// ammunition module and the values attacks are built from. Ammunition travels as separate
// weapon-module items of the same holder; a weapon whose template names no ammunition types needs
// none.
//
// Main thread only.
#pragma once

#include "core/GlobalTimer.h"
#include "world/objects/ItemObject.h"

class CBaseCharacterObject;
class CWeaponModuleObject;
class CWeaponModuleTemplate;
class CWeaponTemplate;

class CWeaponObject : public CItemObject {
 public:
  CWeaponObject() { kind |= OBJ_WEAPON; }
  ITEM_CLASS(CWeaponObject)
  // A holder with this weapon in hand is left with none (quietly: nothing of the weapon runs
  // scripts while it is destroyed).
  ~CWeaponObject() override;

  // ---- overrides of the item, in table order ----
  // The holder with this weapon in hand puts it down first.
  void ChangeParent(CBaseObject* newParent) override;
  bool NeedsUpdate() const override { return true; }
  // Status 0: not ready-timed; status 2 of a new game: the first carried module that fits.
  void OnStatus(int64_t time, int status, int transferred) override;
  int GetStateSize() const override { return int(sizeof(CWeaponObject)); }
  // The item's items, the loaded module and the module kind it waits to reload
  // (CharacterSerialize.cpp).
  void Serialize(CChunkFile& file) override;
  // A loaded module reference to anything but a module becomes none.
  void ResetForActivation() override;
  // A dropped weapon keeps no module of its former holder.
  void OnPickedUp(CBaseObject* character, bool quiet) override;
  // The holder puts the weapon down before the delete event's references go.
  void OnDelete() override;
  // The rating of the automatic weapon choice: the base value, halved when not in the holder's
  // hand and divided by three for a weapon without range, when chosen against someone.
  virtual int GetAutoselectRating(const CBaseCharacterObject* holder,
                                  const CBaseObject* against) const;

  // ---- ammunition ----
  // Whether the template names ammunition types.
  bool UsesAmmo() const;
  // True for a weapon that uses no ammunition; else whether a loaded module holds bullets.
  bool HasAmmo(const CBaseCharacterObject* holder) const;
  // Takes up to count bullets from the loaded module (count becomes what was taken); true when
  // the module ran empty, which deletes it unless it refills.
  bool ConsumeAmmo(int& count, CBaseCharacterObject* holder);
  // Empties the loaded module, as if its last bullets were fired.
  void ThrowAwayCurrentAmmoClip();
  // Loads a module of the holder that fits the types (a text of type letters) or is of the
  // module template; with nextKind, the next module of another kind after the loaded one. With
  // testOnly nothing changes. False when nothing fits.
  bool ReloadAmmo(const char* types, CWeaponModuleTemplate* moduleTemplate, bool testOnly,
                  bool nextKind);
  // A module given without types and held by the weapon's own holder is loaded at once;
  // otherwise a reload with the types and the module's template.
  bool ReloadAmmoWithModule(const char* types, CWeaponModuleObject* module);
  // 1 while the holder attacks with it as its current weapon; else how far the reload is, 0..1.
  float GetReloadingProgress() const;

  // ---- what attacks take from it ----
  float GetDamage(bool special) const;
  float GetSplashRadius() const;
  // The template's Accuracy less the loaded module's decrease per distance unit times the
  // distance, never below the template's Minimal_accuracy.
  float GetAccuracy(float distance) const;
  // An attack by the weapon's holder with this weapon at the target (none: at whatever lies
  // ahead); nothing without a holder.
  void StartAttackEffect(CBaseObject* target = nullptr);

  const CWeaponTemplate* GetWeaponTemplate() const;
  const CWeaponModuleTemplate* GetAmmoTemplate() const;
  // The holder when it is a character, else none.
  CBaseCharacterObject* GetHolder() const;

  CGameTime ReadyTime;
  CWeaponModuleObject* CurrentAmmo = nullptr;
  CWeaponModuleTemplate* NeedReloadingOfType = nullptr;

 private:
  // The holder, when it holds this weapon in hand, is left with none.
  void LeaveHoldersHand(bool quietly);
};
