// The pick-up item: a mesh object that characters take, carry and drop. Lying in the world it
// floats above the ground with its floating effect; taking and dropping it play short effects and
// raise "OnPickedUp" and "OnDropped". Carried, it is a child of its character and shows only in
// the carry places that show it. It keeps its own copy of the template's armour tables and the
// result of the template's item initializer.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/Dynarray.h"
#include "world/manager/CombatEffect.h"
#include "world/objects/MeshObject.h"

class CItemTemplate;

class CItemObject : public CMeshObject {
 public:
  CItemObject();
  ITEM_CLASS(CItemObject)
  // Leaves the manager's list of its kind: the lists are walked after it is gone.
  ~CItemObject() override;

  enum : uint32_t { FLAG_WITHHELD = 1, FLAG_CARRIED = 2 };
  enum : int32_t { PLACE_BACKPACK = 1, PLACE_HAND = 2 };

  // ---- overrides of the mesh object ----
  // The mesh object's binding, then the Items list and the template's icons.
  void BindTemplate(CBaseTemplate* t) override;
  // Moved, then floated Item_floating_height above the free-space map's ground under its new
  // place (over no ground it stays where it was put), its floating effect restarted.
  void TeleportV(const Vector& position, const Vector& rotation, int flag) override;
  // A withheld item, or a carried one outside the places that show it, is not seen and counts
  // as hidden; otherwise the mesh object's answers and the parent's branch.
  bool IsVisible(int pass, int options) override;
  bool IsVisibleIn(const Matrix& view) override;
  bool IsInHiddenBranch() const override;
  bool NeedsUpdate() const override { return true; }
  // Status 0: the base value, the armour tables and the initializer; status 1: the effect
  // players, and unless loaded the holder takes it or it is set onto the ground.
  void OnStatus(int64_t time, int status, int transferred) override;
  // The effects brought in line with the item's state, quietly.
  void PostInit(int64_t time) override;
  void RemoveFromScene() override;
  int GetStateSize() const override { return int(sizeof(CItemObject)); }
  // The mesh object's items, "iNam" (the initializer result) and "io_1".
  void Serialize(CChunkFile& file) override;
  void ResetForActivation() override;
  // Only an item that is neither withheld nor carried counts as a mesh of the world.
  bool IsMeshObject() const { return !(flags & (FLAG_WITHHELD | FLAG_CARRIED)); }

  // ---- the item's own operations ----
  // Whether the character's class words pass the template's Usable_by_character_class.
  virtual bool canBeUsedBy(const CBaseObject* character) const;
  virtual float GetCurrentBaseValue() const { return CurrentBaseValue; }
  // Into the holder's hand (carry place 2) or backpack; nothing outside a character.
  virtual void GoToHand();
  virtual void GoToBackpack();
  virtual bool ItemQuery(int a, int b) { return false; }
  // The item was taken (carried bit set) or dropped by the character: unless quiet the effect
  // and the script event of that, then the floating effect stopped or started. Nothing of the
  // item is touched after the event's script ran, which may delete it.
  virtual void OnPickedUp(CBaseObject* character, bool quiet);
  // The template's Item_groupable.
  virtual int GetGroupValue() const;
  // The template's Item_inventory_priority.
  virtual float InventoryPriority() const;

  const CItemTemplate* GetItemTemplate() const;
  bool IsShownWhereCarried() const;
  // Whether the object is a live character (the holder's kind bit).
  static bool IsCharacter(const CBaseObject* object);

  // The property block, in schema order; the saved block "io_1" runs from its marker through
  // CarryPlace, 20 bytes.
  std::string Forced_initializer;  // fixes the choices of the template's item initializer
  int32_t s_itemobject_blk1_begin = 0;
  float Item_count = 1.0f;  // the units the item stands for
  // Bit 0 withheld (not shown), bit 1 carried by a character; the item code sets them.
  uint32_t flags = 0;
  float CurrentBaseValue = 0.0f;  // the item's value; the template's Autoselect_value at game start
  int32_t CarryPlace = 0;  // where its holder keeps it: 1 the backpack, 2 the hand, others

  // Created at status 1 or on loading; an item that never got there has none.
  // Special effects (the combat effects make them); the item deletes them with itself.
  std::unique_ptr<CCombatEffect> FloatingEffect;
  std::unique_ptr<CCombatEffect> TakeDropEffect;
  std::string InitializerResult;  // the P result of the template's initializer; empty for none
  Dynarray<float> Armor_modifiers_time;
  Dynarray<float> Armor_multipliers_time;
  Dynarray<float> Armor_modifiers_value;
  Dynarray<float> Armor_multipliers_value;

  sListNode<CItemObject> ItemsNode;

 protected:
  void CreateEffectPlayers();
  void PlayFloating();
  void StopFloating();
};

void DescribeItemObject(CSchemaBuilder<CItemObject>& fields);
