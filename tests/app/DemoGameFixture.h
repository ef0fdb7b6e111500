// The demo game started inside a test program with the demo's settings, in a user folder of its
// own, and run to its end again after each test, so no test after it finds its settings left
// behind. The cases of a suite that only look at the scene the start leaves share one start
// instead (SharedDemoGameFixture).
#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/Game.h"
#include "app/MainWindow.h"
#include "app/SceneLoader.h"
#include "app/Startup.h"
#include "app/UserInterfaceLayer.h"
#include "characters/BaseCharacterObject.h"
#include "core/Console.h"
#include "core/GlobalTimer.h"
#include "properties/FeelManager.h"
#include "script/LuaSystem.h"
#include "sound/SoundEngine.h"
#include "ui/DialogManager.h"
#include "world/manager/ObjectManager.h"
#include "world/manager/TimedEventManager.h"
#include "support/SingleInstanceClient.h"
#include "support/TestFolder.h"

namespace test_support {

// A program that ended by its window's close skipped the orderly release, as the real program
// exits there. What its game leaves goes here, so no later test of the process finds it: the
// script state, the dialogs and their flags, the timed events, a game the file system counts as
// playing, and the settings.
inline void ForgetTheEndedProgram() {
  gGame.GameStarted = false;
  if (gLua.State) gLua.Close();  // its GameClose still finds the game's world
  gDialogManager.Unload();
  gTimedEventManager.Clear();
  gGame.SetRunning(false);
  gUserInterfaceLayer.GameRunning = false;
  DeleteFeelSections();
}

// One start of the demo game, and what the process had before it: the home and the working
// folder the game's end puts back.
struct sDemoGameRun {
  bool started = false;
  int exitCode = -1;
  std::filesystem::path userFolder, savedWorkingFolder;
  std::string savedHome;
};

// The user folder of the game's own with the demo's settings in it, the demo's folder the
// working folder and a single-instance tag no other game shares.
inline void PrepareTheDemoGame(sDemoGameRun& run, const std::string& folderPrefix) {
  namespace fs = std::filesystem;
  const char* home = std::getenv("DUNVARROW_HOME");
  run.savedHome = home ? home : "";
  run.savedWorkingFolder = fs::current_path();
  const char* game = std::getenv("DUNVARROW_GAME");
  ASSERT_NE(game, nullptr);
  const fs::path folder = fs::path(game).parent_path();
  run.userFolder = UniqueTestFolder(folderPrefix);
  fs::remove_all(run.userFolder);
  fs::create_directories(run.userFolder);
  setenv("DUNVARROW_HOME", run.userFolder.c_str(), 1);
  UseUniqueInstanceTag();
  fs::current_path(folder);
  fs::copy_file(folder / "standard_game.feel", run.userFolder / "standard_game.feel",
                fs::copy_options::overwrite_existing);
}

inline void StartTheDemoGame(sDemoGameRun& run) {
  ASSERT_TRUE(StartProgram(nullptr, "window", SW_SHOW));
  run.started = true;
  ASSERT_TRUE(RunMainLoopPass(&run.exitCode));
}

inline void EndTheDemoGame(sDemoGameRun& run) {
  if (!run.started) return;
  run.started = false;
  // The close waits for the music's fade, which takes more passes in a slow build. A game
  // that has ended by itself (a replay at the end of its file) is only run to its close.
  if (gGame.Running) std::raise(SIGINT);
  bool ended = false;
  for (int i = 0; i < 100000 && !ended; ++i) ended = !RunMainLoopPass(&run.exitCode);
  EXPECT_TRUE(ended);
  EXPECT_EQ(run.exitCode, 0);
  // A closed window ends the program without the orderly release: what its game leaves goes
  // here.
  ForgetTheEndedProgram();
}

// After the game's end: the process as the run found it, its user folder gone.
inline void PutBackWhatTheDemoGameChanged(sDemoGameRun& run) {
  // A level switch the test asked for and left unserved must not reach the next test of the
  // process, whose frame step would serve it on that test's own world; nor may one caught in
  // its loading, while which the loader refuses every other.
  gSceneLoader.DropRequest();
  unsetenv("DUNVARROW_INSTANCE_TAG");
  setenv("DUNVARROW_HOME", run.savedHome.c_str(), 1);
  if (!run.savedWorkingFolder.empty()) std::filesystem::current_path(run.savedWorkingFolder);
  if (!run.userFolder.empty()) std::filesystem::remove_all(run.userFolder);
}

class DemoGameFixture : public testing::Test, protected sDemoGameRun {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(PrepareTheDemoGame(*this, FolderPrefix()));
    ASSERT_NO_FATAL_FAILURE(BeforeStart());
    ASSERT_NO_FATAL_FAILURE(StartTheProgram());
  }
  void TearDown() override {
    EndTheProgram();
    PutBackWhatTheDemoGameChanged(*this);
  }
  virtual const char* FolderPrefix() const { return "dunvarrow-demo"; }
  // What a test changes in its user folder before the program starts.
  virtual void BeforeStart() {}

