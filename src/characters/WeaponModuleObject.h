// The weapon module (ammunition) as an object: an item whose rounds a weapon uses. A weapon holds
// the module it has loaded; when the module leaves its carrier or is deleted, the carrier's
// weapons that loaded it let go of it.
#pragma once

#include <cstdint>

#include "world/objects/ItemObject.h"

class CWeaponModuleObject : public CItemObject {
 public:
  CWeaponModuleObject() { kind |= OBJ_WEAPON_MODULE; }
  ITEM_CLASS(CWeaponModuleObject)

  // The item's status steps; a new module (status 0, not loaded) is full: the template's Size.
  void OnStatus(int64_t time, int status, int transferred) override;
  // The carrier's weapons let go of it, then the base step.
  void OnDelete() override;
  int GetStateSize() const override { return int(sizeof(CWeaponModuleObject)); }
  // The item's items and "CuBu".
  void Serialize(CChunkFile& file) override;
  void OnPickedUp(CBaseObject* character, bool quiet) override;
  int GetGroupValue() const override { return CurrentBullets; }
  bool HasBullets() const { return CurrentBullets != 0; }

  int32_t CurrentBullets = -1;  // the rounds left in the module

 private:
  // Every weapon among the character's children that has this module loaded forgets it.
  void UnloadFromWeaponsOf(CBaseObject* character);
};
