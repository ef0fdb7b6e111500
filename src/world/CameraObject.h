// The camera object. So far its kind and zoom; cameras come with the group, path and camera
// objects.
#pragma once

#include "world/GroupObject.h"

class CCameraObject : public CGroupObject {
 public:
  CCameraObject() { kind |= OBJ_CAMERA; }
  ITEM_CLASS(CCameraObject)

  float Camera_zoom = 30.0f;
};

void DescribeCameraObject(CSchemaBuilder<CCameraObject>& fields);
