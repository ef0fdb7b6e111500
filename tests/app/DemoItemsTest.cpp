// The chest's items in the running game: the sword, the crossbow, its bolts and the two potions
// lie by Riverside's chest, floating their height above the ground, and each potion's size drawn
// by its initializer is in the log.
#include <gtest/gtest.h>

#include <cfloat>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/Game.h"
#include "app/MainWindow.h"
#include "app/Startup.h"
#include "characters/WeaponObject.h"
#include "core/Console.h"
#include "navigation/FreeSpaceMap.h"
#include "properties/FeelManager.h"
#include "properties/GlobalFeel.h"
#include "sound/SoundEngine.h"
#include "terrain/Terrain.h"
#include "support/SingleInstanceClient.h"
#include "support/TestFolder.h"
#include "world/ItemObject.h"
#include "world/ObjectManager.h"
#include "world/WeaponModuleObject.h"

namespace {

namespace fs = std::filesystem;

// The game started inside this test program with the demo's settings, in a user folder of its
// own, and closed down again at the end.
class DemoItems : public testing::Test {
 protected:
  void SetUp() override {
    gSoundEngine.SetStartDelay(0);
    const char* game = std::getenv("DUNVARROW_GAME");
    ASSERT_NE(game, nullptr);
    const fs::path folder = fs::path(game).parent_path();
    const char* home = std::getenv("DUNVARROW_HOME");
    savedHome = home ? home : "";
    savedWorkingFolder = fs::current_path();
    userFolder = test_support::UniqueTestFolder("dunvarrow-items");
    fs::remove_all(userFolder);
    fs::create_directories(userFolder);
    setenv("DUNVARROW_HOME", userFolder.c_str(), 1);
    test_support::UseUniqueInstanceTag();
    fs::current_path(folder);
    fs::copy_file(folder / "standard_game.feel", userFolder / "standard_game.feel",
                  fs::copy_options::overwrite_existing);
    ASSERT_TRUE(StartProgram(nullptr, "window", SW_SHOW));
    started = true;
    ASSERT_TRUE(RunMainLoopPass(&exitCode));
  }
  void TearDown() override {
    if (started) {
      std::raise(SIGINT);
      bool ended = false;
      for (int i = 0; i < 100000 && !ended; ++i) ended = !RunMainLoopPass(&exitCode);
      EXPECT_TRUE(ended);
      EXPECT_EQ(exitCode, 0);
      DeleteFeelSections();
    }
    unsetenv("DUNVARROW_INSTANCE_TAG");
    setenv("DUNVARROW_HOME", savedHome.c_str(), 1);
    fs::current_path(savedWorkingFolder);
    fs::remove_all(userFolder);
  }

  static int CountConsoleLines(const char* text) {
    gConsole->SendCode(27);  // every line posted so far is in
    int n = 0;
    for (int i = 0; i < gConsole->GetLineCount(); ++i) n += std::strstr(gConsole->GetLine(i), text) != nullptr;
    return n;
  }

  bool started = false;
  int exitCode = -1;
  fs::path userFolder, savedWorkingFolder;
  std::string savedHome;
};

TEST_F(DemoItems, TheChestsItemsFloatAboveTheGroundAndThePotionsDrewTheirSize) {
  ASSERT_NE(gObjectManager, nullptr);
  CObjectManager& world = *gObjectManager;
  auto* sword = dynamic_cast<CWeaponObject*>(world.FindObjectByName("chest_sword"));
  auto* crossbow = dynamic_cast<CWeaponObject*>(world.FindObjectByName("chest_crossbow"));
  auto* bolts = dynamic_cast<CWeaponModuleObject*>(world.FindObjectByName("chest_bolts"));
  ASSERT_NE(sword, nullptr);
  ASSERT_NE(crossbow, nullptr);
  ASSERT_NE(bolts, nullptr);
  EXPECT_EQ(bolts->CurrentBullets, 10) << "a full module";

  const float floating = gGlobalFeel ? gGlobalFeel->Item_floating_height : 10.0f;
  for (const char* name : {"chest_potion_1", "chest_potion_2", "chest_sword"}) {
    SCOPED_TRACE(name);
    auto* item = dynamic_cast<CItemObject*>(world.FindObjectByName(name));
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(world.IsOnItemsList(item));
    EXPECT_FALSE(item->IsInHiddenBranch());
    // On the free-space map's ground where the map has one, else on the terrain.
    const Vector& at = item->renderMatrix[3];
    float ground = world.FreeSpaceMap->GetHeightAt(Vector(at.x, at.y, at.z, 1), nullptr, 0,
                                                   nullptr);
    if (!(ground > -FLT_MAX)) ground = world.Terrain->GetHeightAt(at.x, at.z);
    EXPECT_NEAR(at.y, ground + floating, 0.01f) << "floating above the ground";
  }
  EXPECT_EQ(CountConsoleLines("LUA: error in"), 0);
  for (const char* name : {"chest_potion_1", "chest_potion_2"}) {
    auto* potion = dynamic_cast<CItemObject*>(world.FindObjectByName(name));
    ASSERT_NE(potion, nullptr);
    EXPECT_TRUE(potion->InitializerResult == "small " || potion->InitializerResult == "large ")
        << potion->InitializerResult;
    const std::string line =
        std::string("Item ") + name + " initialised: " + potion->InitializerResult;
    EXPECT_EQ(CountConsoleLines(line.c_str()), 1) << line;
  }
}

}  // namespace
