// Ray tests against triangles and parallelograms.
#include <gtest/gtest.h>

#include <cmath>

#include "core/GeometryRoutines.h"

namespace {

// The legs lie along x and y with length 4, so a ray parallel to z meets the plane at u = x/4 and
// v = y/4.
const float kTriangle[9] = {0, 0, 0, 4, 0, 0, 0, 4, 0};  // in the plane z = 0

TEST(RayTriangle, HitsEdgesAndVerticesAndReportsSignedDistances) {
  struct Case {
    float origin[3], direction[3];
    bool hit;
    // Multiplier of the direction that reaches the plane: from z = 5 with direction -2, 5 + 2.5 *
    // -2 = 0.
    float distance;
  };
  const Case cases[] = {
      {{1, 1, 5}, {0, 0, -1}, true, 5},
      {{1, 1, 5}, {0, 0, -2}, true, 2.5f},  // in units of the direction's length
      {{1, 1, -3}, {0, 0, -1}, true, -3},   // behind the origin
      {{0, 0, 1}, {0, 0, -1}, true, 1},     // a vertex
      {{2, 2, 1}, {0, 0, -1}, true, 1},     // the far edge, u + v = 1
      {{3, 3, 1}, {0, 0, -1}, false, 0},    // beyond it
      {{-1, 1, 1}, {0, 0, -1}, false, 0},
      {{1, 1, 0}, {1, 0, 0}, false, 0},  // along the plane
  };
  for (const Case& c : cases) {
    // The -99 marks make a reported hit fail the checks below if its outputs were left unwritten.
    float distance = -99, hit[3] = {-99, -99, -99};
    EXPECT_EQ(RayTriangleIntersect(kTriangle, c.origin, c.direction, distance, hit), c.hit)
        << c.origin[0] << " " << c.origin[1] << " " << c.origin[2];
    if (!c.hit) continue;
    EXPECT_FLOAT_EQ(distance, c.distance);
    // Every hitting ray in the table runs along z, so the hit keeps the origin's x and y.
    EXPECT_FLOAT_EQ(hit[0], c.origin[0]);
    EXPECT_FLOAT_EQ(hit[1], c.origin[1]);
    EXPECT_NEAR(hit[2], 0, 1e-6f);
  }
}

TEST(RayTriangle, ParallelogramFormCoversTheWholeFace) {
  // This ray meets the plane at u = v = 1: the sum of 2 is outside the triangle, yet it is the
  // parallelogram's fourth corner.
  const float corner[3] = {4, 4, 1}, down[3] = {0, 0, -1};
  float distance, hit[3], u, v;
  EXPECT_FALSE(RayTriangleIntersect(kTriangle, corner, down, distance, hit));
  // ASSERT stops the test on a miss, before the uninitialised u and v are read.
  ASSERT_TRUE(RayTriangleIntersectUV(kTriangle, corner, down, distance, hit, u, v));
  EXPECT_FLOAT_EQ(u, 1);
  EXPECT_FLOAT_EQ(v, 1);
  const float inside[3] = {3, 1, 2};
  ASSERT_TRUE(RayTriangleIntersectUV(kTriangle, inside, down, distance, hit, u, v));
  EXPECT_FLOAT_EQ(u, 0.75f);
  EXPECT_FLOAT_EQ(v, 0.25f);
  EXPECT_FLOAT_EQ(distance, 2);
  // Here u = 0.75 is in range but v = 4.5/4 = 1.125 exceeds 1, so one coordinate alone rules the
  // hit out.
  const float outside[3] = {3, 4.5f, 2};
  EXPECT_FALSE(RayTriangleIntersectUV(kTriangle, outside, down, distance, hit, u, v));
}

TEST(RayTriangle, HitOnlyFormHitsWhatTheParallelogramFormHits) {
  const float corner[3] = {4, 4, 1}, down[3] = {0, 0, -1};
  float distance = 0, hit[3] = {};
  ASSERT_TRUE(RayTriangleIntersectUVHitOnly(kTriangle, corner, down, distance, hit));
  EXPECT_FLOAT_EQ(distance, 1);
  EXPECT_FLOAT_EQ(hit[0], 4);
  EXPECT_FLOAT_EQ(hit[1], 4);
  const float outside[3] = {3, 4.5f, 2};
  EXPECT_FALSE(RayTriangleIntersectUVHitOnly(kTriangle, outside, down, distance, hit));
}

TEST(PlaneFromTriangle, UnitNormalOrFallbackForCollinearPoints) {
  const float unit[9] = {0, 0, 2, 1, 0, 2, 0, 1, 2};
  float plane[4];
  // The call returns its own output array, so it can be used inside an expression.
  EXPECT_EQ(PlaneFromTriangle(plane, unit), plane);
  EXPECT_FLOAT_EQ(plane[0], 0);
  EXPECT_FLOAT_EQ(plane[1], 0);
  EXPECT_FLOAT_EQ(plane[2], 1);
  // The plane is stored as ax + by + cz + d = 0, hence the negative d.
  EXPECT_FLOAT_EQ(plane[3], -2);  // z = 2
  // A large triangle's normal is still of unit length.
  const float slanted[9] = {0, 0, 0, 300, 0, 300, 0, 50, 0};
  PlaneFromTriangle(plane, slanted);
  EXPECT_NEAR(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2], 1, 1e-6);
  // The edges (300, 0, 300) and (0, 50, 0) have the cross product (-15000, 0, 15000), which
  // normalises to x = -sqrt(0.5).
  EXPECT_NEAR(plane[0], -std::sqrt(0.5f), 1e-6);
  const float collinear[9] = {3, 1, 1, 4, 2, 2, 5, 3, 3};
  PlaneFromTriangle(plane, collinear);
  EXPECT_FLOAT_EQ(plane[0], 1);
  EXPECT_FLOAT_EQ(plane[1], 0);
  EXPECT_FLOAT_EQ(plane[2], 0);
  // The fallback normal (1, 0, 0) still passes through the first point: d = -(1 * 3).
  EXPECT_FLOAT_EQ(plane[3], -3);
}

}  // namespace
