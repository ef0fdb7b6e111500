// The pick-up item. So far its kind, its property block and its node of the Items list; the
// item's behaviour and saved state come with the item objects.
#pragma once

#include <string>

#include "world/MeshObject.h"

class CItemObject : public CMeshObject {
 public:
  CItemObject() { kind |= OBJ_ITEM; }
  ITEM_CLASS(CItemObject)
  // Leaves the manager's list of its kind: the lists are walked after it is gone.
  ~CItemObject() override;

  // The property block, in schema order; the saved block "io_1" starts at its marker.
  std::string Forced_initializer;  // fixes the choices of the template's item initializer
  int32_t s_itemobject_blk1_begin = 0;
  float Item_count = 1.0f;  // the units the item stands for
  // Bit 0 withheld (not shown), bit 1 carried by a character; the item code sets them.
  uint32_t flags = 0;

  sListNode<CItemObject> ItemsNode;
};

void DescribeItemObject(CSchemaBuilder<CItemObject>& fields);
