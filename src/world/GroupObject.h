// The group object: the base of groups, paths, cameras, flags, lens flares and the scene root.
// So far its kind and class name, and that a group draws nothing of its own; the group's own
// behaviour comes with the group objects.
#pragma once

#include <string>

#include "world/BaseObject.h"

class CGroupObject : public CBaseObject {
 public:
  CGroupObject() { kind |= OBJ_GROUP; }
  ITEM_CLASS(CGroupObject)
  void Draw(int pass) override {}

  std::string Render_text;  // shown at the object in the editor's text display
};

void DescribeGroupObject(CSchemaBuilder<CGroupObject>& fields);
