// The group object: the base of groups, paths, cameras, flags, lens flares and the scene root.
// Outside the game's pass it draws the editor's cross marker; with the renderer's text display on
// a group that has a Render_text shows it, in the game's pass too.
#pragma once

#include <string>

#include "world/objects/BaseObject.h"

class CGroupObject : public CBaseObject {
 public:
  CGroupObject() { kind |= OBJ_GROUP; }
  ITEM_CLASS(CGroupObject)
  // In the game's pass a group is seen only for its text; elsewhere as any object.
  bool IsVisible(int pass, int options) override;
  bool IsCullable() const override;
  void Draw(int pass) override;
  int GetStateSize() const override { return int(sizeof(CGroupObject)); }
  // The renderer's text display is on and the group has a text.
  bool ShowsText() const;

  std::string Render_text;  // shown at the object in the editor's text display
};

void DescribeGroupObject(CSchemaBuilder<CGroupObject>& fields);
