/*
 * Sets up item templates, describes their fields and makes item objects from them. The constructor
 * sizes the four armour arrays, so they have their entries before SetDefaults runs, and
 * SetDefaults resets them. UpdateProperties reloads the two icons, giving back the old texture
 * references first, and the destructor gives back the last ones. CreateObject goes through
 * ReadyForObjects, which demands an initialised template and reads its file if needed.
 */
#include "world/templates/ItemTemplate.h"

#include <algorithm>

#include "core/CriticalError.h"
#include "core/Random.h"
#include "platform/Platform.h"
#include "properties/CategoryTable.h"
#include "properties/DescribedClassRow.h"
#include "render/TextureManager.h"
#include "world/objects/BaseObject.h"
#include "world/objects/ItemObject.h"
#include "world/templates/TemplateClassRow.h"

namespace {

// The order follows the USABLE_ values of the header, so entry 2, "Hand (weapon)", is USABLE_HAND.
// The null ends the list.
const char* const kUsableOnNames[] = {"Equipment only",  "Torso",           "Hand (weapon)",
                                      "Special 1",       "Force left hand", "Force right hand",
                                      nullptr};

// Sizes the array to the count with every entry 0.
void ResetArray(Dynarray<float>& array, int count) {
  array.Clear();
  if (count > 0) array.Grow(count, true);
}

}  // namespace

CItemTemplate::CItemTemplate(int slotIndex, const char* internalName, const char* filePath)
    : CMeshTemplate(slotIndex, internalName, filePath) {
  ResetArmorArrays();
}

CItemTemplate::~CItemTemplate() { ReleaseIcons(); }

void CItemTemplate::ReleaseIcons() {
  for (int& icon : iconSlots) {
    // Indexes of 0 and below hold no reference. The index is set to -1 even when nothing could be
    // released, so a second call does not give the same reference back twice.
    if (icon > 0 && gTextureManager && icon < int(gTextureManager->Slots.size())) {
      CTextureSlot& slot = gTextureManager->Slots[size_t(icon)];
      slot.Release();
      slot.FreeImage();
    }
    icon = -1;
  }
}

void CItemTemplate::LoadItemIcons() {
  ReleaseIcons();
  if (!gTextureManager) return;
  const std::string* names[2] = {&Item_inventory_icon, &Item_background_inventory_icon};
  for (int i = 0; i < 2; ++i) {
    const int registered =
        names[i]->empty() ? 0 : gTextureManager->Register(names[i]->c_str(), TEXTURE_UI);
    const int loaded = gTextureManager->Load(registered, 0);
    // Slot 0 is the dummy, which holds no reference of ours.
    if (loaded <= 0 || loaded >= int(gTextureManager->Slots.size())) continue;
    // The slot is recorded together with its Bind, so ReleaseIcons has one Release for each
    // recorded slot. An icon that did not load keeps the -1 set by ReleaseIcons.
    iconSlots[i] = loaded;
    gTextureManager->Slots[size_t(loaded)].Bind();
  }
}

void CItemTemplate::UpdateProperties() {
  CMeshTemplate::UpdateProperties();
  LoadItemIcons();
}

bool CItemTemplate::ReadyForObjects() {
  if (!initialised) {
    const char* text = "Not initialised item template used";
    Sys_MessageBox(nullptr, text, "Exception", MB_OK | MB_SYSTEMMODAL);
    throw CriticalErrorException(text);
  }
  // The flag is returned after the attempt, so a failed read gives false and CreateObject returns
  // null.
  if (!Loaded) LoadText();
  return Loaded;
}

CBaseObject* CItemTemplate::CreateObject() {
  return ReadyForObjects() ? Adopt(new CItemObject) : nullptr;
}

void CItemTemplate::ResetArmorArrays() {
  // The built-in types always have their entries, whatever the category table names.
  const int count =
      std::max(gCategoryTable.GetNameCount(kDamageEffectTypesRow), kBuiltinDamageEffectTypes);
  for (Dynarray<float>* array : {&Armor_modifiers_time, &Armor_multipliers_time,
                                 &Armor_modifiers_value, &Armor_multipliers_value})
    ResetArray(*array, count);
  // The count is at least 11, so these indexes exist even when the category row has fewer names.
  // With 14 names, multipliers 0 to 10 start at 1, while entries 11 to 13 and all the modifiers
  // stay 0.
  for (int i = 0; i < kBuiltinDamageEffectTypes; ++i) {
    Armor_multipliers_time.data[i] = 1.0f;
    Armor_multipliers_value.data[i] = 1.0f;
  }
}

void CItemTemplate::SetDefaults() {
  CMeshTemplate::SetDefaults();
  Type |= OBJ_ITEM;
  // These follow the base call so that they replace whatever it set.
  Never_blend_automatically = 1;
  Is_tile = 0;
  Has_dynamic_collisions = 0;
  Has_static_collisions = 0;
  // Drawn anew on each call, so resetting a template does not bring back its earlier priority.
  Item_inventory_priority = RandomFloat(RANDOM_VISUAL) * 1000.0f;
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

namespace {

// The rows of this file's classes in the table of described classes and in the template factory.
const CDescribedClassRow<CItemTemplate, CMeshTemplate, DescribeItemTemplate> kItemTemplateRow(
    "CItemTemplate", 45);
const CTemplateClassRow<CItemTemplate> kItemTemplateKind(OBJ_MESH | OBJ_ITEM);

}  // namespace
