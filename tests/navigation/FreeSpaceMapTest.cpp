// The free-space map's data model (cells, sectors on the terrain slots, triangles, statistics,
// query contexts, copies) and its "freespacemap.data" file in every version, with the file's
// faults, the saved game's item and the game's archive.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/ChunkFile.h"
#include "core/FileSystem.h"
#include "core/LittleEndian.h"
#include "core/PakFile.h"
#include "navigation/FreeSpaceMap.h"
#include "properties/MainFeel.h"
#include "support/CapturedStderr.h"
#include "support/FeelSandbox.h"
#include "support/FsmTestMaps.h"
#include "support/PakBuilderRun.h"
#include "terrain/Terrain.h"
#include "world/manager/ObjectManager.h"

namespace {

namespace fs = std::filesystem;
using test_support::BuildFsmTestMap;
using test_support::CFsmTestWorld;
using test_support::FsmFileBytes;
using test_support::sFsmTestBlock;

using test_support::Captured;
using test_support::Has;

// Captured hands back only the printed text, so the load's result leaves the lambda through a
// local variable. The log is filled whether the load succeeds or fails, which lets the failure
// tests look for their error line.
bool LoadBytes(CFreeSpaceMap& map, const std::string& bytes, std::string* log = nullptr) {
  bool loaded = false;
  const std::string printed = Captured([&] {
    loaded = map.LoadFromBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                               "test.data");
  });
  if (log) *log = printed;
  return loaded;
}

// Two blocks over column (0, 0) at different heights and one of them over (1, 0) as well.
const std::vector<sFsmTestBlock> kTwoBlocks = {{0, 1024, 0, 1, 1025, 0, 1, 7},
                                              {0, 1030, 0, 0, 1030, 0, 3, 9}};

// Everything a file stores, compared between two maps.
void ExpectSameGeometry(const CFreeSpaceMap& a, const CFreeSpaceMap& b) {
  // A failed ASSERT leaves only this helper, not the calling test. The count checks come before
  // each loop because the loops index both maps with the first map's count.
  ASSERT_EQ(a.TriangleList.Triangles.count, b.TriangleList.Triangles.count);
  for (int i = 0; i < a.TriangleList.Triangles.count; ++i) {
    // The corners are compared bit for bit, so even a change from 0 to -0 in a stored coordinate
    // counts as a difference.
    EXPECT_EQ(std::memcmp(&a.TriangleList.Triangles[i], &b.TriangleList.Triangles[i],
                          sizeof(sFsmTriangle)), 0) << i;
    const sFsmTriangleInfo &p = a.TriangleList.Infos[i], &q = b.TriangleList.Infos[i];
    EXPECT_EQ(p.kind, q.kind) << i;
    EXPECT_EQ(p.material, q.material) << i;
    EXPECT_EQ(p.nx, q.nx) << i;
    EXPECT_EQ(p.ny, q.ny) << i;
    EXPECT_EQ(p.nz, q.nz) << i;
    EXPECT_EQ(p.d, q.d) << i;
  }
  ASSERT_EQ(a.Leaves.count, b.Leaves.count);
  for (int i = 0; i < a.Leaves.count; ++i) {
    EXPECT_EQ(a.Leaves[i].bottom, b.Leaves[i].bottom) << i;
    EXPECT_EQ(a.Leaves[i].top, b.Leaves[i].top) << i;
    EXPECT_EQ(a.Leaves[i].first, b.Leaves[i].first) << i;
    EXPECT_EQ(a.Leaves[i].count, b.Leaves[i].count) << i;
  }
  ASSERT_EQ(a.Indices.count, b.Indices.count);
  for (int i = 0; i < a.Indices.count; ++i) EXPECT_EQ(a.Indices[i], b.Indices[i]) << i;
  // The sectors form a 64 x 64 grid of 32 x 32 columns, which covers the 2048 cells along each
  // side.
  for (int sx = 0; sx < 64; ++sx) {
    for (int sz = 0; sz < 64; ++sz) {
      const sFsmSector* p = a.GetSector(sx, sz);
      const sFsmSector* q = b.GetSector(sx, sz);
      // Both maps must have a sector here or both must lack it; after that, testing p alone is
      // enough before either is read.
      ASSERT_EQ(p != nullptr, q != nullptr) << sx << "," << sz;
      if (!p) continue;
      for (int c = 0; c < sFsmSector::kColumns; ++c) {
        // The run's start is compared as well as its length, so a loader that reorders the leaves
        // fails even when each column would reach equal ones.
        ASSERT_EQ(p->Cells[c].first, q->Cells[c].first) << sx << "," << sz << " column " << c;
        ASSERT_EQ(p->Cells[c].count, q->Cells[c].count) << sx << "," << sz << " column " << c;
      }
    }
  }
}

// The state a refused load must leave behind: no geometry in the arrays and no sector left on the
// terrain slots. Stamps are not looked at.
bool IsEmpty(const CFreeSpaceMap& map) {
  return map.TriangleList.Triangles.count == 0 && map.TriangleList.Infos.count == 0 &&
         map.Leaves.count == 0 && map.Indices.count == 0 && map.GetSectorCount() == 0;
}

// ---------------------------------------------------------------------------------------------
// Cells, sectors and triangles

