// Container files: selected objects written with their parents and location matrices, read back
// under new ids and names, terrain blocks marked, checked and placed, and the lines refused.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "app/SceneLoader.h"
#include "platform/Platform.h"
#include "properties/EditFeel.h"
#include "support/ScopedEnv.h"
#include "support/TestFolder.h"
#include "terrain/Terrain.h"
#include "world/WorldFixture.h"

namespace {

namespace fs = std::filesystem;

// A grid whose blocks are the set's slots.
class GridTerrain : public CTerrain {
 public:
  // Every taken slot answers with the same Block, so a pointer from here tells that a slot is
  // filled but not which one. A free slot gives null.
  CTerrainBlock* GetBlock(int x, int z) const override {
    return Blocks.count({x, z}) ? const_cast<CTerrainBlock*>(&Block) : nullptr;
  }
  // Refuses a slot outside 0 to 63 or one already taken. Created keeps the order of the blocks
  // made through this call; slots a test puts into Blocks by hand stay out of it.
  bool CreateBlock(int x, int z) override {
    if (x < 0 || x >= 64 || z < 0 || z >= 64 || Blocks.count({x, z})) return false;
    Blocks.insert({x, z});
    Created.push_back({x, z});
    return true;
  }
  std::set<std::pair<int, int>> Blocks;
  std::vector<std::pair<int, int>> Created;
  CTerrainBlock Block;
};

// Each test gets a folder of its own as DUNVARROW_HOME, so the bare file names given to the loader
// and to Write and Read mean the same files. The world's terrain is exchanged for the set-backed
// grid, which lets a test see exactly which blocks the loader made.
class ContainerFileTest : public test_support::WorldFixture {
 protected:
  // The base set-up has to run first, since it provides the Manager whose terrain is replaced
  // here.
  void SetUp() override {
    WorldFixture::SetUp();
    Home = test_support::UniqueTestFolder("dunvarrow-containers");
    fs::create_directories(Home);
    HomeEnv = std::make_unique<test_support::ScopedEnv>("DUNVARROW_HOME", Home.c_str());
    gObjectManager = Manager;
    delete Manager->Terrain;  // the world owns its terrain
    Manager->Terrain = &Terrain;
  }
  // The variable is let go before the folder it names is removed, and the world goes last.
  void TearDown() override {
    HomeEnv.reset();
    fs::remove_all(Home);
    WorldFixture::TearDown();
  }

