// The scene root: the object at the top of the tree, recognised by its kind bit. So far what the
// object manager's tree needs; the scene's settings, drawing and sectors come with the scene.
#pragma once

#include "world/GroupObject.h"

class CScene : public CGroupObject {
 public:
  CScene();
  ITEM_CLASS(CScene)
  // The root is named "#SCENE#" and takes id 0, whatever template it is bound to.
  void BindTemplate(CBaseTemplate* t) override;
  // The schematic view does not lay out the scene's top level.
  void ArrangeChildren() override {}
  // The root draws nothing of its own; its objects are drawn by the world's drawing pass.
  bool IsVisible(int pass, int options) override { return false; }
  bool IsCullable() const override { return false; }
  void Draw(int pass) override {}
  int GetStateSize() const override { return int(sizeof(CScene)); }
  // The root takes part in every game start, where its background colour is set.
  bool NeedsUpdate() const override { return true; }
  // Status 0 takes the background colour from the scene's fog: its colour while the fog is on,
  // else all zero.
  void OnStatus(int64_t time, int status, int transferred) override;

  Vector BackgroundColor{0, 0, 0, 0};  // the clear colour of the game views
  uint8_t SkyEnabled = 1;
};
