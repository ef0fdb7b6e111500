#include "world/templates/CameraTemplate.h"

#include "properties/DescribedClassRow.h"
#include "world/objects/CameraObject.h"
#include "world/templates/TemplateClassRow.h"

void CCameraTemplate::SetDefaults() {
  CGroupTemplate::SetDefaults();
  Type |= OBJ_CAMERA;
  Wireframe_color.Set(0.7f, 0, 0.7f, 1);
}

CBaseObject* CCameraTemplate::CreateObject() { return Adopt(new CCameraObject); }

namespace {

// The rows of this file's classes in the table of described classes and in the template factory.
const CDescribedClassRow<CCameraTemplate, CGroupTemplate> kCameraTemplateRow("CCameraTemplate", 47);
const CTemplateClassRow<CCameraTemplate> kCameraTemplateKind(OBJ_GROUP | OBJ_CAMERA);

}  // namespace
