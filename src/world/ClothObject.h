// The cloth object. So far its kind; it describes no field of its own, and the cloth comes with the
// cloth objects.
#pragma once

#include "world/BaseObject.h"

class CClothObject : public CBaseObject {
 public:
  CClothObject() { kind |= OBJ_CLOTH; }
  ITEM_CLASS(CClothObject)
  void Draw(int pass) override {}
};