TEST(FreeSpaceMapCells, WorldCoordinatesGiveCellsClampedToTheMap) {
  // A cell is 5 units wide, so 10235 / 5 = 2047 is the last cell inside the map and 10240 gives
  // 2048, the outside cell. Values too low clamp to 0, while values too high and NaN go to 2048.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct {
    float x;
    int cell;
  } horizontal[] = {{0, 0},      {4.99f, 0},     {5, 1},       {-0.1f, 0},  {-1e30f, 0},
                    {10235, 2047}, {10240, 2048}, {1e30f, 2048}, {nan, 2048}, {inf, 2048},
                    {-inf, 0}};
  for (const auto& row : horizontal) {
    EXPECT_EQ(CFreeSpaceMap::CellX(row.x), row.cell) << row.x;
    EXPECT_EQ(CFreeSpaceMap::CellZ(row.x), row.cell) << row.x;
  }
  // Heights are shifted by 1024 cells so that y = 0 lies in the middle: 5115 / 5 + 1024 = 2047.
  // The quotient is rounded down, not toward zero, so -0.1 gives -1 + 1024 = 1023.
  struct {
    float y;
    int cell;
  } vertical[] = {{0, 1024},    {-0.1f, 1023}, {-5120, 0},   {-5121, 0},     {-1e30f, 0},
                  {5114.9f, 2046}, {5115, 2047}, {5120, 2048}, {1e30f, 2048}, {nan, 2048}};
  for (const auto& row : vertical) EXPECT_EQ(CFreeSpaceMap::CellY(row.y), row.cell) << row.y;
}

TEST(FreeSpaceMapCells, OnlyColumnsWithLeavesInAPresentSectorAreRead) {
  CFsmTestWorld world;
  CFreeSpaceMap& map = world.Map;
  EXPECT_EQ(map.GetColumn(0, 0), nullptr) << "no sector";
  sFsmSector* sector = map.MakeSector(0, 0);
  ASSERT_NE(sector, nullptr);
  EXPECT_EQ(world.TerrainHolder->GetBlockSlot(0, 0)->Sector, sector) << "hangs on the slot";
  EXPECT_EQ(sector->Cells[0].first, -1);
  EXPECT_EQ(sector->Cells[0].count, -1);
  EXPECT_EQ(map.GetColumn(0, 0), nullptr) << "a fresh column (count -1) is empty";
  // ColumnIndex(3, 5) is 3 * 32 + 5 = 101: x picks the row of 32 and z the place within it.
  sector->Cells[sFsmSector::ColumnIndex(3, 5)] = {0, 0};
  EXPECT_EQ(map.GetColumn(3, 5), nullptr) << "count 0 is empty";
  sector->Cells[sFsmSector::ColumnIndex(3, 5)] = {0, 1};
  EXPECT_EQ(map.GetColumn(3, 5), &sector->Cells[3 * 32 + 5]);
  // With every sector present, a null column below can come only from the coordinate check and not
  // from a missing sector.
  for (int x = 0; x < 64; ++x)
    for (int z = 0; z < 64; ++z) map.MakeSector(x, z);
  EXPECT_EQ(map.GetColumn(2048, 0), nullptr) << "the outside cell lies in no sector";
  EXPECT_EQ(map.GetColumn(0, 2048), nullptr);
  EXPECT_EQ(map.GetColumn(-1, 0), nullptr);
  EXPECT_EQ(map.MakeSector(64, 0), nullptr);
  EXPECT_EQ(map.MakeSector(0, -1), nullptr);
  // The refused MakeSector calls must not have hung a sector on the terrain's extra slot, which
  // stands for places outside the grid.
  EXPECT_EQ(world.TerrainHolder->ExtraSlot.Sector, nullptr);
}

TEST(FreeSpaceMapTriangles, PlanesReuseAndRemoval) {
  CFreeSpaceMap map;
  // Corners a and b coincide, so the cross product is zero and cannot be normalised. The plane
  // then falls back to the normal (1, 0, 0), which gives d = -3 for a.x = 3.
  const int degenerate = map.AddTriangle({3, 1, 2}, {3, 1, 2}, {6, 2, 4}, false, 5, 2);
  const sFsmTriangleInfo& info = map.TriangleList.Infos[degenerate];
  EXPECT_EQ(info.nx, 1);
  EXPECT_EQ(info.ny, 0);
  EXPECT_EQ(info.nz, 0);
  EXPECT_EQ(info.d, -3) << "d = -a.x";
  EXPECT_EQ(info.kind, 2);
  EXPECT_EQ(info.material, 5);
  // (b - a) x (c - a) of a floor at height 2 wound this way points down.
  const int floor = map.AddTriangle({0, 2, 0}, {1, 2, 0}, {0, 2, 1}, false, 0, 1);
  // The edges are (1, 0, 0) and (0, 0, 1), whose cross product is (0, -1, 0). With d = -(n . a),
  // the height of 2 gives d = -(-1 * 2) = 2.
  EXPECT_FLOAT_EQ(map.TriangleList.Infos[floor].ny, -1);
  EXPECT_FLOAT_EQ(map.TriangleList.Infos[floor].d, 2);
  // AddTriangle returns an index. With reuse asked for, it finds the equal triangle and returns
  // index 1 without growing the list, so the next new one gets index 2.
  EXPECT_EQ(map.AddTriangle({0, 2, 0}, {1, 2, 0}, {0, 2, 1}, true, 0, 1), floor) << "reused";
  EXPECT_EQ(map.AddTriangle({0, 2, 0}, {0, 2, 1}, {1, 2, 0}, true, 0, 1), 2)
      << "the same corners in another order are another triangle";
  EXPECT_EQ(map.AddTriangle({0, 2, 0}, {1, 2, 0}, {0, 2, 1}, false, 0, 1), 3) << "no reuse asked";
  // Removal closes the gap in the triangles, the infos and both contexts' stamps together, since
  // all of them are indexed by triangle number. The floor moves from index 1 to 0, so an index
  // kept from before a removal may name another triangle.
  map.RemoveTriangle(0);
  EXPECT_EQ(map.TriangleList.Triangles.count, 3);
  EXPECT_EQ(map.TriangleList.Infos.count, 3);
  EXPECT_EQ(map.Stamps.count, 3);
  EXPECT_EQ(map.PathfinderContext.Stamps.count, 3);
  EXPECT_FLOAT_EQ(map.TriangleList.Infos[0].ny, -1) << "the later entries moved down";
}

