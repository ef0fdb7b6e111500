// The polygon triangulator: the exact triangles and refusals of a table of polygons, and the
// triangle corner filler.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "mesh/HrcCorner.h"
#include "mesh/xsi/PolygonTriangulator.h"

namespace {

// The triangles list holds indices into points, three to a triangle, in the exact order and
// winding the triangulator writes them. It stays empty for a refused polygon, where only the
// return value is compared.
struct sCase {
  const char* what;
  std::vector<sPolygonPoint> points;
  bool cut;
  std::vector<int32_t> triangles;  // when cut
};

TEST(PolygonTriangulatorTest, TheTableOfPolygons) {
  const sCase cases[] = {
      {"counter-clockwise triangle", {{0, 0}, {1, 0}, {0, 1}}, true, {1, 2, 0}},
      {"clockwise triangle", {{0, 0}, {0, 1}, {1, 0}}, false, {}},
      {"square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true, {1, 2, 3, 3, 0, 1}},
      {"bow-tie", {{0, 0}, {1, 1}, {1, 0}, {0, 1}}, false, {}},
      {"L hexagon",
       {{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}},
       true,
       {1, 2, 3, 3, 4, 5, 0, 1, 3, 3, 5, 0}},
      {"hexagon that ends in three points on a line",
       {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}},
       false,
       {}},
      {"pentagon with a point beyond an edge",
       {{0, 0}, {1, 1}, {2, 2}, {0, 2}, {-1, 1}},
       false,
       {}},
      {"pentagon with points along a horizontal edge",
       {{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}},
       true,
       {1, 2, 3, 3, 4, 0, 0, 1, 3}},
      {"dart", {{0, 0}, {2, 1}, {0, 2}, {1, 1}}, true, {1, 2, 3, 3, 0, 1}},
      {"two points", {{0, 0}, {1, 0}}, false, {}},
  };
  for (const sCase& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t n = int32_t(c.points.size());
    // A polygon of n points is cut into n - 2 triangles of three indices, so the square gets 6
    // slots. The lower bound of one triangle keeps the buffer from being empty for two points, and
    // the fill of -1, which is no valid index, makes a slot that was not written fail the
    // comparison.
    std::vector<int32_t> out(size_t(std::max(n - 2, 1)) * 3, -1);
    int32_t tries = 0;
    ASSERT_EQ(TriangulatePolygon(n, c.points.data(), out.data(), &tries), c.cut);
    if (c.cut) {
      EXPECT_EQ(out, c.triangles);
    }
  }
}

TEST(PolygonTriangulatorTest, AClockwiseTriangleSpendsItsNineTries) {
  const sPolygonPoint clockwise[] = {{0, 0}, {0, 1}, {1, 0}};
  int32_t out[3];
  int32_t tries = 0;
  EXPECT_FALSE(TriangulatePolygon(3, clockwise, out, &tries));
  EXPECT_EQ(tries, 9);
  EXPECT_FALSE(TriangulatePolygon(0, clockwise, out, &tries));
  // The count still holds 9 from the call before, so the 0 shows that a call sets the count anew
  // and does not add to it.
  EXPECT_EQ(tries, 0) << "no tries without points";
}

TEST(PolygonTriangulatorTest, TheCornerFillerTakesTheSourceInItsOrder) {
  sSoftimageCorner source;
  source.vertex = 7;
  source.normal[0] = 0.5f;
  source.normal[1] = 0.25f;
  source.normal[2] = -1;
  source.uv[0] = 0.125f;
  source.uv[1] = 0.75f;
  sHrcCorner corner;
  // Cleared first, so that the 1 expected below can only come from the filler.
  corner.one = 0;
  SetTriangleCorner(corner, source, 3);
  EXPECT_EQ(corner.uv[0], 0.125f);
  EXPECT_EQ(corner.uv[1], 0.75f);
  EXPECT_EQ(corner.normal[1], 0.25f);
  EXPECT_EQ(corner.one, 1.0f);
  EXPECT_EQ(corner.vertexIndex, 7);
  EXPECT_EQ(corner.material, 3);

  // One component that is not a number replaces the whole normal by (-1, 0, 0), although the
  // source's y of 0.25 and z of -1 are still finite.
  source.normal[0] = std::nanf("");
  SetTriangleCorner(corner, source, 0);
  EXPECT_EQ(corner.normal[0], -1);
  EXPECT_EQ(corner.normal[1], 0);
  EXPECT_EQ(corner.normal[2], 0);
}

}  // namespace
