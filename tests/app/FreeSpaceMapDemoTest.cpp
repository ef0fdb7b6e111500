// Riverside's free-space map, generated when the demo data is built and packed into the
// free-space maps archive: the game started in its start mode loads it with the scene, and its
// ground and houses answer height queries as the terrain and the roofs stand.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/Game.h"
#include "app/MainWindow.h"
#include "app/SceneLoader.h"
#include "core/Console.h"
#include "navigation/FreeSpaceMap.h"
#include "sound/SoundEngine.h"
#include "support/SingleInstanceClient.h"
#include "support/TestFolder.h"
#include "terrain/Terrain.h"
#include "world/MeshObject.h"
#include "world/ObjectManager.h"

namespace {

namespace fs = std::filesystem;

class FreeSpaceMapDemo : public testing::Test {
 protected:
  void SetUp() override {
    gSoundEngine.SetStartDelay(0);
    const char* game = std::getenv("DUNVARROW_GAME");
    ASSERT_NE(game, nullptr);
    const char* home = std::getenv("DUNVARROW_HOME");
    SavedHome = home ? home : "";
    SavedWorkingFolder = fs::current_path();
    Home = test_support::UniqueTestFolder("dunvarrow-fsm");
    fs::remove_all(Home);
    fs::create_directories(Home);
    setenv("DUNVARROW_HOME", Home.c_str(), 1);
    test_support::UseUniqueInstanceTag();
    const fs::path folder = fs::path(game).parent_path();
    fs::current_path(folder);
    fs::copy_file(folder / "standard_game.feel", Home / "standard_game.feel",
                  fs::copy_options::overwrite_existing);
  }
  void TearDown() override {
    unsetenv("DUNVARROW_INSTANCE_TAG");
    setenv("DUNVARROW_HOME", SavedHome.c_str(), 1);
    fs::current_path(SavedWorkingFolder);
    fs::remove_all(Home);
  }

  fs::path Home;
  fs::path SavedWorkingFolder;
  std::string SavedHome;
};

TEST_F(FreeSpaceMapDemo, RiversideLoadsItsMapOfGroundAndHouses) {
  ASSERT_TRUE(StartProgram(nullptr, "window", SW_SHOW));
  testing::internal::CaptureStderr();
  int exitCode = -1;
  bool running = RunMainLoopPass(&exitCode);
  for (int i = 0; running && i < 50 && (gSceneLoader.RequestPending || gSceneLoader.Mode != 0);
       ++i)
    running = RunMainLoopPass(&exitCode);
  if (gConsole) gConsole->SendCode(27);
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(running);
  ASSERT_NE(std::string(gSceneLoader.CurrentScene).find("riverside.scene"), std::string::npos);
  EXPECT_NE(log.find("FSM loaded"), std::string::npos) << log;
  EXPECT_EQ(log.find("freespacemap.data does not exist"), std::string::npos) << log;

  ASSERT_NE(gObjectManager, nullptr);
  const CFreeSpaceMap& map = *gObjectManager->FreeSpaceMap;
  EXPECT_GT(map.GetStatistic(11), 2000) << "the four ground blocks and the houses";
  const CTerrain& terrain = *gObjectManager->Terrain;
  const int flags = INTERSECT_TURNOFF_CHARACTERS | INTERSECT_TURNOFF_DCMESHES;
  // The river banks, both sides, along the river: the terrain's height within one cell.
  for (float z = 3860; z < 4150; z += 29) {
    const float river = 3930 + 8 * std::sin((z - 3840) / 80);  // the generator's centre line
    for (float dx : {-30.0f, -22.0f, 22.0f, 30.0f}) {
      const float x = river + dx;
      const float ground = terrain.GetHeightAt(x, z);
      const float height = map.GetHeightAt(Vector(x, ground + 3, z, 1), nullptr, flags, nullptr);
      EXPECT_NEAR(height, ground, 5) << x << "," << z;
    }
  }
  // A house's roof: the map's height above the house is the roof's top.
  CBaseObject* roof = gObjectManager->FindObjectByName("house_2_roof");
  ASSERT_NE(roof, nullptr);
  CBoundingBox box;
  roof->GetGlobalBB(box);
  ASSERT_TRUE(box.IsValid());
  const CVector3 centre = box.GetCenter();
  const float height =
      map.GetHeightAt(Vector(centre.x, box.max.y + 20, centre.z, 1), nullptr, flags, nullptr);
  EXPECT_GT(height, terrain.GetHeightAt(centre.x, centre.z) + 3) << "above the ground";
  EXPECT_NEAR(height, box.max.y, 0.5f);

  gGame.SetRunning(false);
  for (int i = 0; i < 200 && RunMainLoopPass(&exitCode); i++) {
  }
  EXPECT_EQ(exitCode, 0);
}

}  // namespace
