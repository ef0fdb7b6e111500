/*
 * Camera templates are group templates with one more kind bit and their own colour.
 */
#include "world/CameraTemplate.h"

#include "world/CameraObject.h"

void CCameraTemplate::SetDefaults() {
  CGroupTemplate::SetDefaults();
  Type |= OBJ_CAMERA;
  Wireframe_color.Set(0.7f, 0, 0.7f, 1);
}

CBaseObject* CCameraTemplate::CreateObject() { return Adopt(new CCameraObject); }
