#include "world/templates/PathTemplate.h"

#include "properties/DescribedClassRow.h"
#include "world/objects/PathObject.h"
#include "world/templates/TemplateClassRow.h"

void CPathTemplate::SetDefaults() {
  CGroupTemplate::SetDefaults();
  Type |= OBJ_PATH;
  Wireframe_color.Set(1, 0, 0, 1);
  Camera_path = 0;
  Wall_path = 0;
}

CBaseObject* CPathTemplate::CreateObject() { return Adopt(new CPathObject); }

void DescribePathTemplate(CSchemaBuilder<CPathTemplate>& fields) {
  fields.Bool<&CPathTemplate::Camera_path>("Camera_path");
  fields.Bool<&CPathTemplate::Wall_path>("Wall_path");
}

namespace {

// The rows of this file's classes in the table of described classes and in the template factory.
const CDescribedClassRow<CPathTemplate, CGroupTemplate, DescribePathTemplate> kPathTemplateRow(
    "CPathTemplate", 40);
const CTemplateClassRow<CPathTemplate> kPathTemplateKind(OBJ_GROUP | OBJ_PATH);

}  // namespace