TEST(FreeSpaceMapTriangles, EachThreadsContextKeepsItsOwnVisitsAndOutputs) {
  CFreeSpaceMap map;
  map.AddTriangle({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, false, 0, 1);
  map.AddTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, false, 0, 1);
  // Each visit has its own stamp, and a triangle counts as visited when its stored stamp matches
  // the current one. This is why a new visit needs no pass over the marks.
  map.BeginVisit();
  map.MarkVisited(0);
  // The pointer is an identity for the test to compare; no character object stands behind it.
  CBaseCharacterObject* someone = reinterpret_cast<CBaseCharacterObject*>(&map);
  map.LastCharacter = someone;
  map.ResultKind = CI_CHARACTER;
  {
    // While the scope lives, Context() and the calls built on it use the pathfinder's stamps and
    // outputs. Its end brings the main context back, so one thread can play both parts here.
    CFsmQueryContextScope scope(FSM_CONTEXT_PATHFINDER);
    EXPECT_EQ(&map.Context(), &map.PathfinderContext);
    EXPECT_EQ(map.GetIntersectingCharacter(), nullptr);
    EXPECT_EQ(map.GetCollisionInfo(), CI_NONE);
    map.BeginVisit();
    EXPECT_FALSE(map.IsVisited(0)) << "the main thread's visit";
    map.MarkVisited(1);
    EXPECT_TRUE(map.IsVisited(1));
    float t = 0;
    // A real query under the pathfinder's context resets and writes that context's outputs, which
    // must not touch the character and result kind set above.
    map.IntersectLine(Vector(0, 0, 0, 1), Vector(1, 0, 0, 1), &t, nullptr, 0, nullptr, nullptr,
                      nullptr, nullptr);
  }
  // Triangle 0 was marked only in the main context and triangle 1 only in the pathfinder's, so
  // each answer shows whose stamps are being read.
  EXPECT_TRUE(map.IsVisited(0));
  EXPECT_FALSE(map.IsVisited(1));
  EXPECT_EQ(map.LastCharacter, someone) << "the other thread's query left it";
  EXPECT_EQ(map.GetCollisionInfo(), CI_CHARACTER);
  EXPECT_FALSE(map.IsVisited(7)) << "no such triangle";
  // The next stamp after INT32_MAX cannot be reached by counting up. BeginVisit has to start the
  // numbering again and drop the stored stamps, or an old mark could equal a new stamp.
  map.Stamp = INT32_MAX;
  map.BeginVisit();
  EXPECT_FALSE(map.IsVisited(0)) << "a wrapping stamp starts every triangle afresh";
}

// ---------------------------------------------------------------------------------------------
// Statistics and memory

TEST(FreeSpaceMapStatistics, EveryKindOnAHandBuiltMap) {
  CFsmTestWorld world;
  CFreeSpaceMap& map = world.Map;
  BuildFsmTestMap(map, kTwoBlocks);
  // Column (1, 0)'s leaf lists only 3 triangles.
  ASSERT_EQ(map.Leaves.count, 3);
  // Only the leaf's count shrinks; the index array keeps its 36 entries, so the sum over the
  // leaves and the size of the array now differ.
  map.Leaves.data[2].count = 3;
  // A corner within the float epsilon of a block's corner (0, 0, 0), and one that is not.
  map.AddTriangle({1e-7f, 0, 0}, {0, 0, 0}, {0.001f, 0, 0}, false, 0, 1);
  // Among these, 27 is 12 + 12 + 3 entries listed by the leaves, against 36 entries stored. The 25
  // is the blocks' 24 triangles plus the added one. The 17 is 8 + 8 distinct block corners plus
  // (0.001, 0, 0), because the corner at 1e-7 merges with the origin.
  const int expected[13] = {2, 3, 2, 27, 1, 1, 3, 36, 3, 12, 24, 25, 17};
  for (int kind = 0; kind < 13; ++kind)
    EXPECT_EQ(map.GetStatistic(kind), expected[kind]) << "kind " << kind;
  EXPECT_EQ(map.GetStatistic(13), 0);
  // The one present sector takes 9220 bytes, and each of the other 4095 of the 64 * 64 places
  // costs a 4-byte pointer, 25600 in all.
  EXPECT_EQ(map.GetSectorsMemorySize(), 9220 + 4095 * 4);
  // The size is counted in 4-byte words: 5 + 9 + 1 for each of the 25 triangles and 10 fixed ones,
  // so 385 * 4 = 1540.
  EXPECT_EQ(map.GetTriangleListMemorySize(), 4 * (5 * 25 + 9 * 25 + 25 + 10));
  // Three leaves of 12 bytes, 36 indices of 4 bytes and 24 fixed bytes make 204.
  EXPECT_EQ(map.GetLeavesMemorySize(), 12 * 3 + 4 * 36 + 24);
  EXPECT_EQ(map.GetMemorySize(), 25600 + 1540 + 204);
  // Far out, corners compare exactly; a NaN corner equals nothing.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The two corners at 2e9 are identical and count once, and the NaN corner counts as one more, so
  // 17 becomes 19.
  map.AddTriangle({nan, 0, 0}, {2e9f, 0, 0}, {2e9f, 0, 0}, false, 0, 1);
  EXPECT_EQ(map.GetStatistic(12), 19);
}

