#include "world/templates/FlagTemplate.h"

#include "properties/DescribedClassRow.h"
#include "world/objects/FlagObject.h"
#include "world/templates/TemplateClassRow.h"

void CFlagTemplate::SetDefaults() {
  CGroupTemplate::SetDefaults();
  Type |= OBJ_FLAG;
  Wireframe_color.Set(0, 0.5f, 0.7f, 1);
}

CBaseObject* CFlagTemplate::CreateObject() { return Adopt(new CFlagObject); }

namespace {

// The rows of this file's classes in the table of described classes and in the template factory.
const CDescribedClassRow<CFlagTemplate, CGroupTemplate> kFlagTemplateRow("CFlagTemplate", 38);
const CTemplateClassRow<CFlagTemplate> kFlagTemplateKind(OBJ_GROUP | OBJ_FLAG);

}  // namespace
