/*
 * Measures and tests axis-aligned boxes: growth around points and transformed boxes, distances,
 * overlaps, visibility and swept contacts. Corners, edges and faces share one numbering, in which
 * bits 0, 1 and 2 of a corner number choose the maximum on x, y and z, and the contact tests are
 * built on it. The visibility tests read a shared view volume source and an optional held
 * modelview matrix, so both must be in place before the tests run; without a source, no valid box
 * is culled.
 */
#include "world/math/BoundingBox.h"

#include <emmintrin.h>
#include <xmmintrin.h>

#include <algorithm>
#include <atomic>
#include <cfloat>

#include "core/GeometryRoutines.h"

namespace {

// Contacts this far behind the start of a motion still count.
const float kBehindStart = -0.01f;

const Matrix kIdentity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);

// The corners of each face triangle kind, by corner number.
const int kFaceCorners[12][3] = {
    {0, 2, 4}, {7, 5, 3}, {0, 1, 4}, {7, 6, 3}, {0, 1, 2}, {7, 6, 5},
    {4, 2, 6}, {5, 1, 3}, {1, 5, 4}, {6, 2, 3}, {1, 3, 2}, {6, 4, 5},
};

// Edges 4-11 by i mod 4, as corner numbers on the face z = min.z (bit 2 added for max.z).
const int kFaceEdges[4][2] = {{0, 2}, {1, 0}, {2, 3}, {3, 1}};

// Relaxed access is enough because the flag publishes no other data and either path is meant to
// produce the same box.
std::atomic<bool> gSSEPaths{true};
bool UseSSEPaths() { return gSSEPaths.load(std::memory_order_relaxed); }

const sViewVolumeSource* gViewVolume = nullptr;
const Matrix* gHeldModelview = nullptr;

const float (*FrustumPlanes())[4] { return gViewVolume ? gViewVolume->frustumPlanes() : nullptr; }

bool ClipPlane(int index, Vector& plane) {
  return gViewVolume && gViewVolume->clipPlane(index, plane);
}

Matrix& Modelview(Matrix& matrix) { return ViewVolumeModelview(matrix); }

float Gap(float lo, float hi, float otherLo, float otherHi) {
  if (otherLo > hi) return otherLo - hi;
  if (lo > otherHi) return lo - otherHi;
  return 0;
}

void ToArray(const Vector& v, float* out) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
}

// The plane taken through the matrix into the box's space, tested at the corner farthest along
// its normal.
bool BehindPlane(const CBoundingBox& box, const Vector& plane, const Matrix& matrix) {
  // If even the farthest corner gives a negative value, the whole box is behind. With an identity
  // matrix, the plane (1, 0, 0, -5) and max.x = 4 give 4 - 5 = -1, which is behind; max.x = 6
  // gives 1, which is not.
  const Vector p = plane * matrix;
  const float x = p.x >= 0 ? box.max.x : box.min.x;
  const float y = p.y >= 0 ? box.max.y : box.min.y;
  const float z = p.z >= 0 ? box.max.z : box.min.z;
  return p.x * x + p.y * y + p.z * z + p.w < 0;
}

// The point is inside when its side tests against the three edges agree (zero agreeing with
// either side), on the plane of the normal's projection.
bool InsideTriangleOnPlane(const CVector3& p, const CVector3 (&corners)[3], const CVector3& n) {
  int u, v;
  ProjectionPlaneAxes(n, u, v);
  float sides[3];
  for (int i = 0; i < 3; ++i) {
    const CVector3& a = corners[i];
    const CVector3& b = corners[(i + 1) % 3];
    // The cross product of the edge and the vector from its start to the point; the sign tells the
    // side. Accepting all signs positive or all negative below makes the winding of the corners
    // irrelevant.
    sides[i] = (b[u] - a[u]) * (p[v] - a[v]) - (b[v] - a[v]) * (p[u] - a[u]);
  }
  return (sides[0] >= 0 && sides[1] >= 0 && sides[2] >= 0) ||
         (sides[0] <= 0 && sides[1] <= 0 && sides[2] <= 0);
}

// The best contact so far of a swept test.
struct sContact {
  float fraction = 1.0f;
  Vector point;
  Vector plane;
  bool found = false;

