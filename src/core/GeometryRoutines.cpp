/*
 * Solves origin + distance * direction = V0 + u e1 + v e2 by Cramer's rule, with e1 and e2 the
 * edges from V0. The public ray tests all end in one shared routine and differ in the limit on v
 * and in whether u and v reach the caller. The plane routine stands apart and shares only the
 * vector helpers. Nothing is kept between calls.
 */
#include "core/GeometryRoutines.h"

#include <cmath>

namespace {

// Bounds a determinant that grows with both edges and the direction, so it is no pure angle limit.
const float kParallel = 1e-6f;

void Sub(const float* a, const float* b, float* out) {
  out[0] = a[0] - b[0];
  out[1] = a[1] - b[1];
  out[2] = a[2] - b[2];
}

// out must not overlap a or b: out[0] is written before a[0] and b[0] are read.
void Cross(const float* a, const float* b, float* out) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The shared steps; the two tests differ only in the limit on v.
bool Intersect(const float* triangle, const float* origin, const float* direction,
               bool parallelogram, float& distance, float* hit, float& u, float& v) {
  float e1[3], e2[3], p[3], t[3], q[3];
  Sub(triangle + 3, triangle, e1);
  Sub(triangle + 6, triangle, e2);
  Cross(direction, e2, p);
  const float det = Dot(p, e1);
  if (det > -kParallel && det < kParallel) return false;
  const float inverse = 1.0f / det;
  Sub(origin, triangle, t);
  // A miss from here on has already changed u, and perhaps v, while distance and hit stay
  // untouched.
  u = Dot(p, t) * inverse;
  if (u < 0 || u > 1) return false;
  Cross(t, e1, q);
  v = Dot(direction, q) * inverse;
  // With u = 0.75 and v = 0.5 the sum 1.25 misses the triangle but lies inside the parallelogram.
  if (v < 0 || (parallelogram ? v > 1 : u + v > 1)) return false;
  distance = Dot(e2, q) * inverse;
  for (int i = 0; i < 3; ++i) hit[i] = origin[i] + distance * direction[i];
  return true;
}

}  // namespace

bool RayTriangleIntersect(const float* triangle, const float* origin, const float* direction,
                          float& distance, float* hit) {
  float u, v;
  return Intersect(triangle, origin, direction, false, distance, hit, u, v);
}

bool RayTriangleIntersectUV(const float* triangle, const float* origin, const float* direction,
                            float& distance, float* hit, float& u, float& v) {
  return Intersect(triangle, origin, direction, true, distance, hit, u, v);
}

bool RayTriangleIntersectUVHitOnly(const float* triangle, const float* origin,
                                   const float* direction, float& distance, float* hit) {
  float u, v;
  return RayTriangleIntersectUV(triangle, origin, direction, distance, hit, u, v);
}

float* PlaneFromTriangle(float* plane, const float* triangle) {
  float e1[3], e2[3], n[3];
  Sub(triangle + 3, triangle, e1);
  Sub(triangle + 6, triangle, e2);
  Cross(e1, e2, n);
  const float length = std::sqrt(Dot(n, n));
  if (length > 0) {
    for (float& c : n) c /= length;
  } else {
    n[0] = 1;
    n[1] = n[2] = 0;
  }
  plane[0] = n[0];
  plane[1] = n[1];
  plane[2] = n[2];
  // Makes V0 satisfy the equation: normal (0, 0, 1) and V0 at z = 5 give d = -5. V0 is read after
  // plane is partly written, so the two arrays must not overlap.
  plane[3] = -Dot(n, triangle);
  return plane;
}
