// The ground and water queries and the cells' texture references.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>

#include "core/Console.h"
#include "render/Image.h"
#include "render/TextureManager.h"
#include "terrain/Terrain.h"

namespace {

// Checks the terrain's answers at world positions: water level, ground height, segment hits and
// surface normals, then the texture references that cells hold. A block is 160 units wide with 16
// x 16 cells of 10 units, and its 65 x 65 heights stand 2.5 units apart. The query tests start
// from an empty terrain and add only the blocks they need, so the rest of the grid counts as
// missing. The texture tests swap in a manager of their own and compare its counters before and
// after cells change.
class TerrainQueriesTest : public testing::Test {
 protected:
  // Uses EXPECT_TRUE because the ASSERT macros only work in functions that return void.
  CTerrainBlock& Make(int x, int z) {
    EXPECT_TRUE(Terrain->CreateBlock(x, z));
    return *Terrain->GetBlock(x, z);
  }
  // Sets the finer vertices between the cell corners too, so the ground is flat at each
  // subdivision level.
  static void Flat(CTerrainBlock& block, float height) {
    for (float& h : block.Heights) h = height;
  }
  std::unique_ptr<CTerrain> Terrain = std::make_unique<CTerrain>();
};

TEST_F(TerrainQueriesTest, WaterLevelsComeFromTheCellUnderThePosition) {
  CTerrainBlock& block = Make(2, 5);
  sTerrainCell& cell = block.Cell(3, 9);
  cell.WaterLevel = 400;
  // Each entry differs, so swapped indices would show: [3][9] is 57 * 0.01 = 0.57, while [9][3]
  // would be 1.47.
  for (int i = 0; i < 16; ++i)
    for (int j = 0; j < 16; ++j) Terrain->WaveTable[i][j] = float(i * 16 + j) * 0.01f;
  // 355 lies in block 2, cell 3, and 895 in block 5, cell 9. The y of 50 is above the water, which
  // is still found.
  const Vector inCell(320 + 35, 50, 800 + 95, 1);
  EXPECT_EQ(Terrain->GetWaterLevel(inCell), -FLT_MAX) << "no second texture, no water";
  EXPECT_EQ(Terrain->GetWaterLevelUnder(inCell), -FLT_MAX);
  cell.SecondTexture = 4;
  EXPECT_EQ(Terrain->GetWaterLevel(inCell), 10.0f);
  EXPECT_EQ(Terrain->GetWaterLevelUnder(inCell), 10.0f + Terrain->WaveTable[3][9]);
  EXPECT_EQ(Terrain->GetWaterLevel(Vector(320 + 45, 0, 800 + 95, 1)), -FLT_MAX) << "cell (4, 9)";
  // Just before the grid, its first coordinate past the end (64 * 160 = 10240), not a number, and
  // too large for an integer index.
  for (const Vector& off : {Vector(-15, 0, 5, 1), Vector(5, 0, 10240, 1), Vector(NAN, 0, 0, 1),
                            Vector(1e30f, 0, 0, 1)})
    EXPECT_EQ(Terrain->GetWaterLevelUnder(off), -FLT_MAX) << off.x << " " << off.z;
}

TEST_F(TerrainQueriesTest, FlatGroundGivesItsHeightByBothMethods) {
  for (int s = 0; s <= 2; ++s) {
    SCOPED_TRACE(s);
    Terrain = std::make_unique<CTerrain>();
    CTerrainBlock& block = Make(1, 1);
    Flat(block, 5);
    // Bits 3 and 4 hold the subdivision level. Shifting by s gives each cell the levels 0, 1 and 2
    // over the three rounds, next to cells of another level.
    for (int c = 0; c < 256; ++c) block.Cells[c].Flags = uint16_t(((c + s) % 3) << 3);
    // The uneven steps make the samples fall at changing places within the cells and their
    // triangles.
    for (float x = 160.3f; x < 320; x += 7.3f) {
      for (float z = 160.1f; z < 320; z += 11.9f) {
        ASSERT_NEAR(Terrain->GetHeightAt(x, z), 5, 1e-4) << x << " " << z;
        ASSERT_NEAR(Terrain->GetInterpolatedHeight(x, z), 5, 1e-4) << x << " " << z;
      }
    }
  }
}

TEST_F(TerrainQueriesTest, HeightsFollowTheGroundsTriangles) {
  CTerrainBlock& block = Make(0, 0);
  // A sloping plane: every triangle of it lies in the plane, whatever the subdivision.
  auto plane = [](float x, float z) { return 0.3f * x - 0.1f * z + 2; };
  for (int lx = 0; lx < 65; ++lx)
    for (int lz = 0; lz < 65; ++lz) block.Height(lx, lz) = plane(lx * 2.5f, lz * 2.5f);
  // Puts cells with vertex steps of 1 and 2 beside cells with a step of 4, so the samples cross
  // triangles of three sizes.
  block.Cell(2, 2).Flags = 2 << 3;
  block.Cell(3, 2).Flags = 1 << 3;
  for (float x = 0.5f; x < 60; x += 3.1f) {
    for (float z = 0.5f; z < 60; z += 2.9f) {
      ASSERT_NEAR(Terrain->GetHeightAt(x, z), plane(x, z), 1e-3) << x << " " << z;
      ASSERT_NEAR(Terrain->GetInterpolatedHeight(x, z), plane(x, z), 1e-3) << x << " " << z;
    }
  }
  // One raised vertex of a fully subdivided cell: its own height at it, half on the sub-quad's
  // diagonal toward the flat vertex beside it.
  CTerrainBlock& bump = Make(3, 0);
  // Vertex (5, 5) is no multiple of 2 or 4, so it shapes the ground only at level 2, where the
  // step is 1.
  bump.Cell(1, 1).Flags = 2 << 3;
  bump.Height(5, 5) = 8;
  const float x0 = 480 + 5 * 2.5f, z0 = 5 * 2.5f;
  EXPECT_NEAR(Terrain->GetHeightAt(x0, z0), 8, 1e-4);
  // This is the middle of the sub-quad from (5, 5) to (6, 6). With the diagonal bit clear the
  // diagonal joins those two vertices, giving (8 + 0) / 2 = 4; the other diagonal would give 0.
  EXPECT_NEAR(Terrain->GetHeightAt(x0 + 1.25f, z0 + 1.25f), 4, 1e-4);
  EXPECT_NEAR(Terrain->GetHeightAt(x0 - 1.25f, z0 - 1.25f), 4, 1e-4);
  // Two vertices further on, at (7, 5), the bump no longer reaches.
  EXPECT_NEAR(Terrain->GetHeightAt(x0 + 5, z0), 0, 1e-4);
}

TEST_F(TerrainQueriesTest, MissingBlocksAnswerTheNeighboursBorderOrNothing) {
  CTerrainBlock& block = Make(0, 0);
  Flat(block, 2);
  // The far border is 7 and the inside 2, so an answer of 7 can only come from the border
  // vertices.
  for (int lz = 0; lz < 65; ++lz) block.Height(64, lz) = 7;
  for (int lx = 0; lx < 65; ++lx) block.Height(lx, 64) = 7;
  EXPECT_EQ(Terrain->FindBlockAt(160.5f, 40), &block) << "first column of missing block (1, 0)";
  EXPECT_EQ(Terrain->FindBlockAt(40, 161), &block) << "first row of missing block (0, 1)";
  EXPECT_EQ(Terrain->FindBlockAt(165, 165), &block) << "corner cell of missing block (1, 1)";
  // The neighbour answers only for the first cell of a missing block, 10 units wide: 169.9 still
  // gets a height, 175 does not.
  EXPECT_EQ(Terrain->FindBlockAt(175, 40), nullptr);
  EXPECT_NEAR(Terrain->GetInterpolatedHeight(160.5f, 40), 7, 1e-4);
  EXPECT_NEAR(Terrain->GetInterpolatedHeight(40, 169.9f), 7, 1e-4);
  EXPECT_NEAR(Terrain->GetInterpolatedHeight(165, 165), 7, 1e-4);
  // -2147483648 is the answer for no ground, so callers must test for it before using the height.
  EXPECT_EQ(Terrain->GetHeightAt(175, 40), -2147483648.0f);
  EXPECT_EQ(Terrain->GetInterpolatedHeight(175, 40), -2147483648.0f);
  EXPECT_EQ(Terrain->GetHeightAt(5000, 5000), -2147483648.0f);
  for (float far : {-1e30f, 1e30f, NAN}) {
    EXPECT_EQ(Terrain->GetHeightAt(far, far), -2147483648.0f);
    EXPECT_EQ(Terrain->GetInterpolatedHeight(far, 10), -2147483648.0f);
  }
  // Just before the grid the block index is still 0: a point of no cell.
  EXPECT_EQ(Terrain->GetInterpolatedHeight(-15, 40), 0);
}

TEST_F(TerrainQueriesTest, SegmentsHitTheGroundOnlyGoingDown) {
  CTerrainBlock& block = Make(0, 0);
  // The point is in cell (3, 4), 3 and 7 units from its low corner. As 3 + 7 = 10, one of the two
  // possible diagonals runs exactly through it, and the hit must not be lost between the
  // triangles.
  const float x = 33, z = 47;
  // The vector is the whole displacement, not a direction: the slanting segment falls from 10 to
  // -10 and meets the ground halfway, at (48, 52), in another cell than it started in. Touching
  // the ground with either end is no hit.
  const struct {
    const char* name;
    Vector origin, vector;
    bool hits;
  } cases[] = {
      {"down through", Vector(x, 100, z, 1), Vector(0, -200, 0, 0), true},
      {"up through", Vector(x, -100, z, 1), Vector(0, 200, 0, 0), false},
      {"ending on it", Vector(x, 100, z, 1), Vector(0, -100, 0, 0), false},
      {"starting on it", Vector(x, 0, z, 1), Vector(0, -100, 0, 0), false},
      {"slanting down", Vector(x, 10, z, 1), Vector(30, -20, 10, 0), true},
      {"beside the block", Vector(200, 100, z, 1), Vector(0, -200, 0, 0), false},
  };
  // Bit 5 turns the cells' diagonal; the results must be the same for both.
  for (int diagonal = 0; diagonal < 2; ++diagonal) {
    for (sTerrainCell& cell : block.Cells) cell.Flags = uint16_t(diagonal << 5);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(Terrain->SegmentHitsTerrain(c.origin, c.vector), c.hits);
    }
  }
  // Holes and half cells are not ground for the test.
  block.Cell(3, 4).SetShape(1, Terrain.get());
  // The changed cell is the one under this segment, which hit in both rounds above.
  EXPECT_FALSE(Terrain->SegmentHitsTerrain(cases[0].origin, cases[0].vector));
  CTerrain empty;
  EXPECT_FALSE(empty.SegmentHitsTerrain(cases[0].origin, cases[0].vector));
}

