// The path object. So far its kind and its node of the Paths list; paths come with the path
// objects.
#pragma once

#include "world/GroupObject.h"

class CPathObject : public CGroupObject {
 public:
  CPathObject() { kind |= OBJ_PATH; }
  const char* GetClassName() const override { return "CPathObject"; }

  sListNode<CPathObject> PathsNode;
};
