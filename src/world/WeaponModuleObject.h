// The weapon module (ammunition) as an object. So far its kind; it describes no field of its own,
// and ammunition comes with the item objects.
#pragma once

#include "world/ItemObject.h"

class CWeaponModuleObject : public CItemObject {
 public:
  CWeaponModuleObject() { kind |= OBJ_WEAPON_MODULE; }
  ITEM_CLASS(CWeaponModuleObject)
};
