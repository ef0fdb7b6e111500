// Generation of the free-space map from terrain blocks, static-collision meshes and wall paths,
// and its clean-up: merged leaves, the five removal passes, duplicate triangles, one sector's
// generation, and a generated map that answers the same after a save and a reload.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "navigation/FreeSpaceMap.h"
#include "support/FsmTestMaps.h"
#include "terrain/Terrain.h"
#include "world/objects/FlagObject.h"
#include "world/MeshObjectFixture.h"
#include "world/objects/PathObject.h"

namespace {

using test_support::CTestMesh;

class FreeSpaceMapGenerateTest : public test_support::MeshObjectFixture {
 protected:
  void SetUp() override {
    MeshObjectFixture::SetUp();
    SavedMap = Manager->FreeSpaceMap;
    Manager->FreeSpaceMap = &World.Map;
  }
  void TearDown() override {
    for (int i = 0; i < 64 * 64; ++i) Manager->Terrain->Slots[i].Objects.Clear();
    Manager->FreeSpaceMap = SavedMap;
    MeshObjectFixture::TearDown();
  }

  // A block of the manager's terrain, every corner at height 0, every cell full.
  CTerrainBlock& Block(int x, int z) {
    Manager->Terrain->CreateBlock(x, z);
    CTerrainBlock* block = Manager->Terrain->GetBlock(x, z);
    EXPECT_NE(block, nullptr);
    return *block;
  }
  void Generate(int sx = -1, int sz = -1) {
    World.Map.Clear(-1, -1);
    World.Map.Generate(sx, sz, Manager);
  }
  int Triangles() const { return World.Map.TriangleList.Triangles.count; }

  // A mesh of the template at the position, colliding statically.
  CTestMesh* Obstacle(test_support::CTestMeshTemplate& t, const char* name, const Vector& at) {
    t.Has_static_collisions = 1;
    CTestMesh* mesh = MakeMesh(t, name);
    mesh->SetPosition(at);
    return mesh;
  }

  CPathObject* WallPath(const std::vector<Vector>& flags, bool looped) {
    auto* path = new CPathObject;
    std::snprintf(path->Name, sizeof path->Name, "Wall");
    Manager->GetScene()->AddChild(path);
    path->SetPosition(Vector(0, 0, 0));
    path->Wall_path = 1;
    path->Path_looped = looped;
    if (!Manager->IsOnPathsList(path)) Manager->AddObjectToPathsList(path);
    for (const Vector& at : flags) {
      auto* flag = new CFlagObject;
      path->AddChild(flag);
      flag->SetPosition(at);
    }
    return path;
  }

