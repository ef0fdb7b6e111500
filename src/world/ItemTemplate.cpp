/*
 * Holds the defaults and the schema of item templates. The constructor and SetDefaults both go
 * through ResetArmorArrays, so the four armour arrays have one entry per name in the damage effect
 * row from the start and after each reset.
 */
#include "world/ItemTemplate.h"

#include "core/Random.h"
#include "properties/CategoryTable.h"
#include "world/BaseObject.h"

namespace {

// Indexed by the USABLE_ values, so the order must match that enum: entry 2, "Hand (weapon)", is
// USABLE_HAND. The null ends the list.
const char* const kUsableOnNames[] = {"Equipment only",  "Torso",           "Hand (weapon)",
                                      "Special 1",       "Force left hand", "Force right hand",
                                      nullptr};

// Sizes the array to the count with every entry 0.
void ResetArray(Dynarray<float>& array, int count) {
  array.Clear();
  // A count of 0 or less leaves the array empty.
  if (count > 0) array.Grow(count, true);
}

}  // namespace

CItemTemplate::CItemTemplate(int slotIndex, const char* internalName, const char* filePath)
    : CMeshTemplate(slotIndex, internalName, filePath) {
  ResetArmorArrays();
}

void CItemTemplate::ResetArmorArrays() {
  const int count = gCategoryTable.GetNameCount(kDamageEffectTypesRow);
  for (Dynarray<float>* array : {&Armor_modifiers_time, &Armor_multipliers_time,
                                 &Armor_modifiers_value, &Armor_multipliers_value})
    ResetArray(*array, count);
  // Both bounds matter: with 8 names in the row only entries 0 to 7 become 1, and with 14 names
  // entries 11 to 13 stay 0. The modifier arrays stay 0 throughout.
  for (int i = 0; i < kBuiltinDamageEffectTypes && i < count; ++i) {
    Armor_multipliers_time.data[i] = 1.0f;
    Armor_multipliers_value.data[i] = 1.0f;
  }
}

void CItemTemplate::SetDefaults() {
  CMeshTemplate::SetDefaults();
  Type |= OBJ_ITEM;
  Never_blend_automatically = 1;
  Is_tile = 0;
  Has_dynamic_collisions = 0;
  Has_static_collisions = 0;
  // Drawn anew on each call, so setting the defaults again changes the priority.
  Item_inventory_priority = RandomFloat(RANDOM_VISUAL) * 1000.0f;
  // Drops edited armour values and takes up the row's present size, which may differ from that at
  // construction.
  ResetArmorArrays();
}

void DescribeItemTemplate(CSchemaBuilder<CItemTemplate>& fields) {
  using I = CItemTemplate;
  fields.CheckChoiceRanges();
  fields.Section("Item_statistics");
  fields.String<&I::Item_inventory_icon>("Item_inventory_icon");
  fields.String<&I::Item_background_inventory_icon>("Item_background_inventory_icon");
  fields.Float<&I::Item_inventory_priority>("Item_inventory_priority");
  fields.Enum<&I::Item_usable_on>("Item_usable_on", kUsableOnNames);
  fields.Bool<&I::Item_groupable>("Item_groupable");
  fields.Bool<&I::Item_countable>("Item_countable");
  fields.Bool<&I::Cannot_be_dropped>("Cannot_be_dropped");
  fields.Bool<&I::Virtual_item>("Virtual_item");
  fields.String<&I::Item_initializer>("Item_initializer", FIELD_PLAIN, 1);
  fields.String<&I::Usable_by_character_class>("Usable_by_character_class");
  fields.Int<&I::Autoselect_value>("Autoselect_value");
  fields.Section("Item_stats_modifiers");
  fields.FloatArray<&I::Armor_modifiers_time>("Armor_modifiers_time");
  fields.FloatArray<&I::Armor_multipliers_time>("Armor_multipliers_time");
  fields.FloatArray<&I::Armor_modifiers_value>("Armor_modifiers_value");
  fields.FloatArray<&I::Armor_multipliers_value>("Armor_multipliers_value");
}
