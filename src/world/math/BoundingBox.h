// The axis-aligned box of the whole engine: object, mesh and node extents, terrain blocks,
// trigger volumes and the collision queries all hold one.
//
// The boxes the engine builds keep w = 1 in both corners. A box is valid when min <= max on x, y
// and z; the empty box (the default, and Reset) has the largest float in min and its negation in
// max, so the first Expand makes it exactly the box of what it was expanded by.
//
// Faces are numbered 0-5: face f lies on axis f / 2 (x, y, z), on the min side when f is even.
// Face planes point into the box. Corners are numbered by bits: bit 0 picks max.x, bit 1 max.y,
// bit 2 max.z. Outcodes of a point: 1 x > max.x, 2 x < min.x, 4 y > max.y, 8 y < min.y,
// 16 z > max.z, 32 z < min.z.
#pragma once

#include "world/math/MathTypes.h"

// What the visibility tests read of the current view. The renderer, a floor above the maths,
// installs its projection state when it starts; until then no box is culled and the view is
// the identity.
struct sViewVolumeSource {
  // The current context's six frustum planes, or null without a context.
  const float (*(*frustumPlanes)())[4];
  // User clip plane index, where one is defined.
  bool (*clipPlane)(int index, Vector& plane);
  Matrix& (*modelview)(Matrix& matrix);
};
void SetViewVolumeSource(const sViewVolumeSource* source);
// The modelview the visibility tests read: the held one, else the source's.
Matrix& ViewVolumeModelview(Matrix& matrix);
// While a matrix is held (not null), the visibility tests read it in place of asking the source
// once a box: a pass that tests many boxes under one view reads the view once. Returns the matrix
// held before, to be put back when the pass ends.
const Matrix* HoldViewVolumeModelview(const Matrix* view);

// Whether the vector variants run. Every x86-64 processor has SSE, but the engine settings may
// switch them off; the settings sit above the maths and hand the switch down. On until then.
void SetBoundingBoxSSE(bool enabled);

class CBoundingBox {
 public:
  CBoundingBox() { Reset(); }
  CBoundingBox(const CVector3& lo, const CVector3& hi) { Set(lo, hi); }

  void Set(const CVector3& lo, const CVector3& hi) {
    min = lo;
    max = hi;
  }
  void Reset();
  bool IsValid() const { return min.x <= max.x && min.y <= max.y && min.z <= max.z; }

  float SizeX() const { return max.x - min.x; }
  float SizeY() const { return max.y - min.y; }
  float SizeZ() const { return max.z - min.z; }
  CVector3 GetCenter() const { return CVector3((min + max) * 0.5f); }
  // Half the diagonal.
  float GetBoundingSphereRadius() const { return 0.5f * Vector(min, max).length(); }
  float GetXZRadius() const { return 0.5f * Vector(min, max).lengthXZ(); }

  // Scales both corners, w included, in place; the scaled box is also returned.
  CBoundingBox operator*(float s);

  // Per axis, a value below min lowers min and a value above max raises max.
  void Expand(const CVector3& point) { Expand(point.x, point.y, point.z); }
  void Expand(float x, float y, float z);
  void Expand(const CBoundingBox& box);
  // Grows this box (not reset first) by the eight corners of a valid box transformed by the
  // matrix. Runs ExpandSSE where the vector instructions may be used, else ExpandFPU.
  void Expand(const CBoundingBox& box, const Matrix& matrix);
  // The two variants give the same x, y and z; the vector one also carries w along: min.w and
  // max.w take in the corners' w (1 for location matrices).
  void ExpandFPU(const CBoundingBox& box, const Matrix& matrix);
  void ExpandSSE(const CBoundingBox& box, const Matrix& matrix);

  // The sum (largest) of the per-axis gaps to another box or a point; 0 on an axis where they
  // overlap.
  float HalvorinDistance(const CBoundingBox& box) const;
  float HalvorinDistance(const CVector3& point) const;
  float MaxDistance(const CBoundingBox& box) const;
  float MaxDistance(const CVector3& point) const;