TEST_F(TerrainQueriesTest, RayTrianglesHitFromBothSides) {
  const Vector a(0, 0, 0, 1), b(10, 0, 0, 1), c(0, 0, 10, 1);
  float t = 0;
  // The triangle covers x + z up to 10 at height 0, so (2, 2) is inside and (8, 8) outside. t
  // counts lengths of the direction vector.
  EXPECT_TRUE(IntersectRayTriangle(Vector(2, 5, 2, 1), Vector(0, -1, 0, 0), t, a, b, c));
  EXPECT_FLOAT_EQ(t, 5);
  EXPECT_TRUE(IntersectRayTriangle(Vector(2, -5, 2, 1), Vector(0, -1, 0, 0), t, a, b, c));
  // The sign is kept and the function still returns true, so a caller that wants only hits ahead
  // must check t itself.
  EXPECT_FLOAT_EQ(t, -5) << "behind the origin too";
  EXPECT_FALSE(IntersectRayTriangle(Vector(8, 5, 8, 1), Vector(0, -1, 0, 0), t, a, b, c));
  // A ray parallel to the triangle's plane never meets it.
  EXPECT_FALSE(IntersectRayTriangle(Vector(2, 5, 2, 1), Vector(1, 0, 0, 0), t, a, b, c));
}

