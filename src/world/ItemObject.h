// The pick-up item. So far its kind and its node of the Items list; the item's behaviour comes
// with the item objects.
#pragma once

#include "world/MeshObject.h"

class CItemObject : public CMeshObject {
 public:
  CItemObject() { kind |= OBJ_ITEM; }
  const char* GetClassName() const override { return "CItemObject"; }

  sListNode<CItemObject> ItemsNode;
};
