// The template of pick-up items, and the base of the weapon and weapon-module templates. So far
// its kind, its defaults and its settings with the four armour arrays, one value per damage
// effect type; icons and the item initializer come with the items.
#pragma once

#include <string>

#include "core/Dynarray.h"
#include "world/MeshTemplate.h"

class CItemTemplate : public CMeshTemplate {
  ITEM_CLASS(CItemTemplate)

  enum : int32_t {
    USABLE_EQUIPMENT_ONLY = 0,
    USABLE_TORSO = 1,
    USABLE_HAND = 2,
    USABLE_SPECIAL_1 = 3,
    USABLE_FORCE_LEFT_HAND = 4,
    USABLE_FORCE_RIGHT_HAND = 5
  };
  // The category row that sizes the armour arrays.
  static constexpr int kDamageEffectTypesRow = 3;
  // The multipliers of this many damage effect types start at 1: the built-in types.
  static constexpr int kBuiltinDamageEffectTypes = 11;

  // The armour arrays take the size of the category row as it stands when the template is made;
  // reading text never changes it.
  CItemTemplate(int slotIndex, const char* internalName, const char* filePath);
  CItemTemplate() : CItemTemplate(0, "", nullptr) {}

  // The mesh template's defaults, then the item kind bit, a random inventory priority, the armour
  // arrays reset and the mesh flags that items never have.
  void SetDefaults() override;
  const char* GetObjectClassName() const override { return "CItemObject"; }

  // The property block, in schema order.
  std::string Item_inventory_icon;
  std::string Item_background_inventory_icon;
  float Item_inventory_priority = 0.0f;
  int32_t Item_usable_on = 0;
  int32_t Item_groupable = 0;
  int32_t Item_countable = 0;
  int32_t Cannot_be_dropped = 0;
  int32_t Virtual_item = 0;
  std::string Item_initializer;
  std::string Usable_by_character_class;
  int32_t Autoselect_value = 1000;
  Dynarray<float> Armor_modifiers_time;
  Dynarray<float> Armor_multipliers_time;
  Dynarray<float> Armor_modifiers_value;
  Dynarray<float> Armor_multipliers_value;

 private:
  void ResetArmorArrays();
};

void DescribeItemTemplate(CSchemaBuilder<CItemTemplate>& fields);
