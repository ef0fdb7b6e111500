#include "world/BillboardSystemTemplate.h"

#include "world/BaseObject.h"
#include "world/BillboardSystemObject.h"

void CBillboardSystemTemplate::SetDefaults() {
  CGroupTemplate::SetDefaults();
  Type |= OBJ_BILLBOARD_SYSTEM;
  Wireframe_color.Set(0.75f, 0.75f, 1, 1);
}

CBaseObject* CBillboardSystemTemplate::CreateObject() {
  return Adopt(new CBillboardSystemObject);
}

void DescribeBillboardSystemTemplate(CSchemaBuilder<CBillboardSystemTemplate>& fields) {
  fields.SubRecord<&CBillboardSystemTemplate::billboardSystem>("billboardSystem");
}
