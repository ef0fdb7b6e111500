// The terrain's editing interface: the neighbours' copies of a vertex, snapping, the seams
// between subdivisions, the brushes and their bounds, dry water, selection and its edits.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/Random.h"
#include "properties/EditFeel.h"
#include "properties/RenderingFeel.h"
#include "support/CapturedStderr.h"
#include "support/FeelSandbox.h"
#include "terrain/Terrain.h"

namespace {

uint32_t Name(int X, int Z) { return CTerrain::MakeVertexName(X, Z); }

void SetSubdivision(CTerrainBlock& block, int subdivision) {
  for (sTerrainCell& cell : block.Cells) cell.Flags = uint16_t(subdivision << 3);
}

class TerrainEditingTest : public test_support::FeelSandbox {
 protected:
  // Blocks (0, 0), (1, 0), (0, 1) and (1, 1), every vertex stored.
  void SetUp() override {
    FeelSandbox::SetUp();
    gRenderingFeel->Snap_to_grid = 0;
    for (int x = 0; x < 2; ++x) {
      for (int z = 0; z < 2; ++z) {
        ASSERT_TRUE(Terrain->CreateBlock(x, z));
        SetSubdivision(Block(x, z), 2);
      }
    }
  }
  CTerrainBlock& Block(int x, int z) { return *Terrain->GetBlock(x, z); }
  float Height(int X, int Z) { return Terrain->GetVertexHeight(Name(X, Z)); }
  std::vector<float> AllHeights() {
    std::vector<float> heights;
    for (int x = 0; x < 2; ++x) {
      for (int z = 0; z < 2; ++z)
        heights.insert(heights.end(), std::begin(Block(x, z).Heights), std::end(Block(x, z).Heights));
    }
    return heights;
  }

