/*
 * Sets up templates that count as loaded at once and create patch objects.
 */
#include "world/PatchTemplate.h"

#include "world/BaseObject.h"
#include "world/PatchObject.h"

void CPatchTemplate::SetDefaults() {
  CBaseTemplate::SetDefaults();
  Type |= OBJ_PATCH;
  Loaded = 1;
}

CBaseObject* CPatchTemplate::CreateObject() { return Adopt(new CPatchObject); }
