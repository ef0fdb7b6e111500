// The template of pick-up items, and the base of the weapon and weapon-module templates: its
// kind, its defaults and its settings with the four armour arrays (one value per damage effect
// type), its two inventory icons, and the item initializer that gives each new item its own
// choices (ItemInitializer.cpp).
#pragma once

#include <string>

#include "core/Dynarray.h"
#include "world/templates/MeshTemplate.h"

class CItemObject;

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
  // Gives back the icons' texture references.
  ~CItemTemplate() override;

  // The mesh template's defaults, then the item kind bit, a random inventory priority, the armour
  // arrays reset and the mesh flags that items never have.
  void SetDefaults() override;
  const char* GetObjectClassName() const override { return "CItemObject"; }
  // An item without a model is a data error nothing can go on from: the "Exception" box, then
  // CriticalErrorException. A template whose file does not load makes nothing.
  CBaseObject* CreateObject() override;
  // The mesh template's update, then the icons again.
  void UpdateProperties() override;
  // Each icon: the previous texture reference given back, the named texture registered in the
  // user-interface category (slot 0 without a name), loaded, and bound when it has a slot.
  virtual void LoadItemIcons();

  // ---- the item initializer (ItemInitializer.cpp) ----
  static constexpr int kInitializerEntries = 63;
  static constexpr size_t kInitializerWord = 1023;
  static constexpr size_t kInitializerResult = 1023;
  static constexpr size_t kForcedField = 255;
  // Runs Item_initializer for a new item: each "#P" or "#S" section picks one entry, by the
  // item's Forced_initializer or by weight from the template random stream, and calls the item's
  // "OnItemInit"; the picked P names become the item's initializer result. False when a script
  // deleted the item during the run: nothing of it may be touched then.
  bool ApplyItemInitializer(CItemObject* item);
  // The texture slots of the two icons: -1 for none.
  int iconSlots[2] = {-1, -1};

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

 protected:
  // Stops the program for a template without a model; reads the file when it is not loaded.
  // Whether objects can be made.
  bool ReadyForObjects();

 private:
  void ResetArmorArrays();
  void ReleaseIcons();
};

void DescribeItemTemplate(CSchemaBuilder<CItemTemplate>& fields);

class CTextReader;
// The parts of an initializer text, for the initializer and its tests: the next section marker
// (1 P, 2 S, 0 none left; the reader behind it), and the weighted draw over the weights (x from 0
// to their sum; the first whose running sum reaches x, else the last).
int FindInitializerSection(CTextReader& text);
int DrawWeightedEntry(const float* weights, int count, float x);
