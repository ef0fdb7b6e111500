/*
 * Sets the defaults of box and sphere templates and makes their objects, handing the sector mark
 * to each new box.
 */
#include "world/TestBoxTemplate.h"

#include "world/TestBoxObject.h"

void CTestBoxTemplate::SetDefaults() {
  CBaseTemplate::SetDefaults();
  Type |= OBJ_TEST_BOX;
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
  // The box bit stays set, so a sphere template also answers to tests for a box.
  CTestBoxTemplate::SetDefaults();
  Type |= OBJ_SPHERE;
}

CBaseObject* CTestSphereTemplate::CreateObject() { return Adopt(new CTestSphereObject); }

void DescribeTestBoxTemplate(CSchemaBuilder<CTestBoxTemplate>& fields) {
  fields.Bool<&CTestBoxTemplate::Sector_box>("Sector_box", FIELD_EDITOR);
}
