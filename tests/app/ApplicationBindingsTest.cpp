// The application object's, the scene loader's and the debug commands' rows as scripts call
// them, through the application package opened inside the game package.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/Debug.h"
#include "app/Game.h"
#include "app/SceneLoader.h"
#include "core/ProgressScheme.h"
#include "render/control/GameControl.h"
#include "script/ScriptFixture.h"
#include "script/game/GamePackage.h"
#include "ui/LEUserInterfaceScreen.h"
#include "world/manager/ObjectManager.h"

namespace {

// Restarts Lua with this fixture's own loader in the package hooks. The hooks are filled between
// Close and Start, so that the new state is opened with them. TearDown puts the saved hooks back
// before Loader is destroyed, so they never keep pointing at it.
class ApplicationBindingsTest : public test_support::ScriptFixture {
 protected:
  sGamePackageHooks SavedHooks;
  CObjectManager* SavedWorld = nullptr;
  void SetUp() override {
    SavedHooks = gGamePackageHooks;  // the program's own, which later tests start games with
    // A world an earlier start in this process left is not the test's: a level switch would
    // call its objects' scripts, which fail in this state.
    SavedWorld = gObjectManager;
    gObjectManager = nullptr;
    ScriptFixture::SetUp();
    gLua.Close();
    gGamePackageHooks.Game = &gGame;
    gGamePackageHooks.SceneLoader = &Loader;
    gGamePackageHooks.OpenApplicationBindings = OpenApplicationBindings;
    gLua.Start(0);
    // Drops the lines printed during start-up, so a test sees only its own.
    TakeLines();
  }
  void TearDown() override {
    gGame.InputBlocked = false;
    // A test may have left this pointing at a screen on its own stack, for example after a failed
    // assertion.
    gGame.CurrentScreen = nullptr;
    ScriptFixture::TearDown();
    gGamePackageHooks = SavedHooks;
    gObjectManager = SavedWorld;
  }
  // The error lines printed since the last look.
  int ErrorLines() {
    // TakeLines hands the lines over and empties the record, so each call counts only what was
    // printed since the last one. Level 1 is the error level.
    int errors = 0;
    for (const auto& line : TakeLines()) errors += line.first == 1;
    return errors;
  }

