// The weapon as an object. So far its kind; it describes no field of its own, and weapons come with
// the character code.
#pragma once

#include "world/ItemObject.h"

class CWeaponObject : public CItemObject {
 public:
  CWeaponObject() { kind |= OBJ_WEAPON; }
  ITEM_CLASS(CWeaponObject)
};