  std::unique_ptr<CTerrain> Terrain = std::make_unique<CTerrain>();
};

TEST_F(TerrainEditingTest, AVertexOnBlockCornersIsWrittenInEveryBlockThatHoldsIt) {
  for (int x = 0; x < 2; ++x) {
    for (int z = 0; z < 2; ++z) Block(x, z).DrawFlags = 3;
  }
  Terrain->SetVertexHeight(Name(64, 64), 5, false);
  EXPECT_EQ(Block(1, 1).Height(0, 0), 5);
  EXPECT_EQ(Block(0, 1).Height(64, 0), 5);
  EXPECT_EQ(Block(1, 0).Height(0, 64), 5);
  EXPECT_EQ(Block(0, 0).Height(64, 64), 5);
  for (int x = 0; x < 2; ++x) {
    for (int z = 0; z < 2; ++z) {
      EXPECT_EQ(Block(x, z).DrawFlags, 0u) << x << "," << z;
      EXPECT_EQ(Terrain->GetBlockSlot(x, z)->HeightBox.max.y, 5) << x << "," << z;
    }
  }
  // An edge vertex has one copy; a vertex off the edges none.
  Terrain->SetVertexHeight(Name(64, 10), 6, false);
  EXPECT_EQ(Block(1, 0).Height(0, 10), 6);
  EXPECT_EQ(Block(0, 0).Height(64, 10), 6);
  Terrain->SetVertexHeight(Name(30, 64), 7, false);
  EXPECT_EQ(Block(0, 1).Height(30, 0), 7);
  EXPECT_EQ(Block(0, 0).Height(30, 64), 7);

  // The grid's far edge has no block of its own, only the last blocks' copies.
  ASSERT_TRUE(Terrain->CreateBlock(63, 5));
  Terrain->SetVertexHeight(Name(4096, 5 * 64 + 9), 3, false);
  EXPECT_EQ(Terrain->GetBlock(63, 5)->Height(64, 9), 3);
}

TEST_F(TerrainEditingTest, AVertexWhoseBlockIsMissingIsReadFromANeighboursCopy) {
  ASSERT_TRUE(Terrain->DeleteBlock(1, 1));
  ASSERT_TRUE(Terrain->DeleteBlock(1, 0));
  Block(0, 0).Height(64, 64) = 7;
  Block(0, 0).Height(64, 10) = 3;
  Block(0, 1).Height(64, 20) = 4;
  Block(0, 1).Height(64, 64) = 9;
  struct sCase {
    int X, Z;
    float x, y, z, w;
  } cases[] = {
      {64, 64, 160, 7, 160, 1},    // the corner, from the block to the lower left
      {64, 10, 160, 3, 25, 1},     // column 64 of the block before on x
      {64, 84, 160, 4, 210, 1},
      {64, 128, 160, 9, 320, 1},   // the corner with only the block before on x
      {128, 64, 0, 0, 0, 1},       // nothing holds it
      {-1, 0, 0, 0, 0, 1},
      {100, 4160, 0, 0, 0, 1},
  };
  for (const sCase& c : cases) {
    const Vector p = Terrain->GetVertexPosition(c.X, c.Z);
    EXPECT_EQ(p.x, c.x) << c.X << "," << c.Z;
    EXPECT_EQ(p.y, c.y) << c.X << "," << c.Z;
    EXPECT_EQ(p.z, c.z) << c.X << "," << c.Z;
    EXPECT_EQ(p.w, c.w) << c.X << "," << c.Z;
  }
  // Row 64 of the block before on z.
  Block(0, 0).Height(20, 64) = 2;
  ASSERT_TRUE(Terrain->DeleteBlock(0, 1));
  EXPECT_EQ(Terrain->GetVertexPosition(20, 64).y, 2);
}

TEST_F(TerrainEditingTest, HeightsSnapToTheGridStepAndSeamFixingRunsUnsnapped) {
  gRenderingFeel->Snap_to_grid = 1;
  gRenderingFeel->Grid_size.y = 2;
  Terrain->SetVertexHeight(Name(10, 10), 3.9f, false);
  EXPECT_EQ(Height(10, 10), 2);
  Terrain->SetVertexHeight(Name(10, 10), -0.5f, false);
  EXPECT_EQ(Height(10, 10), -2);

  // A subdivision-0 cell below a subdivision-2 one: the straightened edge lies between steps.
  Block(0, 0).Cell(2, 2).Flags = 0;
  Terrain->SetVertexHeight(Name(12, 12), 4, true);
  EXPECT_EQ(Block(0, 0).Height(9, 12), 1);
  EXPECT_EQ(Block(0, 0).Height(10, 12), 2);
  EXPECT_EQ(Block(0, 0).Height(11, 12), 3);
  EXPECT_EQ(gRenderingFeel->Snap_to_grid, 1);

  // A grid step of 0 would make every height NaN: the height stays as given.
  gRenderingFeel->Grid_size.y = 0;
  Terrain->SetVertexHeight(Name(30, 30), 3.9f, false);
  EXPECT_EQ(Height(30, 30), 3.9f);
}

TEST_F(TerrainEditingTest, ANonFiniteHeightIsRefusedWithAConsoleLine) {
  Terrain->SetVertexHeight(Name(10, 10), 1.5f, false);
  const std::string log = test_support::Captured([&] {
    Terrain->SetVertexHeight(Name(10, 10), std::numeric_limits<float>::quiet_NaN(), false);
  });
  EXPECT_EQ(Height(10, 10), 1.5f);
  EXPECT_TRUE(test_support::Has(log, "not a number")) << log;
}

// A finer cell beside a coarser one, along either axis: raising their shared corner bends the
// fine cell's edge to the coarse cell's.
TEST_F(TerrainEditingTest, RaisingASharedCornerKeepsTheEdgeOfTheFinerCellOnTheCoarserOne) {
  struct sCase {
    bool alongX;
    int coarse;            // subdivision of the cell at (2, 2); its neighbour keeps 2
    float expected[3];     // edge vertices 1 to 3
  } cases[] = {
      {true, 0, {2, 4, 6}},
      {false, 0, {2, 4, 6}},
      {true, 1, {5, 10, 9}},   // the odd ones take the mean of their neighbours
      {false, 1, {5, 10, 9}},
  };
  for (const sCase& c : cases) {
    SCOPED_TRACE(std::string(c.alongX ? "along x" : "along z") + " from " +
                 std::to_string(c.coarse));
    SetSubdivision(Block(0, 0), 2);
    for (float& h : Block(0, 0).Heights) h = 0;
    Block(0, 0).Cell(2, 2).Flags = uint16_t(c.coarse << 3);
    // Edge vertex k of the edge from corner (8, 12) (along x) or (12, 8) (along z).
    auto edge = [&](int k) { return c.alongX ? Name(8 + k, 12) : Name(12, 8 + k); };
    Terrain->SetVertexHeight(edge(2), 10, false);
    Terrain->SetVertexHeight(edge(1), 1, false);
    Terrain->SetVertexHeight(edge(3), 1, false);
    Terrain->SetVertexHeight(edge(4), 8, true);
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(Height(c.alongX ? 8 + k : 12, c.alongX ? 12 : 8 + k),
                                           c.expected[k - 1]) << k;
  }
}

TEST_F(TerrainEditingTest, EqualSubdivisionsAndMissingCellsLeaveTheEdge) {
  Terrain->SetVertexHeight(Name(9, 12), 1, false);
  Terrain->SetVertexHeight(Name(12, 12), 8, true);
  EXPECT_EQ(Height(9, 12), 1);
  // Cells off the grid: nothing to fix, nothing touched.
  Terrain->SetVertexHeight(Name(1, 0), 1, false);
  Terrain->FixSeamAlongX(0, -1, 0, 0);
  EXPECT_EQ(Height(1, 0), 1);
}

TEST_F(TerrainEditingTest, SubdivisionsTwoAndThreeAreReportedAndLeftAsTheyAre) {
  Block(0, 0).Cell(2, 2).Flags = 3 << 3;
  Terrain->SetVertexHeight(Name(9, 12), 1, false);
  const std::string log = test_support::Captured([&] { Terrain->FixSeamAlongX(2, 2, 2, 3); });
  EXPECT_TRUE(test_support::Has(log, "subdivision 2 and 3")) << log;
  EXPECT_EQ(Height(9, 12), 1);
}

TEST_F(TerrainEditingTest, WaterLeavesACellOnceAllItsCornersReachItsLevel) {
  sTerrainCell& cell = Block(0, 0).Cell(2, 3);
  cell.SecondTexture = 5;
  cell.WaterLevel = 80;  // 2 world units
  // The cell's first corner last: the test runs from the vertex that was written.
  const int corners[4][2] = {{12, 12}, {8, 16}, {12, 16}, {8, 12}};
  for (int k = 0; k < 4; ++k) {
    Terrain->SetVertexHeight(Name(corners[k][0], corners[k][1]), 2, false);
    if (k < 3) {
      EXPECT_EQ(cell.SecondTexture, 5) << k;
    }
  }
  EXPECT_EQ(cell.SecondTexture, 0);

  sTerrainCell& other = Block(0, 0).Cell(5, 5);
  other.SecondTexture = 5;
  other.WaterLevel = 80;
  for (const auto& c : {std::pair{24, 20}, {20, 24}, {24, 24}})
    Terrain->SetVertexHeight(Name(c.first, c.second), 3, false);
  Terrain->SetVertexHeight(Name(20, 20), 1.9f, false);
  EXPECT_EQ(other.SecondTexture, 5);
}

TEST_F(TerrainEditingTest, RaisingFollowsTheBrushProfile) {
  const uint32_t centre = Name(40, 40) + 1;
  // Sharpness sqrt(127) gives the plain sine: 1 at the centre, sin(pi/4) halfway out.
  Terrain->RaiseVertices(centre, 4, std::sqrt(127.0f), 2);
  EXPECT_FLOAT_EQ(Height(40, 40), 2);
  EXPECT_NEAR(Height(42, 40), 2 * std::sqrt(0.5f), 1e-5);
  EXPECT_EQ(Height(44, 40), 0);  // on the rim
  EXPECT_EQ(Height(43, 43), 0);  // outside
  // No centre (0) raises nothing.
  Terrain->RaiseVertices(0, 4, 1, 2);
  EXPECT_EQ(Height(0, 0), 0);
}

// Smoothing's passes are whole passes but the last, which moves by the fraction of the
// strength: 2.5 is two whole passes and a half one.
TEST_F(TerrainEditingTest, SmoothingStrengthSetsThePassesAndTheLastPassesWeight) {
  auto shape = [&] {
    for (int x = 0; x < 2; ++x) {
      for (int z = 0; z < 2; ++z) {
        for (float& h : Block(x, z).Heights) h = 0;
      }
    }
    for (int X = 30; X <= 34; ++X) Terrain->SetVertexHeight(Name(X, 31), float(X - 28), false);
    Terrain->SetVertexHeight(Name(32, 32), 16, false);
  };
  const uint32_t centre = Name(32, 32) + 1;
  shape();
  Terrain->SmoothVertices(centre, 3, 5, 2.5f);
  const std::vector<float> smoothed = AllHeights();
  shape();
  Terrain->SmoothVertices(centre, 3, 5, 1);
  Terrain->SmoothVertices(centre, 3, 5, 1);
  const std::vector<float> twoPasses = AllHeights();
  Terrain->SmoothVertices(centre, 3, 5, 0.5f);
  EXPECT_EQ(AllHeights(), smoothed);
  EXPECT_NE(twoPasses, smoothed);

  // One vertex alone (radius 1): half a pass takes it halfway to its neighbours' mean.
  shape();
  Terrain->SmoothVertices(centre, 1, 5, -0.5f);
  EXPECT_FLOAT_EQ(Height(32, 32), (16 + (4 + 0 + 0 + 0) / 4.0f) / 2);
}

// Editor values of any size end in bounded work: a strength past the bound smooths as the
// bound does, and a radius past the grid covers the grid.
TEST_F(TerrainEditingTest, BrushValuesAreClampedToTheGridAndABoundedPassCount) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const uint32_t centre = Name(32, 32) + 1;
  auto shape = [&] {
    for (float& h : Block(0, 0).Heights) h = 0;
    Terrain->SetVertexHeight(Name(32, 32), 16, false);
    Terrain->SetVertexHeight(Name(31, 32), 4, false);
  };
  shape();
  Terrain->SmoothVertices(centre, 3, 5, 16);
  const std::vector<float> bounded = AllHeights();
  for (float strength : {1e30f, inf, -inf}) {
    shape();
    Terrain->SmoothVertices(centre, 3, 5, strength);
    EXPECT_EQ(AllHeights(), bounded) << strength;
  }
  shape();
  const std::vector<float> untouched = AllHeights();
  Terrain->SmoothVertices(centre, 3, 5, nan);
  Terrain->SmoothVertices(centre, nan, 5, 1);
  Terrain->SmoothVertices(centre, 3, nan, 1);
  Terrain->RaiseVertices(centre, nan, 5, 1);
  Terrain->RaiseVertices(centre, 3, 5, nan);
  Terrain->RaiseVertices(centre, 3, nan, 1);
  EXPECT_EQ(AllHeights(), untouched);

