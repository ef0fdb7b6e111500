#include "world/FlagTemplate.h"

#include "world/FlagObject.h"

// The group defaults run first, so the flag's colour replaces the group's.
void CFlagTemplate::SetDefaults() {
  CGroupTemplate::SetDefaults();
  Type |= OBJ_FLAG;
  Wireframe_color.Set(0, 0.5f, 0.7f, 1);
}

CBaseObject* CFlagTemplate::CreateObject() { return Adopt(new CFlagObject); }
