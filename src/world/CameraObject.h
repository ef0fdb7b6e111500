// The camera object. So far its kind; cameras come with the group, path and camera objects.
#pragma once

#include "world/GroupObject.h"

class CCameraObject : public CGroupObject {
 public:
  CCameraObject() { kind |= OBJ_CAMERA; }
  const char* GetClassName() const override { return "CCameraObject"; }
};
