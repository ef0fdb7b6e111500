#include "world/PatchTemplate.h"

#include "world/BaseObject.h"

void CPatchTemplate::SetDefaults() {
  CBaseTemplate::SetDefaults();
  Type |= OBJ_PATCH;
  Loaded = 1;
}
