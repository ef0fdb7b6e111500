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
  float CurrentBaseValue = 0.0f;  // the item's value; the template's Autoselect_value at game start
  int32_t CarryPlace = 0;         // where its holder keeps it: 1 the backpack, 2 the hand

  // Whether the character's class words pass the template's Usable_by_character_class.
  virtual bool canBeUsedBy(const CBaseObject* character) const;
  // The template's Item_inventory_priority.
  virtual float InventoryPriority() const;
  // Into the holder's hand (carry place 2) or backpack; nothing outside a character.
  virtual void GoToHand();
  virtual void GoToBackpack();

  sListNode<CItemObject> ItemsNode;
};

void DescribeItemObject(CSchemaBuilder<CItemObject>& fields);
