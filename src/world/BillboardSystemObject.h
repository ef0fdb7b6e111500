// The billboard-system object. So far its kind; it describes no field of its own, and the billboard
// system it copies from its template comes with the billboard code.
#pragma once

#include "world/BaseObject.h"

class CBillboardSystemObject : public CBaseObject {
 public:
  CBillboardSystemObject() { kind |= OBJ_BILLBOARD; }
  ITEM_CLASS(CBillboardSystemObject)
  void Draw(int pass) override {}
};
