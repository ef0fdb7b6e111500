// Ray tests against triangles and parallelograms, the base of the box and collision queries.
//
// Points and directions are arrays of three floats; a triangle is nine floats, its corners
// V0, V1, V2 in order. Both tests are two-sided and leave the sign of the distance to the
// caller: a triangle behind the origin is hit at a negative distance. The distance is in units
// of the direction's length.
#pragma once

// Möller-Trumbore in single precision. False when the ray runs along the triangle's plane (or
// the triangle is degenerate).
bool RayTriangleIntersect(const float* triangle, const float* origin, const float* direction,
                          float& distance, float* hit);

// The same test against the parallelogram V0 + u (V1 - V0) + v (V2 - V0), u and v in [0, 1]:
// the whole face of a box given by one corner and its two neighbours.
bool RayTriangleIntersectUV(const float* triangle, const float* origin, const float* direction,
                            float& distance, float* hit, float& u, float& v);

// The parallelogram test for callers that need only the hit.
bool RayTriangleIntersectUVHitOnly(const float* triangle, const float* origin,
                                   const float* direction, float& distance, float* hit);

// The plane (a, b, c, d) through a triangle, a x + b y + c z + d = 0, with the unit normal of
// (V1 - V0) x (V2 - V0); a degenerate triangle gets the normal (1, 0, 0) through V0. Written to
// plane and returned.
float* PlaneFromTriangle(float* plane, const float* triangle);