  // The fraction starts at 1, so a contact exactly at the end of the motion does not count, and of
  // equal contacts the first one taken stays. A t of -0.005 is accepted, -0.02 is not.
  bool Improves(float t) const { return t >= kBehindStart && t < fraction; }
  void Take(float t, const float* hit, const Vector& contactPlane) {
    fraction = t;
    point.Set(hit[0], hit[1], hit[2]);
    plane = contactPlane;
    found = true;
  }
};

}  // namespace

void SetViewVolumeSource(const sViewVolumeSource* source) { gViewVolume = source; }

// A held matrix takes precedence over the source's, and identity is the last resort. The result is
// written into the caller's matrix, which is also returned so that the call can be used inside an
// expression.
Matrix& ViewVolumeModelview(Matrix& matrix) {
  if (gHeldModelview) {
    matrix = *gHeldModelview;
  } else if (gViewVolume) {
    gViewVolume->modelview(matrix);
  } else {
    matrix = kIdentity;
  }
  return matrix;
}

// Only the pointer is kept, so the matrix must live as long as it is held. The previous one is
// returned so that nested holders can put it back; passing null ends the hold.
const Matrix* HoldViewVolumeModelview(const Matrix* view) {
  const Matrix* previous = gHeldModelview;
  gHeldModelview = view;
  return previous;
}

void SetBoundingBoxSSE(bool enabled) { gSSEPaths.store(enabled, std::memory_order_relaxed); }

// The box is left inverted, so the first point passed to Expand becomes both its minimum and its
// maximum.
void CBoundingBox::Reset() {
  min.Set(FLT_MAX, FLT_MAX, FLT_MAX, 1);
  max.Set(-FLT_MAX, -FLT_MAX, -FLT_MAX, 1);
}

CBoundingBox CBoundingBox::operator*(float s) {
  min = min * s;
  max = max * s;
  return *this;
}

void CBoundingBox::Expand(float x, float y, float z) {
  // The two tests on an axis are independent rather than alternatives, because the first point
  // after a reset must set both ends.
  if (x < min.x) min.x = x;
  if (x > max.x) max.x = x;
  if (y < min.y) min.y = y;
  if (y > max.y) max.y = y;
  if (z < min.z) min.z = z;
  if (z > max.z) max.z = z;
}

void CBoundingBox::Expand(const CBoundingBox& box) {
  Expand(box.min.x, box.min.y, box.min.z);
  Expand(box.max.x, box.max.y, box.max.z);
}

void CBoundingBox::Expand(const CBoundingBox& box, const Matrix& matrix) {
  if (UseSSEPaths()) {
    ExpandSSE(box, matrix);
  } else {
    ExpandFPU(box, matrix);
  }
}

void CBoundingBox::ExpandFPU(const CBoundingBox& box, const Matrix& matrix) {
  if (!box.IsValid()) return;
  const Vector& r0 = matrix[0];
  const Vector& r1 = matrix[1];
  const Vector& r2 = matrix[2];
  const Vector& r3 = matrix[3];
  for (int i = 0; i < 8; ++i) {
    // All eight corners are needed because a rotation can make any of them the extreme one. Row 3
    // of the matrix holds the translation.
    const Vector c = box.Corner(i);
    Expand(c.x * r0.x + c.y * r1.x + c.z * r2.x + r3.x, c.x * r0.y + c.y * r1.y + c.z * r2.y + r3.y,
           c.x * r0.z + c.y * r1.z + c.z * r2.z + r3.z);
  }
}

void CBoundingBox::ExpandSSE(const CBoundingBox& box, const Matrix& matrix) {
  if (!box.IsValid()) return;
  // Each corner is a sum of one term per axis, so the smallest (largest) corner takes the
  // smaller (larger) term of every axis; summed in the scalar variant's order, the lanes match
  // it exactly.
  __m128 lo = _mm_loadu_ps(matrix.m + 12);
  __m128 hi = lo;
  __m128 termsLo = _mm_setzero_ps(), termsHi = _mm_setzero_ps();
  const float mins[3] = {box.min.x, box.min.y, box.min.z};
  const float maxs[3] = {box.max.x, box.max.y, box.max.z};
  for (int axis = 0; axis < 3; ++axis) {
    const __m128 row = _mm_loadu_ps(matrix.m + 4 * axis);
    const __m128 a = _mm_mul_ps(_mm_set1_ps(mins[axis]), row);
    const __m128 b = _mm_mul_ps(_mm_set1_ps(maxs[axis]), row);
    // With min.x = -1, max.x = 2 and a row entry of -3, the terms are 3 and -6: the low sum takes
    // -6 and the high sum 3. The first axis is assigned rather than added, which keeps the order
    // of summation.
    termsLo = axis == 0 ? _mm_min_ps(a, b) : _mm_add_ps(termsLo, _mm_min_ps(a, b));
    termsHi = axis == 0 ? _mm_max_ps(a, b) : _mm_add_ps(termsHi, _mm_max_ps(a, b));
  }
  lo = _mm_add_ps(termsLo, lo);
  hi = _mm_add_ps(termsHi, hi);
  // Loads and stores cover four floats, so x, y, z and w must lie next to each other. With an
  // affine matrix the w lane comes out as 1 and leaves the box's own w of 1 unchanged.
  _mm_storeu_ps(&min.x, _mm_min_ps(_mm_loadu_ps(&min.x), lo));
  _mm_storeu_ps(&max.x, _mm_max_ps(_mm_loadu_ps(&max.x), hi));
}

