// The group object: the base of groups, paths, cameras, flags, lens flares and the scene root.
// So far its kind and class name, and that a group draws nothing of its own; the group's own
// behaviour comes with the group objects.
#pragma once

#include "world/BaseObject.h"

class CGroupObject : public CBaseObject {
 public:
  CGroupObject() { kind |= OBJ_GROUP; }
  const char* GetClassName() const override { return "CGroupObject"; }
  void Draw(int pass) override {}
};