  // The stream is a temporary that closes at the end of the statement, so the text is on disk
  // before the loader opens the file. A file of the same name is overwritten.
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(Home / name) << text;
  }
  // A file that can't be opened reads as an empty string, so a missing export shows up as a failed
  // search in the text.
  std::string Read(const std::string& name) {
    std::ifstream in(Home / name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Walks the whole tree from the root, the root included, and passes over objects without a
  // template. The name must match in full, case included.
  int Count(const char* templateName) {
    int n = 0;
    for (CBaseObject* o = Root(); o; o = NextObjectDowntree(o, Root()))
      if (o->Template && std::string(o->Template->Name) == templateName) ++n;
    return n;
  }

  fs::path Home;
  std::unique_ptr<test_support::ScopedEnv> HomeEnv;
  // Allocated on the heap because SetUp hands it to the world, which then owns it; the fixture
  // keeps only a reference and must not delete it.
  GridTerrain& Terrain = *new GridTerrain;
  CSceneLoader Loader;
};

TEST_F(ContainerFileTest, ATopObjectCarriesItsMatrixAndItsSelectedChildNamesIt) {
  CBaseObject* hut = Make(Box);
  ASSERT_NE(hut, nullptr);
  CBaseObject* crate = Make(Crate, hut);
  ASSERT_NE(crate, nullptr);
  Make(Box);  // not selected
  hut->Select(1);
  crate->Select(1);
  hut->locationMatrix = Matrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 250.5f, 0, 0, 1);

  ASSERT_TRUE(Loader.ExportContainer("piece.objcnt"));
  const std::string text = Read("piece.objcnt");
  // Searching backwards from position 0 can only match at the very start, so this is a prefix
  // test.
  ASSERT_EQ(text.rfind("objcnt\n", 0), 0u) << text;
  EXPECT_NE(text.find("object-count 2\nterrain-count 0\nFormat-version 2\n"), std::string::npos);
  // The newline in the searched text ends the id, so object 4 is not found in the line of object
  // 42.
  const size_t hutBlock = text.find("object " + std::to_string(hut->id) + "\n");
  const size_t crateBlock = text.find("object " + std::to_string(crate->id) + "\n");
  ASSERT_NE(hutBlock, std::string::npos);
  ASSERT_NE(crateBlock, std::string::npos);
  // The cut relies on the parent's block standing before its child's, which is also the order in
  // which a reader can resolve the parent line.
  const std::string hutText = text.substr(hutBlock, crateBlock - hutBlock);
  const std::string crateText = text.substr(crateBlock);
  EXPECT_NE(hutText.find("  parent 0\n"), std::string::npos);
  EXPECT_NE(hutText.find("  Location-matrix 1 0 0 0 0 1 0 0 0 0 1 0 250.5 0 0 1 \n"),
            std::string::npos)
      << hutText;
  EXPECT_NE(crateText.find("  parent " + std::to_string(hut->id) + "\n"), std::string::npos);
  EXPECT_EQ(crateText.find("Location-matrix"), std::string::npos);
}

TEST_F(ContainerFileTest, LoadingTwiceMakesTwoSetsWithTheirOwnIdsAndNames) {
  CBaseObject* hut = Make(Box);
  ASSERT_NE(hut, nullptr);
  ASSERT_NE(Make(Crate, hut), nullptr);
  Root()->Select(1 | 8);
  ASSERT_TRUE(Loader.ExportContainer("piece.objcnt"));

  // The next free id divides old from new: whatever the first load makes has an id from firstBase
  // up, and the second load's start at secondBase.
  const uint32_t firstBase = CObjectManager::GetNextObjectID();
  ASSERT_TRUE(Loader.LoadContainer("piece.objcnt", 0));
  const uint32_t secondBase = CObjectManager::GetNextObjectID();
  ASSERT_TRUE(Loader.LoadContainer("piece.objcnt", 0));
  // One original and one from each of the two loads make three.
  EXPECT_EQ(Count("Box"), 3);
  EXPECT_EQ(Count("Crate"), 3);
  EXPECT_GT(secondBase, firstBase);

  std::set<uint32_t> ids;
  for (CBaseObject* o = Root(); o; o = NextObjectDowntree(o, Root())) {
    EXPECT_TRUE(ids.insert(o->id).second) << "id " << o->id << " twice";
    if (o->id >= firstBase) {
      EXPECT_EQ(std::string(o->Name), std::string(o->Template->Name) + "-" + std::to_string(o->id));
      // Each set's crate hangs under its own set's hut.
      if (std::string(o->Template->Name) == "Crate") {
        // Both sides are yes-or-no answers that must agree: a crate from the second load needs a
        // parent with an id from secondBase up, and one from the first load needs a parent below
        // it.
        EXPECT_EQ(o->belongsTo->id >= secondBase, o->id >= secondBase) << o->Name;
      }
    }
  }
}

TEST_F(ContainerFileTest, LocationMatricesBecomePositionScaleAndRotation) {
  Vector position, scale, rotation;
  // The sixteen values are four rows: the x, y and z axes, then the position, here (7, 8, 9).
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1};
  LocationMatrixToTransform(identity, position, scale, rotation);
  EXPECT_FLOAT_EQ(position.x, 7);
  EXPECT_FLOAT_EQ(position.z, 9);
  EXPECT_FLOAT_EQ(scale.x, 1);
  EXPECT_FLOAT_EQ(scale.y, 1);
  EXPECT_FLOAT_EQ(scale.z, 1);
  EXPECT_FLOAT_EQ(rotation.x, 0);
  EXPECT_FLOAT_EQ(rotation.y, 0);
  EXPECT_FLOAT_EQ(rotation.z, 0);

  // The determinant is 2 * 3 * -4 = -24. A negative one means a mirroring, which no rotation can
  // express, so one scale has to carry the sign.
  const float mirror[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, -4, 0, 0, 0, 0, 1};
  LocationMatrixToTransform(mirror, position, scale, rotation);
  EXPECT_FLOAT_EQ(scale.x, 2);
  EXPECT_FLOAT_EQ(scale.y, 3);
  EXPECT_FLOAT_EQ(scale.z, -4) << "a mirroring matrix gives a negative z scale";
  EXPECT_FLOAT_EQ(rotation.x, 0);

  // A quarter turn about y: the x axis row is (0, 0, -1).
  const float turn[16] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1};
  LocationMatrixToTransform(turn, position, scale, rotation);
  // The angle comes back in degrees.
  EXPECT_NEAR(rotation.y, 90, 1e-3);
}