// The sum of the gaps on the three axes, not the straight-line distance: gaps of 3, 4 and 0 give
// 7, where MaxDistance gives 4.
float CBoundingBox::HalvorinDistance(const CBoundingBox& box) const {
  return Gap(min.x, max.x, box.min.x, box.max.x) + Gap(min.y, max.y, box.min.y, box.max.y) +
         Gap(min.z, max.z, box.min.z, box.max.z);
}

float CBoundingBox::HalvorinDistance(const CVector3& point) const {
  return HalvorinDistance(CBoundingBox(point, point));
}

float CBoundingBox::MaxDistance(const CBoundingBox& box) const {
  return std::max(
      Gap(min.x, max.x, box.min.x, box.max.x),
      std::max(Gap(min.y, max.y, box.min.y, box.max.y), Gap(min.z, max.z, box.min.z, box.max.z)));
}

float CBoundingBox::MaxDistance(const CVector3& point) const {
  return MaxDistance(CBoundingBox(point, point));
}

// The comparisons are strict, so boxes that merely share a face do not collide. The column test
// below includes its borders.
bool CBoundingBox::CollidesWithAABB(const CBoundingBox& box) const {
  return box.min.x < max.x && box.max.x > min.x && box.min.y < max.y && box.max.y > min.y &&
         box.min.z < max.z && box.max.z > min.z;
}

bool CBoundingBox::CollidesWithInfiniteColumn(float x0, float x1, float z0, float z1) const {
  return x0 <= max.x && x1 >= min.x && z0 <= max.z && z1 >= min.z;
}

bool CBoundingBox::CollidesWithVector(const CVector3& point) const {
  return min.x < point.x && point.x < max.x && min.y < point.y && point.y < max.y &&
         min.z < point.z && point.z < max.z;
}

bool CBoundingBox::CollidesWithLineSegment(const CVector3& a, const CVector3& b) const {
  if (CollidesWithVector(a) || CollidesWithVector(b)) return true;
  // The segment is ruled out only when both ends lie beyond the same face, which is when their
  // outcodes share a bit.
  return (GetOutcode(a) & GetOutcode(b)) == 0;
}

// Edges 0-3 run along z from corner i to i + 4. For i = 9, the table entry is {1, 0} and side is
// 4, so the edge runs from corner 5 to corner 4. An index outside 0-11 gives corner 0 with a zero
// direction.
void CBoundingBox::GetEdge(int i, CVector3& start, CVector3& dir) const {
  int from = 0, to = 0;
  if (i >= 0 && i < 4) {
    from = i;
    to = i + 4;
  } else if (i >= 4 && i < 12) {
    const int side = i < 8 ? 0 : 4;
    from = kFaceEdges[i % 4][0] + side;
    to = kFaceEdges[i % 4][1] + side;
  }
  start = CVector3(Corner(from));
  dir = CVector3(Corner(to)) - start;
}

// Even faces are the minimum sides and odd ones the maximum sides of x, y and z. The normals point
// into the box: with min.x = 2, face 0 is (1, 0, 0, -2), and a point at x = 3 gives +1. Face
// numbers out of range are clamped.
void CBoundingBox::GetFacePlane(int face, Vector& plane) const {
  face = std::min(std::max(face, 0), 5);
  const int axis = face / 2;
  plane.Set(0, 0, 0, 0);
  if (face % 2 == 0) {
    plane[axis] = 1;
    plane.w = -min[axis];
  } else {
    plane[axis] = -1;
    plane.w = max[axis];
  }
}

