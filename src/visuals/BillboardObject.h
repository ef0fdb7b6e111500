// The single billboard. So far its kind; billboards come with the particle and billboard code.
#pragma once

#include "world/BaseObject.h"

class CBillboardObject : public CBaseObject {
 public:
  CBillboardObject() { kind |= OBJ_BILLBOARD; }
  const char* GetClassName() const override { return "CBillboardObject"; }
  void Draw(int pass) override {}
};