  test_support::CFsmTestWorld World;
  CFreeSpaceMap* SavedMap = nullptr;
};

// Every list holds a triangle once, every triangle is in some list, and every column's leaves
// lie apart.
void ExpectCleanMap(const CFreeSpaceMap& map) {
  std::set<int> named;
  for (int sx = 0; sx < 64; ++sx) {
    for (int sz = 0; sz < 64; ++sz) {
      const sFsmSector* sector = map.GetSector(sx, sz);
      if (!sector) continue;
      for (const sFsmCell& cell : sector->Cells) {
        for (int l = 0; l < cell.count; ++l) {
          const sFsmLeaf& leaf = map.Leaves[cell.first + l];
          std::set<int> list;
          for (int i = 0; i < leaf.count; ++i) {
            const int n = map.Indices[leaf.first + i];
            ASSERT_GE(n, 0);
            ASSERT_LT(n, map.TriangleList.Triangles.count);
            EXPECT_TRUE(list.insert(n).second) << "triangle " << n << " twice in a list";
            named.insert(n);
          }
          for (int k = 0; k < cell.count; ++k) {
            const sFsmLeaf& other = map.Leaves[cell.first + k];
            if (k == l) continue;
            EXPECT_TRUE(other.top < leaf.bottom || other.bottom > leaf.top);
            EXPECT_NE(other.top + 1, leaf.bottom) << "adjacent leaves left";
          }
        }
      }
    }
  }
  EXPECT_EQ(int(named.size()), map.TriangleList.Triangles.count);
}

TEST_F(FreeSpaceMapGenerateTest, TerrainBlocksGiveTheirGroundTriangles) {
  struct sCase {
    const char* name;
    void (*shape)(CTerrainBlock&);
    int triangles;
  };
  const sCase cases[] = {
      {"flat, one texture", [](CTerrainBlock&) {}, 2},
      // A flat block with a hole: the other 255 cells, each on its own.
      {"flat with a hole", [](CTerrainBlock& b) { b.Cell(3, 4).Flags = 1 << 6; }, 2 * 255},
      {"flat with a half cell", [](CTerrainBlock& b) { b.Cell(3, 4).Flags = 2 << 6; }, 2 * 255},
      // A texture square of 4 x 4 cells on a flat block with a hole elsewhere: one quad.
      {"flat with a texture square",
       [](CTerrainBlock& b) {
         b.Cell(0, 0).Flags = 1 << 6;
         for (int i = 4; i < 8; ++i)
           for (int j = 4; j < 8; ++j) {
             b.Cell(i, j).TextureSize = 4;
             b.Cell(i, j).TexturePosition = uint8_t((i - 4) << 4 | (j - 4));
           }
       },
       2 * (255 - 16 + 1)},
      {"uneven with a hole",
       [](CTerrainBlock& b) {
         b.Height(8, 8) = 3;
         b.Cell(10, 10).Flags = 1 << 6;
       },
       2 * 255},
  };
  for (const sCase& c : cases) {
    SCOPED_TRACE(c.name);
    Manager->Terrain->DeleteBlock(2, 3);
    CTerrainBlock& block = Block(2, 3);
    c.shape(block);
    Generate();
    EXPECT_EQ(Triangles(), c.triangles);
    ExpectCleanMap(World.Map);
    for (const sFsmTriangleInfo& info : World.Map.TriangleList.Infos) {
      EXPECT_EQ(info.kind, 1);
      EXPECT_GT(info.ny, 0) << "ground faces up";
    }
  }
  // Flat ground at 0 over the block: the height of any point on it.
  const Vector on(2 * 160 + 33, 10, 3 * 160 + 71, 1);
  EXPECT_NEAR(World.Map.GetHeightAt(on, nullptr, 0, nullptr), 0, 0.01);
}

TEST_F(FreeSpaceMapGenerateTest, MeshesGiveTheirObstacleTrianglesOrTheirBox) {
  test_support::CTestMeshTemplate& plain = Keep(new test_support::CTestMeshTemplate("Plain"));
  plain.AddFloor(0, 4, 0, 4, 1, 1);  // kind 1
  plain.AddFloor(0, 4, 0, 4, 2, 0);  // obstacle value 0: not in the map
  plain.AddFloor(0, 4, 0, 4, 3, 4);  // kind 4
  plain.model.bounds = CBoundingBox(CVector3(0, 0, 0), CVector3(4, 3, 4));
  Obstacle(plain, "Plain1", Vector(100, 0, 100));
  Generate();
  ASSERT_EQ(Triangles(), 4);
  std::multiset<int> kinds;
  for (const sFsmTriangleInfo& info : World.Map.TriangleList.Infos) kinds.insert(info.kind);
  EXPECT_EQ(kinds, (std::multiset<int>{1, 1, 4, 4}));
  for (const sFsmTriangle& t : World.Map.TriangleList.Triangles) {
    EXPECT_GE(t.a[0], 100);
    EXPECT_NE(t.a[1], 2) << "the obstacle value 0 floor";
  }
  ExpectCleanMap(World.Map);

  // FSM_uses_BB: with 12 triangles the box's 12; with 11 the mesh's own.
  for (int floors : {6, 5}) {
    test_support::CTestMeshTemplate& boxed =
        Keep(new test_support::CTestMeshTemplate(floors == 6 ? "Boxed12" : "Boxed10"));
    for (int k = 0; k < floors; ++k) boxed.AddFloor(0, 2, 0, 2, float(k), 1);
    boxed.model.bounds = CBoundingBox(CVector3(-1, 0, -1), CVector3(3, 8, 3));
    boxed.FSM_uses_BB = 1;
    CTestMesh* mesh = Obstacle(boxed, "Boxed", Vector(300, 0, 300));
    Generate();
    EXPECT_EQ(Triangles(), 4 + (floors == 6 ? 12 : 2 * floors)) << floors;
    if (floors == 6) {
      // The box's faces point out of it: the top up, the bottom down.
      int up = 0, down = 0;
      for (int i = 0; i < Triangles(); ++i) {
        const sFsmTriangle& t = World.Map.TriangleList.Triangles[i];
        if (t.a[0] < 250) continue;
        const float y = (t.a[1] + t.b[1] + t.c[1]) / 3;
        up += y == 8 && World.Map.TriangleList.Infos[i].ny > 0.99f;
        down += y == 0 && World.Map.TriangleList.Infos[i].ny < -0.99f;
      }
      EXPECT_EQ(up, 2);
      EXPECT_EQ(down, 2);
    }
    Manager->DeleteObject(mesh);
  }

  // A mirrored mesh keeps its winding: the box's top still faces up.
  test_support::CTestMeshTemplate& mirror = Keep(new test_support::CTestMeshTemplate("Mirror"));
  for (int k = 0; k < 6; ++k) mirror.AddFloor(0, 2, 0, 2, float(k), 1);
  mirror.model.bounds = CBoundingBox(CVector3(0, 0, 0), CVector3(2, 6, 2));
  mirror.FSM_uses_BB = 1;
  CTestMesh* mirrored = Obstacle(mirror, "Mirrored", Vector(500, 0, 500));
  mirrored->SetScale(Vector(-1, 1, 1));
  mirrored->SetPosition(Vector(500, 0, 500));
  ASSERT_LT(mirrored->renderMatrix.m[0], 0) << "the test needs a mirroring matrix";
  Generate();
  int outward = 0;
  for (int i = 0; i < Triangles(); ++i) {
    const sFsmTriangle& t = World.Map.TriangleList.Triangles[i];
    if (t.a[0] < 450) continue;
    const sFsmTriangleInfo& info = World.Map.TriangleList.Infos[i];
    // The normal points away from the box's centre (499, 3, 501).
    const float cx = (t.a[0] + t.b[0] + t.c[0]) / 3 - 499, cy = (t.a[1] + t.b[1] + t.c[1]) / 3 - 3,
                cz = (t.a[2] + t.b[2] + t.c[2]) / 3 - 501;
    outward += info.nx * cx + info.ny * cy + info.nz * cz > 0;
  }
  EXPECT_EQ(outward, 12);
}

TEST_F(FreeSpaceMapGenerateTest, WallPathsStandAlongTheirFlags) {
  const std::vector<Vector> flags = {Vector(100, 0, 100), Vector(140, 10, 100),
                                     Vector(140, 0, 140), Vector(100, 0, 140)};
  CPathObject* open = WallPath(flags, false);
  Generate();
  EXPECT_EQ(Triangles(), 2 * 3);
  // From 50 below the higher flag of a pair to 150 above it.
  float low = 1e9f, high = -1e9f;
  for (const sFsmTriangle& t : World.Map.TriangleList.Triangles)
    for (const float* p : {t.a, t.b, t.c}) low = std::min(low, p[1]), high = std::max(high, p[1]);
  EXPECT_EQ(low, -50);
  EXPECT_EQ(high, 160);
  // A ray across the first wall is stopped by it.
  float t = 1;
  EXPECT_EQ(World.Map.IntersectLine(Vector(120, 5, 90, 1), Vector(120, 5, 110, 1), &t, nullptr,
                                    INTERSECT_TURNOFF_CHARACTERS | INTERSECT_TURNOFF_DCMESHES,
                                    nullptr, nullptr, nullptr, nullptr),
            CI_WALL);
  EXPECT_NEAR(t, 0.5f, 0.01f);
  open->Path_looped = 1;
  Generate();
  EXPECT_EQ(Triangles(), 2 * 4) << "the looped path's closing pair";
}

TEST_F(FreeSpaceMapGenerateTest, AdjacentLeavesOfAColumnMergeWithBothLists) {
  World.Map.Clear(-1, -1);
  sFsmSector* sector = World.Map.MakeSector(0, 0);
  ASSERT_NE(sector, nullptr);
  // Column (0, 0): leaves [3, 3] listing 0, 1 and [4, 4] listing 1, 2; column (0, 1) after them.
  for (int k = 0; k < 3; ++k)
    World.Map.AddTriangle(CVector3(0, 0, 0), CVector3(1, float(k), 0), CVector3(0, 0, 1), false,
                          0, 1);
  World.Map.Leaves.Add(sFsmLeaf{3, 3, 0, 2});
  World.Map.Leaves.Add(sFsmLeaf{4, 4, 2, 2});
  World.Map.Leaves.Add(sFsmLeaf{9, 9, 4, 1});
  for (int n : {0, 1, 1, 2, 2}) World.Map.Indices.Add(n);
  sector->Cells[sFsmSector::ColumnIndex(0, 0)] = {0, 2};
  sector->Cells[sFsmSector::ColumnIndex(0, 1)] = {2, 1};
  World.Map.MergeAdjacentLeaves();
  const sFsmCell* column = World.Map.GetColumn(0, 0);
  ASSERT_NE(column, nullptr);
  ASSERT_EQ(column->count, 1);
  const sFsmLeaf& merged = World.Map.Leaves[column->first];
  EXPECT_EQ(merged.bottom, 3);
  EXPECT_EQ(merged.top, 4);
  std::multiset<int> list;
  for (int i = 0; i < merged.count; ++i) list.insert(World.Map.Indices[merged.first + i]);
  EXPECT_EQ(list, (std::multiset<int>{0, 1, 1, 2}));
  // The other column still reads its own leaf and list.
  const sFsmCell* other = World.Map.GetColumn(0, 1);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(World.Map.Leaves[other->first].bottom, 9);
  EXPECT_EQ(World.Map.Indices[World.Map.Leaves[other->first].first], 2);

  // The clean-up's passes in order; the duplicate 1 goes, and the two lists {1, 2}... share.
  Lines();
  World.Map.RemoveSuperfluousElements();
  const std::vector<std::string> lines = Lines();
  const char* const order[] = {"Removing duplicated triangle indices...",
                               "Removed 1 duplicated triangle indices.",
                               "Removing unused leaves...",
                               "Removing unused triangle indices...",
                               "Removing unused triangles...",
                               "Removing unused triangle indices' lists...",
                               "Leaves with same indices' lists: 0 / 2",
                               "Indices removed: 0 / 4"};
  size_t at = 0;
  for (const char* line : order) {
    auto found = std::find(lines.begin() + long(at), lines.end(), std::string(line));
    ASSERT_NE(found, lines.end()) << line;
    at = size_t(found - lines.begin()) + 1;
  }
  ExpectCleanMap(World.Map);
}

TEST_F(FreeSpaceMapGenerateTest, ATallTriangleBecomesOneLeafAndAnUnlistedTriangleGoes) {
  // A triangle through most of the column's height, and one that no list names.
  World.Map.Clear(-1, -1);
  World.Map.AddTriangle(CVector3(0, -5120, 0), CVector3(0, 5000, 0), CVector3(5, -5120, 5), false,
                        0, 1);
  World.Map.AddTriangle(CVector3(0, 0, 0), CVector3(0, 1, 0), CVector3(1, 0, 1), false, 0, 1);
  const CVector3 tall[3] = {CVector3(0, -5120, 0), CVector3(0, 5000, 0), CVector3(5, -5120, 5)};
  World.Map.InsertTriangle(tall, 0, nullptr);
  const int leavesBefore = World.Map.Leaves.count;
  World.Map.MergeAdjacentLeaves();
  EXPECT_EQ(World.Map.GetColumn(0, 0)->count, 1) << "one leaf from the bottom to the top";
  EXPECT_GT(leavesBefore, World.Map.Leaves.count);
  Lines();
  World.Map.RemoveSuperfluousElements();
  const std::vector<std::string> lines = Lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Removed 1 unused triangles."), lines.end());
  ExpectCleanMap(World.Map);
  EXPECT_EQ(World.Map.TriangleList.Triangles.count, 1);
}

// A mesh's floor or the ground on a boundary of the cells belongs to the cell below it: one who
// stands on it takes the cell above. A floor between boundaries still fills its own cell.
TEST_F(FreeSpaceMapGenerateTest, AFloorOnACellBoundaryFillsOnlyTheCellBelow) {
  const struct {
    const char* name;
    float y;
    int level;  // the only level of the column's leaf
  } cases[] = {{"Floor0", 0, CFreeSpaceMap::kHeightBias - 1},
               {"Floor5", 5, CFreeSpaceMap::kHeightBias},
               {"Floor2", 2.5f, CFreeSpaceMap::kHeightBias},
               // A hair above a boundary: still below, and not lost between the two cells.
               {"FloorHair", 0.005f, CFreeSpaceMap::kHeightBias - 1}};
  int x = 20;
  for (const auto& c : cases) {
    test_support::CTestMeshTemplate& t = Keep(new test_support::CTestMeshTemplate(c.name));
    t.AddFloor(1, 4, 1, 4, c.y, 1);
    t.model.bounds = CBoundingBox(CVector3(1, c.y, 1), CVector3(4, c.y, 4));
    Obstacle(t, c.name, Vector(float(x) * CFreeSpaceMap::kCellSize, 0, 100, 1));
    x += 2;
  }
  Generate();
  x = 20;
  for (const auto& c : cases) {
    const sFsmCell* column = World.Map.GetColumn(x, 20);
    ASSERT_NE(column, nullptr) << c.y;
    ASSERT_EQ(column->count, 1) << c.y;
    EXPECT_EQ(World.Map.Leaves.data[column->first].bottom, c.level) << c.y;
    EXPECT_EQ(World.Map.Leaves.data[column->first].top, c.level) << c.y;
    // Its height is found from the cell above, wherever it lies.
    const float px = float(x) * CFreeSpaceMap::kCellSize + 2;
    EXPECT_FLOAT_EQ(World.Map.GetHeightAt(Vector(px, c.y + 2.5f, 102, 1), nullptr, 0, nullptr),
                    c.y);
    const COctBox standing(COctElement(x, c.level + 1, 20), COctElement(x, c.level + 1, 20));
    const COctBox inside(COctElement(x, c.level, 20), COctElement(x, c.level, 20));
    EXPECT_TRUE(World.Map.Fits_TileOnly(standing, 0, nullptr, nullptr, nullptr)) << c.y;
    EXPECT_FALSE(World.Map.Fits_TileOnly(inside, 0, nullptr, nullptr, nullptr)) << c.y;
    x += 2;
  }
  // The ground at height 0 (a block of the manager's terrain) as well: who stands on it fits in
  // the cell above the boundary.
  Block(0, 0);
  Generate();
  const sFsmCell* ground = World.Map.GetColumn(1, 1);
  ASSERT_NE(ground, nullptr);
  ASSERT_EQ(ground->count, 1);
  EXPECT_EQ(World.Map.Leaves.data[ground->first].top, CFreeSpaceMap::kHeightBias - 1);
  const int level = CFreeSpaceMap::kHeightBias;
  EXPECT_TRUE(World.Map.Fits_TileOnly(COctBox(COctElement(1, level, 1), COctElement(2, level, 2)),
                                      0, nullptr, nullptr, nullptr));
  EXPECT_FLOAT_EQ(World.Map.GetHeightAt(Vector(7, 2.5f, 7, 1), nullptr, 0, nullptr), 0);
}

TEST_F(FreeSpaceMapGenerateTest, DuplicateTrianglesBecomeOne) {
  test_support::CTestMeshTemplate& plain = Keep(new test_support::CTestMeshTemplate("Twice"));
  plain.AddFloor(0, 4, 0, 4, 1, 1);
  plain.model.bounds = CBoundingBox(CVector3(0, 0, 0), CVector3(4, 1, 4));
  Obstacle(plain, "One", Vector(100, 0, 100));
  Obstacle(plain, "Two", Vector(100, 0, 100));
  Generate();
  EXPECT_EQ(Triangles(), 2);
  ExpectCleanMap(World.Map);
}

TEST_F(FreeSpaceMapGenerateTest, OneSectorReachesIntoTheFirstRowAndColumnOfItsNeighbours) {
  // A wall path across three sectors along x at z = 170 (sector row 1).
  WallPath({Vector(100, 0, 170), Vector(400, 0, 170)}, false);
  Generate(1, 1);
  const int z = int(170 / 5);
  EXPECT_NE(World.Map.GetColumn(32 + 5, z), nullptr) << "inside the sector";
  EXPECT_NE(World.Map.GetColumn(64, z), nullptr) << "the first column of the next sector";
  EXPECT_EQ(World.Map.GetColumn(65, z), nullptr);
  EXPECT_EQ(World.Map.GetColumn(31, z), nullptr) << "the sector before is not entered";
  ExpectCleanMap(World.Map);
}

TEST_F(FreeSpaceMapGenerateTest, FarAndBrokenTrianglesStayBounded) {
  // A triangle far outside the map, and one with a corner that is no number.
  World.Map.Clear(-1, -1);
  const CVector3 far[3] = {CVector3(-1e30f, -1e30f, -1e30f), CVector3(1e30f, 0, 0),
                           CVector3(0, 1e30f, 1e30f)};
  const int n = World.Map.AddTriangle(far[0], far[1], far[2], false, 0, 1);
  World.Map.InsertTriangle(far, n, nullptr);  // must end, without a wrapped leaf
  for (const sFsmLeaf& leaf : World.Map.Leaves) {
    EXPECT_LT(leaf.bottom, 2048);
    EXPECT_LT(leaf.top, 2048);
  }
  WallPath({Vector(100, 0, 100), Vector(NAN, 0, 100)}, false);
  Lines();
  Generate();
  EXPECT_EQ(Triangles(), 0);
  const std::vector<std::string> lines = Lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "FS map: a triangle with a corner that is not a number is skipped."),
            lines.end());
}