// ---------------------------------------------------------------------------------------------
// Sectors belong to the map that owns them

TEST(FreeSpaceMapOwnership, CopiesNeitherReadNorFreeTheOwnersSectors) {
  CFsmTestWorld world;
  BuildFsmTestMap(world.Map, kTwoBlocks);
  sFsmSector* sector = world.TerrainHolder->GetBlockSlot(0, 0)->Sector;
  ASSERT_NE(sector, nullptr);
  {
    // The copy lives in its own block, so both its Clear and its destructor have run before the
    // owner's sector is looked at again.
    CFreeSpaceMap copy(world.Map);
    EXPECT_EQ(copy.TriangleList.Triangles.count, 24);
    EXPECT_EQ(copy.Leaves.count, 3);
    EXPECT_EQ(copy.GetSectorCount(), 0) << "a copy reads no sectors";
    copy.Clear(-1, -1);
  }
  EXPECT_EQ(world.TerrainHolder->GetBlockSlot(0, 0)->Sector, sector);
  // This reads through the sector itself; a pointer left on the slot after its sector was freed
  // would pass the comparison above but not a memory checker here.
  EXPECT_EQ(world.Map.GetColumn(0, 0)->count, 2);

  // Assigning onto an owner copies the arrays and keeps the target's own sectors.
  CFsmTestWorld other;
  // Cell 40 lies in sector 40 / 32 = 1 on both axes, so this map's only sector is (1, 1) and
  // cannot be confused with the source's (0, 0).
  BuildFsmTestMap(other.Map, {{40, 1024, 40, 40, 1024, 40}});
  other.Map = world.Map;
  EXPECT_EQ(other.Map.TriangleList.Triangles.count, 24);
  EXPECT_NE(other.Map.GetSector(1, 1), nullptr);
  EXPECT_EQ(other.Map.GetSector(0, 0), nullptr);
  EXPECT_EQ(world.Map.GetSector(0, 0), sector);
  // Assignment must cope with source and target being one map: arrays emptied before the copy
  // would leave nothing to copy.
  other.Map = other.Map;
  EXPECT_EQ(other.Map.TriangleList.Triangles.count, 24) << "onto itself";
}

// The manager is made with new so that its destruction happens at a chosen point, inside the
// capture, where the map's removal lines can be read.
TEST(FreeSpaceMapOwnership, TheManagersMapOutlivesACopyAndFreesItsSectorsFirst) {
  auto* manager = new CObjectManager;
  ASSERT_TRUE(manager->FreeSpaceMap->OwnsSectors());
  BuildFsmTestMap(*manager->FreeSpaceMap, kTwoBlocks);
  auto* copy = new CFreeSpaceMap(*manager->FreeSpaceMap);
  delete copy;
  EXPECT_NE(manager->Terrain->GetBlockSlot(0, 0)->Sector, nullptr);
  // Statistic 1 is gathered through the sectors, so the 3 leaves show that deleting the copy left
  // the manager's sectors readable.
  EXPECT_EQ(manager->FreeSpaceMap->GetStatistic(1), 3);
  // The sectors are freed with the map, before the terrain that holds them goes (ASan).
  const std::string log = Captured([&] { delete manager; });
  EXPECT_TRUE(Has(log, "Removing fsmap = ")) << log;
  EXPECT_TRUE(Has(log, " sec.")) << log;
}

TEST(FreeSpaceMapOwnership, ClearingOneSectorFreesItAlone) {
  CFsmTestWorld world;
  // The two blocks lie in columns 0 and 40 along x, hence in sectors (0, 0) and (1, 0).
  BuildFsmTestMap(world.Map, {{0, 1024, 0, 0, 1024, 0}, {40, 1024, 0, 40, 1024, 0}});
  ASSERT_EQ(world.Map.GetSectorCount(), 2);
  const std::string log = Captured([&] { world.Map.Clear(0, 0); });
  EXPECT_TRUE(Has(log, "Clearing map [0,0]")) << log;
  EXPECT_TRUE(Has(log, "Map cleared in ")) << log;
  EXPECT_EQ(world.Map.GetSector(0, 0), nullptr);
  EXPECT_NE(world.Map.GetSector(1, 0), nullptr);
  EXPECT_EQ(world.Map.TriangleList.Triangles.count, 24) << "kept until the next clean-up";
}

