/*
 * Changes to this template reach the objects already made from it: an update first refreshes the
 * shared billboard system, then walks the scene and lets each billboard-system object bound to
 * this template take the refreshed data.
 */
#include "world/BillboardSystemTemplate.h"

#include "world/BaseObject.h"
#include "world/BillboardSystemObject.h"
#include "world/ObjectManager.h"
#include "world/SceneIterator.h"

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
  billboardSystem.Refresh();
  // With no object manager there is no scene to walk, yet the template's own system has been
  // refreshed by now.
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
