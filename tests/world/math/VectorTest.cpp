// The two-, three- and four-component vectors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "world/math/MathTestSupport.h"
#include "world/math/MathTypes.h"

namespace {

// Checks vector arithmetic, normalization, containment tests, rotation triples and plane
// intersection against results worked out by hand, and plane intersection also against the plane
// equations on random input. Each test builds its own values, so the tests share no state and can
// run in any order. Near takes its tolerance last: 0 is used where the floats come out exact, a
// small bound where roots or divisions round. Several cases compare the three- and four-component
// forms of one operation, because the two differ in how they treat w and zero vectors.
TEST(VectorNormalize, ZeroVectorsAndTheFourthComponent) {
  CVector3 zero(0, 0, 0);
  EXPECT_TRUE(Near(zero.normalize(), CVector3(0, 0, 0), 0));
  EXPECT_TRUE(Near(CVector3(0, 3, 4).normalized(), CVector3(0, 0.6f, 0.8f), 1e-7f));

  // The four-component form divides w too, and turns a zero vector into the x axis.
  Vector v(0, 0, 0, 5);
  // With no length to divide by, w keeps its 5.
  EXPECT_TRUE(Near(v.normalize(), Vector(1, 0, 0, 5), 0));
  Vector u(0, 3, 4, 10);
  const Vector copy = u.normalized();
  EXPECT_TRUE(Near(u, Vector(0, 3, 4, 10), 0)) << "normalized changed its vector";
  // The divisor is the length of x, y and z alone: sqrt(9 + 16) = 5, so w becomes 10 / 5 = 2.
  // Counting w in the length would give about 11.2 instead.
  EXPECT_TRUE(Near(copy, Vector(0, 0.6f, 0.8f, 2), 1e-6f));
}

TEST(VectorArithmetic, FourComponentOperationsCarryW) {
  EXPECT_TRUE(Near(Vector(1, 2, 3, 1) + Vector(1, 1, 1, 1), Vector(2, 3, 4, 2), 0));
  EXPECT_TRUE(Near(Vector(1, 2, 3, 1) * 2, Vector(2, 4, 6, 2), 0));
  EXPECT_TRUE(Near(Vector(1, 2, 3, 4) * Vector(2, 3, 4, 5), Vector(2, 6, 12, 20), 0));
  EXPECT_TRUE(Near(-Vector(1, -2, 3, 4), Vector(-1, 2, -3, -4), 0));
  // The cross product does not combine the w values 7 and 9; it sets w to 1.
  EXPECT_TRUE(Near(Vector(1, 0, 0, 7).cross(Vector(0, 1, 0, 9)), Vector(0, 0, 1, 1), 0));
  // The two-vector constructor gives second minus first, 4 - 1, 6 - 2 and 8 - 3, and again w is 1
  // and not 0 - 5.
  EXPECT_TRUE(Near(Vector(Vector(1, 2, 3, 5), Vector(4, 6, 8, 0)), Vector(3, 4, 5, 1), 0));
  // dot4 includes w: 1 + 2 + 3 + 4 * 2 = 14.
  EXPECT_FLOAT_EQ(Vector(1, 2, 3, 4).dot4(Vector(1, 1, 1, 2)), 14);
  EXPECT_TRUE(Near(Vector(CVector3(1, 2, 3)), Vector(1, 2, 3, 1), 0));

  // The three-component product is component-wise, not the dot product.
  EXPECT_TRUE(Near(CVector3(1, 2, 3) * CVector3(4, 5, 6), CVector3(4, 10, 18), 0));

  Vector s(1, 2, 3, 4);
  // scale changes the vector it is called on and also returns the result, so both are checked.
  const Vector scaled = s.scale(Vector(2, 2, 2, 2));
  EXPECT_TRUE(Near(s, Vector(2, 4, 6, 8), 0));
  EXPECT_TRUE(Near(scaled, s, 0));

  // One component below the range, one inside it and one above: clamp limits to 0 and 1.
  Vector c(-1, 0.5f, 2, 1);
  c.clamp();
  EXPECT_TRUE(Near(c, Vector(0, 0.5f, 1, 1), 0));
}

TEST(VectorLength, SetLengthKeepsZeroVectorsFinite) {
  EXPECT_TRUE(Near(CVector3(3, 4, 12).setLength(0), CVector3(0, 0, 0), 0));
  EXPECT_TRUE(Near(CVector3(3, 0, 4).setLength(10), CVector3(6, 0, 8), 1e-5f));
  // A zero vector has no direction to stretch; dividing by its length would give NaN, so it must
  // come back unchanged.
  EXPECT_TRUE(Near(CVector3(0, 0, 0).setLength(10), CVector3(0, 0, 0), 0));
  // Only x and z count here, so a vertical vector is a zero vector to setLengthXZ although its
  // full length is 5.
  EXPECT_TRUE(Near(CVector3(0, 5, 0).setLengthXZ(3), CVector3(0, 5, 0), 0));
  // The horizontal length is 5, so x and z double to reach 10 while y stays 7.
  EXPECT_TRUE(Near(CVector3(3, 7, 4).setLengthXZ(10), CVector3(6, 7, 8), 1e-5f));
  EXPECT_FLOAT_EQ(CVector3(-3, 2, -7).manhattan_length(), 12);
  EXPECT_FLOAT_EQ(CVector3(-3, 2, -7).max_length(), 7);
  EXPECT_FLOAT_EQ(Vector(3, 100, 4).lengthXZ(), 5);
}

TEST(VectorComparisons, BordersAreOutsideAndTolerancesAreStrict) {
  EXPECT_FALSE(CVector2(1, 0.5f).insideBox(CVector2(0, 0), CVector2(1, 1)));
  EXPECT_TRUE(CVector2(0.5f, 0.5f).insideBox(CVector2(0, 0), CVector2(1, 1)));
  EXPECT_FALSE(CVector2(3, 0).insideCircle(CVector2(0, 0), 3));
  EXPECT_TRUE(CVector2(2.9f, 0).insideCircle(CVector2(0, 0), 3));
  EXPECT_FALSE(CVector3(1, 0.5f, 0.5f).insideBox(CVector3(0, 0, 0), CVector3(1, 1, 1)));
  EXPECT_FALSE(CVector3(0, 0, 2).insideSphere(CVector3(0, 0, 0), 2));

  EXPECT_TRUE(CVector2(1, 1).onLine(CVector2(0, 0), CVector2(2, 2)));
  EXPECT_FALSE(CVector2(1, 1.0001f).onLine(CVector2(0, 0), CVector2(2, 2)));
  // Only a difference between the two sides is required; the test leaves open which side counts as
  // left.
  EXPECT_TRUE(CVector2(0, 1).leftOfLine(CVector2(0, 0), CVector2(1, 0)) !=
              CVector2(0, -1).leftOfLine(CVector2(0, 0), CVector2(1, 0)));
  EXPECT_TRUE(CVector2(0, -1).rightOfLine(CVector2(0, 0), CVector2(1, 0)) !=
              CVector2(0, 1).rightOfLine(CVector2(0, 0), CVector2(1, 0)));

  // equalXZ ignores y; every comparison is strict.
  EXPECT_TRUE(CVector3(1, 2, 3).equalXZ(CVector3(1, 99, 3)));
  EXPECT_FALSE(CVector3(1, 2, 3).equalXZ(CVector3(1, 2, 4)));
  EXPECT_TRUE(Vector(1, 2, 3).equalXZ(Vector(1, 99, 3)));
  // The y values differ by exactly the tolerance, which is already too much.
  EXPECT_FALSE(CVector3(0, 0, 0).equalXYZ(CVector3(0, 1, 0), 1));
  EXPECT_TRUE(CVector3(0, 0, 0).equalXYZ(CVector3(0.5f, 1.5f, 2.5f), 1, 2, 3));
  // The equal y values fail the strict comparison although x and z are smaller; XYZ_LE accepts
  // them.
  EXPECT_FALSE(CVector3(1, 2, 3).XYZ_L(CVector3(2, 2, 4)));
  EXPECT_TRUE(CVector3(1, 2, 3).XYZ_LE(CVector3(2, 2, 4)));
  // The next float above 0.5 is 2^-24 away, about 6e-8, and still counts as equal. The next above
  // 1 is twice as far, about 1.2e-7, and does not, so the tolerance lies between the two.
  EXPECT_TRUE(CVector3(0.5f, 0.5f, 0.5f).equal(CVector3(0.5f, 0.5f, 0.50000006f)));
  EXPECT_FALSE(CVector3(1, 1, 1).equal(CVector3(1, 1, 1.0000001f)));  // one step of 2^-23
}

TEST(VectorProjectOnLine, SnapsToTheEndsAndIgnoresAPointLine) {
  struct Case {
    CVector2 point, a, b, expected;
  };
  // The position along the line is dot(point - a, b - a) / |b - a|^2, held to 0..1. For (12, 3) it
  // is 120 / 100 = 1.2, so the point snaps to b; for the slanted case it is 100 / 200 = 0.5, the
  // middle. With a = b the divisor would be 0.
  const Case cases[] = {
      {{5, 5}, {1, 1}, {1, 1}, {5, 5}},     // a = b: unchanged
      {{12, 3}, {0, 0}, {10, 0}, {10, 0}},  // beyond b
      {{-4, 3}, {0, 0}, {10, 0}, {0, 0}},   // before a
      {{4, 3}, {0, 0}, {10, 0}, {4, 0}},    // between
      {{0, 10}, {0, 0}, {10, 10}, {5, 5}},  // slanted
  };
  for (const Case& c : cases) {
    CVector2 p = c.point;
    p.projectOnLine(c.a, c.b);
    EXPECT_NEAR(p.x, c.expected.x, 1e-5f);
    EXPECT_NEAR(p.y, c.expected.y, 1e-5f);
  }
}

TEST(VectorTriangles, BothWindingsAndThePlaneOfTheNormal) {
  const CVector2 a(0, 0), b(4, 0), c(0, 4);
  EXPECT_TRUE(CVector2(1, 1).insideTriangle(a, b, c));
  EXPECT_TRUE(CVector2(1, 1).insideTriangle(a, c, b));
  EXPECT_FALSE(CVector2(3, 3).insideTriangle(a, b, c));
  EXPECT_FALSE(CVector2(3, 3).insideTriangle(a, c, b));

  const CVector2 square[4] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
  const CVector2 reversed[4] = {{0, 2}, {2, 2}, {2, 0}, {0, 0}};
  EXPECT_TRUE(CVector2(1, 1).insideConvexPolygon(square, 4));
  EXPECT_TRUE(CVector2(1, 1).insideConvexPolygon(reversed, 4));
  EXPECT_FALSE(CVector2(3, 1).insideConvexPolygon(square, 4));
  EXPECT_FALSE(CVector2(3, 1).insideConvexPolygon(reversed, 4));
  // A polygon without corners contains nothing, even though no edge exists that could reject the
  // point.
  EXPECT_FALSE(CVector2(1, 1).insideConvexPolygon(square, 0));

  const CVector3 ground[3] = {{0, 0, 0}, {4, 0, 0}, {0, 0, 4}};
  const CVector3 groundReversed[3] = {{0, 0, 0}, {0, 0, 4}, {4, 0, 0}};
  // The height of 50 is ignored; only x and z are compared.
  EXPECT_TRUE(CVector3(1, 50, 1).isInsideTriangleXZ(ground));
  EXPECT_TRUE(CVector3(1, 50, 1).isInsideTriangleXZ(groundReversed));
  EXPECT_FALSE(CVector3(3, 0, 3).isInsideTriangleXZ(ground));
  EXPECT_TRUE(Vector(1, 50, 1).isInsideTriangleXZ(ground));

  // A wall in the plane x = 0: a normal of (1, 1, 0) ties, and x wins, so y and z are used.
  const CVector3 wall[3] = {{0, 0, 0}, {0, 4, 0}, {0, 0, 4}};
  EXPECT_TRUE(CVector3(9, 1, 1).isInsideTriangle(wall, CVector3(1, 1, 0)));
  // Now y is dropped, which flattens the wall to the segment x = 0, and the point's x of 9 lies
  // off it.
  EXPECT_FALSE(CVector3(9, 1, 1).isInsideTriangle(wall, CVector3(1, 2, 0)));  // x and z
  const Vector wall4[3] = {Vector(wall[0]), Vector(wall[1]), Vector(wall[2])};
  EXPECT_TRUE(Vector(9, 1, 1).isInsideTriangle(wall4, Vector(1, 1, 0)));
  EXPECT_TRUE(CVector3(1, 0, 1).isOnLeftSideXZ(CVector3(0, 0, 0), CVector3(4, 0, 0)) !=
              CVector3(1, 0, -1).isOnLeftSideXZ(CVector3(0, 0, 0), CVector3(4, 0, 0)));
}

TEST(VectorTriangles, HeightOfTheTrianglePlane) {
  // The plane y = 10 + 0.5 x.
  const CVector3 slope[3] = {{0, 10, 0}, {0, 10, 4}, {4, 12, 0}};
  // 10 + 0.5 * 2 = 11. The point's own y plays no part, and z = 7 is outside the triangle: the
  // plane is extended beyond its edges.
  EXPECT_NEAR(CVector3(2, -100, 7).IntersectTriangleXZ(slope), 11, 1e-5f);
  EXPECT_NEAR(Vector(6, 0, 1).IntersectTriangleXZ(slope), 13, 1e-5f);

  // Vertical and degenerate triangles have no height: the answer stays finite.
  const CVector3 wall[3] = {{0, 0, 0}, {0, 4, 0}, {0, 0, 4}};
  const CVector3 point[3] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
  EXPECT_TRUE(std::isfinite(CVector3(1, 2, 3).IntersectTriangleXZ(wall)));
  EXPECT_TRUE(std::isfinite(Vector(1, 2, 3).IntersectTriangleXZ(point)));
}

TEST(VectorCorrectRotation, NormalFormOfRotationTriples) {
  struct Case {
    CVector3 in, out;
  };
  // When z rounds to 180 the triple is rewritten as the same orientation with z turned by half a
  // circle: x + 180, 180 - y, z + 180, each brought into 0..360. So (10, 20, 180) becomes (190,
  // 160, 0).
  const Case cases[] = {
      {{10, 20, 180}, {190, 160, 0}},       {{-90, 370, 0}, {270, 10, 0}},
      {{0, 0, 179.6f}, {180, 180, 359.6f}},  // rounds to 180
      {{0, 0, 179.4f}, {0, 0, 179.4f}},     {{720, -720, 359.99f}, {0, 0, 359.99f}},
      {{-0.00001f, 0, 0}, {0, 0, 0}},  // just below 0 must not become 360
  };
  for (const Case& c : cases) {
    CVector3 r = c.in;
    r.CorrectRotation();
    EXPECT_TRUE(Near(r, c.out, 1e-3f)) << "from " << Text(c.in);
    EXPECT_LT(r.x, 360.0f);
    // The four-component form must give the same angles and leave w alone.
    Vector v(c.in.x, c.in.y, c.in.z, 7);
    v.CorrectRotation();
    EXPECT_TRUE(Near(v, Vector(c.out.x, c.out.y, c.out.z, 7), 1e-3f));
  }

  // Huge and infinite angles end at once instead of subtracting 360 forever.
  CVector3 huge(1e30f, -1e30f, std::numeric_limits<float>::infinity());
  // At 1e30 neighbouring floats are much further apart than 360, so subtracting 360 would change
  // nothing and a loop would never end. For the infinite z no result is checked, just that the
  // call returns.
  huge.CorrectRotation();
  EXPECT_GE(huge.x, 0.0f);
  EXPECT_LT(huge.x, 360.0f);
  EXPECT_GE(huge.y, 0.0f);
  EXPECT_LT(huge.y, 360.0f);
}

TEST(VectorQueries, BetweenSignsAxesAndParameters) {
  const Vector a(0, 0, 0), b(10, 0, 0);
  EXPECT_TRUE(Vector(5, 0, 0).isBetween(a, b));
  EXPECT_TRUE(Vector(5, 99, 99).isBetween(b, a));  // only the first differing axis counts
  EXPECT_FALSE(Vector(10, 0, 0).isBetween(a, b));
  // x agrees, so z decides before y.
  EXPECT_TRUE(Vector(0, 50, 2).isBetween(Vector(0, 0, 0), Vector(0, 100, 4)));
  // z = 5 is outside 0..4, so the answer is false although y = 50 is within its range.
  EXPECT_FALSE(Vector(0, 50, 5).isBetween(Vector(0, 0, 0), Vector(0, 100, 4)));
  // Equal ends: within Epsilon of them on every axis.
  EXPECT_TRUE(Vector(1, 1, 1).isBetween(Vector(1, 1, 1), Vector(1, 1, 1)));
  EXPECT_FALSE(Vector(1, 1, 1.1f).isBetween(Vector(1, 1, 1), Vector(1, 1, 1)));

  // Each negative component sets a bit, x 1, y 2 and z 4: here 1 + 4 = 5.
  EXPECT_EQ(Vector(-1, 2, -3).sign3(), 5);
  EXPECT_EQ(Vector(-1, -2, -3).sign3(), 7);
  // On a tie y wins over x, but x wins over z in the next case. This differs from
  // isInsideTriangle, where x wins over y.
  EXPECT_EQ(Vector(1, 1, 0).projectionAxis(), 1);
  EXPECT_EQ(Vector(2, 1, 2).projectionAxis(), 0);
  EXPECT_EQ(Vector(2, 1, 3).projectionAxis(), 2);
  EXPECT_EQ(Vector(1, 2, 3).projectionAxis(), 2);

  // GetT measures on the dominant axis, x first on ties; a zero direction gives 0.
  EXPECT_FLOAT_EQ(Vector(0, 0, 0).GetT(Vector(4, 100, 0), Vector(1, 1, 0)), 4);
  // y dominates the direction, so the result is 6 / 2 = 3.
  EXPECT_FLOAT_EQ(Vector(0, 0, 0).GetT(Vector(4, 6, 8), Vector(1, 2, 0)), 3);
  EXPECT_FLOAT_EQ(Vector(1, 1, 1).GetT(Vector(4, 6, 8), Vector(0, 0, 0)), 0);

  Vector p(3, 4, 5, 9);
  Matrix m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
  // The vector multiplies as a row: x = 3 * 1 + 4 * 5 + 5 * 9. The last matrix row, 13 to 15, is
  // not added, and w is set to 1 whatever it was.
  p.PreMul3(m);
  EXPECT_TRUE(Near(p, Vector(3 + 20 + 45, 6 + 24 + 50, 9 + 28 + 55, 1), 0));
}

TEST(VectorPlanes, PlanePlaneIntersectionLiesOnBothPlanes) {
  CVector3 point(7, 7, 7), dir(7, 7, 7);
  // A plane holds the points where dot3 + w = 0, so these are x = 1 and y = 2.
  const Vector x1(1, 0, 0, -1), y2(0, 1, 0, -2);
  EXPECT_FALSE(x1.PlanePlaneIntersection(x1, point, dir));
  EXPECT_FALSE(x1.PlanePlaneIntersection(-x1, point, dir));
  EXPECT_TRUE(Near(point, CVector3(7, 7, 7), 0)) << "parallel planes wrote the point";
  EXPECT_TRUE(Near(dir, CVector3(7, 7, 7), 0));

  ASSERT_TRUE(x1.PlanePlaneIntersection(y2, point, dir));
  EXPECT_TRUE(Near(point, CVector3(1, 2, 0), 1e-6f));
  EXPECT_TRUE(Near(dir, CVector3(0, 0, 1), 1e-6f));

  // Every dominant axis of the line direction, on random planes.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> value(-1, 1);
  int axesSeen[3] = {};
  for (int i = 0; i < 300; ++i) {
    // w starts at 0 and gets its distance only after normalize, which would otherwise divide it
    // along with the normal.
    Vector p(value(random), value(random), value(random), 0),
        q(value(random), value(random), value(random), 0);
    p.normalize();
    q.normalize();
    p.w = 10 * value(random);
    q.w = 10 * value(random);
    if (!p.PlanePlaneIntersection(q, point, dir)) continue;
    const Vector x(point);
    // The tolerance is wider than for the direction because nearly parallel planes meet far from
    // the origin, where rounding errors grow.
    EXPECT_NEAR(p.dot3(x) + p.w, 0, 2e-3f);
    EXPECT_NEAR(q.dot3(x) + q.w, 0, 2e-3f);
    EXPECT_NEAR(p.dot3(Vector(dir)), 0, 1e-5f);
    // The point found has a 0 on the dominant axis of the direction, so the zero component tells
    // which case was taken.
    int zeroAxis = 0;
    for (int k = 0; k < 3; ++k) zeroAxis = point[k] == 0 ? k : zeroAxis;
    ++axesSeen[zeroAxis];
  }
  // Without these counts a case that random planes never reached would pass unnoticed.
  EXPECT_GT(axesSeen[0], 0);
  EXPECT_GT(axesSeen[1], 0);
  EXPECT_GT(axesSeen[2], 0);
}

TEST(VectorPrint, WritesTheComponentsAndCutsLongText) {
  char buffer[64];
  // The fill leaves no zero byte, so the terminator has to come from print.
  std::memset(buffer, 'x', sizeof buffer);
  Vector(1, 2, 3, 1).print(buffer);
  EXPECT_STREQ(buffer, "1 2 3 1\n");

  const float third = 1.0f / 3.0f;
  Vector(-third * 1e-30f, third, -third * 1e30f, third).print(buffer);
  // The full text does not fit: 63 characters and the terminator fill the 64 bytes exactly.
  EXPECT_EQ(std::strlen(buffer), 63u);
  EXPECT_EQ(std::strncmp(buffer, "-3.333333", 9), 0);
}

TEST(VectorLinearEquation, SolvesEveryEliminationAndRefusesDegenerateSystems) {
  struct Case {
    CVector2 a, b;
  };
  const Case systems[] = {
      {{2, 1}, {1, 3}},  // general
      {{0, 2}, {3, 1}},  // a.x is 0
      {{2, 0}, {1, 3}},  // a.y is 0
  };
  for (const Case& system : systems) {
    // The right side is built from the known answer (1.5, -2); for the first system it is (3 - 2,
    // 1.5 - 6) = (1, -4.5).
    const CVector2 c = system.a * 1.5f + system.b * -2.0f;
    const CVector2 st(system.a, system.b, c);
    EXPECT_NEAR(st.x, 1.5f, 1e-5f);
    EXPECT_NEAR(st.y, -2.0f, 1e-5f);
    // The matrix form takes a and b from its first two rows; the 9s in the right side must not
    // reach the result, whose z and w are 0.
    const Matrix m(system.a.x, system.a.y, 0, 0, system.b.x, system.b.y, 0, 0, 0, 0, 1, 0, 0, 0, 0,
                   1);
    EXPECT_TRUE(Near(m.LinearEquation2(Vector(c.x, c.y, 9, 9)), Vector(1.5f, -2, 0, 0), 1e-5f));
  }
  // Parallel columns and zero columns have no single answer: zeros, never infinities.
  const CVector2 parallel(CVector2(1, 2), CVector2(2, 4), CVector2(1, 1));
  // The determinant is 1 * 4 - 2 * 2 = 0, so dividing by it would give infinities or NaN.
  EXPECT_EQ(parallel.x, 0);
  EXPECT_EQ(parallel.y, 0);
  const CVector2 zero(CVector2(0, 0), CVector2(0, 0), CVector2(1, 1));
  EXPECT_EQ(zero.x, 0);
  EXPECT_EQ(zero.y, 0);
}

}  // namespace