void CBoundingBox::GetFaceCorners(int kind, Vector (&corners)[3]) const {
  const int(&numbers)[3] = kFaceCorners[std::min(std::max(kind, 0), 11)];
  for (int i = 0; i < 3; ++i) corners[i] = Corner(numbers[i]);
}

// One bit for each face the point lies beyond, in the order max x, min x, max y, min y, max z, min
// z. A point on a face counts as within, so 0 means inside or on the border.
int CBoundingBox::GetOutcode(const CVector3& point) const {
  return (point.x > max.x ? 1 : 0) | (point.x < min.x ? 2 : 0) | (point.y > max.y ? 4 : 0) |
         (point.y < min.y ? 8 : 0) | (point.z > max.z ? 16 : 0) | (point.z < min.z ? 32 : 0);
}

int CBoundingBox::GetCubeOutcode(const CVector3& point) {
  return (point.x > 0.5f ? 1 : 0) | (point.x < -0.5f ? 2 : 0) | (point.y > 0.5f ? 4 : 0) |
         (point.y < -0.5f ? 8 : 0) | (point.z > 0.5f ? 16 : 0) | (point.z < -0.5f ? 32 : 0);
}

// The code must hold the bits of both ends, with no bit common to them. Each set bit then means
// that exactly one end is beyond that face, so the crossing lies between p and q without a range
// check on t.
bool CBoundingBox::SegmentHitsCube(const CVector3& p, const CVector3& q, int code) {
  for (int face = 0; face < 6; ++face) {
    const int bit = 1 << face;
    const int axis = face / 2;
    if (!(code & bit) || p[axis] == q[axis]) continue;
    const float value = face % 2 == 0 ? 0.5f : -0.5f;
    // For p = 1.5 and q = -0.5 on the axis and the face at 0.5, t is (0.5 + 0.5) / 2 = 0.5, and
    // the crossing lands on 0.5.
    const float t = (value - q[axis]) / (p[axis] - q[axis]);
    const CVector3 crossing = p * t + q * (1 - t);
    // The face's own bit is masked out, since rounding may put the crossing slightly beyond the
    // face it was computed for.
    if ((GetCubeOutcode(crossing) & ~bit) == 0) return true;
  }
  return false;
}

// False only when some plane has the whole box behind it; a box that straddles planes passes, as
// does a count of 0.
bool CBoundingBox::IsInsidePlanes(int count, const Vector* planes, const Matrix& matrix) const {
  for (int i = 0; i < count; ++i) {
    if (BehindPlane(*this, planes[i], matrix)) return false;
  }
  return true;
}

bool CBoundingBox::TestFrustum(const Matrix& matrix) const {
  const float(*frustum)[4] = FrustumPlanes();
  if (!frustum) return true;
  Vector planes[6];
  for (int i = 0; i < 6; ++i)
    planes[i].Set(frustum[i][0], frustum[i][1], frustum[i][2], frustum[i][3]);
  return IsInsidePlanes(6, planes, matrix);
}

bool CBoundingBox::OutsideClipPlanes(const Matrix& matrix) const {
  Vector plane;
  for (int i = 0; i < 6; ++i) {
    if (ClipPlane(i, plane) && BehindPlane(*this, plane, matrix)) return true;
  }
  return false;
}

bool CBoundingBox::IsVisible(const Matrix& objectMatrix) const {
  Matrix view;
  return IsVisibleIn(Modelview(view), objectMatrix);
}

bool CBoundingBox::IsVisibleIn(const Matrix& view, const Matrix& objectMatrix) const {
  // Frustum planes go through the view and object matrices together, clip planes through the
  // object matrix alone, so the source must supply the former in view space and the latter in
  // world space.
  return IsValid() && TestFrustum(view * objectMatrix) && !OutsideClipPlanes(objectMatrix);
}

bool CBoundingBox::IsInFrustum() const {
  Matrix view;
  return IsValid() && TestFrustum(Modelview(view)) && !OutsideClipPlanes(kIdentity);
}

bool CBoundingBox::IsInFrontOfPlane(const Vector& plane) const {
  const float normalLength = plane.length();
  if (normalLength == 0) return false;
  float distance = plane.dot3(Vector(GetCenter())) + plane.w;
  // Dividing by the normal's length turns the plane value into a true distance, comparable with
  // the radius: a normal of length 2 and a value of 6 mean a distance of 3.
  if (normalLength != 1) distance /= normalLength;
  return GetBoundingSphereRadius() <= distance;
}

