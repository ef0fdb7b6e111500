// The single billboard. So far its kind and the billboard system it embeds, whose fields its text
// carries as its own; billboards come with the particle and billboard code.
#pragma once

#include "visuals/BillboardSystem.h"
#include "world/objects/BaseObject.h"

class CBillboardObject : public CBaseObject {
 public:
  CBillboardObject() { kind |= OBJ_BILLBOARD; }
  ITEM_CLASS(CBillboardObject)
  void Draw(int pass) override {}

  CBillboardSystem billboardSystem;
};

void DescribeBillboardObject(CSchemaBuilder<CBillboardObject>& fields);
