// The group object: the base of groups, paths, cameras, flags, lens flares and the scene root.
// Outside the game's pass it draws the editor's cross marker.
#pragma once

#include <string>

#include "world/BaseObject.h"

class CGroupObject : public CBaseObject {
 public:
  CGroupObject() { kind |= OBJ_GROUP; }
  ITEM_CLASS(CGroupObject)
  void Draw(int pass) override;

  std::string Render_text;  // shown at the object in the editor's text display
};

void DescribeGroupObject(CSchemaBuilder<CGroupObject>& fields);
