/*
 * Sets the defaults of box and sphere templates, creates their objects, and enters both classes in
 * the class table and the template factory.
 */
#include "world/templates/TestBoxTemplate.h"

#include "properties/DescribedClassRow.h"
#include "world/templates/TemplateClassRow.h"
#include "world/objects/TestBoxObject.h"

void CTestBoxTemplate::SetDefaults() {
  CBaseTemplate::SetDefaults();
  Type |= OBJ_TEST_BOX;
  // A template without a file has nothing to read and counts as loaded at once, so GetTemplate
  // returns it directly. One with a file starts at 0, which GetTemplate checks again after
  // LoadText.
  Loaded = IsNullTemplatePath(FilePath) ? 1 : 0;
  Wireframe_color.Set(0, 0.5f, 0, 1);
  Sector_box = 0;
}

CBaseObject* CTestBoxTemplate::CreateObject() {
  auto* box = new CTestBoxObject;
  box->sectorBox = Sector_box ? 1 : 0;
  return Adopt(box);
}

void CTestSphereTemplate::SetDefaults() {
  CTestBoxTemplate::SetDefaults();
  Type |= OBJ_SPHERE;
}

CBaseObject* CTestSphereTemplate::CreateObject() { return Adopt(new CTestSphereObject); }

void DescribeTestBoxTemplate(CSchemaBuilder<CTestBoxTemplate>& fields) {
  fields.Bool<&CTestBoxTemplate::Sector_box>("Sector_box", FIELD_EDITOR);
}

namespace {

// The rows of this file's classes in the table of described classes and in the template factory.
const CDescribedClassRow<CTestBoxTemplate, CBaseTemplate, DescribeTestBoxTemplate>
    kTestBoxTemplateRow("CTestBoxTemplate", 34);
const CDescribedClassRow<CTestSphereTemplate, CTestBoxTemplate> kTestSphereTemplateRow(
    "CTestSphereTemplate", 36);
const CTemplateClassRow<CTestBoxTemplate> kTestBoxTemplateKind(OBJ_TEST_BOX);
// The same two bits that the sphere's SetDefaults chain adds to Type, which GetTemplate passes to
// the factory as the kind.
const CTemplateClassRow<CTestSphereTemplate> kTestSphereTemplateKind(OBJ_TEST_BOX | OBJ_SPHERE);

}  // namespace
