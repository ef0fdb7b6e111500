// A terrain block's geometry: corner and lattice positions by subdivision, the coarse surface,
// the point-in-cell test and the camera distance.
#include <gtest/gtest.h>

#include <memory>

#include "terrain/Terrain.h"

namespace {

// Each test gets a fresh terrain holding the single block (3, 5). An assertion that fails in SetUp
// skips the test body, so Block() can dereference the pointer without checking it.
class TerrainBlockTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Terrain->CreateBlock(3, 5)); }
  CTerrainBlock& Block() { return *Terrain->GetBlock(3, 5); }
  std::unique_ptr<CTerrain> Terrain = std::make_unique<CTerrain>();
};

TEST_F(TerrainBlockTest, CornersLieAtTheOriginPlusTheirOffsets) {
  CTerrainBlock& block = Block();
  // A block covers 64 lattice units a side, so 3 x 64 = 192 and 5 x 64 = 320. Cells are 4 units
  // wide, which puts cell (2, 7) at 192 + 8 and 320 + 28.
  EXPECT_EQ(block.OriginX, 192);
  EXPECT_EQ(block.OriginZ, 320);
  EXPECT_EQ(block.Slot, Terrain->GetBlockSlot(3, 5));
  EXPECT_EQ(block.Cell(2, 7).x, 200);
  EXPECT_EQ(block.Cell(2, 7).z, 348);
  EXPECT_EQ(block.Cell(2, 7).TextureSize, 1);
  Vector c = block.GetCornerPosition(0, 0);
  // A lattice unit is 2.5 world units: 192 x 2.5 = 480 and 320 x 2.5 = 800.
  EXPECT_EQ(c.x, 480);
  EXPECT_EQ(c.y, 0);
  EXPECT_EQ(c.z, 800);
  // Offsets count 128ths of a lattice unit, so 64 moves the corner by 0.5 x 2.5 = 1.25. The arrays
  // hold 17 corners per x step, indexed i * 17 + j.
  block.CornerXOffsets[0] = 64;
  block.CornerZOffsets[17 + 1] = -128;  // corner (1, 1): one terrain unit back
  block.Height(4, 4) = 7;
  EXPECT_EQ(block.GetCornerPosition(0, 0).x, 481.25f);
  c = block.GetCornerPosition(1, 1);
  EXPECT_EQ(c.z, 807.5f);
  EXPECT_EQ(c.y, 7);
}

TEST_F(TerrainBlockTest, LatticeHeightsFollowTheSubdivision) {
  CTerrainBlock& block = Block();
  const int i = 2, j = 3;
  // Subdivision 0: the corners' bilinear.
  block.Height(4 * i, 4 * j) = 0;
  block.Height(4 * i + 4, 4 * j) = 4;
  block.Height(4 * i, 4 * j + 4) = 8;
  block.Height(4 * i + 4, 4 * j + 4) = 12;
  block.Height(4 * i + 2, 4 * j + 2) = 100;  // not stored at this subdivision
  // The middle of the cell takes the mean of its corners, (0 + 4 + 8 + 12) / 4 = 6, and the stored
  // 100 stays unread.
  EXPECT_EQ(block.GetVertexPosition(4 * i + 2, 4 * j + 2).y, 6);
  EXPECT_EQ(block.GetVertexPosition(4 * i + 4, 4 * j + 4).y, 12);

  // Subdivision 1: odd vertices are means of stored neighbours.
  block.Cell(i, j).Flags = 1 << 3;
  block.Height(4 * i + 2, 4 * j) = 20;
  block.Height(4 * i, 4 * j + 2) = 40;
  block.Height(4 * i + 2, 4 * j + 2) = 60;
  EXPECT_EQ(block.GetVertexPosition(4 * i + 1, 4 * j + 1).y, (0 + 20 + 40 + 60) / 4.0f);
  // On an edge only the two stored ends count: (0 + 20) / 2 here and (0 + 40) / 2 on the next
  // line.
  EXPECT_EQ(block.GetVertexPosition(4 * i + 1, 4 * j).y, 10);
  EXPECT_EQ(block.GetVertexPosition(4 * i, 4 * j + 1).y, 20);
  EXPECT_EQ(block.GetVertexPosition(4 * i + 2, 4 * j + 2).y, 60);

  // Subdivision 2, and the unused 3 read as 2: every vertex is stored.
  for (int s : {2, 3}) {
    // The subdivision sits in bits 3 and 4 of Flags.
    block.Cell(i, j).Flags = uint16_t(s << 3);
    block.Height(4 * i + 1, 4 * j + 3) = 5;
    EXPECT_EQ(block.GetVertexPosition(4 * i + 1, 4 * j + 3).y, 5) << s;
  }
  // x and z are the corners' bilinear; the last row belongs to cell 15.
  const Vector v = block.GetVertexPosition(1, 2);
  EXPECT_EQ(v.x, 480 + 2.5f);
  EXPECT_EQ(v.z, 800 + 5);
  block.Height(64, 64) = 3;
  const Vector last = block.GetVertexPosition(64, 64);
  // Lattice column 64 ends the block: 480 + 64 x 2.5 = 640.
  EXPECT_EQ(last.x, 640);
  EXPECT_EQ(last.y, 3);
}

