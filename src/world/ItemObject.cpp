/*
 * Answers who may use an item and how it ranks from its template, and moves it between hand and
 * backpack by changing CarryPlace alone.
 */
#include "world/ItemObject.h"

#include "world/ItemTemplate.h"

namespace {

constexpr int32_t kBackpack = 1;
constexpr int32_t kHand = 2;

// An item without a parent, or inside something other than a character, is not held, so its
// CarryPlace stays unchanged.
bool HeldByCharacter(const CBaseObject* item) {
  return item->belongsTo && (item->belongsTo->kind & OBJ_CHARACTER);
}

}  // namespace

bool CItemObject::canBeUsedBy(const CBaseObject* character) const {
  if (!character) return false;
  const auto* t = dynamic_cast<const CItemTemplate*>(Template);
  return character->TestClass(t ? t->Usable_by_character_class.c_str() : nullptr);
}

float CItemObject::InventoryPriority() const {
  const auto* t = dynamic_cast<const CItemTemplate*>(Template);
  return t ? t->Item_inventory_priority : 0;
}

void CItemObject::GoToHand() {
  if (HeldByCharacter(this)) CarryPlace = kHand;
}

void CItemObject::GoToBackpack() {
  if (HeldByCharacter(this)) CarryPlace = kBackpack;
}
