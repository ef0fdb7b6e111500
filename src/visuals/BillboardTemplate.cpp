#include "visuals/BillboardTemplate.h"

#include "properties/DescribedClassRow.h"
#include "visuals/BillboardObject.h"
#include "world/templates/TemplateClassRow.h"

void CBillboardTemplate::SetDefaults() {
  CBaseTemplate::SetDefaults();
  Type |= OBJ_BILLBOARD;
  Loaded = 1;
  Wireframe_color.Set(0.1f, 0.1f, 1, 1);
}

CBaseObject* CBillboardTemplate::CreateObject() { return Adopt(new CBillboardObject); }

namespace {

// The rows of this file's classes in the table of described classes and in the template factory.
const CDescribedClassRow<CBillboardTemplate, CBaseTemplate> kBillboardTemplateRow(
    "CBillboardTemplate", 52);
const CTemplateClassRow<CBillboardTemplate> kBillboardTemplateKind(OBJ_BILLBOARD);

}  // namespace
