#include "world/templates/GroupTemplate.h"

#include "properties/DescribedClassRow.h"
#include "world/objects/GroupObject.h"
#include "world/templates/TemplateClassRow.h"

void CGroupTemplate::SetDefaults() {
  CBaseTemplate::SetDefaults();
  Type |= OBJ_GROUP;
  Loaded = IsNullTemplatePath(FilePath) ? 1 : 0;
  Wireframe_color.Set(0.8f, 0.2f, 0.4f, 1.0f);
}

CBaseObject* CGroupTemplate::CreateObject() { return Adopt(new CGroupObject); }

namespace {

// The rows of this file's classes in the table of described classes and in the template factory.
const CDescribedClassRow<CGroupTemplate, CBaseTemplate> kGroupTemplateRow("CGroupTemplate", 7);
const CTemplateClassRow<CGroupTemplate> kGroupTemplateKind(OBJ_GROUP);

}  // namespace
