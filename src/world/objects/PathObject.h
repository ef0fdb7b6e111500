// The path object: a route through the world whose points are its flag and camera children, in
// child order. A camera path of type "Spline" builds two natural splines through its cameras
// (positions, and pitch, heading and zoom), which the camera control follows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "world/math/Curve.h"
#include "world/objects/GroupObject.h"

class CCameraObject;
class CFlagObject;

class CPathObject : public CGroupObject {
 public:
  CPathObject() { kind |= OBJ_PATH; }
  ITEM_CLASS(CPathObject)
  // Leaves the manager's list of its kind: the lists are walked after it is gone.
  ~CPathObject() override;

  enum : int32_t { PATH_LINEAR = 0, PATH_SPLINE = 1 };

  void BindTemplate(CBaseTemplate* t) override;
  void ResetForActivation() override;
  // A path keeps only its heading, and is never scaled.
  void SetRotation(const Vector& angles) override;
  void SetScale(const Vector& scale) override {}
  // Only in the editor's views that ask for paths (option 0x20).
  bool IsVisible(int pass, int options) override;
  bool IsCullable() const override { return false; }
  bool NeedsUpdate() const override { return true; }
  int GetStateSize() const override { return int(sizeof(CPathObject)); }
  // The editor's drawing of the route between the points (their own markers are theirs); the
  // marker alone for a path without points; nothing in the game's pass.
  void DrawTransformed(int pass) override;
  void Draw(int pass) override {}
  // The union of its flags' and cameras' boxes; (-10, -10, -10) to (10, 10, 10) without any.
  void GetMyBoundingBox(CBoundingBox& box) const override;
  void Serialize(CChunkFile& file) override;

  // The two splines of a camera path of type "Spline" with two cameras or more: through the
  // cameras from the first on (back to the first on a looped path), at even times from 0 to 1.
  // Any other path has none.
  void RebuildCameraSplines();
  // A copied point goes right behind the existing one: halfway to the next point, or past the
  // last point by 0.8 of the last segment; the copy of an only point stays on it.
  void InsertPointAfter(CBaseObject* point, CBaseObject* existing);
  void AdoptChild(CBaseObject* object) { if (object) object->ChangeParent(this); }
  // Files the path anew in the terrain's block slots and the sectors with its present box, as
  // its points move.
  void Refile();

  // The flag child whose world position is nearest to the point (the first of equals); none
  // without flags or when every flag is 2^31 squared units or farther away.
  CFlagObject* GetClosestFlag(const Vector& point) const;
  // The first or last flag child in child order, or none.
  CFlagObject* GetFirstFlag() const;
  CFlagObject* GetLastFlag() const;
  // The same for the camera children.
  CCameraObject* GetClosestCamera(const Vector& point) const;
  CCameraObject* GetFirstCamera() const;
  CCameraObject* GetLastCamera() const;
  static constexpr size_t kBlock1Size = 20;

  // ---- camera points ----
  // The curves of a spline camera path over the parameter 0..1: the points' world positions,
  // and their (pitch, yaw, Camera_zoom). None until the path builds them with the camera paths.
  std::unique_ptr<CCurve> PositionCurve;
  std::unique_ptr<CCurve> RotationCurve;
  // ---- end of camera points ----

  // "po_1": the words from the begin marker up to the end marker, little-endian. Reading takes a
  // block of exactly that size and leaves the object alone otherwise.
  void WriteBlock1(uint8_t (&bytes)[kBlock1Size]) const;
  bool ReadBlock1(const uint8_t* bytes, size_t size);

  // The property block, in schema order.
  int32_t s_pathobject_blk1_begin = 0;
  int32_t Path_type = PATH_LINEAR;
  int32_t Path_looped = 0;
  int32_t Wall_path = 0;
  int32_t Camera_path = 0;
  int32_t s_pathobject_blk1_end = 0;

  sListNode<CPathObject> PathsNode;
};

void DescribePathObject(CSchemaBuilder<CPathObject>& fields);

// A point's copy made without a parent of its own, when the point lies on a path, goes right
// behind it on the path (InsertPointAfter). The copy.
CBaseObject* PlaceCopiedPoint(CBaseObject* source, CBaseObject* copy, CBaseObject* parent);
