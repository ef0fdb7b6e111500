// The flag (waypoint) object. So far its kind and its node of the Flags list; flags come with
// the flag objects.
#pragma once

#include "world/GroupObject.h"

class CFlagObject : public CGroupObject {
 public:
  CFlagObject() { kind |= OBJ_FLAG; }
  const char* GetClassName() const override { return "CFlagObject"; }

  sListNode<CFlagObject> FlagsNode;
};