TEST_F(FreeSpaceMapGenerateTest, ASavedAndReloadedMapAnswersTheSame) {
  CTerrainBlock& block = Block(1, 1);
  for (int i = 0; i < 65; ++i)
    for (int j = 0; j < 65; ++j) block.Height(i, j) = float((i * 7 + j * 3) % 11);
  block.Cell(4, 4).Flags = 1 << 6;
  WallPath({Vector(200, 0, 200), Vector(260, 0, 230)}, false);
  Generate();
  ExpectCleanMap(World.Map);
  std::string bytes;
  World.Map.WriteBytes(bytes);
  test_support::CFsmTestWorld reloaded;
  ASSERT_TRUE(reloaded.Map.LoadFromBytes(reinterpret_cast<const uint8_t*>(bytes.data()),
                                         bytes.size(), "generated.data"));
  const int flags = INTERSECT_TURNOFF_CHARACTERS | INTERSECT_TURNOFF_DCMESHES;
  int standing = 0;
  for (float x = 165; x < 315; x += 13.7f) {
    for (float z = 165; z < 315; z += 11.3f) {
      const Vector p(x, 40, z, 1);
      const float h = World.Map.GetHeightAt(p, nullptr, flags, nullptr);
      EXPECT_EQ(h, reloaded.Map.GetHeightAt(p, nullptr, flags, nullptr)) << x << "," << z;
      float t1 = 2, t2 = 3;
      const Vector to(x + 30, -20, z + 17, 1);
      EXPECT_EQ(World.Map.IntersectLine(p, to, &t1, nullptr, flags, nullptr, nullptr, nullptr,
                                        nullptr),
                reloaded.Map.IntersectLine(p, to, &t2, nullptr, flags, nullptr, nullptr, nullptr,
                                           nullptr));
      EXPECT_EQ(t1, t2);
      // A two-cell-high box standing a little above the ground finds the same level in both.
      const int cx = int(x / 5), cz = int(z / 5);
      const COctBox box(COctElement(cx, 1027, cz), COctElement(cx, 1028, cz));
      COctElement c1 = box.min, c2 = box.min;
      const bool valid = World.Map.GetValidTile(&c1, box, 4, 0, nullptr, nullptr, nullptr);
      EXPECT_EQ(valid, reloaded.Map.GetValidTile(&c2, box, 4, 0, nullptr, nullptr, nullptr));
      EXPECT_EQ(c1.y, c2.y);
      standing += valid;
    }
  }
  EXPECT_GT(standing, 0);
  // The hole gives no ground: the height there comes from below or is none.
  const Vector hole(160 + 4 * 10 + 5, 40, 160 + 4 * 10 + 5, 1);
  EXPECT_EQ(World.Map.GetHeightAt(hole, nullptr, flags, nullptr), -FLT_MAX);
}

TEST_F(FreeSpaceMapGenerateTest, TheEditorModeGeneratesClearsOrAnswersModeLessOne) {
  Block(0, 0);
  EXPECT_EQ(World.Map.RunEditorMode(0, -1, -1, Manager), 0);
  EXPECT_EQ(Triangles(), 2);
  EXPECT_EQ(World.Map.RunEditorMode(1, -1, -1, Manager), 0);
  EXPECT_EQ(Triangles(), 0);
  EXPECT_EQ(World.Map.RunEditorMode(5, -1, -1, Manager), 4);
}

}  // namespace