  // An endless radius reaches as far as the grid: from a centre past its end, the vertices of
  // the last column of blocks within 4,096 of it.
  ASSERT_TRUE(Terrain->CreateBlock(63, 0));
  Terrain->RaiseVertices(Name(8000, 40) + 1, inf, 100, 1);
  EXPECT_GT(Height(4050, 40), 0.5f);
}

TEST_F(TerrainEditingTest, SelectionModesSetClearAndToggleOneBit) {
  const uint32_t bit = 1u << (1 + 5 * 2);  // vertex (1, 2) of its cell
  uint32_t& selection = Block(1, 0).Cell(3, 0).Selection;
  const uint32_t name = Name(64 + 13, 2);
  struct sStep {
    int mode;
    uint32_t after;
  } steps[] = {{1, bit}, {3, bit}, {0, bit}, {4, 0}, {4, bit}, {2, 0}, {3, 0}, {8, 0}};
  for (const sStep& step : steps) {
    Terrain->SelectVertexByName(name, step.mode);
    EXPECT_EQ(selection, step.after) << "mode " << step.mode;
  }
  // Row 64 of block (0, 0) is row 0 of block (1, 0).
  Terrain->SelectVertexByName(Name(64, 5), 1);
  EXPECT_EQ(Block(1, 0).Cell(0, 1).Selection, 1u << 5);
  // Names with a block z of 64 or more, or past 2^28, select nothing.
  Terrain->SelectVertexByName(Name(5, 4096 + 5), 1);
  Terrain->SelectVertexByName(1u << 28 | 5, 1);
  Terrain->SelectVertex(5, 5, 64, 1);
  EXPECT_EQ(Block(0, 0).Cell(1, 1).Selection, 0u);
  Terrain->SelectVertex(5, 5, 1 * 256 + 1, 1);
  EXPECT_EQ(Block(1, 1).Cell(1, 1).Selection, 1u << (1 + 5));
  Terrain->ClearSelection();
  EXPECT_EQ(Block(1, 1).Cell(1, 1).Selection, 0u);
  EXPECT_EQ(Block(1, 0).Cell(0, 1).Selection, 0u);
}

