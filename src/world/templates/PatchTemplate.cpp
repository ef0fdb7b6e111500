#include "world/templates/PatchTemplate.h"

#include "properties/DescribedClassRow.h"
#include "world/objects/BaseObject.h"
#include "world/objects/PatchObject.h"
#include "world/templates/TemplateClassRow.h"

void CPatchTemplate::SetDefaults() {
  CBaseTemplate::SetDefaults();
  Type |= OBJ_PATCH;
  Loaded = 1;
}

CBaseObject* CPatchTemplate::CreateObject() { return Adopt(new CPatchObject); }

namespace {

// The rows of this file's classes in the table of described classes and in the template factory.
const CDescribedClassRow<CPatchTemplate, CBaseTemplate> kPatchTemplateRow("CPatchTemplate", 62);
const CTemplateClassRow<CPatchTemplate> kPatchTemplateKind(OBJ_PATCH);

}  // namespace