TEST_F(ContainerFileTest, TerrainLinesOutsideTheGridAreSkipped) {
  Write("blocks.objcnt",
        "objcnt\nterrain-count 3\nterrain 63 0\n\t0\n"
        "terrain-object 64 0\nterrain-object 3 4\nterrain-object 2 -1\n");
  testing::internal::CaptureStderr();
  EXPECT_TRUE(Loader.LoadContainer("blocks.objcnt", 1));
  const std::string log = testing::internal::GetCapturedStderr();
  // No terrain-object line names (63, 0), so this mark comes from the terrain line itself. 63 is
  // the last column inside the grid and 64 the first outside.
  EXPECT_EQ(Terrain.GetBlockSlot(63, 0)->Mark, 1);
  EXPECT_EQ(Terrain.GetBlockSlot(3, 4)->Mark, 1);
  EXPECT_NE(log.find("terrain block 64 0 lies outside the grid"), std::string::npos) << log;
  EXPECT_NE(log.find("terrain block 2 -1 lies outside the grid"), std::string::npos) << log;

  // Placed at the selection: the reference (1, 0) lands on the target (0, 0), so block (0, 0)
  // would go to (-1, 0).
  Terrain.ClearLightmapMarks();
  Terrain.GetBlockSlot(0, 0)->Mark = 1;
  Terrain.Blocks.insert({5, 5});
  // Everything moves one column down in x: (6, 5) meets the taken (5, 5), (0, 0) would leave the
  // grid, and only (1, 0) finds a free slot, at (0, 0).
  Write("place.objcnt",
        "objcnt\nterrain-count 3\nterrain 1 0\n\t1\n\trock.tga\n"
        "terrain-object 6 5\nterrain-object 0 0\nterrain-object 1 0\n");
  testing::internal::CaptureStderr();
  EXPECT_TRUE(Loader.LoadContainer("place.objcnt", 3));
  const std::string placed = testing::internal::GetCapturedStderr();
  const std::vector<std::pair<int, int>> expected = {{0, 0}};
  EXPECT_EQ(Terrain.Created, expected);
  EXPECT_NE(placed.find("One of the terrain blocks is overlapping!"), std::string::npos);
  // The manager lists the one block made; the overlap and the block off the grid are not listed.
  ASSERT_EQ(Manager->NewBlocks.size(), 1u);
  // As the grid has one block for all slots, this shows that the listed block came from the grid;
  // Created above tells which slot it was.
  EXPECT_EQ(Manager->NewBlocks[0], Terrain.GetBlock(0, 0));

  // Checking the fit: a block outside the selection stops the read.
  Write("fit.objcnt", "objcnt\nterrain-count 1\nterrain 0 0\nterrain-object 1 0\n");
  // A line that can't be used is skipped in the loads above and they still answer true, while in
  // this mode it makes the whole call answer false.
  EXPECT_FALSE(Loader.LoadContainer("fit.objcnt", 2));
}

TEST_F(ContainerFileTest, BrokenContainersImportNothing) {
  const struct {
    const char* name;
    const char* text;
    // How many new Box objects the load may leave behind.
    int boxes;
  } cases[] = {
      {"header.objcnt", "scene\nobject 1\n  based-on-template Box\n  parent 0\n", 0},
      // The second block's id does not read: its lines make no second object.
      {"number.objcnt",
       "objcnt\nobject 4\n  based-on-template Box\n  parent 0\n  variables\n  end-variables\n"
       "object zz\n  based-on-template Box\n  parent 0\n  variables\n  end-variables\n",
       1},
      {"parent.objcnt",
       "objcnt\nobject 4\n  based-on-template Box\n  parent 999\n  variables\n  end-variables\n",
       0},
      {"template.objcnt",
       "objcnt\nobject 4\n  based-on-template Nope\n  parent 0\n  variables\n  end-variables\n",
       0},
      {"../escape.objcnt", "objcnt\nobject 4\n  based-on-template Box\n  parent 0\n", 0},
  };
  for (const auto& c : cases) {
    // Only the last part of the name is used for writing, so the escape case puts its file inside
    // the test's folder while the loader is asked for the path with the dots.
    Write(fs::path(c.name).filename().string(), c.text);
    // The world is shared by the cases and the number case leaves a box in it, so each case counts
    // from what it finds.
    const int before = Count("Box");
    Loader.LoadContainer(c.name, 0);
    EXPECT_EQ(Count("Box") - before, c.boxes) << c.name;
  }
  EXPECT_FALSE(Loader.LoadContainer("header.objcnt", 0));
  EXPECT_FALSE(Loader.LoadContainer("missing.objcnt", 0));
  EXPECT_FALSE(Loader.LoadContainer("../escape.objcnt", 0));
}

}  // namespace
