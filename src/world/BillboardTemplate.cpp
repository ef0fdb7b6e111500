/*
 * Sets the billboard defaults and makes the objects; Loaded becomes 1 whatever FilePath holds.
 */
#include "world/BillboardTemplate.h"

#include "visuals/BillboardObject.h"

void CBillboardTemplate::SetDefaults() {
  CBaseTemplate::SetDefaults();
  Type |= OBJ_BILLBOARD;
  Loaded = 1;
  Wireframe_color.Set(0.1f, 0.1f, 1, 1);
}

CBaseObject* CBillboardTemplate::CreateObject() { return Adopt(new CBillboardObject); }