// ---------------------------------------------------------------------------------------------
// The file

TEST(FreeSpaceMapFile, Version19KeepsEverythingButTheMarks) {
  CFsmTestWorld world;
  BuildFsmTestMap(world.Map, kTwoBlocks);
  // The mark is set to a nonzero value first, so the 0 read after loading shows that marks are not
  // stored and start clear.
  world.Map.GetSector(0, 0)->Marks[5].store(3);
  const std::string bytes = FsmFileBytes(world.Map, 19);
  CFsmTestWorld loaded;
  std::string log;
  ASSERT_TRUE(LoadBytes(loaded.Map, bytes, &log)) << log;
  EXPECT_TRUE(Has(log, "Loading freespace map: ver. 19 found, loader ver. 19...")) << log;
  ExpectSameGeometry(world.Map, loaded.Map);
  EXPECT_EQ(loaded.Map.GetSector(0, 0)->Marks[5].load(), 0);
  // Stamps are not part of the file, yet loading must size them for both contexts, because visits
  // index them by triangle number.
  EXPECT_EQ(loaded.Map.Stamps.count, 24);
  EXPECT_EQ(loaded.Map.PathfinderContext.Stamps.count, 24);
}

TEST(FreeSpaceMapFile, NoTrianglesMeansNoInfoRecordsAndNoSectorsMeansEmptyColumns) {
  CFsmTestWorld world;
  world.Map.Leaves.Add(sFsmLeaf{1024, 1024, 0, 0});
  // Cell 0 of sector (2, 3) is the map's column (2 * 32, 3 * 32) = (64, 96), which is read back
  // below.
  world.Map.MakeSector(2, 3)->Cells[0] = {0, 1};
  std::string bytes;
  world.Map.WriteBytes(bytes);
  // In order: the 3-byte tag, the version, the triangle count, the leaf count, one 12-byte leaf,
  // the index count, the sector count and one sector. A sector record is 8 bytes of coordinates
  // and 1024 columns of 8 bytes, 8200 in all.
  EXPECT_EQ(bytes.size(), 3u + 4 + 4 + 4 + 12 + 4 + 4 + 8200) << "n = 0 writes no infos";
  CFsmTestWorld loaded;
  ASSERT_TRUE(LoadBytes(loaded.Map, bytes));
  EXPECT_EQ(loaded.Map.GetColumn(64, 96)->count, 1);

  BuildFsmTestMap(world.Map, kTwoBlocks);
  world.Map.WriteBytes(bytes);
  // Cut the sectors off and say there are none.
  bytes.resize(bytes.size() - 8200);
  // With the only sector record cut off, the sector count is the last four bytes of the file.
  StoreI32(reinterpret_cast<uint8_t*>(&bytes[bytes.size() - 4]), 0);
  // The target still holds the map loaded before, so the sector count of 0 below also shows that a
  // load frees the sectors it replaces.
  ASSERT_TRUE(LoadBytes(loaded.Map, bytes));
  EXPECT_EQ(loaded.Map.TriangleList.Triangles.count, 24);
  EXPECT_EQ(loaded.Map.Leaves.count, 3);
  EXPECT_EQ(loaded.Map.Indices.count, 36);
  EXPECT_EQ(loaded.Map.GetSectorCount(), 0);
  EXPECT_EQ(loaded.Map.GetColumn(0, 0), nullptr);
}

TEST(FreeSpaceMapFile, ASectorStoredTwiceKeepsTheLastRecord) {
  CFsmTestWorld world;
  BuildFsmTestMap(world.Map, kTwoBlocks);
  std::string bytes;
  world.Map.WriteBytes(bytes);
  // The map has one sector and sector records end the file, so the last 8200 bytes are that whole
  // record.
  std::string second = bytes.substr(bytes.size() - 8200);
  // The second record's column (0, 0) names only its first leaf.
  StoreI32(reinterpret_cast<uint8_t*>(&second[8 + 4]), 1);
  bytes += second;
  // The sector count sits just before the records, which is now two records and four bytes from
  // the end.
  StoreI32(reinterpret_cast<uint8_t*>(&bytes[bytes.size() - 2 * 8200 - 4]), 2);
  CFsmTestWorld loaded;
  ASSERT_TRUE(LoadBytes(loaded.Map, bytes));
  EXPECT_EQ(loaded.Map.GetSectorCount(), 1);
  // Column (0, 0) takes the second record's count of 1. Column (1, 0) is the same in both records,
  // so it shows that the later one was read whole.
  EXPECT_EQ(loaded.Map.GetColumn(0, 0)->count, 1);
  EXPECT_EQ(loaded.Map.GetColumn(1, 0)->count, 1);
}

