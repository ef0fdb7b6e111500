// The free-space map's tile queries on built maps: standing places, fits, lines of cells, the
// nearest wall, the floor under a cell, tile-box movement and the column reservations; and the
// path finder thread's tile queries against the frame's snapshot.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <thread>
#include <vector>

#include "characters/BaseCharacterObject.h"
#include "navigation/FreeSpaceMap.h"
#include "properties/GlobalFeel.h"
#include "properties/SceneMainFeel.h"
#include "support/FsmTestMaps.h"
#include "terrain/Terrain.h"
#include "world/MeshObjectFixture.h"

namespace {

using test_support::BuildFsmTestMap;
using test_support::sFsmTestBlock;

// A character that draws nothing. The tests use it for its tile box, its position and its Dead
// flag.
class CTileCharacter : public CBaseCharacterObject {
 public:
  void Draw(int) override {}
};

// Both corners are inclusive cell indices, so y 1024..1025 is a box two cells high. A cell is 5
// units wide, and level 1024 starts at world y 0, which makes column 800 span world 4000..4005.
COctBox Tiles(int x0, int y0, int z0, int x1, int y1, int z1) {
  return COctBox(COctElement(x0, y0, z0), COctElement(x1, y1, z1));
}

// The ground: one level of cells (1023, world y -5..0) under columns 790..820 x 790..810.
const sFsmTestBlock kGround{790, 1023, 790, 820, 1023, 810};

// A character two cells high on column (800, 800) standing on the ground.
const COctBox kStanding = Tiles(800, 1024, 800, 800, 1025, 800);

class FreeSpaceMapTilesTest : public test_support::MeshObjectFixture {
 protected:
  // Points the manager and the scene global at this fixture's own map and settings, keeping the
  // old pointers. The base set-up has to come first, because Manager is used right after it. Each
  // test starts on the plain ground and may build another map over it.
  void SetUp() override {
    MeshObjectFixture::SetUp();
    SavedMap = Manager->FreeSpaceMap;
    Manager->FreeSpaceMap = &Map();
    SavedScene = gSceneMainFeel;
    gSceneMainFeel = &Scene;
    BuildFsmTestMap(Map(), {kGround});
  }
  // Puts the saved pointers back before the base fixture is torn down, so that neither the manager
  // nor the global is left pointing at members of a finished test.
  void TearDown() override {
    gSceneMainFeel = SavedScene;
    Manager->FreeSpaceMap = SavedMap;
    MeshObjectFixture::TearDown();
  }
  CFreeSpaceMap& Map() { return World.Map; }

  CTileCharacter* AddCharacter(const char* name, const COctBox& tiles) {
    // The cast holds because Heroes is a template for CTileCharacter.
    auto* c = static_cast<CTileCharacter*>(Spawn(Heroes, name));
    // Box and position are both set by hand and have to agree. Cell (800, 1024, 800) gives the
    // position (4002.5, 2.5, 4002.5), which is where the walking tests start.
    c->TileBox = tiles;
    // Its position in the middle of its lowest cell, so that the box moves with it cell by cell.
    c->Position = Vector((tiles.min.x + 0.5f) * 5, (tiles.min.y - 1024 + 0.5f) * 5,
                         (tiles.min.z + 0.5f) * 5, 1);
    // Listing the character comes last, once its box is in place; from here on the queries can
    // meet it as an obstacle.
    Manager->AddObjectToCharactersList(c);
    return c;
  }

  // GetValidTile for the box standing with its lowest cell on the cell; the cell's y after it to
  // *y.
  bool Valid(const COctBox& box, int range, int flags, int* y = nullptr) {
    // GetValidTile moves the cell it is given, so it works on a copy. When no level is found the
    // cell keeps its starting y, which the failing cases below rely on.
    COctElement cell = box.min;
    const bool ok = Map().GetValidTile(&cell, box, range, flags, nullptr, nullptr, nullptr);
    if (y) *y = cell.y;
    return ok;
  }