  void StartTheProgram() { StartTheDemoGame(*this); }
  void EndTheProgram() { EndTheDemoGame(*this); }

  // Frame passes until the game time has moved on by the seconds.
  void RunFor(double seconds) {
    const CGameTime until = gGlobalTimer.GetTime() +
                            CGameTime(int64_t(seconds * double(CGlobalTimer::GetFrequencyTicks())));
    while (gGlobalTimer.GetTime() < until) ASSERT_TRUE(RunMainLoopPass(&exitCode));
  }
  // Passes until the scene loader has served its request.
  void Serve() {
    for (int i = 0; i < 60 && (gSceneLoader.RequestPending || gSceneLoader.Mode != 0); ++i)
      ASSERT_TRUE(RunMainLoopPass(&exitCode));
  }

  // The player character goes along to the Toll House, which then runs for half a second.
  void GoToTheTollHouse() {
    auto* walker = dynamic_cast<CBaseCharacterObject*>(gObjectManager->FindObjectByName("player"));
    ASSERT_NE(walker, nullptr);
    walker->SetPlayerCharacter(true);
    gSceneLoader.SwitchLevel("tollhouse", "arrival", false);
    ASSERT_NO_FATAL_FAILURE(Serve());
    ASSERT_NO_FATAL_FAILURE(RunFor(0.5));
  }

  // The console lines posted so far that hold the text.
  static int CountConsoleLines(const char* text) {
    gConsole->SendCode(27);
    int n = 0;
    for (const sConsoleLine& line : gConsole->CopyLines())
      n += line.text.find(text) != std::string::npos;
    return n;
  }
};

// The demo game started once for all the cases of a suite that the process runs, and ended after
// the last of them: a start costs far more than a case that only looks at the scene. Each case
// finds the world as the cases before it left it, with the console's lines of them all and the
// game's time moved on by their frames. So a suite shares a start only where every case reads the
// scene, draws frames from a camera it sets itself and puts back whatever else it changes, and
// none asserts on anything those frames move on. A case that lets the world run in a way a later
// case would see, changes it, switches levels, saves or gives input starts a game of its own
// (DemoGameFixture), and so does one that prepares the user folder before the start.
class SharedDemoGameFixture : public DemoGameFixture {
 public:
  static void SetUpTestSuite() {
    const testing::TestSuite* suite = testing::UnitTest::GetInstance()->current_test_suite();
    const std::string prefix = std::string("dunvarrow-") + (suite ? suite->name() : "shared");
    ASSERT_NO_FATAL_FAILURE(PrepareTheDemoGame(SuiteRun(), prefix));
    ASSERT_NO_FATAL_FAILURE(StartTheDemoGame(SuiteRun()));
  }
  static void TearDownTestSuite() {
    EndTheDemoGame(SuiteRun());
    PutBackWhatTheDemoGameChanged(SuiteRun());
    SuiteRun() = sDemoGameRun();
  }

 protected:
  // The case sees the suite's run as its own; the game goes on after it.
  void SetUp() override {
    ASSERT_TRUE(SuiteRun().started) << "the suite's game did not start";
    static_cast<sDemoGameRun&>(*this) = SuiteRun();
  }
  void TearDown() override {}

 private:
  static sDemoGameRun& SuiteRun() {
    static sDemoGameRun run;
    return run;
  }
};

}  // namespace test_support
