// A user-interface screen made current in the running demo is drawn over the world; the demo's
// title screen fades in, shows its picture and starts the new game from its "start".
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <lua.hpp>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/DemoGameFixture.h"
#include "app/InputTestSupport.h"
#include "app/Game.h"
#include "script/BindingRuntime.h"
#include "script/LuaSystem.h"
#include "support/FakeCounter.h"
#include "ui/LEUserInterfaceElement.h"
#include "ui/LEUserInterfaceProgressBar.h"
#include "ui/LEUserInterfaceScreen.h"
#include "world/manager/ObjectManager.h"

namespace {

// The game starts on its title screen here, as a player's does.
class DemoInterfaceScreenTest : public test_support::DemoGameFixture {
 protected:
  void SetUp() override {
    const char* skip = std::getenv("DUNVARROW_SKIP_TITLE");
    savedSkip = skip ? skip : "";
    unsetenv("DUNVARROW_SKIP_TITLE");
    // The scripts outlive a game of the same process, with a title an earlier game made on its
    // own fonts: this game starts as a player's first does.
    gLua.DoString("if titleScreen then titleScreen:delete() titleScreen = nil end\n"
                  "titleScreenShown = nil skipTitleScreen = nil");
    DemoGameFixture::SetUp();
  }
  void TearDown() override {
    // Nothing of this game's interface, drawn with its fonts, is left to the next game.
    if (started) {
      gGame.AddInterfaceScreen(nullptr, false);
      gLua.DoString(
          "for _, name in ipairs({'titleScreen', 'loadingScreen', 'hudScreen', 'inventoryScreen'})"
          " do if _G[name] then _G[name]:delete()  _G[name] = nil end end"
          " hudTrackedFirst = nil");
    }
    DemoGameFixture::TearDown();
    if (!savedSkip.empty()) setenv("DUNVARROW_SKIP_TITLE", savedSkip.c_str(), 1);
  }
  const char* FolderPrefix() const override { return "dunvarrow-demo-screen"; }

  // The script expression's value as tostring gives it.
  static std::string Eval(const std::string& expression) {
    gLua.DoString(("demo_eval = tostring(" + expression + ")").c_str());
    lua_getglobal(gLua.State, "demo_eval");
    std::string text = lua_tostring(gLua.State, -1) ? lua_tostring(gLua.State, -1) : "?";
    lua_pop(gLua.State, 1);
    return text;
  }

  // A pixel of the last frame at a point of the 1024 x 768 interface space.
  static std::vector<int> UIPixel(float x, float y) { return PixelAt(x / 1024.0f, y / 768.0f); }

  // A left click of the mouse at a point of the interface space, as the window reports it.
  static void Click(float x, float y) {
    SDL_Event event = {};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = int(x / 1024.0f * float(gGame.displayWidth));
    event.motion.y = int(y / 768.0f * float(gGame.displayHeight));
    SDL_PushEvent(&event);
    for (const bool down : {true, false}) {
      event = {};
      event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
      event.button.button = SDL_BUTTON_LEFT;
      event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
      event.button.clicks = 1;
      event.button.x = int(x / 1024.0f * float(gGame.displayWidth));
      event.button.y = int(y / 768.0f * float(gGame.displayHeight));
      SDL_PushEvent(&event);
    }
  }

  std::string savedSkip;

  void RunFrames(int count) {
    for (int i = 0; i < count; ++i) ASSERT_TRUE(RunMainLoopPass(&exitCode));
  }

