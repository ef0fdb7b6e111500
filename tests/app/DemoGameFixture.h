// The demo game started inside a test program with the demo's settings, in a user folder of its
// own, and run to its end again after each test, so no test after it finds its settings left
// behind.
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

class DemoGameFixture : public testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    const char* game = std::getenv("DUNVARROW_GAME");
    ASSERT_NE(game, nullptr);
    const fs::path folder = fs::path(game).parent_path();
    const char* home = std::getenv("DUNVARROW_HOME");
    savedHome = home ? home : "";
    savedWorkingFolder = fs::current_path();
    userFolder = UniqueTestFolder(FolderPrefix());
    fs::remove_all(userFolder);
    fs::create_directories(userFolder);
    setenv("DUNVARROW_HOME", userFolder.c_str(), 1);
    UseUniqueInstanceTag();
    fs::current_path(folder);
    fs::copy_file(folder / "standard_game.feel", userFolder / "standard_game.feel",
                  fs::copy_options::overwrite_existing);
    ASSERT_NO_FATAL_FAILURE(BeforeStart());
    ASSERT_NO_FATAL_FAILURE(StartTheProgram());
  }
  void TearDown() override {
    EndTheProgram();
    // A level switch the test asked for and left unserved must not reach the next test of the
    // process, whose frame step would serve it on that test's own world; nor may one caught in
    // its loading, while which the loader refuses every other.
    gSceneLoader.DropRequest();
    unsetenv("DUNVARROW_INSTANCE_TAG");
    setenv("DUNVARROW_HOME", savedHome.c_str(), 1);
    std::filesystem::current_path(savedWorkingFolder);
    std::filesystem::remove_all(userFolder);
  }
  virtual const char* FolderPrefix() const { return "dunvarrow-demo"; }
  // What a test changes in its user folder before the program starts.
  virtual void BeforeStart() {}

  void StartTheProgram() {
    ASSERT_TRUE(StartProgram(nullptr, "window", SW_SHOW));
    started = true;
    ASSERT_TRUE(RunMainLoopPass(&exitCode));
  }
  void EndTheProgram() {
    if (!started) return;
    started = false;
    // The close waits for the music's fade, which takes more passes in a slow build. A game
    // that has ended by itself (a replay at the end of its file) is only run to its close.
    if (gGame.Running) std::raise(SIGINT);
    bool ended = false;
    for (int i = 0; i < 100000 && !ended; ++i) ended = !RunMainLoopPass(&exitCode);
    EXPECT_TRUE(ended);
    EXPECT_EQ(exitCode, 0);
    // A closed window ends the program without the orderly release: what its game leaves goes
    // here.
    ForgetTheEndedProgram();
  }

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

  bool started = false;
  int exitCode = -1;
  std::filesystem::path userFolder, savedWorkingFolder;
  std::string savedHome;
};

}  // namespace test_support
