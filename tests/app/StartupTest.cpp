// The staged start-up and the engine's release: the threads start and stop in their fixed
// orders, every start finds an empty current save, and stage 2's wait for the sound engine
// gives up with one warning.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/Startup.h"
#include "core/Console.h"
#include "core/DegreeTables.h"
#include "core/WorkerThread.h"
#include "navigation/PathCalculator.h"
#include "properties/EngineFeel.h"
#include "properties/FeelManager.h"
#include "properties/GameDebugFeel.h"
#include "render/FrameArena.h"
#include "render/TextureManager.h"
#include "script/LuaSystem.h"
#include "sound/SoundEngine.h"
#include "support/TestFolder.h"
#include "world/lightmaps/NetComputing.h"
#include "world/manager/ObjectManager.h"
#include "world/templates/TemplateManager.h"

#include <lua.hpp>

namespace {

std::vector<std::string> gThreadEvents;

// A thread that stops only after the settings sections have gone is marked: start-up handed it
// values from them, so the release must stop it first.
void RecordThreadEvent(const CWorkerThread* thread, bool started) {
  gThreadEvents.push_back(std::string(started ? "start " : "stop ") + thread->GetName() +
                          (started || gFeelManager ? "" : " after the sections"));
}

// A user folder of the test's own, so the start-up's writes (log, current save, settings) stay
// inside it; it is also the working folder, whose "Globals" folder the default Directories keys
// name, so the editor modes can create their lists there.
class StartupTest : public testing::Test {
 protected:
  void SetUp() override {
    const char* home = std::getenv("DUNVARROW_HOME");
    SavedHome = home ? home : "";
    Home = test_support::UniqueTestFolder("dunvarrow-startup");
    std::filesystem::remove_all(Home);
    std::filesystem::create_directories(Home / "Globals");
    setenv("DUNVARROW_HOME", Home.c_str(), 1);
    SavedWorkingFolder = std::filesystem::current_path();
    std::filesystem::current_path(Home);
    gThreadEvents.clear();
    gEngineThreadObserver = RecordThreadEvent;
  }

  void TearDown() override {
    gEngineThreadObserver = nullptr;
    StopEngineThreads();
    setenv("DUNVARROW_HOME", SavedHome.c_str(), 1);
    std::filesystem::current_path(SavedWorkingFolder);
    std::filesystem::remove_all(Home);
  }