// The line is endless in both directions, because t is not clamped to the length of d. The box is
// represented by its bounding sphere.
bool CBoundingBox::IsNearLine(const Vector& a, const Vector& d) const {
  const CVector3 centre = GetCenter();
  const CVector3 start(a), dir(d);
  const float dd = dir.dot(dir);
  // A zero direction leaves the line a point.
  const float t = dd > 0 ? (centre - start).dot(dir) / dd : 0;
  return (centre - (start + dir * t)).length() < GetBoundingSphereRadius();
}

// The fraction is measured along the motion and is 1 when nothing is hit; the plane and point are
// then left untouched.
bool CBoundingBox::IntersectSegment(const Vector& origin, const Vector& motion, Vector& plane,
                                    float& fraction, Vector& point) const {
  float start[3], dir[3];
  ToArray(origin, start);
  ToArray(motion, dir);
  float best = 1.0f;
  for (int face = 0; face < 6; ++face) {
    Vector corners[3];
    GetFaceCorners(face, corners);
    float triangle[9], t, hit[3], u, v;
    for (int i = 0; i < 3; ++i) ToArray(corners[i], triangle + 3 * i);
    // Face numbers 0-5 are also the first six corner kinds, each giving three corners of that
    // face. The strict comparison keeps the first face on a tie and leaves out a hit at the very
    // end of the motion.
    if (RayTriangleIntersectUV(triangle, start, dir, t, hit, u, v) && t >= 0 && t < best) {
      best = t;
      point.Set(hit[0], hit[1], hit[2]);
      GetFacePlane(face, plane);
    }
  }
  fraction = best;
  return best < 1.0f;
}

bool CBoundingBox::OverlapsTriangle(const Vector& a, const Vector& b, const Vector& c) const {
  // An empty box holds no point.
  if (!IsValid()) return false;
  // The test runs in the box's own unit cube centred at the origin. A flat axis is given a
  // sliver of thickness so that the mapping stays finite.
  float size[3];
  for (int axis = 0; axis < 3; ++axis) {
    // For a flat axis at 100 the sliver is 1e-6 * 100 = 0.0001, and a vertex at 100 maps to -0.5,
    // which still counts as within the cube.
    const float floor =
        1e-6f * std::max(1.0f, std::max(std::fabs(min[axis]), std::fabs(max[axis])));
    size[axis] = std::max(max[axis] - min[axis], floor);
  }
  const Vector* vertices[3] = {&a, &b, &c};
  CVector3 v[3];
  int codes[3];
  for (int i = 0; i < 3; ++i) {
    for (int axis = 0; axis < 3; ++axis) {
      // On an axis from 0 to 10, a vertex at 5 maps to 0 and one at 12 to 0.7, beyond the cube's
      // face at 0.5.
      v[i][axis] = ((*vertices[i])[axis] - min[axis]) / size[axis] - 0.5f;
    }
    codes[i] = GetCubeOutcode(v[i]);
    if (codes[i] == 0) return true;
  }
  // All three vertices lie beyond one common face, so no part of the triangle can reach the cube.
  if (codes[0] & codes[1] & codes[2]) return false;

  // Edges whose ends are not beyond one face may pass through the cube.
  const int edges[3][2] = {{0, 1}, {0, 2}, {1, 2}};
  for (const auto& edge : edges) {
    const int first = codes[edge[0]], second = codes[edge[1]];
    if (!(first & second) && SegmentHitsCube(v[edge[0]], v[edge[1]], first | second)) return true;
  }

  // Otherwise the triangle can only cut the cube with its inside, and then one of the cube's
  // diagonals crosses it.
  CVector3 n = (v[0] - v[1]).cross(v[0] - v[2]).normalize();
  const float d = -n.dot(v[0]);
  const CVector3 diagonals[4][2] = {
      {{0.5f, 0.5f, 0.5f}, {-0.5f, -0.5f, -0.5f}},
      {{0.5f, 0.5f, -0.5f}, {-0.5f, -0.5f, 0.5f}},
      {{0.5f, -0.5f, 0.5f}, {-0.5f, 0.5f, -0.5f}},
      {{0.5f, -0.5f, -0.5f}, {-0.5f, 0.5f, 0.5f}},
  };
  for (const auto& diagonal : diagonals) {
    const CVector3 span = diagonal[0] - diagonal[1];
    const float denominator = n.dot(span);
    // This diagonal runs parallel to the triangle's plane and has no single crossing point.
    if (denominator == 0) continue;
    // For a triangle in the plane x = 0.25 with normal (1, 0, 0), d is -0.25; the first diagonal
    // has the span (1, 1, 1), so t is 0.25 and the point tested is (0.25, 0.25, 0.25).
    const float t = (n.dot(diagonal[0]) + d) / denominator;
    if (t < 0 || t >= 1) continue;
    if (InsideTriangleOnPlane(diagonal[0] - span * t, v, n)) return true;
  }
  return false;
}

