// The weapon module (ammunition) as an object: an item whose bullets a weapon uses. Ammunition
// handling comes with the item objects and the character code.
#pragma once

#include <cstdint>

#include "world/ItemObject.h"

class CWeaponModuleObject : public CItemObject {
 public:
  CWeaponModuleObject() { kind |= OBJ_WEAPON_MODULE; }
  ITEM_CLASS(CWeaponModuleObject)

  int32_t CurrentBullets = 0;  // the bullets left in the module
};