  std::filesystem::path Home;
  std::filesystem::path SavedWorkingFolder;
  std::string SavedHome;
};

// The network server mode reads no archives and needs no GL: stages 0 to 2 and the release run
// without a window.
TEST_F(StartupTest, ThreadsStartAndStopInOrderAroundAnEmptiedCurrentSave) {
  const std::filesystem::path currentSave = Home / "current-save";
  std::filesystem::create_directories(currentSave / "level_a");
  std::ofstream(currentSave / "-(MAIN)-.savegame") << "left by the last run";

  InitEngineStage(0, nullptr, 0, nullptr);
  ASSERT_TRUE(std::filesystem::is_directory(currentSave));
  EXPECT_TRUE(std::filesystem::is_empty(currentSave));
  EXPECT_EQ(gSSELevel, 2);
  ASSERT_NE(gConsole, nullptr);
  EXPECT_TRUE(gPathCalculator.IsRunning());
  EXPECT_FALSE(gSoundEngine.IsRunning());

  InitEngineStage(0, nullptr, 1, nullptr);
  EXPECT_NE(gObjectManager, nullptr);
  EXPECT_NE(gTemplateManager, nullptr);
  EXPECT_NE(gTextureManager, nullptr);
  EXPECT_NE(GetFrameArena(), nullptr);
  EXPECT_FLOAT_EQ(gSinTable[90], 1.0f);
  EXPECT_FLOAT_EQ(gCosTable[0], 1.0f);
  EXPECT_NEAR(gSinTable[30], 0.5f, 1e-6f);
  EXPECT_NEAR(gCosTable[180], -1.0f, 1e-6f);

  InitEngineStage(0, nullptr, 2, nullptr);
  EXPECT_TRUE(gSoundEngine.IsRunning());
  EXPECT_TRUE(gSoundEngineReady.load());
  InitEngineStage(0, nullptr, 7, nullptr);  // no such stage: nothing happens

  ReleaseEngine();
  const std::vector<std::string> expected = {
      "start Calculator", "start Console", "start SoundEngine",
      "stop SoundEngine", "stop Calculator", "stop Console"};
  EXPECT_EQ(gThreadEvents, expected);
  EXPECT_EQ(gConsole, nullptr);
  EXPECT_EQ(gFeelManager, nullptr);
  EXPECT_EQ(gObjectManager, nullptr);
  EXPECT_EQ(gTemplateManager, nullptr);
  EXPECT_EQ(gTextureManager, nullptr);
  EXPECT_EQ(GetFrameArena(), nullptr);
  EXPECT_FALSE(gPathCalculator.IsRunning());
  EXPECT_FALSE(gSoundEngine.IsRunning());

  // A second start finds the current save emptied again.
  std::ofstream(currentSave / "saveparm.txt") << "1";
  gThreadEvents.clear();
  InitEngineStage(0, nullptr, 0, nullptr);
  EXPECT_TRUE(std::filesystem::is_empty(currentSave));
  ReleaseEngine();
  EXPECT_EQ(gThreadEvents.front(), "start Calculator");
  EXPECT_EQ(gThreadEvents.back(), "stop Console");
}

// A Game debug key that names a missing-file list truncates that list at every start; an empty
// key keeps its list closed.
TEST_F(StartupTest, NamedMissingFileListsStartEmpty) {
  std::ofstream(Home / "standard.feel")
      << "settings\n    Name Game debug\n    Missing_textures_file c:\\temp\\Missing_textures.txt\n"
         "    Missing_templates_file\n    Missing_sounds_file\nend-variables\n\n";
  std::ofstream(Home / "Missing_textures.txt") << "stone.tga\n";

  InitEngineStage(0, nullptr, 0, nullptr);
  EXPECT_NE(gMissingTexturesList, nullptr);
  EXPECT_EQ(gMissingTemplatesList, nullptr);
  EXPECT_EQ(gMissingSoundsList, nullptr);
  EXPECT_EQ(std::filesystem::file_size(Home / "Missing_textures.txt"), 0u);
  ReleaseEngine();
  EXPECT_EQ(gMissingTexturesList, nullptr);
}

TEST_F(StartupTest, StageFourMakesTheNetworkObjectOfItsMode) {
  InitEngineStage(1, nullptr, 4, nullptr);
  ASSERT_NE(gNetComputing, nullptr);
  EXPECT_FALSE(gNetComputing->IsServer);
  ReleaseEngine();
  EXPECT_EQ(gNetComputing, nullptr);
}

// A game started in this process that never stopped leaves its script state open, opened under
// the hooks of its own start (here none): the next start closes it, so the next game's scripts
// find the bindings.
TEST_F(StartupTest, AStartClosesTheScriptStateALastGameLeftOpen) {
  const sScriptHostHooks installed = gLua.GetHooks();
  gLua.SetHooks(sScriptHostHooks());
  gLua.Start(0);
  gLua.SetHooks(installed);
  ASSERT_NE(gLua.State, nullptr);

  InitEngineStage(0, nullptr, 0, nullptr);
  EXPECT_EQ(gLua.State, nullptr);
  gLua.Start(0);
  ASSERT_NE(gLua.State, nullptr);
  lua_getglobal(gLua.State, "CObjectManager");
  EXPECT_FALSE(lua_isnil(gLua.State, -1)) << "the object bindings are open";
  lua_pop(gLua.State, 1);
  gLua.Close();
  ReleaseEngine();
}

// A clock of the test's own: each sleep moves it, and the engine turns ready at a set time.
struct FakeSoundClock {
  static inline int ElapsedMs = 0;
  static inline int ReadyAtMs = -1;  // never
  static inline std::atomic<bool> Ready{false};
  static void Sleep(uint32_t ms) {
    ElapsedMs += int(ms);
    if (ReadyAtMs >= 0 && ElapsedMs >= ReadyAtMs) Ready.store(true);
  }
};

int CountOccurrences(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    count++;
  return count;
}

TEST(ConsolePlacement, StartUpPlacesTheConsoleFromTheEngineFractions) {
  CEngineFeel Feel;
  CEngineFeel* savedFeel = gEngineFeel;
  gEngineFeel = &Feel;
  const struct {
    float x, y, width, height;
    int expectX, expectY, expectWidth, expectHeight;
  } cases[] = {
      {-1, -1, -1, -1, 256, 192, 512, 384},
      {0.5f, 0.25f, 0.75f, 0.1f, 512, 192, 768, 76},
      {0, 1.0f, 0, -1, 256, 192, 512, 384},
      {0.995f, 0.01f, 1.5f, 0.5f, 256, 7, 1536, 384},
      {1.0f, 0.5f, 0, 0, 256, 384, 512, 384},
  };
  for (const auto& c : cases) {
    Feel.Console_X_coordinate = c.x;
    Feel.Console_Y_coordinate = c.y;
    Feel.Console_width = c.width;
    Feel.Console_height = c.height;
    int x, y, width, height;
    ComputeConsolePlacement(1024, 768, &x, &y, &width, &height);
    EXPECT_EQ(x, c.expectX) << c.x;
    EXPECT_EQ(y, c.expectY) << c.y;
    EXPECT_EQ(width, c.expectWidth) << c.width;
    EXPECT_EQ(height, c.expectHeight) << c.height;
  }
  gEngineFeel = savedFeel;
}

TEST(SoundEngineWait, EndsWhenTheEngineIsReadyAndWarnsOnceWhenItNeverIs) {
  const struct {
    int readyAtMs;
    int expectWaitedMs;
    int expectWarnings;
  } cases[] = {
      {0, 0, 0},          // ready before the first look
      {5, 5, 0},          // ready at once: the start waits no longer than the thread needs
      {3500, 3500, 0},    // ready after 3.5 s
      {10000, 10000, 1},  // ready during the last sleep: nobody looks again
      {-1, 10000, 1},     // never ready
  };
  for (const auto& c : cases) {
    FakeSoundClock::ElapsedMs = 0;
    FakeSoundClock::ReadyAtMs = c.readyAtMs;
    FakeSoundClock::Ready.store(c.readyAtMs == 0);
    testing::internal::CaptureStderr();
    WaitForSoundEngine(FakeSoundClock::Ready, FakeSoundClock::Sleep);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(FakeSoundClock::ElapsedMs, c.expectWaitedMs) << c.readyAtMs;
    EXPECT_EQ(CountOccurrences(log, "Sound engine not initialized after 10sec"),
              c.expectWarnings)
        << c.readyAtMs << log;
  }
}

}  // namespace