bool CBoundingBox::IntersectTriangle(const Vector& a, const Vector& b, const Vector& c,
                                     const Vector& trianglePlane, const Vector& from,
                                     const Vector& to, Vector& plane, float& fraction,
                                     Vector& point) const {
  // Only the difference between the two positions is used, so the box must already stand where the
  // motion starts.
  const Vector motion(from, to);
  float forward[3], backward[3];
  ToArray(motion, forward);
  ToArray(-motion, backward);
  const Vector* corners[3] = {&a, &b, &c};
  float triangle[9];
  for (int i = 0; i < 3; ++i) ToArray(*corners[i], triangle + 3 * i);
  sContact best;
  float t, hit[3], u, v;

  // The box's corners moving onto the triangle.
  for (int i = 0; i < 8; ++i) {
    float start[3];
    ToArray(Corner(i), start);
    if (RayTriangleIntersect(triangle, start, forward, t, hit) && best.Improves(t)) {
      best.Take(t, hit, trianglePlane);
    }
  }

  // The triangle's corners meeting the box's faces, seen from the box.
  for (int face = 0; face < 6; ++face) {
    Vector faceCorners[3];
    GetFaceCorners(face, faceCorners);
    float parallelogram[9];
    for (int i = 0; i < 3; ++i) ToArray(faceCorners[i], parallelogram + 3 * i);
    Vector facePlane;
    GetFacePlane(face, facePlane);
    for (const Vector* corner : corners) {
      float start[3];
      ToArray(*corner, start);
      if (RayTriangleIntersectUV(parallelogram, start, backward, t, hit, u, v) &&
          best.Improves(t)) {
        Vector contactPlane = facePlane;
        // The plane is moved to pass through the triangle's corner, where the face arrives. With
        // max.x = 1, a corner at x = 3 and a motion of 4 along x, t is 0.5 and the plane becomes
        // (-1, 0, 0, 3).
        contactPlane.w = -facePlane.dot3(*corner);
        best.Take(t, hit, contactPlane);
      }
    }
  }

  // The triangle's edges crossing the area a box edge sweeps: the parallelogram spanned by the
  // edge and the motion, its second coordinate the fraction of the motion.
  for (int i = 0; i < 3; ++i) {
    const Vector& p = *corners[i];
    const Vector& q = *corners[(i + 1) % 3];
    float start[3], along[3];
    ToArray(p, start);
    ToArray(Vector(p, q), along);
    for (int j = 0; j < 12; ++j) {
      CVector3 edgeStart, edgeDir;
      GetEdge(j, edgeStart, edgeDir);
      const CVector3 step(motion);
      float swept[9];
      ToArray(edgeStart, swept);
      ToArray(edgeStart + edgeDir, swept + 3);
      ToArray(edgeStart + step, swept + 6);
      float edgeParameter;
      if (!RayTriangleIntersectUV(swept, start, along, edgeParameter, hit, u, v)) continue;
      // Here edgeParameter is the position along the triangle's edge, while v is the time of
      // contact, so v is what competes with the other contacts.
      if (edgeParameter < 0 || edgeParameter >= 1 || !best.Improves(v)) continue;
      Vector normal = Vector(edgeDir).cross(Vector(p, q));
      normal.w = 0;
      normal.normalize();
      normal.w = -(normal.x * hit[0] + normal.y * hit[1] + normal.z * hit[2]);
      if (normal.dot3(-motion) < 0) normal = -normal;  // against the motion
      best.Take(v, hit, normal);
    }
  }

  fraction = best.fraction;
  if (best.found) {
    point = best.point;
    point.w = 1;
    plane = best.plane;
  } else {
    // Without a contact the fraction stays 1, the point becomes zero and the caller's plane is not
    // written.
    point.Set(0, 0, 0);
  }
  return best.found;
}
