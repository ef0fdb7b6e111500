// Tiles of the free-space map's grid and boxes of them.
#include <gtest/gtest.h>

#include "world/math/MathTestSupport.h"
#include "world/math/OctBox.h"

namespace {

// Components wrap modulo 65536 instead of saturating, both on construction and in sums: 70000 -
// 65536 = 4464, and 32767 + 1 comes back as -32768.
TEST(OctElement, SixteenBitComponentsAndDistances) {
  const COctElement wrapped(70000, -70000, 32767);
  EXPECT_EQ(wrapped.x, 4464);
  EXPECT_EQ(wrapped.y, -4464);
  const COctElement sum = COctElement(32767, 1, 0) + COctElement(1, 1, 0);
  EXPECT_EQ(sum.x, -32768);
  EXPECT_EQ(sum.y, 2);

  // Signs drop out of every measure: 3 + 4 + 12 = 19, and sqrt(9 + 16 + 144) = 13. The xz forms
  // leave out y, so 3 + 12 = 15.
  const COctElement d = COctElement(3, -4, 12) - COctElement(0, 0, 0);
  EXPECT_EQ(d.manhattan_distance(), 19);
  EXPECT_EQ(d.manhattan_distance_xz(), 15);
  EXPECT_EQ(d.max_distance(), 12);
  EXPECT_EQ(d.max_distance_xz(), 12);
  EXPECT_EQ(d.distance(), 13);
  EXPECT_EQ(COctElement(3, 0, 3).distance_xz(), 4);  // 4.24 truncated

  // Three extreme components: the squares overflow 32 bits but not the answer.
  EXPECT_EQ(COctElement(-32768, -32768, -32768).distance(), 56755);
}

TEST(OctBox, ExpandIntersectAndGaps) {
  // A default box already has extent, so expanding it by a tile inside changes nothing. Tight
  // bounds must start from a one-tile box, as below.
  const COctBox standard;
  EXPECT_EQ(standard.max.y, 2048);
  COctBox grown = standard;
  grown.Expand(COctElement(3, 7, 1));
  EXPECT_EQ(grown.min.x, 0);
  EXPECT_EQ(grown.max.x, 2048);
  COctBox point(COctElement(0, 0, 0), COctElement(0, 0, 0));
  point.Expand(COctElement(3, 7, 1));
  EXPECT_EQ(point.max.x, 3);
  EXPECT_EQ(point.max.y, 7);
  EXPECT_EQ(point.max.z, 1);
  point.Expand(COctBox(COctElement(-2, 1, 1), COctElement(1, 9, 1)));
  EXPECT_EQ(point.min.x, -2);
  EXPECT_EQ(point.max.y, 9);
  // Size is max - min, not a tile count: 3 - (-2) = 5 although six tiles are spanned in x.
  const COctElement size = point.Size();
  EXPECT_EQ(size.x, 5);
  EXPECT_EQ(size.y, 9);

  const COctBox a(COctElement(0, 0, 0), COctElement(4, 4, 4));
  const COctBox face(COctElement(4, 0, 0), COctElement(8, 4, 4));
  const COctBox next(COctElement(5, 0, 0), COctElement(8, 4, 4));
  const COctBox far(COctElement(0, 0, 10), COctElement(4, 4, 12));
  // Both corners belong to the box, so sharing the x = 4 layer is enough to intersect.
  EXPECT_TRUE(a.Intersects(face));
  EXPECT_FALSE(a.Intersects(next));
  EXPECT_FALSE(far.Intersects(a));
  EXPECT_EQ(a.MaxDistance(next), 0);  // neighbouring tiles
  EXPECT_EQ(a.MaxDistance(face), 0);
  // Counts the tiles strictly between the boxes: 10 - 4 - 1 = 5 along z.
  EXPECT_EQ(a.MaxDistance(far), 5);
  EXPECT_EQ(far.MaxDistance(a), 5);

  // IsNear compares the plain coordinate difference, here 10 - 4 = 6, one more than MaxDistance
  // gives. Each axis has its own limit and all three must hold, so a generous x and y cannot make
  // up for z.
  EXPECT_TRUE(a.IsNear(far, 0, 0, 6));
  EXPECT_FALSE(a.IsNear(far, 9, 9, 5));
  EXPECT_TRUE(a.IsNear(COctElement(6, 2, 2), 2, 0, 0));
  EXPECT_FALSE(a.IsNear(COctElement(6, 2, 2), 1, 9, 9));
  EXPECT_TRUE(a.IsNear(COctElement(2, -1, 2), 0, 1, 0));
}

TEST(OctBox, TileFormInWorldUnits) {
  // A tile is 5 units wide and y is measured from tile 1024. The upper corner takes the far side
  // of the last tile, so a one-tile box still has volume.
  const CBoundingBox ground =
      COctBox(COctElement(0, 1024, 0), COctElement(0, 1024, 0)).ConvertToTileForm();
  EXPECT_TRUE(Near(ground.min, Vector(0, 0, 0, 1), 0));
  EXPECT_TRUE(Near(ground.max, Vector(5, 5, 5, 1), 0));
  const CBoundingBox wide =
      COctBox(COctElement(2, 1000, 3), COctElement(4, 1030, 3)).ConvertToTileForm();
  // In y, (1000 - 1024) * 5 = -120 and (1030 + 1 - 1024) * 5 = 35.
  EXPECT_TRUE(Near(wide.min, Vector(10, -120, 15, 1), 0));
  EXPECT_TRUE(Near(wide.max, Vector(25, 35, 20, 1), 0));
}

}  // namespace