  test_support::CFsmTestWorld World;
  CSceneMainFeel Scene;
  CSceneMainFeel* SavedScene = nullptr;
  CFreeSpaceMap* SavedMap = nullptr;
  test_support::CFileTemplate<CTileCharacter>& Heroes =
      Keep(new test_support::CFileTemplate<CTileCharacter>(
          "HeroT", "templates\\hero.tmpdata", CBaseTemplate::UNIQUE_NONE,
          "CBaseCharacterObject"));
};

// Leaves the map's own cells to decide the answer, with characters and dynamic meshes out of the
// query.
constexpr int kNoObjects = INTERSECT_TURNOFF_CHARACTERS | INTERSECT_TURNOFF_DCMESHES;

TEST_F(FreeSpaceMapTilesTest, GetValidTileNeedsAFreeLevelAboveABlockedOne) {
  // A wall ten cells high on column 810.
  BuildFsmTestMap(Map(), {kGround, {810, 1024, 800, 810, 1033, 800}});
  // The range counts levels both up and down from the box's lowest cell. The wall's top cell is
  // 1033, so its first standing level is 1034, eight above 1026: range 3 ends at 1029 and fails,
  // range 8 just reaches it. From 1030 in the air, range 3 goes down to 1027 and misses the
  // ground's level 1024.
  const struct {
    const char* name;
    COctBox box;
    int range;
    bool valid;
    int y;
  } cases[] = {
      {"standing on the ground, range 0", kStanding, 0, true, 1024},
      {"in the air", Tiles(800, 1030, 800, 800, 1031, 800), 0, false, 1030},
      {"in the air, within reach of nothing", Tiles(800, 1030, 800, 800, 1031, 800), 3, false,
       1030},
      {"one level into the ground steps up", Tiles(800, 1023, 800, 800, 1024, 800), 1, true,
       1024},
      {"one level above the ground steps down", Tiles(800, 1025, 800, 800, 1026, 800), 1, true,
       1024},
      {"buried in the wall to the top of the range", Tiles(810, 1026, 800, 810, 1027, 800), 3,
       false, 1026},
      {"out of the wall with a range past its top", Tiles(810, 1026, 800, 810, 1027, 800), 8,
       true, 1034},
      {"a range beyond the grid is cut to it", kStanding, INT_MAX, true, 1024},
  };
  for (const auto& c : cases) {
    // The start value is no level of the grid, so a y that was not written would show up.
    int y = -1;
    EXPECT_EQ(Valid(c.box, c.range, kNoObjects, &y), c.valid) << c.name;
    EXPECT_EQ(y, c.y) << c.name;
  }
}

TEST_F(FreeSpaceMapTilesTest, GetValidTileAndItsFlyingTwinCountObjectsAndMarks) {
  // The character's box and the queried one are the same cells, so only the flags and the ignored
  // object can make the place free.
  CTileCharacter* other = AddCharacter("Other", Tiles(800, 1024, 801, 800, 1025, 801));
  const COctBox beside = Tiles(800, 1024, 801, 800, 1025, 801);
  EXPECT_FALSE(Valid(beside, 0, 0)) << "a character stands there";
  EXPECT_TRUE(Valid(beside, 0, INTERSECT_TURNOFF_CHARACTERS));
  // The fifth argument is an object to leave out of the test. The flags are 0 here, so characters
  // do count and the exclusion alone frees the place.
  EXPECT_TRUE(Map().GetValidTile_Flying(beside.min, beside, 0, nullptr, other, nullptr));
  other->Dead = 1;
  EXPECT_TRUE(Valid(beside, 0, 0)) << "the dead lie out of the way";
  // INTERSECT_DEAD brings dead characters back in as obstacles.
  EXPECT_FALSE(Valid(beside, 0, INTERSECT_DEAD));

  // The door's floors at y 0 and 1 over columns 799..800.
  Door.Has_dynamic_collisions = 1;
  // The last argument is the floor's kind. The kind 2 floor at y 1 lies inside level 1024 (world y
  // 0..5), while the kind 3 floor at y 0 is level with the bottom of the box.
  Door.AddFloor(-1, 1, -1, 1, 1, 2);
  Door.AddFloor(-1, 1, -1, 1, 0, 3);
  Door.model.bounds = CBoundingBox(CVector3(-1, 0, -1), CVector3(1, 1, 1));
  test_support::CTestMesh* mesh = MakeMesh(Door);
  // World box and tile box are filled in by hand and must describe the same place: 3999 falls in
  // column 799 and 4001 in column 800, and heights 0..1 are both in level 1024.
  mesh->worldBox = CBoundingBox(CVector3(3999, 0, 3999), CVector3(4001, 1, 4001));
  mesh->tileBox = Tiles(799, 1024, 799, 800, 1024, 800);
  Manager->AddObjectToDCMeshesList(mesh);
  EXPECT_FALSE(Valid(kStanding, 0, 0)) << "the door's kind 2 floor";
  EXPECT_TRUE(Valid(kStanding, 0, INTERSECT_TURNOFF_DCMESHES));
  EXPECT_FALSE(Map().GetValidTile_Flying(kStanding.min, kStanding, 0, nullptr, nullptr, nullptr));
  // Naming the mesh as the ignored object has the same effect as switching off dynamic meshes, but
  // for this one mesh.
  EXPECT_TRUE(Map().GetValidTile_Flying(kStanding.min, kStanding, 0, nullptr, mesh, nullptr));
  EXPECT_FALSE(Map().Fits_TileOnly(kStanding, 0, nullptr, nullptr, nullptr));
  EXPECT_TRUE(Map().Fits_TileOnly(kStanding, 0, nullptr, mesh, nullptr));
  EXPECT_FALSE(Map().Fits_TileOnly(Tiles(800, 1023, 800, 800, 1023, 800), kNoObjects, nullptr,
                                   nullptr, nullptr))
      << "the ground";

  // Both corners are the same point, so the reservation covers the single column (800, 800). It
  // blocks just those queries that pass INTERSECT_USE_MARKS.
  Map().SetMark(Vector(4001, 0, 4001, 1), Vector(4001, 0, 4001, 1), true);
  EXPECT_FALSE(Valid(kStanding, 0, kNoObjects | INTERSECT_USE_MARKS));
  EXPECT_TRUE(Valid(kStanding, 0, kNoObjects));
  EXPECT_FALSE(Map().GetValidTile_Flying(kStanding.min, kStanding,
                                         kNoObjects | INTERSECT_USE_MARKS, nullptr, nullptr,
                                         nullptr));
  EXPECT_TRUE(
      Map().GetValidTile_Flying(kStanding.min, kStanding, kNoObjects, nullptr, nullptr, nullptr));
  // The cell handed over is the free one at 1024 while the box starts at 1023, so the box decides.
  // GetValidTile with a range of 1 would have stepped up from there.
  EXPECT_FALSE(Map().GetValidTile_Flying(kStanding.min, Tiles(800, 1023, 800, 800, 1024, 800),
                                         kNoObjects, nullptr, nullptr, nullptr))
      << "no level search: the box is in the ground";
}

TEST_F(FreeSpaceMapTilesTest, AMeshFloorUnderTheBoxOnlyTouchesItButOneRaisedIntoItBlocks) {
  // A deck flush with the cells' floor over columns 799..800, and one half a unit higher over
  // columns 801..802; the mesh's cells reach level 1024 over both.
  Door.Has_dynamic_collisions = 1;
  Door.AddFloor(-1, 1, -1, 1, 0);
  // At x 9..11 from the mesh's origin this deck covers world 4009..4011, the last unit of column
  // 801 and the first of column 802.
  Door.AddFloor(9, 11, -1, 1, 0.5f);
  Door.model.bounds = CBoundingBox(CVector3(-1, 0, -1), CVector3(11, 0.5f, 1));
  test_support::CTestMesh* mesh = MakeMesh(Door);
  mesh->worldBox = CBoundingBox(CVector3(3999, 0, 3999), CVector3(4011, 0.5f, 4001));
  // The tile box overlaps the queried boxes on both decks. Cells alone would therefore block both
  // places, and the height of the triangles has to tell them apart.
  mesh->tileBox = Tiles(799, 1023, 799, 802, 1024, 800);
  Manager->AddObjectToDCMeshesList(mesh);
  EXPECT_TRUE(Map().Fits_TileOnly(kStanding, 0, nullptr, nullptr, nullptr))
      << "standing on the flush deck";
  // Level 1024 begins at y 0 and this deck lies at 0.5, inside the box rather than under it.
  const COctBox onRaised = Tiles(802, 1024, 800, 802, 1025, 800);
  EXPECT_FALSE(Map().Fits_TileOnly(onRaised, 0, nullptr, nullptr, nullptr))
      << "the raised deck reaches into the box";
  int y = 0;
  EXPECT_TRUE(Valid(kStanding, 0, 0, &y));
  EXPECT_EQ(y, 1024);
}

TEST_F(FreeSpaceMapTilesTest, WaterUnderTheFloorFailsWithTheSwitchAndTheFlag) {
  ASSERT_TRUE(World.TerrainHolder->CreateBlock(25, 25));
  // Column (800, 800) takes its water from the first cell of this terrain block. The second
  // texture decides whether there is water at all: setting it to 0 at the end of the test removes
  // the water although WaterLevel stays.
  sTerrainCell& cell = World.TerrainHolder->GetBlock(25, 25)->Cell(0, 0);
  cell.SecondTexture = 4;
  cell.WaterLevel = 160;
  // Above the middle of the box's bottom cell (2.5) and of the ground's cell (-2.5).
  ASSERT_GT(World.TerrainHolder->GetWaterLevel(Vector(4002.5f, 0, 4002.5f, 1)), 2.5f);
  // Water blocks a place only if the query has this flag, the scene's switch is on and the terrain
  // cell holds water. The test takes away one of the three at a time.
  const int water = kNoObjects | INTERSECT_USE_WATERLEVEL;
  EXPECT_TRUE(Valid(kStanding, 0, water)) << "detection off";
  Scene.Water_level_detection = 1;
  EXPECT_FALSE(Valid(kStanding, 0, water));
  EXPECT_TRUE(Valid(kStanding, 0, kNoObjects));
  EXPECT_FALSE(Map().Fits_TileOnly(kStanding, water, nullptr, nullptr, nullptr));
  EXPECT_TRUE(Map().Fits_TileOnly(kStanding, kNoObjects, nullptr, nullptr, nullptr));
  cell.SecondTexture = 0;
  EXPECT_TRUE(Valid(kStanding, 0, water)) << "no water";
}

// A floor leaf of one cell (1023) on column (800, 800) holding the given triangles.
void BuildSlope(CFreeSpaceMap& map, const std::vector<std::pair<std::vector<CVector3>, int>>& t) {
  BuildFsmTestMap(map, {});
  sFsmSector* sector = map.MakeSector(25, 25);
  // The leaf refers to its triangles as a start and a count in Indices, so they must be added in
  // one unbroken run from here.
  const int first = map.Indices.count;
  for (const auto& [corners, kind] : t)
    map.Indices.Add(map.AddTriangle(corners[0], corners[1], corners[2], false, 0, uint8_t(kind)));
  // The column names its leaf by the index the leaf is about to get, so this has to be read before
  // Leaves.Add raises the count.
  sector->Cells[sFsmSector::ColumnIndex(800, 800)] = {map.Leaves.count, 1};
  map.Leaves.Add(sFsmLeaf{1023, 1023, first, int32_t(t.size())});
}

TEST_F(FreeSpaceMapTilesTest, TheSlopeTestWantsSteepTrianglesUnderAFlatOne) {
  // A steep wall across the cell and a flat floor above or below it.
  const std::vector<CVector3> steep = {{4000, -5, 4000}, {4000, -1, 4005}, {4001, -5, 4005}};
  // At y -0.5 this floor is over the steep triangle's top of -1 and covers it; the one at -4 below
  // is not.
  const std::vector<CVector3> flatAbove = {{4000, -0.5f, 4000}, {4000, -0.5f, 4005},
                                           {4005, -0.5f, 4000}};
  const std::vector<CVector3> flatBelow = {{4000, -4, 4000}, {4000, -4, 4005}, {4005, -4, 4000}};
  const struct {
    const char* name;
    // Each entry is a triangle's corners and its kind. Kind 3 is left out on both sides of the
    // test: it neither fails a place by being steep nor covers a steep triangle beneath it.
    std::vector<std::pair<std::vector<CVector3>, int>> triangles;
    int flags;
    bool valid;
  } cases[] = {
      {"a steep triangle alone", {{steep, 1}}, 0, false},
      {"steep under a flat floor", {{steep, 1}, {flatAbove, 1}}, 0, true},
      {"steep over a flat floor", {{steep, 1}, {flatBelow, 1}}, 0, false},
      {"a steep kind 3 is ignored", {{steep, 3}}, 0, true},
      {"a kind 3 floor covers nothing", {{steep, 1}, {flatAbove, 3}}, 0, false},
      {"the slide flag skips the test", {{steep, 1}}, INTERSECT_TURNOFF_SLIDE, true},
  };
  CGlobalFeel globals;
  globals.Max_movement_surface_normal = 0.5f;
  // The global is swapped for a local object and must be restored before that object goes out of
  // scope. The loop uses EXPECT checks, which carry on after a failure, so the restore at the end
  // is still reached.
  CGlobalFeel* savedGlobals = gGlobalFeel;
  gGlobalFeel = &globals;
  for (const auto& c : cases) {
    BuildSlope(Map(), c.triangles);
    const COctBox box = Tiles(800, 1024, 800, 800, 1024, 800);
    Scene.Terrain_angle_detection = 0;
    // With the scene's switch off every case must be valid, which shows that a refusal below comes
    // from the slope and not from the way the map was built.
    EXPECT_TRUE(Valid(box, 0, kNoObjects | c.flags)) << c.name << ": detection off";
    Scene.Terrain_angle_detection = 1;
    EXPECT_EQ(Valid(box, 0, kNoObjects | c.flags), c.valid) << c.name;
  }
  gGlobalFeel = savedGlobals;
}

TEST_F(FreeSpaceMapTilesTest, CellsLinesWallsAndFloors) {
  // Pillars: on column (803, 800) from the ground to 1030, on (797, 797) and (797, 803) the same;
  // a cell at 1027 on (800, 801), right beside the point's cell, but one level lower.
  BuildFsmTestMap(Map(), {kGround,
                          {803, 1024, 800, 803, 1030, 800},
                          {797, 1024, 797, 797, 1030, 797},
                          {797, 1024, 803, 797, 1030, 803},
                          {800, 1027, 801, 800, 1027, 801},
                          {800, 1028, 800, 800, 1028, 800}});
  EXPECT_FALSE(Map().IsTileEmpty(COctElement(803, 1030, 800)));
  EXPECT_TRUE(Map().IsTileEmpty(COctElement(803, 1031, 800)));
  // A cell outside the grid counts as empty instead of being an error.
  EXPECT_TRUE(Map().IsTileEmpty(COctElement(-1, 1023, 800))) << "outside the grid";

  // The point inside the cell (800, 1028, 800): its own cell is not looked at, nor the one
  // below beside it. Ring 3 holds the pillar at (803, 800) and the corner ones; the first is
  // nearest.
  Vector wall(1, 2, 3, 1);
  // The point at y 22.5 is in level 1028. The pillar is three cells off along x, the corner ones
  // three along both axes, about 4.2 cells. The result is the centre of the wall's column, (803 +
  // 0.5) * 5 = 4017.5, at the point's own height.
  EXPECT_TRUE(Map().FindNearestWall(Vector(4002.5f, 22.5f, 4002.5f, 1), &wall));
  EXPECT_EQ(wall.x, 4017.5f);
  EXPECT_EQ(wall.y, 22.5f);
  EXPECT_EQ(wall.z, 4002.5f);
  // Of three walls at equal distance in ring 3 the first visited stays.
  EXPECT_TRUE(Map().FindNearestWall(Vector(3987.5f, 22.5f, 4002.5f, 1), &wall));
  EXPECT_EQ(wall.x, 3987.5f);
  EXPECT_EQ(wall.z, 3987.5f);
  wall = Vector(1, 2, 3, 1);
  // A failed search leaves the output vector as it was, hence the known values put into it first.
  EXPECT_FALSE(Map().FindNearestWall(Vector(4002.5f, 200, 4002.5f, 1), &wall)) << "above all";
  EXPECT_EQ(wall.x, 1);
  EXPECT_EQ(wall.z, 3);

  EXPECT_TRUE(Map().IsFreeTileLine(COctElement(800, 1025, 800), COctElement(800, 1025, 800),
                                   false));
  EXPECT_FALSE(Map().IsFreeTileLine(COctElement(800, 1023, 800), COctElement(800, 1023, 800),
                                    false))
      << "a cell to itself tests that cell";
  EXPECT_FALSE(Map().IsFreeTileLine(COctElement(800, 1025, 800), COctElement(806, 1025, 800),
                                    false))
      << "through the pillar";
  // The pillar's top cell is 1030, so a line one level higher passes over it.
  EXPECT_TRUE(Map().IsFreeTileLine(COctElement(800, 1031, 800), COctElement(806, 1031, 800),
                                   false));
  // The line starts inside the pillar at column 803, which the last argument leaves untested
  // together with the far end.
  EXPECT_TRUE(Map().IsFreeTileLine(COctElement(803, 1025, 800), COctElement(806, 1025, 800),
                                   true))
      << "the end cells skipped";

  // The result is the first level above the nearest blocked cell below. With no such cell y
  // becomes 0, and where the sector is absent it becomes -1024, so the two failures can be told
  // apart.
  const struct {
    COctElement cell;
    int y;
  } drops[] = {{{800, 1026, 800}, 1024},  // onto the ground
               {{800, 1035, 800}, 1029},  // onto the cell at 1028
               {{800, 1023, 800}, 0},     // in the ground: no top below
               {{700, 1030, 700}, -1024}, // no sector there
               {{805, 1030, 805}, 1024}};
  for (const auto& d : drops) {
    COctElement cell = d.cell;
    Map().DropToFloor(&cell);
    EXPECT_EQ(cell.y, d.y) << d.cell.x << " " << d.cell.y;
    EXPECT_EQ(cell.x, d.cell.x);
  }
}

TEST_F(FreeSpaceMapTilesTest, ReservationsCountAndSaturate) {
  const Vector a(4001, 0, 4001, 1), b(4012, 0, 4003, 1);  // columns 800..802 x 800
  // The x bounds are given high before low on purpose: the order of the two ends does not matter,
  // as with the swapped corners in the second SetMark below.
  auto marked = [&] { return Map().AreColumnsMarked(802, 801, 800, 800); };
  Map().SetMark(a, b, true);
  Map().SetMark(b, a, true);
  Map().SetMark(a, b, false);
  EXPECT_TRUE(marked()) << "two reservations, one removed";
  Map().SetMark(a, b, false);
  EXPECT_FALSE(marked());
  // The count is already 0 here and stays there; wrapping round would leave the columns reserved.
  Map().SetMark(a, b, false);
  EXPECT_FALSE(marked()) << "an unmatched removal leaves no reservation behind";
  Map().MarkColumns(800, 800, 800, 800, true);
  Map().MarkColumns(800, 800, 800, 800, false);
  EXPECT_FALSE(Map().AreColumnsMarked(800, 800, 800, 800));

  // A count that wrapped at 256 would end at 44 after 300 reservations. It must stop at 255
  // instead, and the neighbouring columns must not be touched.
  for (int i = 0; i < 300; ++i) Map().MarkColumns(800, 800, 800, 800, true);
  const sFsmSector* sector = Map().GetSector(25, 25);
  EXPECT_EQ(sector->Marks[sFsmSector::ColumnIndex(800, 800)].load(), 255) << "saturated";
  EXPECT_FALSE(Map().AreColumnsMarked(801, 820, 790, 810));

  // Columns outside the grid and in absent sectors are skipped.
  Map().MarkColumns(-100, 5000, -3, 2, true);
  EXPECT_FALSE(Map().AreColumnsMarked(-100, 5000, -3, 2));
  // The clipped range above must not have spilled into columns that do exist.
  EXPECT_FALSE(Map().AreColumnsMarked(801, 801, 800, 800));
}

// The character walks from column 800 along +x (six cells) over ground that differs from
// column 804 on.
TEST_F(FreeSpaceMapTilesTest, TheTileBoxFollowsTheGroundOneLevelAtATime) {
  CTileCharacter* walker = AddCharacter("Walker", kStanding);
  // 30 units along x are six cells, from the middle of column 800 to the middle of column 806, so
  // the walk crosses the change of ground at column 804, world x 4020.
  const Vector from(4002.5f, 2.5f, 4002.5f, 1), to(4032.5f, 2.5f, 4002.5f, 1);
  const sFsmTestBlock before{790, 1023, 790, 803, 1023, 810};
  const struct {
    const char* name;
    sFsmTestBlock after;
    int kind;
    // One level is 5 units: a step up ends at 2.5 + 5 = 7.5, a step down at -2.5. A change of two
    // levels is a wall either way, and the height stays at 2.5.
    float y;  // of the position reached
  } cases[] = {
      {"flat", {804, 1023, 790, 820, 1023, 810}, CI_NONE, 2.5f},
      {"a step up", {804, 1023, 790, 820, 1024, 810}, CI_NONE, 7.5f},
      {"a step down", {804, 1022, 790, 820, 1022, 810}, CI_NONE, -2.5f},
      {"a rise of two", {804, 1023, 790, 820, 1025, 810}, CI_WALL, 2.5f},
      {"a drop of two", {804, 1021, 790, 820, 1021, 810}, CI_WALL, 2.5f},
  };
  for (const auto& c : cases) {
    BuildFsmTestMap(Map(), {before, c.after});
    Vector position, plane(9, 9, 9, 9);
    // The walker is passed a second time as an object to ignore, since its own listed box stands
    // at the start of the path.
    EXPECT_EQ(Map().IntersectCharacterTileBox(walker, from, to, &position, &plane, 0, walker,
                                              nullptr),
              c.kind)
        << c.name;
    // The map also keeps the kind, material and character of the last collision, and the kind must
    // agree with the returned one.
    EXPECT_EQ(Map().GetCollisionInfo(), c.kind) << c.name;
    EXPECT_FLOAT_EQ(position.y, c.y) << c.name;
    if (c.kind == CI_NONE) {
      EXPECT_FLOAT_EQ(position.x, to.x) << c.name;
      continue;
    }
    // Stopped at the edge of the last cell before column 804, facing its plane.
    EXPECT_NEAR(position.x, 4020, 0.02f) << c.name;
    // The plane is x - 4020 = 0, with the normal along x and the distance in w.
    EXPECT_FLOAT_EQ(plane.x, 1) << c.name;
    EXPECT_FLOAT_EQ(plane.w, -4020) << c.name;
    EXPECT_EQ(Map().GetIntersectingMaterial(), 255) << c.name;
  }

  BuildFsmTestMap(Map(), {before, {804, 1023, 790, 820, 1025, 810}});
  Vector position;
  // On the same rise of two levels, switching walls off lets the move through, and a null plane is
  // accepted.
  EXPECT_EQ(Map().IntersectCharacterTileBox(walker, from, to, &position, nullptr,
                                            INTERSECT_TURNOFF_WALLS, walker, nullptr),
            CI_NONE);
  // A move of no length reports no collision and still fills in the position.
  EXPECT_EQ(Map().IntersectCharacterTileBox(walker, from, from, &position, nullptr, 0, walker,
                                            nullptr),
            CI_NONE);
  EXPECT_EQ(position.x, from.x);
  EXPECT_EQ(position.y, from.y);
}

TEST_F(FreeSpaceMapTilesTest, ACharacterInTheWayStopsTheTileBox) {
  // Two columns wide: one cell along, its box overlaps the one it keeps.
  CTileCharacter* walker = AddCharacter("Walker", Tiles(800, 1024, 800, 801, 1025, 800));
  // This box shares only level 1025 with the walker. The walker's right-hand column reaches 805
  // when its lowest cell enters column 804, so the position stops at x 4020, a whole column short
  // of the obstacle.
  CTileCharacter* other = AddCharacter("Other", Tiles(805, 1025, 800, 805, 1026, 800));
  const Vector from(4002.5f, 2.5f, 4002.5f, 1), to(4032.5f, 2.5f, 4002.5f, 1);
  Vector position;
  EXPECT_EQ(Map().IntersectCharacterTileBox(walker, from, to, &position, nullptr, 0, walker,
                                            nullptr),
            CI_CHARACTER);
  EXPECT_EQ(Map().GetIntersectingCharacter(), other);
  EXPECT_NEAR(position.x, 4020, 0.02f);
  // The last two arguments are both objects to ignore. With the walker and the other character
  // named, nothing is left in the way.
  EXPECT_EQ(Map().IntersectCharacterTileBox(walker, from, to, &position, nullptr, 0, walker,
                                            other),
            CI_NONE);
  EXPECT_EQ(position.x, to.x);
  EXPECT_EQ(Map().IntersectCharacterTileBox(walker, from, to, &position, nullptr, 0, nullptr,
                                            other),
            CI_CHARACTER)
      << "the walker is in its own way unless ignored";
  EXPECT_EQ(Map().GetIntersectingCharacter(), walker);
  // Without the exclusion the walker meets its own listed box as soon as its lowest cell would
  // enter column 801, at x 4005.
  EXPECT_NEAR(position.x, 4005, 0.02f);
}

// The path finder's thread asks its tile questions against the frame's snapshot while the main
// thread reserves columns and moves the characters.
class FreeSpaceMapTilesThreadTest : public FreeSpaceMapTilesTest {};

TEST_F(FreeSpaceMapTilesThreadTest, AnswersAsASerialRunOfTheSameFrame) {
  CTileCharacter* mover = AddCharacter("Mover", kStanding);
  // Both threads run this same list of questions, so their answers can be compared one by one. The
  // flags are 0, so characters count and the answers depend on where the mover stands.
  auto ask = [&](std::vector<int>& answers) {
    for (int x = 798; x <= 803; ++x) {
      const COctBox box = Tiles(x, 1024, 800, x, 1025, 800);
      COctElement cell = box.min;
      answers.push_back(Map().GetValidTile(&cell, box, 1, 0, nullptr, nullptr, nullptr));
      answers.push_back(Map().GetValidTile_Flying(box.min, box, 0, nullptr, nullptr, nullptr));
    }
    answers.push_back(Map().IsFreeTileLine(COctElement(797, 1024, 800),
                                           COctElement(804, 1024, 800), false));
    // The reservations change under the thread's feet: asked, not compared.
    Map().AreColumnsMarked(798, 803, 800, 800);
    COctElement cell = kStanding.min;
    Map().GetValidTile(&cell, kStanding, 1, INTERSECT_USE_MARKS, nullptr, nullptr, nullptr);
  };
  // The mover goes round columns 798..803, all of them asked about. Even frames add a reservation
  // and odd ones remove one; a removal without a match leaves the count at 0.
  auto place = [&](int frame) {
    const int x = 798 + frame % 6;
    mover->TileBox = Tiles(x, 1024, 800, x, 1025, 800);
    Map().MarkColumns(x, x, 800, 800, frame % 2 == 0);
  };
  constexpr int kFrames = 30;
  // Both vectors get their full size before the thread starts. Each thread then writes its own
  // one, and they are compared only after the join, so no lock is needed.
  std::vector<std::vector<int>> serial(kFrames), threaded(kFrames);
  // These two hand the frame over in turns, starting at -1 because frame 0 is not out yet. The
  // release store after PublishSnapshot, paired with the thread's acquire load, makes the snapshot
  // visible before the thread asks.
  std::atomic<int> published{-1}, answered{-1};
  std::thread pathThread([&] {
    // Queries on this thread use the path finder's context, and so the snapshot, for as long as
    // this object lives.
    CFsmQueryContextScope queries(FSM_CONTEXT_PATHFINDER);
    for (int frame = 0; frame < kFrames; ++frame) {
      while (published.load(std::memory_order_acquire) < frame) std::this_thread::yield();
      ask(threaded[size_t(frame)]);
      answered.store(frame, std::memory_order_release);
    }
  });
  for (int frame = 0; frame < kFrames; ++frame) {
    place(frame);
    // The reference answers are taken after the mover is placed and before the snapshot is
    // published, so both describe the same frame.
    ask(serial[size_t(frame)]);
    Map().PublishSnapshot(*Manager);
    published.store(frame, std::memory_order_release);
    // Moves the live mover on while the thread may still be answering. A query that read the live
    // characters would see the next frame's column and differ from the serial answers.
    place(frame + 1);
    std::vector<int> live;
    // The main thread asks at the same time to put both contexts in use together; these answers
    // are thrown away. The wait after it keeps the next snapshot from being published before the
    // thread is done with this one.
    ask(live);
    while (answered.load(std::memory_order_acquire) < frame) std::this_thread::yield();
  }
  pathThread.join();
  bool varied = false;
  for (int frame = 0; frame < kFrames; ++frame) {
    EXPECT_EQ(threaded[size_t(frame)], serial[size_t(frame)]) << "frame " << frame;
    // If the mover had no effect on the answers, all frames would be alike and the comparison
    // would pass without proving anything.
    varied = varied || serial[size_t(frame)] != serial[0];
  }
  EXPECT_TRUE(varied) << "the frames must differ for the test to mean anything";
}

}  // namespace
