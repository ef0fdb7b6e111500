// The axis-aligned box: arithmetic, distances, segment and triangle tests and swept contacts.
// Its visibility tests against a context's planes are the renderer's tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <random>
#include <set>
#include <utility>

#include "world/math/MathTestSupport.h"
#include "world/math/BoundingBox.h"

namespace {

// Shared by the tests below; with sides from 0 to 1, the expected gaps and fractions can be worked
// out by hand.
const CBoundingBox kUnit(CVector3(0, 0, 0), CVector3(1, 1, 1));

// Builds an unscaled placement; the rotation is in degrees, as the quarter turn further down
// shows.
Matrix Location(const Vector& position, const Vector& rotation = Vector(0, 0, 0)) {
  Matrix m;
  m.BuildLocationMatrix(position, rotation, Vector(1, 1, 1));
  return m;
}

// ---------------------------------------------------------------------------------------------
// Arithmetic and distances

TEST(BoundingBox, EmptyBoxExpandsToExactlyWhatItTakesIn) {
  // A new box is invalid until it takes something in, so the first point becomes both its min and
  // its max instead of being joined with the origin.
  CBoundingBox box;
  EXPECT_FALSE(box.IsValid());
  box.Expand(CVector3(3, -4, 5));
  EXPECT_TRUE(box.IsValid());
  EXPECT_TRUE(Near(box.min, Vector(3, -4, 5, 1), 0));
  EXPECT_TRUE(Near(box.max, Vector(3, -4, 5, 1), 0));
  // Each axis grows separately: x lowers min from 3 to 1, while y raises max from -4 to 2 and z
  // raises it from 5 to 9.
  box.Expand(1, 2, 9);
  EXPECT_TRUE(Near(box.min, Vector(1, -4, 5, 1), 0));
  EXPECT_TRUE(Near(box.max, Vector(3, 2, 9, 1), 0));
  box.Reset();
  EXPECT_FALSE(box.IsValid());
  box.Expand(kUnit);
  EXPECT_TRUE(Near(box.max, kUnit.max, 0));

  CBoundingBox b(CVector3(0, 0, 0), CVector3(2, 4, 6));
  EXPECT_FLOAT_EQ(b.SizeZ(), 6);
  EXPECT_TRUE(Near(b.GetCenter(), CVector3(1, 2, 3), 0));
  // The radius is half the diagonal, from 4 + 16 + 36 = 56; the XZ radius leaves y out, from 4 +
  // 36 = 40.
  EXPECT_FLOAT_EQ(b.GetBoundingSphereRadius(), 0.5f * std::sqrt(56.0f));
  EXPECT_FLOAT_EQ(b.GetXZRadius(), 0.5f * std::sqrt(40.0f));
  const CBoundingBox doubled = b * 2;  // scales in place, w included
  EXPECT_TRUE(Near(b.max, Vector(4, 8, 12, 2), 0));
  EXPECT_TRUE(Near(doubled.max, b.max, 0));
}

// Box against box and point against box are strict, so contact at x = 1 is no collision. The
// column test includes its borders: a column from x = 1 to 3 and z = -2 to 0 meets the box along
// one edge and counts.
TEST(BoundingBox, CollisionsAndGaps) {
  const CBoundingBox touching(CVector3(1, 0, 0), CVector3(2, 1, 1));
  EXPECT_FALSE(kUnit.CollidesWithAABB(touching));
  EXPECT_TRUE(kUnit.CollidesWithAABB(CBoundingBox(CVector3(0.9f, 0.9f, 0.9f), CVector3(2, 2, 2))));
  EXPECT_TRUE(kUnit.CollidesWithInfiniteColumn(1, 3, -2, 0));  // touches an edge
  EXPECT_FALSE(kUnit.CollidesWithInfiniteColumn(1.01f, 3, -2, 0));
  EXPECT_FALSE(kUnit.CollidesWithVector(CVector3(1, 0.5f, 0.5f)));
  EXPECT_TRUE(kUnit.CollidesWithVector(CVector3(0.99f, 0.5f, 0.5f)));

  const CBoundingBox above(CVector3(0.5f, 0.2f, 4), CVector3(3, 0.8f, 6));
  EXPECT_FLOAT_EQ(kUnit.HalvorinDistance(above), 3);
  EXPECT_FLOAT_EQ(above.HalvorinDistance(kUnit), 3);
  EXPECT_FLOAT_EQ(kUnit.MaxDistance(CVector3(5, 0, 0)), 4);
  // HalvorinDistance adds the gaps per axis, here 4 in x and 2 in y, which makes 6. MaxDistance
  // takes the largest: the box in the next check is 6 away in x and 2 in y and gives 6, not 8.
  EXPECT_FLOAT_EQ(kUnit.HalvorinDistance(CVector3(5, -2, 0.5f)), 6);
  EXPECT_FLOAT_EQ(kUnit.MaxDistance(CBoundingBox(CVector3(-7, 3, 0), CVector3(-6, 4, 0))), 6);
}

// A segment is turned down only when both ends lie beyond the same face. True therefore means "may
// touch": the segment from (-10, 5) to (5, -10) runs along x + y = -5, well clear of the box, and
// is still accepted. Callers that need an exact answer need IntersectSegment.
TEST(BoundingBox, SegmentTestRejectsOnlyEndsBeyondOneFace) {
  const CBoundingBox box(CVector3(0, 0, -1), CVector3(1, 1, 1));
  struct Case {
    CVector3 a, b;
    bool collides;
  };
  const Case cases[] = {
      {{0.5f, 2, 0}, {0.7f, 3, 0}, false},  // both above
      {{-1, 0.5f, 0}, {2, 0.5f, 0}, true},  // straight through
      {{0.5f, 0.5f, 0}, {9, 9, 9}, true},   // starts inside
      {{-10, 5, 0}, {5, -10, 0}, true},     // misses the corner, but ends beyond different faces
      {{-1, -1, 5}, {2, 2, 3}, false},      // both beyond z = max
  };
  for (const Case& c : cases) {
    EXPECT_EQ(box.CollidesWithLineSegment(c.a, c.b), c.collides) << Text(c.a) << " " << Text(c.b);
  }
}

// ---------------------------------------------------------------------------------------------
// Edges, faces and the segment query

TEST(BoundingBox, EdgesAndFaceTrianglesCoverTheBox) {
  // On each axis min and max differ, so comparing a coordinate with both tells without doubt which
  // side it is on.
  const CBoundingBox box(CVector3(-1, 2, 3), CVector3(4, 6, 10));
  // Numbers a corner by one bit per axis, x = 1, y = 2, z = 4, set where the point is at max: (4,
  // 2, 10) is 5. A point that is no corner gives -1. The comparison is exact, so the box must hand
  // out its stored values unrounded.
  auto cornerNumber = [&](const CVector3& p) {
    int n = 0;
    for (int axis = 0; axis < 3; ++axis) {
      if (p[axis] == box.max[axis]) {
        n |= 1 << axis;
      } else if (p[axis] != box.min[axis]) {
        return -1;
      }
    }
    return n;
  };

  std::set<std::pair<int, int>> edges;
  for (int i = 0; i < 12; ++i) {
    CVector3 start, dir;
    box.GetEdge(i, start, dir);
    const int from = cornerNumber(start), to = cornerNumber(start + dir);
    ASSERT_GE(from, 0) << "edge " << i;
    ASSERT_GE(to, 0) << "edge " << i;
    // Two corners joined by an edge differ in a single axis, hence in a single bit: 5 and 4 differ
    // by 1, an edge along x. A diagonal would set two or three bits.
    const int bits = from ^ to;
    EXPECT_TRUE(bits == 1 || bits == 2 || bits == 4) << "edge " << i << " is not an edge";
    if (i < 4) {
      EXPECT_EQ(bits, 4) << "edges 0-3 run along z";
    } else {
      // Edges 4 to 7 must start on the z = min face and edges 8 to 11 on the z = max face.
      EXPECT_EQ(from & 4, i < 8 ? 0 : 4) << "edge " << i << " lies on the wrong face";
    }
    // The smaller corner goes first, so an edge listed again in the opposite direction would not
    // count as new. Twelve different pairs are then all the edges of a box.
    edges.insert({std::min(from, to), std::max(from, to)});
  }
  EXPECT_EQ(edges.size(), 12u);

  for (int face = 0; face < 6; ++face) {
    Vector plane;
    box.GetFacePlane(face, plane);
    // Face planes look inwards: the box's centre is on the positive side of each.
    EXPECT_GT(plane.dot3(Vector(box.GetCenter())) + plane.w, 0) << "face " << face << " points out";
    std::set<int> covered;
    // A face is split into two triangles, numbered face and face + 6, and both have to lie exactly
    // in the face's plane.
    for (int kind : {face, face + 6}) {
      Vector corners[3];
      box.GetFaceCorners(kind, corners);
      for (const Vector& corner : corners) {
        EXPECT_EQ(plane.dot3(corner) + plane.w, 0) << "kind " << kind;
        covered.insert(cornerNumber(CVector3(corner)));
      }
      if (kind == face) {
        // The first triangle spans the whole face as a parallelogram.
        const Vector fourth = corners[1] + corners[2] - corners[0];
        // The fourth point is corner 1 plus corner 2 minus corner 0. It is a box corner only if
        // corner 0 is where the two sides of the face meet, so the order of the three corners is
        // part of the contract.
        const int n = cornerNumber(CVector3(fourth));
        EXPECT_GE(n, 0) << "kind " << kind;
        EXPECT_EQ(plane.dot3(fourth) + plane.w, 0);
      }
    }
    // Six triangle corners come down to four different ones, so the two triangles share two and
    // leave no corner of the face out.
    EXPECT_EQ(covered.size(), 4u) << "face " << face;
  }
}

// The fraction is the share of the motion used up at the face: from x = -1 with a motion of 3, the
// face at x = 0 is met after 1/3. From y = 3 with -4, the top at y = 1 is met after 2/4. The
// returned planes look inwards.
TEST(BoundingBox, IntersectSegmentReportsTheFirstFace) {
  struct Case {
    Vector origin, motion;
    bool hit;
    float fraction;
    Vector plane, point;
  };
  const Case cases[] = {
      {{-1, 0.5f, 0.5f}, {3, 0, 0}, true, 1.0f / 3, {1, 0, 0, 0}, {0, 0.5f, 0.5f}},
      {{0.5f, 3, 0.25f}, {0, -4, 0}, true, 0.5f, {0, -1, 0, 1}, {0.5f, 1, 0.25f}},
      // From inside: the face it leaves through.
      {{0.5f, 0.5f, 0.5f}, {0, 0, -2}, true, 0.25f, {0, 0, 1, 0}, {0.5f, 0.5f, 0}},
      {{-1, 5, 0.5f}, {3, 0, 0}, false, 1, {}, {}},
      {{-1, 0.5f, 0.5f}, {0.5f, 0, 0}, false, 1, {}, {}},  // ends short of the box
  };
  for (const Case& c : cases) {
    const Vector untouched(7, 7, 7, 7);
    Vector plane = untouched, point = untouched;
    // A value no case expects, so the check also proves that a miss writes the fraction, as 1. The
    // plane, by contrast, has to keep its old contents on a miss.
    float fraction = -5;
    EXPECT_EQ(kUnit.IntersectSegment(c.origin, c.motion, plane, fraction, point), c.hit);
    EXPECT_NEAR(fraction, c.fraction, 1e-6f);
    if (c.hit) {
      EXPECT_TRUE(Near(plane, c.plane, 0)) << Text(c.origin);
      EXPECT_TRUE(Near(CVector3(point), CVector3(c.point), 1e-6f)) << Text(c.origin);
    } else {
      EXPECT_TRUE(Near(plane, untouched, 0));
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Box against triangle

// Separating axes in double precision: the box's axes, the triangle's normal and the nine
// products of box axes and triangle edges.
bool SeparatingAxisOverlap(const CBoundingBox& box, const Vector (&triangle)[3]) {
  // The triangle is moved so that the box's centre is the origin; on any axis the box then covers
  // -r to r, and one radius is enough to compare.
  double centre[3], half[3], v[3][3];
  for (int axis = 0; axis < 3; ++axis) {
    centre[axis] = 0.5 * (double(box.min[axis]) + box.max[axis]);
    half[axis] = 0.5 * (double(box.max[axis]) - box.min[axis]);
    for (int i = 0; i < 3; ++i) v[i][axis] = triangle[i][axis] - centre[axis];
  }
  auto cross = [](const double* a, const double* b, double* out) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
  };
  double edges[3][3];
  for (int i = 0; i < 3; ++i) {
    for (int axis = 0; axis < 3; ++axis) edges[i][axis] = v[(i + 1) % 3][axis] - v[i][axis];
  }
  // Thirteen axes: slots 0 to 2 are the box's own, 3 is the triangle's normal, and 4 to 12 are the
  // products, with 4 + 3 * i + j ending at 4 + 6 + 2 = 12.
  double axes[13][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  cross(edges[0], edges[1], axes[3]);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) cross(axes[i], edges[j], axes[4 + 3 * i + j]);
  }
  for (const auto& l : axes) {
    // An edge parallel to a box axis, or a triangle shrunk to a point, gives a product of zero
    // length, which is no direction and can separate nothing.
    if (std::fabs(l[0]) + std::fabs(l[1]) + std::fabs(l[2]) < 1e-12) continue;
    double lo = 1e300, hi = -1e300;
    for (const auto& p : v) {
      const double d = l[0] * p[0] + l[1] * p[1] + l[2] * p[2];
      lo = std::min(lo, d);
      hi = std::max(hi, d);
    }
    const double r =
        half[0] * std::fabs(l[0]) + half[1] * std::fabs(l[1]) + half[2] * std::fabs(l[2]);
    // One axis with a gap proves that the two are apart. The comparison is strict, so mere
    // touching counts as overlap.
    if (lo > r || hi < -r) return false;
  }
  return true;
}

TEST(BoundingBoxTriangle, OverlapCases) {
  struct Case {
    Vector a, b, c;
    bool overlaps;
  };
  // In the "beside a corner" case the triangle's own bounds enclose the box in x and y, but its
  // long side runs along x + y = 2.5 and the box reaches only 1 + 1 = 2. Tests of the box's axes
  // and the triangle's plane alone would miss that gap.
  const Case cases[] = {
      {{0.5f, 0.5f, 0.5f}, {5, 5, 5}, {5, 0, 5}, true},      // a vertex inside
      {{-1, 0.5f, 0.5f}, {2, 0.5f, 0.5f}, {2, 9, 9}, true},  // an edge through
      // Larger than the box, cutting it with its inside only: found by a cube diagonal.
      {{-10, 0.5f, -10}, {30, 0.5f, -10}, {-10, 0.5f, 30}, true},
      {{-10, 1.5f, -10}, {30, 1.5f, -10}, {-10, 1.5f, 30}, false},         // the same above it
      {{2, 0, 0}, {3, 1, 0}, {2, 1, 1}, false},                            // beyond one face
      {{3.5f, -1, 0.5f}, {3.5f, 5, 0.5f}, {-2.5f, 5, 0.5f}, false},        // beside a corner
      {{0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, true},  // a point inside
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kUnit.OverlapsTriangle(c.a, c.b, c.c), c.overlaps) << Text(c.a);
    const Vector triangle[3] = {c.a, c.b, c.c};
    // The reference is held to the same hand-made answers, because the random test below relies on
    // it as the judge.
    EXPECT_EQ(SeparatingAxisOverlap(kUnit, triangle), c.overlaps) << "reference " << Text(c.a);
  }

  // An empty box holds nothing; a flat box still meets a triangle through it.
  EXPECT_FALSE(CBoundingBox().OverlapsTriangle(Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0)));
  // This box has no height, min and max both at y = 2, yet it is valid: a triangle from y = 0 to 5
  // crosses it, and one that starts at y = 3 does not.
  const CBoundingBox floor(CVector3(0, 2, 0), CVector3(4, 2, 4));
  EXPECT_TRUE(floor.OverlapsTriangle(Vector(1, 0, 1), Vector(1, 5, 1), Vector(3, 5, 1)));
  EXPECT_FALSE(floor.OverlapsTriangle(Vector(1, 3, 1), Vector(1, 5, 1), Vector(3, 5, 1)));
}

TEST(BoundingBoxTriangle, OverlapAgreesWithSeparatingAxesOnRandomTriangles) {
  const CBoundingBox box(CVector3(-1, 0.5f, 2), CVector3(1, 2, 2.5f));
  std::mt19937 random(2024);
  int overlaps = 0, total = 0;
  // The spread widens the region the corners are drawn from, in x from -2 to 2 at first and up to
  // -21 to 21, so triangles both smaller and far larger than the box occur.
  for (float spread : {1.0f, 4.0f, 20.0f}) {
    std::uniform_real_distribution<float> x(-1 - spread, 1 + spread), y(0.5f - spread, 2 + spread),
        z(2 - spread, 2.5f + spread);
    for (int i = 0; i < 6000; ++i) {
      const Vector triangle[3] = {Vector(x(random), y(random), z(random)),
                                  Vector(x(random), y(random), z(random)),
                                  Vector(x(random), y(random), z(random))};
      const bool expected = SeparatingAxisOverlap(box, triangle);
      ASSERT_EQ(box.OverlapsTriangle(triangle[0], triangle[1], triangle[2]), expected)
          << Text(triangle[0]) << " " << Text(triangle[1]) << " " << Text(triangle[2]);
      overlaps += expected ? 1 : 0;
      ++total;
    }
  }
  // Guards the test itself: of the 18000 triangles more than 1800 must overlap and fewer than
  // 16200, or agreement could come from one answer given nearly every time.
  EXPECT_GT(overlaps, total / 10);
  EXPECT_LT(overlaps, total * 9 / 10);
}

// A box moved against triangles: the first contact, its plane and point.
TEST(BoundingBoxTriangle, SweptContacts) {
  // The box's bottom is at y = 1 and the downward motion is 2 long, so whatever waits at y = 0 is
  // met at fraction 0.5.
  const CBoundingBox box(CVector3(0, 1, 0), CVector3(1, 2, 1));
  const Vector down(0, -2, 0), up(0, 2, 0), origin(0, 0, 0);
  const Vector floor[3] = {{-10, 0, -10}, {-10, 0, 30}, {30, 0, -10}};
  const Vector spike[3] = {{0.5f, 0, 0.5f}, {-5, -10, -5}, {6, -10, 5}};   // tip up
  const Vector wall[3] = {{0.5f, 0, -10}, {0.5f, 0, 10}, {0.5f, -10, 0}};  // thin, top edge at 0
  const Vector floorPlane(0, 1, 0, 0), none(0, 0, 0, 0);
  struct Case {
    const char* name;
    const Vector* triangle;
    Vector motion;
    bool contact;
    float fraction;
    Vector plane, point;
  };
  // The point depends on the kind of contact. Floor and wall give it at y = 0, where the surfaces
  // meet, but the spike's tip gives y = 1, on the bottom face as it was before the motion. In
  // "stopping short" the bottom ends at 1 - 0.9 = 0.1, so there is no contact.
  const Case cases[] = {
      {"a corner lands on the floor", floor, down, true, 0.5f, floorPlane, {0, 0, 0}},
      {"the tip meets the bottom face", spike, down, true, 0.5f, {0, 1, 0, 0}, {0.5f, 1, 0.5f}},
      // Only the swept edges meet: the wall's top edge crosses a bottom edge of the box.
      {"edge across edge", wall, down, true, 0.5f, {0, 1, 0, 0}, {0.5f, 0, 0}},
      {"away from the wall", wall, up, false, 1, none, {0, 0, 0}},
      {"sliding along the floor", floor, Vector(5, 0, 3), false, 1, none, {0, 0, 0}},
      {"stopping short", floor, Vector(0, -0.9f, 0), false, 1, none, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    const Vector untouched(7, 7, 7, 7);
    Vector plane = untouched, point = untouched;
    float fraction = -5;
    const bool contact =
        box.IntersectTriangle(c.triangle[0], c.triangle[1], c.triangle[2], floorPlane, origin,
                              origin + c.motion, plane, fraction, point);
    EXPECT_EQ(contact, c.contact) << c.name;
    EXPECT_NEAR(fraction, c.fraction, 1e-5f) << c.name;
    // Checked on a miss as well: the point is then set to zero and the fraction to 1, while the
    // plane keeps the 7s it came with.
    EXPECT_TRUE(Near(CVector3(point), CVector3(c.point), 1e-5f)) << c.name;
    if (c.contact) {
      EXPECT_TRUE(Near(plane, c.plane, 1e-6f)) << c.name;
    } else {
      EXPECT_TRUE(Near(plane, untouched, 0)) << c.name;
    }
  }

  // Already a little through the floor at the start: a contact slightly behind it counts.
  const CBoundingBox sunk(CVector3(0, -0.01f, 0), CVector3(1, 1, 1));
  Vector plane, point;
  float fraction;
  ASSERT_TRUE(sunk.IntersectTriangle(floor[0], floor[1], floor[2], floorPlane, origin, down, plane,
                                     fraction, point));
  // The bottom starts at y = -0.01 and moves by -2, so it was level with the floor at -0.01 / 2 =
  // -0.005 of the motion. Callers must be ready for a fraction slightly below zero.
  EXPECT_NEAR(fraction, -0.005f, 1e-6f);
}

// ---------------------------------------------------------------------------------------------
// Growing by a transformed box

TEST(BoundingBoxExpand, TransformedCornersWithBothVariants) {
  // A quarter turn about y maps (x, y, z) to (z, y, -x).
  const Matrix turn = Location(Vector(10, 0, 0), Vector(0, 90, 0));
  // The source's z range 0 to 3 becomes x 10 to 13 after the shift by 10, and its x range 0 to 1
  // becomes z -1 to 0; y keeps 0 to 2.
  const CBoundingBox source(CVector3(0, 0, 0), CVector3(1, 2, 3));
  for (bool sse : {false, true}) {
    CBoundingBox box;
    sse ? box.ExpandSSE(source, turn) : box.ExpandFPU(source, turn);
    EXPECT_TRUE(Near(CVector3(box.min), CVector3(10, 0, -1), 1e-6f));
    EXPECT_TRUE(Near(CVector3(box.max), CVector3(13, 2, 0), 1e-6f));
    // Not reset first.
    CBoundingBox kept(CVector3(100, 100, 100), CVector3(101, 101, 101));
    // Growing joins with what is already there: min drops to the source's (10, 0, -1) while max
    // stays at 101.
    sse ? kept.ExpandSSE(source, turn) : kept.ExpandFPU(source, turn);
    EXPECT_TRUE(Near(CVector3(kept.min), CVector3(10, 0, -1), 1e-6f));
    EXPECT_TRUE(Near(CVector3(kept.max), CVector3(101, 101, 101), 0));
    // An invalid source adds nothing.
    sse ? kept.ExpandSSE(CBoundingBox(), turn) : kept.ExpandFPU(CBoundingBox(), turn);
    EXPECT_TRUE(Near(CVector3(kept.min), CVector3(10, 0, -1), 1e-6f));
  }
  // Expand with a matrix must give the same bounds as the two named variants, and must also ignore
  // an invalid source.
  CBoundingBox chosen;
  chosen.Expand(source, turn);
  EXPECT_TRUE(Near(CVector3(chosen.max), CVector3(13, 2, 0), 1e-6f));
  chosen.Expand(CBoundingBox(), turn);
  EXPECT_TRUE(Near(CVector3(chosen.max), CVector3(13, 2, 0), 1e-6f));
}

TEST(BoundingBoxExpand, VectorVariantMatchesTheScalarOneAndCarriesW) {
  std::mt19937 random(77);
  std::uniform_real_distribution<float> value(-100, 100), size(0, 50);
  for (int i = 0; i < 2000; ++i) {
    Matrix m;
    // All sixteen cells are random, the ones that produce w included, so transformed corners come
    // out with w values other than 1.
    for (float& cell : m.m) cell = value(random) * 0.05f;
    CBoundingBox source;
    source.Expand(value(random), value(random), value(random));
    // The second point is the first plus 0 to 50 on each axis, which keeps the source valid; an
    // invalid one would be ignored and compare nothing.
    source.Expand(source.min.x + size(random), source.min.y + size(random),
                  source.min.z + size(random));
    // The two corners are drawn independently, so min may exceed max on an axis. Both variants
    // have to grow such a box alike.
    CBoundingBox start(CVector3(value(random), value(random), value(random)),
                       CVector3(value(random), value(random), value(random)));
    start.min.w = value(random);
    start.max.w = value(random);
    CBoundingBox scalar = start, vector = start;
    scalar.ExpandFPU(source, m);
    vector.ExpandSSE(source, m);
    for (int axis = 0; axis < 3; ++axis) {
      // Equality is exact, not within a tolerance: either variant may be used without moving a
      // bound by even the last bit.
      ASSERT_EQ(scalar.min[axis], vector.min[axis]) << "case " << i;
      ASSERT_EQ(scalar.max[axis], vector.max[axis]) << "case " << i;
    }
    EXPECT_EQ(scalar.min.w, start.min.w) << "the scalar variant leaves w alone";
    // Recomputes what the vector variant should leave in w: the lowest and highest among the
    // starting values and the w of the eight transformed corners.
    float lowest = start.min.w, highest = start.max.w;
    for (int corner = 0; corner < 8; ++corner) {
      // The bits of the counter pick min or max per axis, so 0 to 7 visits each corner once;
      // corner 5 takes max x, min y and max z.
      const Vector c(corner & 1 ? source.max.x : source.min.x,
                     corner & 2 ? source.max.y : source.min.y,
                     corner & 4 ? source.max.z : source.min.z, 1);
      const float w = (m * c).w;
      lowest = std::min(lowest, w);
      highest = std::max(highest, w);
    }
    EXPECT_NEAR(vector.min.w, lowest, 1e-4f);
    EXPECT_NEAR(vector.max.w, highest, 1e-4f);
  }
}

// ---------------------------------------------------------------------------------------------
// Plane and visibility tests

TEST(BoundingBoxPlanes, SpheresLinesAndPlaneLists) {
  const CBoundingBox box(CVector3(0, 0, 0), CVector3(2, 2, 2));  // radius sqrt(3)
  // The bounding sphere has to be wholly in front. The centre (1, 1, 1) is 2 away from y = -1,
  // more than 1.73, but only 1 from y = 0, so the latter fails although the box does not cross it.
  // A plane without a normal is refused.
  EXPECT_TRUE(box.IsInFrontOfPlane(Vector(0, 1, 0, 1)));
  EXPECT_TRUE(box.IsInFrontOfPlane(Vector(0, 2, 0, 2)));  // the same plane, unnormalised
  EXPECT_FALSE(box.IsInFrontOfPlane(Vector(0, 1, 0, 0)));
  EXPECT_FALSE(box.IsInFrontOfPlane(Vector(0, 0, 0, 100)));

  EXPECT_FALSE(box.IsNearLine(Vector(10, 1, 1), Vector(0, 1, 0)));
  // The line has no ends: its start at y = -5 plus the direction of 3 reaches only y = -2, short
  // of the sphere, but the whole line passes 0.5 from the centre. A zero direction leaves the
  // distance to the start point.
  EXPECT_TRUE(box.IsNearLine(Vector(1, -5, 1.5f), Vector(0, 3, 0)));
  EXPECT_TRUE(box.IsNearLine(Vector(1, 1, 1.5f), Vector(0, 0, 0)));  // a point
  EXPECT_FALSE(box.IsNearLine(Vector(5, 5, 5), Vector(0, 0, 0)));

  const Vector planes[2] = {Vector(1, 0, 0, 0), Vector(-1, 0, 0, 5)};  // 0 <= x <= 5
  const Matrix identity = IdentityMatrix();
  EXPECT_TRUE(box.IsInsidePlanes(2, planes, identity));
  EXPECT_TRUE(box.IsInsidePlanes(2, planes, Location(Vector(4.5f, 0, 0))));  // partly inside
  // Moved by 5.5 the box spans x 5.5 to 7.5. Its centre is 1.5 beyond the plane, less than the
  // radius of 1.73, so a sphere test would accept it; the answer here comes from the box's own
  // extent.
  EXPECT_FALSE(box.IsInsidePlanes(2, planes, Location(Vector(5.5f, 0, 0))));
  EXPECT_FALSE(box.IsInsidePlanes(2, planes, Location(Vector(-2.5f, 0, 0))));
  // With no planes nothing can reject the box, so a place refused just above is accepted.
  EXPECT_TRUE(box.IsInsidePlanes(0, planes, Location(Vector(-2.5f, 0, 0))));
}

}  // namespace
