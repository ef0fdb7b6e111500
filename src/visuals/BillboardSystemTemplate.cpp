/*
 * Makes billboard-system objects and keeps those already placed in step with their template. When
 * the template's properties change, its own record is refreshed first, then the scene is walked
 * and the objects made from it take the record again. Two static rows tie the class to its name
 * and its kind bits.
 */
#include "visuals/BillboardSystemTemplate.h"

#include "properties/DescribedClassRow.h"
#include "visuals/BillboardSystemObject.h"
#include "world/objects/BaseObject.h"
#include "world/manager/ObjectManager.h"
#include "world/scene/SceneIterator.h"
#include "world/templates/TemplateClassRow.h"

void CBillboardSystemTemplate::SetDefaults() {
  CGroupTemplate::SetDefaults();
  Type |= OBJ_BILLBOARD_SYSTEM;
  Wireframe_color.Set(0.75f, 0.75f, 1, 1);
}

CBaseObject* CBillboardSystemTemplate::CreateObject() {
  return Adopt(new CBillboardSystemObject);
}

void CBillboardSystemTemplate::UpdateProperties() {
  CGroupTemplate::UpdateProperties();
  // Must come before the walk, because the objects copy this record.
  billboardSystem.Refresh();
  // Without an object manager there is no scene to walk, and refreshing the record is enough.
  if (!gObjectManager) return;
  CSceneIterator walk(gObjectManager, GS_ALLNODES);
  while (CBaseObject* o = walk.Next()) {
    if (o->GetTemplate() != this) continue;
    if (auto* system = dynamic_cast<CBillboardSystemObject*>(o)) system->RefreshFromTemplate();
  }
}

void DescribeBillboardSystemTemplate(CSchemaBuilder<CBillboardSystemTemplate>& fields) {
  fields.SubRecord<&CBillboardSystemTemplate::billboardSystem>("billboardSystem");
}

namespace {

// The rows of this file's classes in the table of described classes and in the template factory.
const CDescribedClassRow<CBillboardSystemTemplate, CGroupTemplate, DescribeBillboardSystemTemplate>
    kBillboardSystemTemplateRow("CBillboardSystemTemplate", 54);
const CTemplateClassRow<CBillboardSystemTemplate> kBillboardSystemTemplateKind(
    OBJ_GROUP | OBJ_BILLBOARD_SYSTEM);

}  // namespace