TEST(FreeSpaceMapFile, OlderVersionsConvertTheirTreeToTheSameSectors) {
  CFsmTestWorld world;
  // The blocks reach the places where a tree conversion can go astray: two leaves in one column, a
  // block over z = 33 to 64 that crosses from sector 1 into sector 2, and the map's last column in
  // sector (63, 63).
  BuildFsmTestMap(world.Map, {{0, 1024, 0, 1, 1025, 0, 1, 7},
                              {0, 1030, 0, 0, 1030, 0, 3, 9},
                              {700, 1000, 33, 702, 1000, 31 + 33, 4, 2},
                              {2047, 2000, 2047, 2047, 2000, 2047, 1, 1}});
  for (int version : {16, 17, 18}) {
    const std::string bytes = FsmFileBytes(world.Map, version);
    // The node count follows the 11-byte header and 56 bytes per triangle in each of these
    // versions. It gives the old size the converter must report: 16 bytes per node and 12 fixed
    // ones.
    const int nodes = int(LoadI32(reinterpret_cast<const uint8_t*>(bytes.data()) + 11 +
                                  56 * world.Map.TriangleList.Triangles.count));
    CFsmTestWorld loaded;
    std::string log;
    ASSERT_TRUE(LoadBytes(loaded.Map, bytes, &log)) << version << ": " << log;
    EXPECT_TRUE(Has(log, "FSM2TOI converter: old size = " + std::to_string(16 * nodes + 12) +
                             " bytes"))
        << log;
    EXPECT_TRUE(Has(log, "FSM2TOI converter: new size = " +
                             std::to_string(world.Map.GetSectorsMemorySize()) + " bytes"))
        << log;
    // The expected map is changed only after its bytes were written. Later passes write their
    // bytes from the changed map, so both sides still agree.
    if (version == 16) {
      // No kind in the oldest form: every triangle is an ordinary obstacle.
      for (sFsmTriangleInfo& info : world.Map.TriangleList.Infos) info.kind = 1;
    }
    ExpectSameGeometry(world.Map, loaded.Map);
  }
}

TEST(FreeSpaceMapFile, FormatsItCannotReadAreRefusedWithTheirLine) {
  CFsmTestWorld world;
  BuildFsmTestMap(world.Map, kTwoBlocks);
  const std::string good = FsmFileBytes(world.Map, 19);
  // The version is a 32-bit little-endian number straight after the 3-byte tag.
  auto withVersion = [&](int32_t version) {
    std::string bytes = good;
    StoreI32(reinterpret_cast<uint8_t*>(&bytes[3]), version);
    return bytes;
  };
  // Versions 16 to 19 are readable, so 15 and 20 test both edges. A version of -1 gets the
  // unreleased line rather than the old one. The last case has the right tag but only one of the
  // version's four bytes.
  struct {
    std::string bytes;
    const char* line;
  } cases[] = {
      {withVersion(15), "Freespace map in old format - cannot load."},
      {withVersion(20), "Freespace map in unreleased format - cannot load."},
      {withVersion(-1), "Freespace map in unreleased format - cannot load."},
      {"FSX" + good.substr(3), "Freespace map in unrecognized or unsupported format."},
      {"FS", "Freespace map in unrecognized or unsupported format."},
      {"FSM\x13", "ends before its version"},
  };
  for (const auto& c : cases) {
    CFsmTestWorld loaded;
    // The target is filled beforehand, so finding it empty afterwards proves that a refused file
    // also clears the map that was there.
    BuildFsmTestMap(loaded.Map, kTwoBlocks);
    std::string log;
    EXPECT_FALSE(LoadBytes(loaded.Map, c.bytes, &log));
    EXPECT_TRUE(Has(log, c.line)) << log;
    EXPECT_TRUE(IsEmpty(loaded.Map)) << c.line;
  }
}