  CSceneLoader Loader;
};

TEST_F(ApplicationBindingsTest, TheGamesFlagsTimesAndCamera) {
  gGame.InputBlocked = false;
  ASSERT_EQ(Run("gGame:BlockInput(true) blocked = gGame:IsInputBlocked()"), "");
  EXPECT_EQ(Global("blocked"), "1");
  EXPECT_TRUE(gGame.InputBlocked);
  // A plain Lua condition treats 0 as true, but the binding takes it as false. A cleared flag then
  // reads back as nil, not false.
  ASSERT_EQ(Run("gGame:BlockInput(0)"), "");
  EXPECT_EQ(Eval("gGame:IsInputBlocked()"), "nil");

  // A kept frame time is the game's own: it changes with every frame.
  gGame.CurrentFrameTime = CGameTime(1000000000);
  ASSERT_EQ(Run("t = gGame.CurrentFrameTime"), "");
  EXPECT_EQ(Eval("t:tonumber()"), "1");
  // The script's t was fetched before this change and is not fetched again, so reading 3 shows
  // that it refers to the game's value. The raw number counts billionths: 3000000000 reads as 3.
  gGame.CurrentFrameTime = CGameTime(3000000000);
  EXPECT_EQ(Eval("t:tonumber()"), "3");

  // Each direction is a new value of the script's own.
  ASSERT_EQ(Run("a = gGame:GetCameraDirection() b = gGame:GetCameraDirection() a.x = 99"), "");
  // rawequal compares identity without metamethods, so two equal vectors still count as different
  // objects.
  EXPECT_EQ(Eval("rawequal(a, b)"), "false");
  EXPECT_EQ(Eval("gGame:GetCameraDirection().x == 99"), "false");
  EXPECT_EQ(Eval("b.x == 99"), "false");
}

TEST_F(ApplicationBindingsTest, TheCurrentScreenGoesOutUnderItsTag) {
  gGame.CurrentScreen = nullptr;
  EXPECT_EQ(Eval("gGame:GetCurrentScreen()"), "nil");
  ASSERT_EQ(Run("TitleScreen = {} function TitleScreen:Greeting() return 'title' end "
                "gLua:RegisterClass('TitleScreen', 'CLEUserInterfaceScreen')"),
            "");
  CLEUserInterfaceScreen screen;
  screen.SetTag("TitleScreen");
  gGame.CurrentScreen = &screen;
  // The method exists only in the Lua table, so the call succeeds only if the screen reaches the
  // script as the class named by its tag.
  EXPECT_EQ(Eval("gGame:GetCurrentScreen():Greeting()"), "title");
  gGame.CurrentScreen = nullptr;
  ExpectRaises("gGame:GetCurrentScreen(1)", "error in function 'GetCurrentScreen'.");
}

TEST_F(ApplicationBindingsTest, OnlyTheGamesOwnControllerIsAccepted) {
  CGameControl* own = gGame.Control;
  ASSERT_NE(own, nullptr);
  CGameControl other;
  // A controller of the right class, so its refusal below shows that identity is checked and not
  // just the type.
  Hand("other", &other, "CGameControl");
  EXPECT_EQ(Run("gGame.Control = gGame.Control"), "");
  for (const char* code : {"gGame.Control = other", "gGame.Control = nil", "gGame.Control = 1"})
    ExpectRaises(code, "invalid type in variable assignment.");
  EXPECT_EQ(gGame.Control, own);
  EXPECT_EQ(Run("gGame.Control:UseLockedCamera()"), "");
  EXPECT_EQ(own->Mode, 1);
  // The controller belongs to the global game and outlives this test, so its mode is put back.
  own->Mode = 0;
}

TEST_F(ApplicationBindingsTest, TheEntryPointIsAnArrayOfCharacterCodes) {
  std::snprintf(Loader.EntryPoint, sizeof Loader.EntryPoint, "gate");
  // Script indexes start at 1: 103 is "g", 101 is the "e" at index 4, and index 5 is the
  // terminator. The last valid index, 260, is element 259 in C++.
  EXPECT_EQ(Eval("gSceneLoader[''][1]"), "103");
  EXPECT_EQ(Eval("gSceneLoader[''][4]"), "101");
  EXPECT_EQ(Eval("gSceneLoader[''][5]"), "0");
  EXPECT_EQ(Eval("gSceneLoader[''][260]"), "0");
  for (const char* index : {"0", "261", "-1", "1e10"})
    ExpectRaises(std::string("x = gSceneLoader[''][") + index + "]",
                 "array indexing out of range.");
  ASSERT_EQ(Run("gSceneLoader[''][1] = 71 gSceneLoader[''][260] = 65"), "");
  EXPECT_STREQ(Loader.EntryPoint, "Gate");
  EXPECT_EQ(Loader.EntryPoint[259], '\0') << "the text keeps its end";
  // 353 is 256 + 97, so its low byte gives "a". 1e300 stores a zero, which ends the text after
  // "Ga".
  ASSERT_EQ(Run("gSceneLoader[''][2] = 353 gSceneLoader[''][3] = 1e300"), "");
  EXPECT_STREQ(Loader.EntryPoint, "Ga") << "a code keeps its low byte; no integer holds 1e300";
  EXPECT_EQ(Eval("gSceneLoader.Mode"), "0");
  EXPECT_EQ(Eval("gSceneLoader.NewGame"), "1");
  ExpectRaises("gSceneLoader.Mode = 2", "");
  EXPECT_EQ(Loader.Mode, 0);
}

TEST_F(ApplicationBindingsTest, LevelSwitchesAndSavesTakeOnlyNamesThatStayInside) {
  ASSERT_EQ(Run("gSceneLoader:SwitchLevel('tollhouse')"), "");
  EXPECT_EQ(Loader.Mode, 3);
  EXPECT_FALSE(Loader.NewGame);
  EXPECT_TRUE(Loader.RequestPending);
  EXPECT_STREQ(Loader.EntryPoint, "");
  const std::string target = Loader.Target;
  // 16 is the length of the expected ending: one backslash, nine letters and the six characters of
  // ".scene".
  EXPECT_EQ(target.substr(target.size() - 16), "\\tollhouse.scene") << target;
  gProgress.End();

  for (const char* code : {"gSceneLoader:SwitchLevel([[..\\tollhouse]])",
                           "gSceneLoader:SwitchLevel('/etc', 'dock')",
                           "gSceneLoader:SwitchLevel(nil)"}) {
    // The accepted switch above left these set, so they are cleared before each call; otherwise a
    // refused call could not be told from one that changed them.
    Loader.Mode = 0;
    Loader.RequestPending = false;
    Loader.Target[0] = '\0';
    EXPECT_EQ(Run(code), "") << code;
    EXPECT_EQ(Loader.Mode, 0) << code;
    EXPECT_FALSE(Loader.RequestPending) << code;
    EXPECT_STREQ(Loader.Target, "") << code;
  }
  // Three refused calls leave two lines, so not every refusal prints an error.
  EXPECT_EQ(ErrorLines(), 2);

  // A save name must be a plain name: one with a step up saves nothing.
  ASSERT_EQ(Run("gSceneLoader:SaveGame([[..\\quick]]) gSceneLoader:LoadGame('../quick')"), "");
  EXPECT_EQ(ErrorLines(), 2);
  EXPECT_FALSE(Loader.SaveCopyPending);
  EXPECT_FALSE(Loader.RequestPending);
  ExpectRaises("gSceneLoader:SaveGame({})", "error in function 'SaveGame'.");
}

TEST_F(ApplicationBindingsTest, TheDrawFilterBitsAreSetAndClearedOneByOne) {
  const int32_t saved = gGame.DrawFilter;
  // All bits of -1 are set, so this clears the whole filter and the exact values below do not
  // depend on earlier tests.
  gDebug.SetDrawFilter(-1, false);
  ASSERT_EQ(Run("gDebug:SetDrawFilter(DISABLE_MESHES, true) gDebug:SetDrawFilter(DISABLE_UI, 1)"),
            "");
  // 0x104 is the mesh bit 0x4 together with the interface bit 0x100; clearing the second leaves
  // 0x4.
  EXPECT_EQ(gGame.DrawFilter, 0x104);
  ASSERT_EQ(Run("gDebug:SetDrawFilter(DISABLE_UI, false)"), "");
  EXPECT_EQ(gGame.DrawFilter, 0x4);
  EXPECT_EQ(Run("gDebug = gDebug"), "");
  ExpectRaises("gDebug = 1", "invalid type in variable assignment.");
  EXPECT_EQ(Eval("gDebug:GetStringFeelAttribute('no section', 'no key')"), "nil");
  // SetDrawFilter changes only the bits it is given, so the filter is emptied first; setting the
  // saved bits alone would leave 0x4 behind.
  gDebug.SetDrawFilter(-1, false);
  gDebug.SetDrawFilter(saved, true);
}

// The script command prints the path finder's record of this run and its result counters.
TEST_F(ApplicationBindingsTest, ThePathfinderStatisticsReportComesFromTheScripts) {
  ASSERT_EQ(Run("gDebug:ReportPathfinderStats()"), "");
  std::vector<std::string> texts;
  for (const auto& line : TakeLines()) texts.push_back(line.second);
  // Must stop the test on failure, because the fixed indexes below reach up to 31.
  ASSERT_EQ(texts.size(), 32u);
  EXPECT_EQ(texts[0], "Pathfinding statistics:");
  // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
  // counter's value open.
  EXPECT_EQ(texts[23].rfind("* goal_found = ", 0), 0u);
  EXPECT_EQ(texts[24].rfind("* 'found' = ", 0), 0u);
  EXPECT_EQ(texts[31].rfind("* total calls = ", 0), 0u);
}

}  // namespace