TEST_F(TerrainEditingTest, ShiftedCornersStayInsideTheirSignedBytes) {
  Terrain->SelectVertexByName(Name(64, 8), 1);  // block (1, 0), corner (0, 2)
  Terrain->SelectVertexByName(Name(20, 20), 1);
  Block(1, 0).CornerXOffsets[2] = 120;
  Block(1, 0).CornerZOffsets[2] = -120;
  Terrain->ShiftSelectedCorners(20, -20);
  EXPECT_EQ(Block(1, 0).CornerXOffsets[2], 127);
  EXPECT_EQ(Block(1, 0).CornerZOffsets[2], -128);
  // The copy in column 16 of the block before.
  EXPECT_EQ(Block(0, 0).CornerXOffsets[16 * 17 + 2], 127);
  EXPECT_EQ(Block(0, 0).CornerZOffsets[16 * 17 + 2], -128);
  Terrain->ShiftSelectedCorners(-1000000, 3);
  EXPECT_EQ(Block(0, 0).CornerXOffsets[5 * 17 + 5], -128);
  EXPECT_EQ(Block(0, 0).CornerZOffsets[5 * 17 + 5], -17);
}

TEST_F(TerrainEditingTest, RaisingAndFlatteningTheSelectionSnapTheirHeights) {
  gRenderingFeel->Snap_to_grid = 1;
  gRenderingFeel->Grid_size.y = 0.5f;
  Terrain->SelectVertexByName(Name(20, 20), 1);  // a corner
  Terrain->SelectVertexByName(Name(21, 22), 1);
  Terrain->RaiseSelected(1.7f);
  EXPECT_EQ(Height(20, 20), 1.5f);
  EXPECT_EQ(Height(21, 22), 1.5f);
  EXPECT_EQ(Height(22, 22), 0);
  Terrain->FlattenSelectedCorners();
  EXPECT_EQ(Height(20, 20), 0);
  EXPECT_EQ(Height(21, 22), 1.5f);
}