// Every count, run, number and tree link a file gives is checked: each case breaks one of them
// in a file that is sound otherwise, and the load leaves an empty map with an error line.
TEST(FreeSpaceMapFile, ABrokenFileLeavesAnEmptyMap) {
  CFsmTestWorld world;
  BuildFsmTestMap(world.Map, {{0, 1024, 0, 0, 1024, 0}});
  const std::string good = FsmFileBytes(world.Map, 19);
  // The layout of this map: 12 triangles, one leaf of 12 entries, one sector.
  const size_t leafAt = 11 + 12 * 56 + 4, indicesAt = leafAt + 12 + 4, sectorAt = indicesAt + 48 + 4;
  // Each case overwrites one 32-bit value in a copy of the good file, so nothing else can cause
  // the refusal. The sums above put the leaf at byte 687, the indices at 703 and the sector at
  // 755.
  auto patched = [&](size_t at, int32_t value) {
    std::string bytes = good;
    StoreI32(reinterpret_cast<uint8_t*>(&bytes[at]), value);
    return bytes;
  };
  // A leaf's first four bytes hold two 16-bit heights, bottom in the low half and top in the high
  // half; its first index and its count follow at 4 and 8.
  auto heights = [&](uint16_t bottom, uint16_t top) {
    return patched(leafAt, int32_t(uint32_t(bottom) | uint32_t(top) << 16));
  };
  // The old tree: node 0 splits at (1024, 1024) into nodes given as children; its first child
  // names itself again, or lies outside the nodes, or is a column naming leaves outside.
  CFsmTestWorld tiny;
  BuildFsmTestMap(tiny.Map, {{0, 1024, 0, 0, 1024, 0}});
  const std::string old = FsmFileBytes(tiny.Map, 17);
  const size_t nodesAt = 11 + 12 * 56 + 4;
  // Offsets count from the first node. An offset of -4 wraps in size_t, and the addition wraps
  // back to land on the node count just before it.
  auto oldPatched = [&](size_t at, int32_t value) {
    std::string bytes = old;
    StoreI32(reinterpret_cast<uint8_t*>(&bytes[nodesAt + at]), value);
    return bytes;
  };
  const int32_t nodeCount = LoadI32(reinterpret_cast<const uint8_t*>(old.data()) + nodesAt - 4);
  // The single column's entry is the last node the builder made along the lower corner.
  int32_t entry = -1;
  // Nodes are 16 bytes each. The last one with a zero first byte and a zero 16-bit value at offset
  // 6 is the column entry; its leaf count at offset 12 is raised to 2 below.
  for (int32_t n = 0; n < nodeCount; ++n) {
    const uint8_t* node = reinterpret_cast<const uint8_t*>(old.data()) + nodesAt + 16 * n;
    if (node[0] == 0 && LoadU16(node + 6) == 0) entry = n;
  }
  ASSERT_GE(entry, 0);
  // Most values sit just past a limit: a first index of 1 with 12 entries ends at 13 of 12,
  // triangle 12 follows the last one, 11, and height 2048 is above the top cell 2047. The large
  // counts test the size arithmetic: 0x10000000 nodes of 16 bytes make 2^32, which is 0 in 32
  // bits. A child at nodeCount - 3 has only three nodes left from there, and a child of 0 would
  // make a walk down the tree endless.
  struct {
    std::string bytes;
    const char* what;
  } cases[] = {
      {good.substr(0, good.size() - 1), "sector count"},
      {good.substr(0, 11 + 100), "triangle count"},
      {patched(7, -1), "triangle count"},
      {patched(7, 0x7FFFFFFF), "triangle count"},
      {patched(leafAt - 4, 0x10000000), "leaf count"},
      {patched(leafAt + 8, 13), "index array"},
      {patched(leafAt + 4, -1), "index array"},
      {patched(leafAt + 4, 1), "index array"},
      {heights(1025, 1024), "heights"},
      {heights(1024, 2048), "heights"},
      {patched(indicesAt + 8, 12), "names no triangle"},
      {patched(indicesAt + 8, -1), "names no triangle"},
      {patched(sectorAt - 4, 2), "sector count"},
      {patched(sectorAt, 64), "outside the terrain"},
      {patched(sectorAt + 4, -1), "outside the terrain"},
      {patched(sectorAt + 8, 1), "leaf array"},
      {patched(sectorAt + 8 + 4, 2), "leaf array"},
      {oldPatched(8, 0), "column tree"},
      {oldPatched(8, nodeCount - 3), "column tree"},
      {oldPatched(8, -4), "column tree"},
      {oldPatched(16 * entry + 12, 2), "column tree"},
      {oldPatched(-4, 0x10000000), "node count"},
  };
  for (const auto& c : cases) {
    CFsmTestWorld loaded;
    std::string log;
    EXPECT_FALSE(LoadBytes(loaded.Map, c.bytes, &log)) << c.what;
    EXPECT_TRUE(Has(log, c.what)) << c.what << ": " << log;
    EXPECT_TRUE(IsEmpty(loaded.Map)) << c.what;
  }
  // The untouched files load.
  CFsmTestWorld loaded;
  // Both unpatched files load, so each refusal above comes from its patch. The second load also
  // replaces the first one's map.
  EXPECT_TRUE(LoadBytes(loaded.Map, good));
  EXPECT_TRUE(LoadBytes(loaded.Map, old));
}

// ---------------------------------------------------------------------------------------------
// The saved game's item and the game's archive

class FreeSpaceMapFilesTest : public test_support::FeelSandbox {
 protected:
  // The base class sets up the sandbox first, as the scenes folder is asked for afterwards. Game
  // mode is switched off so that saving and loading use loose files, and the folder must exist
  // before the map is saved into it.
  void SetUp() override {
    FeelSandbox::SetUp();
    SavedGameMode = gFileSystem.IsGameMode();
    gFileSystem.SetGameMode(false);
    BuildFsmTestMap(World.Map, kTwoBlocks);
    Scenes = gMainFeel->GetScenesDirectory();
    MapPath = Scenes + "\\cave.scene\\freespacemap.data";
    fs::create_directories(Program() / "Scenes" / "cave.scene");
    ASSERT_TRUE(World.Map.Save(MapPath.c_str()));
  }
  // The archive entries, the game mode and the data root are global and would carry over into
  // later tests, so they are put back before the sandbox goes.
  void TearDown() override {
    gFreeSpaceMapsPak.ClearEntries();
    gFileSystem.SetGameMode(SavedGameMode);
    gFileSystem.SetDataRoot(".");
    FeelSandbox::TearDown();
  }

  // The "FMap" chunk of a chunk file, written from the map or read into it.
  bool Transfer(int mode, CFreeSpaceMap& map, const std::string& file) {
    // SerializeFile serves both directions, and the mode given to Open decides which. The result
    // speaks for the chunk file alone; whether the map itself loaded must be seen from the map or
    // the log.
    CChunkFile chunks;
    if (!chunks.Open(mode, file.c_str())) return false;
    chunks.BeginChunk("FMap");
    map.SerializeFile(chunks);
    chunks.EndChunk("FMap");
    return chunks.Close();
  }

