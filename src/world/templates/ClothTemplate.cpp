/*
 * Makes cloth objects from a template whose file must be read first, and passes template changes
 * on to cloths already in the scene. SetDefaults marks the template unread, CreateObject reads it
 * on first need, and UpdateProperties walks the scene to refresh textures.
 */
#include "world/templates/ClothTemplate.h"

#include "properties/DescribedClassRow.h"
#include "world/objects/BaseObject.h"
#include "world/objects/ClothObject.h"
#include "world/manager/ObjectManager.h"
#include "world/scene/SceneIterator.h"
#include "world/templates/TemplateClassRow.h"

void CClothTemplate::SetDefaults() {
  CBaseTemplate::SetDefaults();
  Type |= OBJ_CLOTH;
  Loaded = 0;
  Wireframe_color.Set(0.3f, 1, 0.7f, 1);
}

CBaseObject* CClothTemplate::CreateObject() {
  if (!Loaded) LoadText();
  // LoadText returns nothing, so Loaded is tested again to learn whether the read worked. Callers
  // must accept a null result.
  if (!Loaded) return nullptr;
  return Adopt(new CClothObject);
}

void CClothTemplate::UpdateProperties() {
  CBaseTemplate::UpdateProperties();
  if (!gObjectManager) return;
  CSceneIterator walk(gObjectManager, GS_ALLNODES);
  while (CBaseObject* o = walk.Next()) {
    // Objects without the cloth bit are skipped before the cast is tried.
    if (!(o->kind & OBJ_CLOTH)) continue;
    if (auto* cloth = dynamic_cast<CClothObject*>(o)) cloth->RefreshTexture();
  }
}

void DescribeClothTemplate(CSchemaBuilder<CClothTemplate>& fields) {
  using C = CClothTemplate;
  fields.Section("Cloth_template_properties");
  fields.String<&C::Texture>("Texture");
  fields.Vector4<&C::Gravity>("Gravity");
  fields.Float<&C::Rand_gravity>("Rand_gravity");
  fields.Float<&C::Dumping>("Dumping");
  fields.Float<&C::Stiffness>("Stiffness");
}

namespace {

// The rows of this file's classes in the table of described classes and in the template factory.
const CDescribedClassRow<CClothTemplate, CBaseTemplate, DescribeClothTemplate> kClothTemplateRow(
    "CClothTemplate", 49);
const CTemplateClassRow<CClothTemplate> kClothTemplateKind(OBJ_CLOTH);

}  // namespace