  // The last frame's pixel at a fraction of the window, from its top-left corner.
  static std::vector<int> PixelAt(float fx, float fy) {
    const int w = gGame.displayWidth;
    const int h = gGame.displayHeight;
    unsigned char rgb[3] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(int(fx * float(w)), h - 1 - int(fy * float(h)), 1, 1, GL_RGB, GL_UNSIGNED_BYTE,
                 rgb);
    return {rgb[0], rgb[1], rgb[2]};
  }
};

TEST_F(DemoInterfaceScreenTest, AScreenOfTwoElementsIsDrawnOverTheWorld) {
  RunFrames(5);
  ASSERT_GT(gGame.displayWidth, 0);
  // Without script classes of their own the screen and its elements raise no events.
  CLEUserInterfaceScreen screen;
  CLEUserInterfaceElement red(0, 0, 512, 384);
  CLEUserInterfaceElement green(768, 576, 256, 192);
  screen.SetTag(nullptr);
  red.SetTag(nullptr);
  green.SetTag(nullptr);
  red.SetColor(1, 0, 0, 1);
  green.SetColor(0, 1, 0, 1);
  screen.Add(&red);
  screen.Add(&green);

  gGame.AddInterfaceScreen(&screen, false);
  RunFrames(3);
  const std::vector<int> kRed = {255, 0, 0};
  const std::vector<int> kGreen = {0, 255, 0};
  EXPECT_EQ(PixelAt(0.25f, 0.25f), kRed);
  EXPECT_EQ(PixelAt(0.9f, 0.9f), kGreen);
  // Between them the world still shows.
  const std::vector<int> world = PixelAt(0.5f, 0.6f);
  EXPECT_NE(world, kRed);
  EXPECT_NE(world, kGreen);
  EXPECT_EQ(gGame.GetCurrentScreen(), &screen);
}

// The life bar of the HUD, drawn from the demo's own textures over the running first level.
TEST_F(DemoInterfaceScreenTest, TheLifeBarShowsHalfItsBarOverTheWorld) {
  RunFrames(3);
  ASSERT_GT(gGame.displayWidth, 0);
  CLEUserInterfaceScreen screen;
  CLEUserInterfaceProgressBar bar("lifebar.tga", "lifebar_background.tga", 256, 512, 0, 100);
  screen.SetTag(nullptr);
  bar.SetTag(nullptr);
  ASSERT_EQ(bar.SizeX(), 256.0f) << "the generated bar's background is 256 by 32";
  ASSERT_EQ(bar.SizeY(), 32.0f);
  bar.SetCurrentValue(50);
  screen.Add(&bar);
  gGame.AddInterfaceScreen(&screen, false);
  RunFrames(3);
  // Left half: the red bar; right half: the dark trough; its rim gold. Virtual units to pixels.
  const auto at = [](float x, float y) { return PixelAt(x / 1024.0f, y / 768.0f); };
  const std::vector<int> bar1 = at(300, 528);
  const std::vector<int> bar2 = at(370, 528);
  const std::vector<int> trough = at(440, 528);
  for (const std::vector<int>& red : {bar1, bar2}) {
    EXPECT_GT(red[0], 200) << red[0] << " " << red[1] << " " << red[2];
    EXPECT_LT(red[1], 80);
    EXPECT_LT(red[2], 80);
  }
  EXPECT_LT(trough[0], 40) << trough[0] << " " << trough[1] << " " << trough[2];
  EXPECT_LT(trough[1], 40);
  EXPECT_LT(trough[2], 40);
  gGame.AddInterfaceScreen(nullptr, false);
}

// A load that holds up the frame step redraws the current screen alone, only when it shows progress.
TEST_F(DemoInterfaceScreenTest, ALoadRedrawsOnlyAScreenThatShowsProgress) {
  struct CCountingScreen : CLEUserInterfaceScreen {
    void Render() override { ++renders; }
    int renders = 0;
  };
  RunFrames(2);
  CCountingScreen screen;
  screen.SetTag(nullptr);
  gGame.AddInterfaceScreen(&screen, false);
  gGame.RenderScreenOnly();
  EXPECT_EQ(screen.renders, 0);
  screen.supportsProgress = true;
  gGame.RenderScreenOnly();
  EXPECT_EQ(screen.renders, 1);
  gGame.AddInterfaceScreen(nullptr, false);
}

// The demo's global script makes its title screen current under a script class of its own, whose
// handler hears the screen become active. What a script deletes, the next frames draw without.
TEST_F(DemoInterfaceScreenTest, TheTitleScreenAnswersUnderItsOwnScriptClass) {
  RunFrames(3);
  CLEUserInterfaceScreen* title = gGame.GetCurrentScreen();
  ASSERT_NE(title, nullptr);
  EXPECT_STREQ(title->GetTag(), "TitleScreen");
  // The scripts outlive a game of the same process, and with them the screen, which then stays
  // current without becoming so again: it is made current here once more.
  const int before = CountConsoleLines("global.lua: the title screen is up");
  gGame.AddInterfaceScreen(nullptr, false);
  gLua.DoString("gGame:AddInterfaceScreen(titleScreen)");
  EXPECT_EQ(gGame.GetCurrentScreen(), title);
  EXPECT_EQ(CountConsoleLines("global.lua: the title screen is up"), before + 1);

  gLua.DoString("panel = CLEUserInterfaceElement:new(0, 0, 512, 384)");
  lua_getglobal(gLua.State, "panel");
  const sScriptValue* value = ToScriptValue(gLua.State, -1);
  lua_pop(gLua.State, 1);
  ASSERT_NE(value, nullptr);
  auto* panel = static_cast<CLEUserInterfaceElement*>(value->Pointer);
  panel->SetColor(1, 0, 0, 1);
  const int elements = title->GetElementCount();  // the picture and the start plate
  title->Add(panel);
  RunFrames(2);
  const std::vector<int> kRed = {255, 0, 0};
  EXPECT_EQ(PixelAt(0.25f, 0.25f), kRed);
  gLua.DoString("panel:delete()");
  EXPECT_EQ(title->GetElementCount(), elements);
  RunFrames(2);
  EXPECT_NE(PixelAt(0.25f, 0.25f), kRed);
  // The current screen deleted by its script: the game draws on without one.
  gLua.DoString("titleScreen:delete()  titleScreen = nil");
  EXPECT_EQ(gGame.GetCurrentScreen(), nullptr);
  RunFrames(2);
}

// The title screen fades in from the dark, then covers the view with its picture, its "start"
// plate (and a child a script gives it) at the window pixels of their interface positions; a
// click on the plate reaches its script and the first level loads anew, the world drawn again.
TEST_F(DemoInterfaceScreenTest, TheTitlesStartBeginsTheNewGame) {
  // The title's fade runs on the counter, not the game's clock: the test owns the counter from the
  // frame that first drew the title and moves it a thirtieth of a second a frame, so the fade
  // stands where it would on a machine that draws 30 frames a second, however slowly this one
  // draws them.
  test_support::FakeCounter clock(CGlobalTimer::GetFrequencyTicks(), gGame.CurrentSystemTime.Value);
  const auto frames = [&](int count) {
    for (int i = 0; i < count; ++i) {
      clock.Advance(1.0 / 30);
      ASSERT_NO_FATAL_FAILURE(RunFrames(1));
    }
  };
  frames(3);
  CLEUserInterfaceScreen* title = gGame.GetCurrentScreen();
  ASSERT_NE(title, nullptr);
  EXPECT_STREQ(title->GetTag(), "TitleScreen");
  EXPECT_TRUE(title->IsFullScreen());
  // Dark at first, done within a few seconds.
  const std::vector<int> dusk = UIPixel(100, 40);
  EXPECT_LT(dusk[0], 60) << dusk[0] << " " << dusk[1] << " " << dusk[2];
  const auto fading = [] {
    return Eval("titleScreen:GetElementByIndex(0):IsUIActionActive() or"
                " titleScreen:GetElementByIndex(1):IsUIActionActive()") != "nil";
  };
  for (int i = 0; i < 400 && fading(); ++i) ASSERT_NO_FATAL_FAILURE(frames(1));
  ASSERT_FALSE(fading());
  gLua.DoString("marker = CLEUserInterfaceElement:new(100, 8, 16, 16)  marker:SetColor(1, 0, 0, 1)"
                " titleScreen:GetElementByIndex(1):AddChild(marker)");
  frames(2);
  // The dusk sky above, the dark water below, the plate's dark middle and the marker on it.
  const std::vector<int> sky = UIPixel(100, 40), water = UIPixel(100, 720),
                         plate = UIPixel(458, 566), marker = UIPixel(556, 576);
  EXPECT_GT(sky[0], 100) << sky[0] << " " << sky[1] << " " << sky[2];
  EXPECT_GT(sky[0], sky[1] + 30);
  EXPECT_LT(water[0], 40) << water[0] << " " << water[1] << " " << water[2];
  EXPECT_GT(water[2], water[0]);
  EXPECT_LT(plate[0], 50) << plate[0] << " " << plate[1] << " " << plate[2];
  EXPECT_EQ(marker, (std::vector<int>{255, 0, 0}));
  gLua.DoString("marker:delete()  marker = nil");

  // Every drawing of the loading screen notes its bar.
  gLua.DoString("loadingSeen = {n = 0}"
                " local draw = LoadingScreen.OnBeforeRender"
                " LoadingScreen.OnBeforeRender = function(self)"
                "   draw(self)"
                "   local v = loadingBar:CurrentValue()"
                "   loadingSeen.n = loadingSeen.n + 1"
                "   loadingSeen.first = loadingSeen.first or v"
                "   loadingSeen.last = v"
                " end");
  const int clicked = CountConsoleLines("global.lua: start clicked");
  const int started = CountConsoleLines("global.lua: a new game starts");
  Click(470, 576);
  frames(2);
  EXPECT_EQ(CountConsoleLines("global.lua: start clicked"), clicked + 1);
  EXPECT_EQ(CountConsoleLines("global.lua: a new game starts"), started + 1);
  // The loading screen shows the load's progress; the HUD follows it once the level is there.
  EXPECT_EQ(Eval("loadingScreen.supportsProgress"), "1");
  Serve();
  EXPECT_NE(std::string(gSceneLoader.CurrentScene).find("riverside"), std::string::npos)
      << gSceneLoader.CurrentScene;
  frames(3);
  EXPECT_NE(UIPixel(600, 300), UIPixel(100, 720)) << "the world is drawn again";
  // The title stays made but not current through the new game's start.
  EXPECT_EQ(Eval("titleScreen ~= nil"), "true");
  ASSERT_NE(gGame.GetCurrentScreen(), nullptr);
  EXPECT_STREQ(gGame.GetCurrentScreen()->GetTag(), "HudScreen");
  // The HUD: the life bar's red over its trough, a radar that tracks the level's characters.
  const std::vector<int> life = UIPixel(60, 40);
  EXPECT_GT(life[0], 120) << life[0] << " " << life[1] << " " << life[2];
  EXPECT_GT(life[0], life[1] + 60);
  EXPECT_NE(Eval("hudTrackedCount"), "0");
  EXPECT_NE(Eval("hudTrackedCount"), "nil");
  // The bar was drawn through the load with the load's share, 0 to 1.
  EXPECT_EQ(Eval("loadingSeen.n > 0 and loadingSeen.last >= 0 and loadingSeen.last <= 1"), "true")
      << Eval("loadingSeen.n");

  // The HUD stays current through a level switch, drawn while no world stands.
  const int errors = CountConsoleLines("LUA: error in 'OnBeforeRender'");
  gLua.DoString("gSceneLoader:SwitchLevel('tollhouse', 'arrival')");
  Serve();
  frames(2);
  EXPECT_NE(std::string(gSceneLoader.CurrentScene).find("tollhouse"), std::string::npos)
      << gSceneLoader.CurrentScene;
  EXPECT_EQ(CountConsoleLines("LUA: error in 'OnBeforeRender'"), errors);
}

// The screen's key queries read the game's input state: a press is new in its own frame only.
TEST_F(DemoInterfaceScreenTest, AKeyIsPressedForTheFirstTimeOnlyInTheFrameOfThePress) {
  RunFrames(2);
  ASSERT_EQ(Eval("titleScreen:KeyPressed(STDKEY_W)"), "nil");
  test_support::InputWindow::Key(SDL_SCANCODE_W, true);
  RunFrames(1);
  EXPECT_EQ(Eval("titleScreen:KeyPressedForTheFirstTime(STDKEY_W)"), "1");
  EXPECT_EQ(Eval("titleScreen:KeyPressed(STDKEY_W)"), "1");
  RunFrames(1);
  EXPECT_EQ(Eval("titleScreen:KeyPressedForTheFirstTime(STDKEY_W)"), "nil");
  EXPECT_EQ(Eval("titleScreen:KeyPressed(STDKEY_W)"), "1");
  test_support::InputWindow::Key(SDL_SCANCODE_W, false);
  RunFrames(1);
  EXPECT_EQ(Eval("titleScreen:KeyPressed(STDKEY_W)"), "nil");
}

// The pause screen stops the game under it; its "save" and "load" go through the scene loader
// and bring the raft back where it stood at the save.
TEST_F(DemoInterfaceScreenTest, ThePauseScreensSaveAndLoadGoThroughTheSceneLoader) {
  RunFrames(2);
  gLua.DoString("ShowPauseScreen()");
  CLEUserInterfaceScreen* pause = gGame.GetCurrentScreen();
  ASSERT_NE(pause, nullptr);
  EXPECT_STREQ(pause->GetTag(), "PauseScreen");
  EXPECT_EQ(Eval("gGame:IsGamePaused()"), "1");
  CBaseObject* raft = gObjectManager->FindObjectByName("ferry_raft");
  ASSERT_NE(raft, nullptr);
  raft->SetPosition(Vector{21, 0, 30, 1});
  Click(450, 364);  // save
  RunFrames(2);
  Serve();
  EXPECT_TRUE(std::filesystem::exists(userFolder / "saves" / "pause" / "-(MAIN)-.savegame"));
  raft->SetPosition(Vector{50, 0, 60, 1});
  Click(450, 428);  // load
  RunFrames(2);
  Serve();
  RunFrames(1);
  EXPECT_EQ(gGame.GetCurrentScreen(), nullptr);
  EXPECT_EQ(Eval("gGame:IsGamePaused()"), "nil");
  raft = gObjectManager->FindObjectByName("ferry_raft");
  ASSERT_NE(raft, nullptr);
  EXPECT_LT(std::fabs(raft->Position.x - 21), 5.0f) << raft->Position.x;
}

}  // namespace