  CFsmTestWorld World;
  std::string Scenes, MapPath;
  bool SavedGameMode = true;
};

TEST_F(FreeSpaceMapFilesTest, ASavedFileReloadsAndAFailedSaveSaysSo) {
  CFsmTestWorld loaded;
  ASSERT_TRUE(loaded.Map.Load(MapPath.c_str()));
  ExpectSameGeometry(World.Map, loaded.Map);
  // The path is remembered on loading, and a saved game later stores it in place of the geometry.
  EXPECT_EQ(loaded.Map.FilePath, MapPath);
  // A file stands where the folder should be.
  const std::string nowhere = (Program() / "Scenes" / "cave.scene" / "freespacemap.data" /
                               "freespacemap.data").string();
  std::string log = Captured([&] { EXPECT_FALSE(World.Map.Save(nowhere.c_str())); });
  EXPECT_TRUE(Has(log, "could not be written")) << log;
  // The map was full before this call, so its being empty afterwards shows that a missing file
  // also discards the old geometry.
  log = Captured([&] { EXPECT_FALSE(loaded.Map.Load(nowhere.c_str())); });
  EXPECT_TRUE(Has(log, "Freespace map loader: File " + nowhere + " does not exist.")) << log;
  EXPECT_TRUE(IsEmpty(loaded.Map));
}

TEST_F(FreeSpaceMapFilesTest, ASavedGameStoresOnlyThePathAndReloadsTheMapFromIt) {
  CFsmTestWorld loaded;
  ASSERT_TRUE(loaded.Map.Load(MapPath.c_str()));
  const std::string save = (Home() / "fmap.chunks").string();
  ASSERT_TRUE(Transfer(CChunkFile::MODE_WRITE, loaded.Map, save));
  const std::string bytes = ReadFile(save);
  EXPECT_TRUE(Has(bytes, "File")) << bytes;
  EXPECT_TRUE(Has(bytes, "\\cave.scene\\freespacemap.data")) << "below the scenes folder";
  EXPECT_FALSE(Has(bytes, Scenes + "\\cave")) << "not the scenes folder itself";
  // The geometry could not fit: 24 triangles of 56 bytes alone would take 1344.
  EXPECT_LT(bytes.size(), 100u) << "no geometry";
  CFsmTestWorld restored;
  // The geometry comes from the map file named in the save, so that file must still be on disk
  // when the game is restored.
  ASSERT_TRUE(Transfer(CChunkFile::MODE_READ, restored.Map, save));
  ExpectSameGeometry(World.Map, restored.Map);
}

TEST_F(FreeSpaceMapFilesTest, ASavedPathOutsideTheScenesFolderIsRefused) {
  // A valid entry starts with one backslash and stays below the scenes folder. These climb out of
  // it, name a drive, lack the leading backslash or name a network share.
  for (const char* stored : {"\\..\\..\\secret.data", "c:\\maps\\freespacemap.data",
                             "cave.scene\\freespacemap.data", "\\\\server\\share\\x.data"}) {
    const std::string save = (Home() / "bad.chunks").string();
    {
      CChunkFile chunks;
      ASSERT_TRUE(chunks.Open(CChunkFile::MODE_WRITE, save.c_str()));
      chunks.BeginChunk("FMap");
      char text[260];
      std::snprintf(text, sizeof text, "%s", stored);
      // The length passed includes the terminating zero, hence the + 1.
      chunks.ItemString("File", text, int(std::strlen(text) + 1));
      chunks.EndChunk("FMap");
      ASSERT_TRUE(chunks.Close());
    }
    CFsmTestWorld restored;
    BuildFsmTestMap(restored.Map, kTwoBlocks);
    // Transfer's result is left unused because it reports on the chunk file, which is well formed;
    // the refusal shows in the log and in the emptied map.
    std::string log = Captured([&] { Transfer(CChunkFile::MODE_READ, restored.Map, save); });
    EXPECT_TRUE(Has(log, "outside the scenes folder")) << stored << ": " << log;
    EXPECT_TRUE(IsEmpty(restored.Map)) << stored;
  }
}

TEST_F(FreeSpaceMapFilesTest, TheGameReadsTheMapFromTheBuiltArchive) {
  const fs::path out = Root / "paks";
  // The builder helper checks with fatal assertions of its own, and without this wrapper a failure
  // inside it would not stop the test.
  ASSERT_NO_FATAL_FAILURE(test_support::RunPakBuilder(Program(), out));
  ASSERT_TRUE(gFreeSpaceMapsPak.Load((out / "freespacemaps.pak").c_str()));
  // The loose file goes once the archive holds it, so a successful load can only have come from
  // the archive.
  fs::remove(Program() / "Scenes" / "cave.scene" / "freespacemap.data");
  gFileSystem.SetDataRoot(Program().c_str());
  gFileSystem.SetGameMode(true);
  // The map is asked for by its full path below the data root, as for a loose file; finding the
  // matching archive entry is left to the file system in game mode.
  CFsmTestWorld loaded;
  const std::string path = Program().string() + "\\Scenes\\cave.scene\\freespacemap.data";
  std::string log;
  bool ok = false;
  log = Captured([&] { ok = loaded.Map.Load(path.c_str()); });
  ASSERT_TRUE(ok) << log;
  ExpectSameGeometry(World.Map, loaded.Map);
}

}  // namespace
