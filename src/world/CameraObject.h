// The camera object. So far its kind and zoom; cameras come with the group, path and camera
// objects.
#pragma once

#include "world/GroupObject.h"

class CCameraObject : public CGroupObject {
 public:
  CCameraObject() { kind |= OBJ_CAMERA; }
  ITEM_CLASS(CCameraObject)

  // The next camera point along the path this camera belongs to: the next camera sibling, then
  // the first one again on a looped path; none at the end of an open path or outside a path.
  CCameraObject* GetNextCamera() const;

  float Camera_zoom = 30.0f;
};

void DescribeCameraObject(CSchemaBuilder<CCameraObject>& fields);