TEST_F(TerrainQueriesTest, SurfaceNormalsSampleAroundThePoint) {
  // With no block at all the sampled points lie at height 0, so the normal points straight up.
  Vector n = Terrain->GetSurfaceNormal(40, 40, 0.5f, 0.5f);
  EXPECT_FLOAT_EQ(n.y, 1);
  // The last cell of the grid: X+ lies in cell 1024, off the grid, on the flat point at 0.
  CTerrainBlock& block = Make(63, 2);
  Flat(block, 30);
  // Cells are counted over the whole grid here: 63 * 16 + 15 = 1023 and 2 * 16 + 8 = 40.
  n = Terrain->GetSurfaceNormal(1023, 40, 0.9f, 0.5f);
  // (Z+ - Z-) x (X+ - X-) = (0, 0, 5) x (5, -30, 0) = (150, 25, 0).
  EXPECT_NEAR(n.x / n.y, 6, 1e-4);
  EXPECT_NEAR(n.z, 0, 1e-6);
  // z is 0, so x and y alone must make up the unit length.
  EXPECT_NEAR(n.x * n.x + n.y * n.y, 1, 1e-5);
  EXPECT_FLOAT_EQ(Terrain->GetSurfaceNormal(1010, 40, 0.5f, 0.5f).y, 1);
  // Off the grid the point is still placed by its cell: (-1 + 0.5) * 10 = -5 and (3 + 0.25) * 10 =
  // 32.5.
  const Vector flat = Terrain->GetSurfacePoint(-1, 3, 0.5f, 0.25f);
  EXPECT_FLOAT_EQ(flat.x, -5);
  EXPECT_FLOAT_EQ(flat.z, 32.5f);
  EXPECT_EQ(flat.y, 0);
  // The block's own cell (15, 8) is grid cell (1023, 40), so both calls must agree.
  EXPECT_FLOAT_EQ(block.GetVertexNormal(15, 8, 0.9f, 0.5f).x, n.x);
}

