// The patch object. So far its kind; it describes no field of its own, and the patch comes with the
// patch objects.
#pragma once

#include "world/BaseObject.h"

class CPatchObject : public CBaseObject {
 public:
  CPatchObject() { kind |= OBJ_PATCH; }
  ITEM_CLASS(CPatchObject)
  void Draw(int pass) override {}
};
