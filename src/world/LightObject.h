// The light object. So far its kind and its node of the Lights list; lights come with the light
// objects.
#pragma once

#include "world/BaseObject.h"

class CLightObject : public CBaseObject {
 public:
  CLightObject() { kind |= OBJ_LIGHT; }
  const char* GetClassName() const override { return "CLightObject"; }

  sListNode<CLightObject> LightsNode;
};