  // Overlap with positive volume: touching boxes do not collide.
  bool CollidesWithAABB(const CBoundingBox& box) const;
  // The vertical column over [x0, x1] by [z0, z1]; touching counts.
  bool CollidesWithInfiniteColumn(float x0, float x1, float z0, float z1) const;
  // Strictly inside.
  bool CollidesWithVector(const CVector3& point) const;
  // True unless both ends lie beyond the same face, so a segment passing beside a corner with
  // its ends beyond different faces also counts; callers rely on that cheap answer.
  bool CollidesWithLineSegment(const CVector3& a, const CVector3& b) const;

  // Edge i (0-11): 0-3 run along z from the corners on z = min.z; 4-7 go round the face
  // z = min.z and 8-11 round z = max.z. dir is end - start.
  void GetEdge(int i, CVector3& start, CVector3& dir) const;
  // The inward plane of face f.
  void GetFacePlane(int face, Vector& plane) const;
  // Face triangle kind 0-11: kinds f and f + 6 split face f, and kind f (0-5) starts at a corner
  // with its other two corners along the face's edges, spanning the whole face as a
  // parallelogram.
  void GetFaceCorners(int kind, Vector (&corners)[3]) const;
  int GetOutcode(const CVector3& point) const;
  // The outcode against the unit cube centred at the origin.
  static int GetCubeOutcode(const CVector3& point);
  // Whether the segment from p to q meets the unit cube through one of the faces whose outcode
  // bits are in code.
  static bool SegmentHitsCube(const CVector3& p, const CVector3& q, int code);

  // Plane tests: a box is culled when it lies entirely behind one plane. Planes are in the space
  // the matrix maps the box into.
  // Against the current context's frustum planes (eye space); no context culls nothing.
  bool TestFrustum(const Matrix& matrix) const;
  // Valid, inside the frustum seen through the current modelview, and not behind a defined user
  // clip plane (taken through the object matrix alone).
  bool IsVisible(const Matrix& objectMatrix) const;
  // The same with a given view matrix in place of the current modelview.
  bool IsVisibleIn(const Matrix& view, const Matrix& objectMatrix) const;
  // A world-space box against the current modelview's frustum and the clip planes as they are.
  bool IsInFrustum() const;
  bool IsInsidePlanes(int count, const Vector* planes, const Matrix& matrix) const;
  // The bounding sphere lies entirely in front of the plane.
  bool IsInFrontOfPlane(const Vector& plane) const;
  // The centre is nearer than the sphere radius to the infinite line a + t * d.
  bool IsNearLine(const Vector& a, const Vector& d) const;

  // First hit of the segment origin + t * motion, t in [0, 1), with the faces: the fraction t,
  // the hit point and the face's inward plane. With no hit, fraction 1 and nothing else written.
  bool IntersectSegment(const Vector& origin, const Vector& motion, Vector& plane, float& fraction,
                        Vector& point) const;
  // Whether the triangle and the box share a point.
  bool OverlapsTriangle(const Vector& a, const Vector& b, const Vector& c) const;
  // First contact of this box, moved by to - from, with the triangle (whose plane is given):
  // the fraction of the motion (contacts slightly behind the start, down to -0.01, count), the
  // contact point and the plane to stop against. With no contact, fraction 1, point (0, 0, 0)
  // and the plane left as it was.
  bool IntersectTriangle(const Vector& a, const Vector& b, const Vector& c,
                         const Vector& trianglePlane, const Vector& from, const Vector& to,
                         Vector& plane, float& fraction, Vector& point) const;

  Vector min, max;

 private:
  Vector Corner(int index) const {
    return {index & 1 ? max.x : min.x, index & 2 ? max.y : min.y, index & 4 ? max.z : min.z, 1};
  }
  bool OutsideClipPlanes(const Matrix& matrix) const;
};
