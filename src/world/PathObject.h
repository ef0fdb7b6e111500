// The path object. So far its kind, its property block with the saved block "po_1", and its
// node of the Paths list; paths come with the path objects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "world/Curve.h"
#include "world/GroupObject.h"

class CCameraObject;
class CFlagObject;

class CPathObject : public CGroupObject {
 public:
  CPathObject() { kind |= OBJ_PATH; }
  ITEM_CLASS(CPathObject)
  // Leaves the manager's list of its kind: the lists are walked after it is gone.
  ~CPathObject() override;

  enum : int32_t { PATH_LINEAR = 0, PATH_SPLINE = 1 };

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
