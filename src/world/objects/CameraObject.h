// The camera object: a viewpoint (position, pitch and heading in its rotation, zoom) for the
// camera control and the dialogs; inside a path, a point of a camera track.
#pragma once

#include "world/objects/GroupObject.h"

class CPathObject;

// Called when a camera object's children change. It would refresh the editor's views of the
// camera; this program has none, so it does nothing and returns at once.
void EditorRefreshHook();

class CCameraObject : public CGroupObject {
 public:
  CCameraObject() { kind |= OBJ_CAMERA; }
  ITEM_CLASS(CCameraObject)

  void OnChildAdded(CBaseObject* child) override { EditorRefreshHook(); }

  // The base's, then the matrices follow the edited placement.
  void UpdateProperties() override;
  void BindTemplate(CBaseTemplate* t) override;
  // A copy of a point of a path is placed behind it on the path.
  CBaseObject* Duplicate(CBaseObject* parent) override;
  // A half roll is taken as the view it gives without roll; the roll is always 0.
  void SetRotation(const Vector& angles) override;
  void SetScale(const Vector& scale) override {}
  // Never in the game's pass, nor in the editor's views that hide cameras (option 0x10).
  bool IsVisible(int pass, int options) override;
  bool IsCullable() const override { return false; }
  int GetStateSize() const override { return int(sizeof(CCameraObject)); }
  // The editor's camera arrow out to the view box's depth, with the view frame when selected.
  void Draw(int pass) override;
  // The view box: d = Camera_zoom / tan(TPP_FOV / 2); x and y within d / 2, z from 0 to d.
  void GetMyBoundingBox(CBoundingBox& box) const override;
  // The path's box and camera splines follow a moving camera point.
  void UpdateLocation() override;
  void Serialize(CChunkFile& file) override;
  // The parent when it is a path.
  CPathObject* GetMyPath() const;

  // The next camera point along the path this camera belongs to: the next camera sibling, then
  // the first one again on a looped path; none at the end of an open path or outside a path.
  CCameraObject* GetNextCamera() const;

  float Camera_zoom = 30.0f;
};

void DescribeCameraObject(CSchemaBuilder<CCameraObject>& fields);