TEST_F(TerrainBlockTest, TheCoarseSurfaceIgnoresTheSubdivision) {
  CTerrainBlock& block = Block();
  block.Cell(0, 0).Flags = 2 << 3;
  block.Height(4, 0) = 8;
  block.Height(2, 2) = 100;
  const Vector p = block.GetCellSurfacePoint(0, 0, 0.5f, 0.5f);
  // Only the corners 0, 8, 0 and 0 enter the mean, giving 2. The 100 stored at the centre would be
  // read by GetVertexPosition at this subdivision.
  EXPECT_EQ(p.y, 2);
  EXPECT_EQ(p.x, 485);
  EXPECT_EQ(p.z, 805);
}

TEST_F(TerrainBlockTest, APointOnASharedEdgeIsInBothCells) {
  CTerrainBlock& block = Block();
  // Cells (0, 0) and (1, 0) share the edge at x = 490.
  EXPECT_TRUE(block.IsPointInCell(0, 0, 490, 805));
  EXPECT_TRUE(block.IsPointInCell(1, 0, 490, 805));
  EXPECT_FALSE(block.IsPointInCell(1, 0, 489.9f, 805));
  EXPECT_TRUE(block.IsPointInCell(0, 0, 480, 800));  // a corner
  // Cell (0, 0) ends at z = 810, so 0.1 beyond it is already outside.
  EXPECT_FALSE(block.IsPointInCell(0, 0, 485, 810.1f));
}

TEST_F(TerrainBlockTest, CameraDistanceSumsTheAxesOutsideTheHeightBox) {
  CTerrainBlock& block = Block();
  block.Slot->HeightBox.min = Vector(0, 0, 0, 1);
  block.Slot->HeightBox.max = Vector(160, 10, 160, 1);
  EXPECT_EQ(block.GetCameraDistance(Vector(200, 5, 80, 1)), 40);
  // Each axis is 10 outside the box and the three are added; a straight-line distance would be
  // about 17.3.
  EXPECT_EQ(block.GetCameraDistance(Vector(-10, 20, 170, 1)), 30);
  CTerrainBlock loose;
  // A block made outside a terrain reports the largest float, so it never compares as nearer than
  // a finite limit.
  EXPECT_EQ(loose.GetCameraDistance(Vector(0, 0, 0, 1)), FLT_MAX);
}

TEST_F(TerrainBlockTest, TheTwoDiagonalReadingsAreOpposite) {
  sTerrainCell cell;
  EXPECT_FALSE(cell.CollisionSplitsMainDiagonal());
  EXPECT_TRUE(cell.DrawingSplitsMainDiagonal());
  // Bit 5 picks the diagonal, just above the subdivision bits. Collision and drawing read it with
  // opposite meanings, so both readings flip together.
  cell.Flags = 0x20;
  EXPECT_TRUE(cell.CollisionSplitsMainDiagonal());
  EXPECT_FALSE(cell.DrawingSplitsMainDiagonal());
}

TEST_F(TerrainBlockTest, TheGameStartFindsWaterAndPreparesBlocks) {
  ASSERT_TRUE(Terrain->CreateBlock(0, 0));
  Terrain->InitBlocksForClient();
  EXPECT_TRUE(Block().DrawFlags & 2u);
  EXPECT_NE(Block().Lightmap, nullptr);
  Terrain->BeginGame();
  EXPECT_FALSE(Terrain->HasWater);
  // A non-zero SecondTexture makes a cell count as water. BeginGame must run again for the block's
  // and the terrain's HasWater to pick up the change.
  Block().Cell(15, 15).SecondTexture = 4;
  Terrain->BeginGame();
  EXPECT_TRUE(Block().HasWater);
  EXPECT_FALSE(Terrain->GetBlock(0, 0)->HasWater);
  EXPECT_TRUE(Terrain->HasWater);
}

}  // namespace