// Cells with textures of a manager whose images are in memory.
class TerrainCellTexturesTest : public testing::Test {
 protected:
  // The global manager is replaced before the block is created, so the cells' references are
  // counted in this one.
  void SetUp() override {
    // Without a window nothing is uploaded: the start mode that draws nothing.
    SavedStartMode = CConsole::GetStartMode();
    CConsole::SetStartMode(1);
    Saved = gTextureManager;
    gTextureManager = &Manager;
    for (const char* name : {"dummy.tga", "a.tga", "b.tga", "c.tga"}) {
      const int slot = Manager.Register(name, 2);
      auto* image = new CImage;
      const uint32_t pixels[4] = {};
      image->CreateFromMemory(pixels, 2, 2, 32);
      Manager.Slots[size_t(slot)].AttachImage(image);
    }
    ASSERT_TRUE(Terrain.CreateBlock(1, 2));
  }
  // The order matters: the block goes while the global still points at Manager, then the images
  // are unloaded, and only then is the old manager put back. Tests may have deleted the block
  // already.
  void TearDown() override {
    Terrain.DeleteBlock(1, 2);
    for (CTextureSlot& slot : Manager.Slots) slot.Unload();
    gTextureManager = Saved;
    CConsole::SetStartMode(SavedStartMode);
  }
  // A slot with its image attached counts one load reference before any cell uses it; the tests
  // count from there.
  int Loads(int slot) { return Manager.Slots[size_t(slot)].LoadReferences; }
  int Binds(int slot) { return Manager.Slots[size_t(slot)].BindReferences; }

  CTextureManager Manager;
  CTextureManager* Saved = nullptr;
  int SavedStartMode = 0;
  CTerrain Terrain;
};

TEST_F(TerrainCellTexturesTest, ReferencesFollowTheCellsSlots) {
  CTerrainBlock& block = *Terrain.GetBlock(1, 2);
  sTerrainCell& cell = block.Cell(4, 5);
  // Written directly, without acquiring anything; PrepareForClient then takes one load and one
  // bind reference for each cell's base slot.
  cell.BaseTexture = 1;
  block.PrepareForClient();
  EXPECT_EQ(Loads(1), 2);
  EXPECT_EQ(Binds(1), 1);
  EXPECT_EQ(Loads(0), 1 + 255) << "the other cells' base slot 0; no second slot";
  EXPECT_EQ(Binds(0), 255);
  // A marker that shows which setters reset the flags: only a real change of the base texture
  // does.
  block.DrawFlags = 3;

  cell.SetBaseTexture(1, &Terrain);
  EXPECT_EQ(block.DrawFlags, 3u) << "the current slot changes nothing";
  cell.SetSecondTexture(2);
  EXPECT_EQ(block.DrawFlags, 3u);
  EXPECT_EQ(Loads(1), 2) << "released once, acquired once";
  EXPECT_EQ(Binds(1), 1);
  EXPECT_EQ(Loads(2), 2);
  EXPECT_EQ(Binds(2), 1);
  cell.SetSecondTexture(3);
  EXPECT_EQ(Binds(2), 0);
  EXPECT_EQ(Binds(3), 1);
  // Slot 2 was freed by the second texture just before, so its single bind now comes from the base
  // texture.
  cell.SetBaseTexture(2, &Terrain);
  EXPECT_EQ(block.DrawFlags, 0u);
  EXPECT_EQ(Binds(1), 0);
  EXPECT_EQ(Binds(2), 1);

  cell.SetShape(2, &Terrain);
  EXPECT_EQ(cell.GetShape(), 2);
  Terrain.DeleteBlock(1, 2);
  // Deleting the block gives back the cells' references and leaves each slot the one load it began
  // with.
  for (int slot = 0; slot < 4; ++slot) {
    EXPECT_EQ(Binds(slot), 0) << slot;
    EXPECT_EQ(Loads(slot), 1) << slot;
  }
}

// References are taken only once a block is prepared. Deleting an unprepared block must release
// none, or the loads would fall below 1.
TEST_F(TerrainCellTexturesTest, UnpreparedCellsHoldNothing) {
  sTerrainCell& cell = Terrain.GetBlock(1, 2)->Cell(0, 0);
  cell.BaseTexture = 1;
  cell.SetSecondTexture(2);
  EXPECT_EQ(Binds(2), 0);
  Terrain.DeleteBlock(1, 2);
  EXPECT_EQ(Loads(1), 1);
  EXPECT_EQ(Loads(2), 1);
}

}  // namespace