// The classic generator from seed 1 draws 41, 18467, 6334, 26500.
TEST_F(TerrainEditingTest, SeededJitterAndRandomCornersRepeatTheGeneratorsSequence) {
  Terrain->SelectVertexByName(Name(21, 22), 1);
  Terrain->SelectVertexByName(Name(64 + 5, 3), 1);
  RandomSetSeed(kTerrainEditRandomStream, 1);
  Terrain->JitterSelected(2);
  // Block (0, 0) comes before block (1, 0).
  EXPECT_FLOAT_EQ(Height(21, 22), (41 - 16383) / 32767.0f * 2);
  EXPECT_FLOAT_EQ(Height(64 + 5, 3), (18467 - 16383) / 32767.0f * 2);

  Terrain->ClearSelection();
  Terrain->SelectVertexByName(Name(4, 8), 1);
  Terrain->SelectVertexByName(Name(64, 4), 1);
  Terrain->SetVertexHeight(Name(4, 8), 2.5f, false);
  gEditFeel->Terrain_horizontal_random_shift_strength = 0.5f;
  RandomSetSeed(kTerrainEditRandomStream, 1);
  Terrain->RandomizeSelectedCorners(false);
  // Low bytes as signed: 41, 35 (0x23), then -66 (0xBE) and -124 (0x84), halved and truncated.
  EXPECT_EQ(Block(0, 0).CornerXOffsets[1 * 17 + 2], 20);
  EXPECT_EQ(Block(0, 0).CornerZOffsets[1 * 17 + 2], 17);
  EXPECT_EQ(Block(1, 0).CornerXOffsets[0 * 17 + 1], -33);
  EXPECT_EQ(Block(1, 0).CornerZOffsets[0 * 17 + 1], -62);
  EXPECT_EQ(Block(0, 0).CornerXOffsets[16 * 17 + 1], -33);
  EXPECT_EQ(Height(4, 8), 2.5f);

  Terrain->RandomizeSelectedCorners(true);
  EXPECT_EQ(Block(0, 0).CornerXOffsets[1 * 17 + 2], 0);
  EXPECT_EQ(Block(1, 0).CornerZOffsets[0 * 17 + 1], 0);
}

}  // namespace
