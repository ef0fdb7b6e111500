// The patch object: a placeholder with no look of its own; it is kept up to date and saves the
// base items only.
#pragma once

#include "world/objects/BaseObject.h"

class CPatchObject : public CBaseObject {
 public:
  CPatchObject() { kind |= OBJ_PATCH; }
  ITEM_CLASS(CPatchObject)
  void Draw(int pass) override {}
  void Render(int pass, int prepared) override {}
  bool NeedsUpdate() const override { return true; }
  int GetStateSize() const override { return int(sizeof(CPatchObject)); }
};
