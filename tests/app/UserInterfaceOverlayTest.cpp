// The user-interface layer's 2D pass on a 1024 by 768 window: where the statistics graphs and
// the recorder pictures land, the cursor picture of the control systems, the draw-filter bits,
// the loading state, the screen fade and the statistics' debug lines.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Game.h"
#include "app/SceneLoader.h"
#include "app/UserInterfaceLayer.h"
#include "characters/BaseCharacterObject.h"
#include "core/FileSystem.h"
#include "core/GlobalTimer.h"
#include "properties/GameDebugFeel.h"
#include "properties/GameFeel.h"
#include "properties/GlobalFeel.h"
#include "properties/MainFeel.h"
#include "properties/RenderingFeel.h"
#include "render/RenderState.h"
#include "render/TextureManager.h"
#include "support/FakeCounter.h"
#include "support/GLReadBack.h"
#include "support/GLTestWindow.h"
#include "support/SolidTga.h"
#include "support/TextureManagerFixture.h"
#include "navigation/PathCalculator.h"
#include "navigation/Pathfinder.h"
#include "navigation/PathfinderStats.h"
#include "ui/DialogManager.h"
#include "world/manager/ObjectManager.h"

namespace {

// With no modes reported, the layer's start does not depend on the machine's display.
bool NoDisplayModes(int, DEVMODE*) { return false; }

// One printed line: where it started, its colour's red, green and blue, and its text.
struct sPrinted {
  float x, y;
  float r, g, b;
  std::string text;
};
// Filled by RecordLine, a free function, and therefore global. Draws append to it, so a test that
// draws repeatedly empties it in between to count the lines of one draw.
std::vector<sPrinted> gPrinted;

// Prints nothing; every character is 8 pixels wide and every line 16 high.
void RecordLine(const char* text, float& x, float& y, bool draw, const float* colour) {
  // With draw off, the line is measured but not recorded, and the position still moves on. The
  // position is recorded before it is advanced, so it is where the line starts.
  if (draw) gPrinted.push_back({x, y, colour[0], colour[1], colour[2], text});
  x += 8.0f * float(std::string(text).size());
  y += 16.0f;
}

// Draws the layer into a real window and judges it by single pixels read back. SetUp makes the
// window and the pictures, starts the layer with no row shown and sets the clock to its normal
// speed. TearDown puts back the globals the tests change, so that the next test does not inherit a
// fade, a filter or a printer.
class Overlay : public test_support::TextureManagerFixture {
 protected:
  Overlay() : TextureManagerFixture(0xFF00FF, 64) {}
  static constexpr int kWidth = 1024;
  static constexpr int kHeight = 768;
  // The four pictures have colours of their own, so one pixel tells which of them was drawn there.
  static constexpr uint32_t kCursorColour = 0xFFFF00;
  // White, so that a tint comes out as the tint's own colour: tinted red, the picture reads 255,
  // 0, 0.
  static constexpr uint32_t kRecord1Colour = 0xFFFFFF;
  static constexpr uint32_t kRecord2Colour = 0x00FF00;
  static constexpr uint32_t kReplayColour = 0x0000FF;

  void SetUp() override {
    SetUpWindow(kWidth, kHeight);
    // A fatal failure inside SetUpWindow leaves only that function, so it has to be asked for here
    // before going on without a window.
    if (HasFatalFailure()) return;
    const std::string ui = Manager.GetCategoryFolder(8);
    // The pictures are written ahead of Start, so that they exist by the time the layer loads
    // them.
    test_support::WriteSolidTga(ui + "cursor.tga", 16, 16, kCursorColour);
    test_support::WriteSolidTga(ui + "Record1.tga", 64, 64, kRecord1Colour);
    test_support::WriteSolidTga(ui + "Record2.tga", 128, 64, kRecord2Colour);
    test_support::WriteSolidTga(ui + "Replay.tga", 64, 64, kReplayColour);

    gEnumDisplayModes = NoDisplayModes;
    gGame.displayWidth = kWidth;
    gGame.displayHeight = kHeight;
    gGame.LoadingState = 0;
    gGame.DrawFilter = 0;
    ResetRows();
    gUserInterfaceLayer.Start();
    gGlobalTimer.SetMode(TIMER_RUNNING);
    // The fade test slows the game clock to a tenth, which would otherwise carry over into the
    // next test.
    gGlobalTimer.ResetTimeMultiplier(CGameTime::ZERO);
    gPrinted.clear();
  }

  void TearDown() override {
    gUserInterfaceLayer.Release();
    gUserInterfaceLayer.Fading = false;
    gUserInterfaceLayer.PrintText = CUserInterfaceLayer::PrintWithSystemFont;
    gEnumDisplayModes = Sys_EnumDisplaySettings;
    ResetRows();
    gGame.DrawFilter = 0;
    gGame.LoadingState = 0;
    gDialogManager.Flags.clear();
    TextureManagerFixture::TearDown();
  }

  static void ResetRows() {
    for (sStatRow& row : gGame.StatRows) {
      row.Shown = false;
      row.Value = 0;
    }
  }
  static void Clear(float grey) {
    glClearColor(grey, grey, grey, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  // Draws on black, so any other colour read afterwards was put there by the layer.
  static void DrawOverlay() {
    Clear(0);
    gUserInterfaceLayer.DrawOverlay();
  }
  // The window's pixel, y from the top.
  static test_support::Pixel At(int x, int y) {
    // OpenGL counts rows from the bottom: the top row, y 0, is its row 767.
    return test_support::ReadPixel(x, kHeight - 1 - y);
  }
  static test_support::Pixel Colour(uint32_t rgb) {
    // Splits 0xRRGGBB into its bytes: 0xFFFF00 becomes 255, 255, 0.
    return {int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF)};
  }
  static bool IsRed(const test_support::Pixel& p) { return p[0] > 200 && p[1] < 60 && p[2] < 60; }

  // Start laid the graphs out with no row shown, so they have to be laid out again once rows are
  // switched on.
  void ShowRows(int count) {
    for (int i = 0; i < count; i++) gGame.StatRows[i].Shown = true;
    gUserInterfaceLayer.LayoutGraphs();
  }

  // Time stands still until a test advances this counter, which makes the fade and the blink
  // exact.
  test_support::FakeCounter counter;
};

TEST_F(Overlay, TwelveGraphsFillTheFirstColumnAndStartASecondAt758) {
  ShowRows(12);
  DrawOverlay();
  // The outlines' left edges, in the middle of each graph's height.
  for (int i = 0; i < 11; i++) EXPECT_TRUE(IsRed(At(892, 66 * i + 32))) << "graph " << i;
  // The twelfth graph opens the second column at 1024 - 266 = 758.
  EXPECT_TRUE(IsRed(At(758, 32)));
  EXPECT_FALSE(IsRed(At(756, 32)));
  EXPECT_FALSE(IsRed(At(758, 66 + 32))) << "only the twelfth graph is in the second column";
  // A graph 132 pixels wide that starts at 758 has its last column of pixels at 889.
  EXPECT_TRUE(IsRed(At(758 + 131, 32))) << "its right edge";
}

TEST_F(Overlay, DrawFilterBit100HidesThePanelsAndLoadingShowsOnlyTheConsole) {
  ShowRows(1);
  // The value serves as a marker: when 30 turns up as the newest sample, the statistics ran
  // although the panels were hidden.
  gGame.StatRows[0].Value = 30;
  gGame.DrawFilter = 0x100;
  DrawOverlay();
  EXPECT_FALSE(IsRed(At(892, 32)));
  EXPECT_EQ(gUserInterfaceLayer.Graphs[0].Samples[127], 30) << "the statistics still run";

  gGame.DrawFilter = 0;
  gGame.LoadingState = 2;
  gGame.StatRows[0].Value = 40;
  // This system shows the cursor in normal play, so its absence below is due to the loading state.
  gGlobalFeel->Control_system = 2;
  gUserInterfaceLayer.PointerX = 100;
  gUserInterfaceLayer.PointerY = 100;
  DrawOverlay();
  EXPECT_FALSE(IsRed(At(892, 32)));
  EXPECT_TRUE(test_support::PixelNear(At(108, 108), {0, 0, 0})) << "no cursor while loading";
  // The row's value is 40 by now; the sample staying at 30 shows that the row was not read.
  EXPECT_EQ(gUserInterfaceLayer.Graphs[0].Samples[127], 30) << "no statistics while loading";

  gGame.LoadingState = 0;
  // Nothing is laid out again in between: the panel comes back by the loading state alone.
  DrawOverlay();
  EXPECT_TRUE(IsRed(At(892, 32)));
}

TEST_F(Overlay, TheCursorPictureShowsAtTheMouseOnlyForTheCursorControlSystems) {
  gUserInterfaceLayer.PointerX = 300;
  gUserInterfaceLayer.PointerY = 200;
  const struct {
    int system;
    bool drawn;
  } cases[] = {{0, false}, {1, false}, {2, true}, {3, false}, {4, true}};
  for (const auto& c : cases) {
    gGlobalFeel->Control_system = c.system;
    DrawOverlay();
    const test_support::Pixel expected = c.drawn ? Colour(kCursorColour) : Colour(0);
    // The picture's top left corner lies at the pointer, so 16 by 16 pixels reach from 300, 200 to
    // 316, 216. The pixel at 308, 208 is its middle, 320 lies beyond its right edge and 296 before
    // its left one.
    EXPECT_TRUE(test_support::PixelNear(At(308, 208), expected)) << "system " << c.system;
    EXPECT_TRUE(test_support::PixelNear(At(320, 208), {0, 0, 0})) << "16 pixels wide";
    EXPECT_TRUE(test_support::PixelNear(At(296, 208), {0, 0, 0}));
  }
}

TEST_F(Overlay, DrawFilterBit80PutsThePlainCursorBack) {
  gGlobalFeel->Control_system = 2;
  gUserInterfaceLayer.PointerX = 300;
  gUserInterfaceLayer.PointerY = 200;
  // A script's pointer picture in place of the plain one.
  gUserInterfaceLayer.CurrentCursor = gUserInterfaceLayer.Record2Picture;
  DrawOverlay();
  EXPECT_TRUE(test_support::PixelNear(At(308, 208), Colour(kRecord2Colour)));
  gGame.DrawFilter = 0x80;
  DrawOverlay();
  EXPECT_TRUE(test_support::PixelNear(At(308, 208), Colour(kCursorColour)));
  // The bit replaces the layer's current cursor itself, not just the picture of this frame, so the
  // script's pointer does not return by clearing the bit.
  EXPECT_EQ(gUserInterfaceLayer.CurrentCursor, gUserInterfaceLayer.CursorPicture);
}

TEST_F(Overlay, TheFadeCoversTheScreenByTheTimeLeftOnTheUnscaledClock) {
  gGlobalFeel->Control_system = 2;
  gUserInterfaceLayer.PointerX = 300;
  gUserInterfaceLayer.PointerY = 200;
  // The game clock runs at a tenth of the speed: the fade does not follow it.
  gGlobalTimer.SetTimeMultiplier(CGameTime::ZERO, 0.1f);
  gUserInterfaceLayer.Fading = true;
  gUserInterfaceLayer.FadeDuration = 2;
  // The end is set on the unscaled clock. One second later half of the two seconds is left,
  // whereas the slowed game clock would have moved by a tenth of a second.
  gUserInterfaceLayer.FadeEndTime = gGlobalTimer.GetUniversalTime() + test_support::Seconds(2);
  counter.Advance(1);
  // The fade darkens what is already drawn, so it needs a white ground to be seen; on black it
  // would leave no trace.
  Clear(1);
  gUserInterfaceLayer.DrawOverlay();
  // Alpha 0.5 is the byte 127: 128 of the white is left.
  EXPECT_TRUE(test_support::PixelNear(At(10, 700), {128, 128, 128}));
  EXPECT_TRUE(test_support::PixelNear(At(308, 208), {128, 128, 128})) << "no cursor in a fade";

  // Now 2.5 seconds have passed of the 2. Fading was not switched off by the test, so the end time
  // alone has to end the fade and bring the cursor back.
  counter.Advance(1.5);
  Clear(1);
  gUserInterfaceLayer.DrawOverlay();
  EXPECT_TRUE(test_support::PixelNear(At(10, 700), {255, 255, 255})) << "the fade is over";
  EXPECT_TRUE(test_support::PixelNear(At(308, 208), Colour(kCursorColour)));
}

// A layer made for a while (a test's) hands the program its console; once gone, a script's print
// must not reach that console.
TEST(OverlayLife, ALayerGoneLeavesNoConsoleBehind) {
  // The layer made here takes over the program's console pointer, so the pointer is kept and put
  // back for the tests that follow.
  CInGameConsole* const programsConsole = gInGameConsole;
  {
    // The inner block destroys the layer before the pointer is looked at.
    CUserInterfaceLayer layer;
    EXPECT_EQ(gInGameConsole, &layer.InGameConsole);
  }
  EXPECT_EQ(gInGameConsole, nullptr);
  gInGameConsole = programsConsole;
}

TEST(OverlayFade, AlphaIsTheShareOfTheDurationLeft) {
  CInGameConsole* const programsConsole = gInGameConsole;
  CUserInterfaceLayer layer;
  layer.FadeEndTime = CGameTime(10000);
  // At a microsecond a tick, the fade ends at 0.01 s. From 9000, 1000 ticks or 0.001 s are left of
  // one second; a duration of two ticks with one left gives 0.5. Past the end the share is 0, and
  // so it is for a zero or negative duration, which cannot be divided by.
  const struct {
    float duration;
    int64_t now;
    float alpha;
  } cases[] = {{1, 10000, 0},   {1, 9000, 0.001f}, {0.000002f, 9999, 0.5f},
               {1, 20000, 0},   {0, 5000, 0},       {-1, 5000, 0}};
  test_support::FakeCounter counter(1000000);  // a microsecond a tick
  for (const auto& c : cases) {
    layer.FadeDuration = c.duration;
    EXPECT_NEAR(layer.FadeAlpha(CGameTime(c.now)), c.alpha, 1e-5) << c.duration << " " << c.now;
  }
  layer.FadeDuration = 0.5f;
  EXPECT_NEAR(layer.FadeAlpha(CGameTime(0)), 0.02f, 1e-5);  // 0.01 s left of 0.5
  // 10.01 s before the end of a half-second fade the share would be 20.02; it is held at 1.
  EXPECT_NEAR(layer.FadeAlpha(CGameTime(-10000000)), 1, 1e-6) << "clamped";
  gInGameConsole = programsConsole;
}

TEST_F(Overlay, TheRecorderPicturesTakeTheirPlacesAndTheFirstBlinks) {
  // Mode 1 shows the two record pictures, mode 2 the replay picture in the first place, and mode 0
  // nothing.
  gGameFeel->inputRecordMode = 1;
  counter.Advance(0.1);  // in the first half of a blink
  Clear(0);
  gUserInterfaceLayer.DrawRecorderIndicator();
  EXPECT_TRUE(test_support::PixelNear(At(32, 32), {255, 0, 0})) << "Record1 tinted red";
  // Record2 is 128 by 64 and stands right of the first picture, from x 64 to 192. The points lie
  // just inside two opposite corners and in the middle; 194 and the row 66 lie just outside.
  for (const auto& inside :
       {std::make_pair(66, 2), std::make_pair(128, 32), std::make_pair(189, 61)})
    EXPECT_TRUE(test_support::PixelNear(At(inside.first, inside.second), Colour(kRecord2Colour)))
        << inside.first << ", " << inside.second;
  for (const auto& outside : {std::make_pair(194, 32), std::make_pair(128, 66)})
    EXPECT_TRUE(test_support::PixelNear(At(outside.first, outside.second), {0, 0, 0}))
        << outside.first << ", " << outside.second;

  counter.Advance(0.25);
  Clear(0);
  gUserInterfaceLayer.DrawRecorderIndicator();
  EXPECT_TRUE(test_support::PixelNear(At(32, 32), {0, 0, 0})) << "blinked off";
  EXPECT_TRUE(test_support::PixelNear(At(128, 32), Colour(kRecord2Colour))) << "always shown";

  // Replay keeps its own blue, without the red tint, and leaves the second place empty.
  gGameFeel->inputRecordMode = 2;
  counter.Advance(0.25);
  Clear(0);
  gUserInterfaceLayer.DrawRecorderIndicator();
  EXPECT_TRUE(test_support::PixelNear(At(32, 32), Colour(kReplayColour)));
  EXPECT_TRUE(test_support::PixelNear(At(128, 32), {0, 0, 0}));

  gGameFeel->inputRecordMode = 0;
  Clear(0);
  gUserInterfaceLayer.DrawRecorderIndicator();
  EXPECT_TRUE(test_support::PixelNear(At(32, 32), {0, 0, 0}));
}

// ---------------------------------------------------------------------------------------------
// The statistics' debug lines, printed through a recorder.

class StatisticsLines : public Overlay {
 protected:
  void SetUp() override {
    Overlay::SetUp();
    // Set after the base's SetUp; the base's TearDown puts the system font back.
    gUserInterfaceLayer.PrintText = RecordLine;
    gMovementDebugText[0] = '\0';  // an earlier game of the process moved its player
  }
  void TearDown() override {
    // Tests point this global at a world on their own stack, which is gone by the time TearDown
    // runs, so the pointer must not be left behind.
    gObjectManager = nullptr;
    Overlay::TearDown();
  }
  static std::vector<std::string> Texts() {
    std::vector<std::string> texts;
    for (const sPrinted& line : gPrinted) texts.push_back(line.text);
    return texts;
  }
};

TEST_F(StatisticsLines, DisplayStatisticsPrintsTheFrameAndTheDrawFilter) {
  gGameDebugFeel->Display_statistics = 1;
  gGame.StatRows[STAT_ROW_FPS].Value = 50;
  gUserInterfaceLayer.DrawStatistics();
  ASSERT_EQ(gPrinted.size(), 8u);
  // The frame time is derived from the rate: 1000 / 50 = 20.0 ms.
  EXPECT_EQ(gPrinted[0].text, "FPS 50, Frame time=20.0ms");
  for (size_t i = 0; i < gPrinted.size(); i++) {
    EXPECT_EQ(gPrinted[i].x, 0);
    EXPECT_EQ(gPrinted[i].y, 16.0f * float(i));
  }
  EXPECT_EQ(gPrinted[3].text, "Chars on * Particles on * Meshes on * Terrain on");
  EXPECT_EQ(gPrinted[6].text, "Player: ");
  // A search backwards from position 0 can match only at the start, so this compares the beginning
  // and leaves the counts after it open.
  EXPECT_EQ(gPrinted[7].text.rfind("Skeleton animation: N=", 0), 0u) << gPrinted[7].text;

  // Bits 1, 2, 4 and 8 each switch off one word of the first line. 0x90 is 0x80 and 0x10, which
  // together switch off both in the second line. 0x460 contains 0x20, which shows in the sound and
  // model line, while its other bits, 0x400 and 0x40, change none of these texts.
  const struct {
    int32_t filter;
    const char* chars;
    const char* others;
  } cases[] = {
      {1, "Chars off * Particles on * Meshes on * Terrain on",
       "Rayshooting on * Anims on * Pathfinder inactive"},
      {2, "Chars on * Particles off * Meshes on * Terrain on",
       "Rayshooting on * Anims on * Pathfinder inactive"},
      {4, "Chars on * Particles on * Meshes off * Terrain on",
       "Rayshooting on * Anims on * Pathfinder inactive"},
      {8, "Chars on * Particles on * Meshes on * Terrain off",
       "Rayshooting on * Anims on * Pathfinder inactive"},
      {0x90, "Chars on * Particles on * Meshes on * Terrain on",
       "Rayshooting off * Anims off * Pathfinder inactive"},
      {0x460, "Chars on * Particles on * Meshes on * Terrain on",
       "Rayshooting on * Anims on * Pathfinder inactive"},
  };
  for (const auto& c : cases) {
    gGame.DrawFilter = c.filter;
    gPrinted.clear();
    gUserInterfaceLayer.DrawStatistics();
    ASSERT_EQ(gPrinted.size(), 8u);
    EXPECT_EQ(gPrinted[3].text, c.chars) << c.filter;
    EXPECT_EQ(gPrinted[4].text, c.others) << c.filter;
    EXPECT_EQ(gPrinted[5].text, (c.filter & 0x20)
                                    ? "Sound in scripts off * Setting model position off"
                                    : "Sound in scripts on * Setting model position on")
        << c.filter;
  }
}

TEST_F(StatisticsLines, DialogFlagsContinueInASecondColumnNearTheBottom) {
  gGameDebugFeel->Display_dialog_flags = 1;
  // From y 8, a line every 16 pixels: the 47th line reaches 768 - 20.
  for (int i = 0; i < 50; i++)
    gDialogManager.Flags.push_back({i % 2 == 0, "flag" + std::to_string(i)});
  gUserInterfaceLayer.DrawStatistics();
  ASSERT_EQ(gPrinted.size(), 50u);
  EXPECT_EQ(gPrinted[0].text, "flag0  [true]");
  EXPECT_EQ(gPrinted[1].text, "flag1  [false]");
  EXPECT_EQ(gPrinted[0].x, 8);
  EXPECT_EQ(gPrinted[0].y, 8);
  EXPECT_EQ(gPrinted[0].g, 1) << "true in cyan";
  EXPECT_EQ(gPrinted[0].r, 0);
  EXPECT_EQ(gPrinted[1].r, 1) << "false in red";
  EXPECT_EQ(gPrinted[1].g, 0);
  EXPECT_EQ(gPrinted[46].x, 8);
  EXPECT_EQ(gPrinted[46].y, 8 + 16 * 46);
  EXPECT_EQ(gPrinted[47].x, 512);
  EXPECT_EQ(gPrinted[47].y, 8);
}

TEST_F(StatisticsLines, TheSceneNameEndsTenPixelsFromTheRightEdge) {
  gGameDebugFeel->Display_scene_name = 1;
  char saved[sizeof gSceneLoader.CurrentScene];
  std::snprintf(saved, sizeof saved, "%s", gSceneLoader.CurrentScene);
  std::snprintf(gSceneLoader.CurrentScene, sizeof gSceneLoader.CurrentScene, "scenes\\river");
  gUserInterfaceLayer.DrawStatistics();
  // Put back before the assertions, since a failed ASSERT leaves the test and would skip it.
  std::snprintf(gSceneLoader.CurrentScene, sizeof gSceneLoader.CurrentScene, "%s", saved);
  ASSERT_EQ(gPrinted.size(), 1u);
  EXPECT_EQ(gPrinted[0].text, "scenes\\river");
  // Twelve characters of 8 pixels make 96, so the line starts at 918 and ends at 1014.
  EXPECT_EQ(gPrinted[0].x, 1024 - 10 - 8 * 12);
  EXPECT_EQ(gPrinted[0].y, 768 - 80);
}

// A character that has just a name and draws nothing; a test sets the few fields that the printed
// lines read.
class CStandIn : public CBaseCharacterObject {
 public:
  explicit CStandIn(const char* name) { std::snprintf(Name, sizeof Name, "%s", name); }
  void Draw(int) override {}
};

TEST_F(StatisticsLines, CharactersAreListedByTheirPathRequests) {
  CObjectManager world;
  gObjectManager = &world;
  CStandIn searching("searching"), waiting("waiting"), withdrawn("withdrawn"), listed("listed"),
      plain("plain");
  // The colour follows the request: queued is green, queued with the second flag yellow, withdrawn
  // red. Without a request, a character on the item list is dark grey and marked (D), any other
  // light grey.
  searching.PathState = PATH_QUEUED;
  waiting.PathState = PATH_QUEUED;
  waiting.PathSecondFlag = 1;
  withdrawn.PathState = PATH_WITHDRAWN;
  listed.OnItemList = 1;
  // Flag 4 alone prints (out), as the plain one shows; 7 adds the bits 1 and 2 and with them (prv)
  // and (chr).
  listed.PathRequestFlags = 7;
  plain.PathRequestFlags = 4;
  for (CStandIn* c : {&searching, &waiting, &withdrawn, &listed, &plain})
    world.AddObjectToCharactersList(c);
  gGameDebugFeel->Display_pathfinding_info = 1;
  gUserInterfaceLayer.DrawStatistics();
  const struct {
    const char* text;
    float r, g, b;
  } expected[] = {{"searching ", 0, 1, 0},
                  {"waiting ", 1, 1, 0},
                  {"withdrawn ", 1, 0, 0},
                  {"listed (D)(prv)(chr)(out)", 0.3f, 0.3f, 0.3f},
                  {"plain (out)", 0.7f, 0.7f, 0.7f}};
  ASSERT_EQ(gPrinted.size(), 5u);
  for (size_t i = 0; i < 5; i++) {
    EXPECT_EQ(gPrinted[i].text, expected[i].text);
    EXPECT_EQ(gPrinted[i].x, 8);
    EXPECT_EQ(gPrinted[i].y, 16.0f * float(i));
    EXPECT_FLOAT_EQ(gPrinted[i].r, expected[i].r) << expected[i].text;
    EXPECT_FLOAT_EQ(gPrinted[i].g, expected[i].g) << expected[i].text;
    EXPECT_FLOAT_EQ(gPrinted[i].b, expected[i].b) << expected[i].text;
  }
  for (CStandIn* c : {&searching, &waiting, &withdrawn, &listed, &plain})
    world.RemoveObjectFromCharactersList(c);
}

TEST_F(StatisticsLines, ThePlayersWeaponAndSelectionStandRightAlignedAtTheBottom) {
  CObjectManager world;
  gObjectManager = &world;
  CStandIn player("hero"), enemy("guard");
  gGameDebugFeel->Display_PC_info = 1;
  gUserInterfaceLayer.DrawStatistics();
  EXPECT_TRUE(gPrinted.empty()) << "no player, no lines";

  world.AddObjectToPlayerCharactersList(&player);
  world.SelectedObject = &enemy;
  gUserInterfaceLayer.DrawStatistics();
  ASSERT_EQ(gPrinted.size(), 2u);
  EXPECT_EQ(gPrinted[0].text, " Weapon: ");
  // Right-aligned like the scene name: nine characters, spaces included, take 72 pixels and start
  // at 942.
  EXPECT_EQ(gPrinted[0].x, 1024 - 10 - 8 * 9);
  EXPECT_EQ(gPrinted[0].y, 768 - 60);
  // Without scripts the life and its maximum read 0: the share of no maximum is 0, not NaN.
  const std::string selection = " Selection=guard () Distance=0 Enemy: guard () Health: 0 (0%)";
  EXPECT_EQ(gPrinted[1].text, selection);
  EXPECT_EQ(gPrinted[1].x, 1024 - 10 - 8 * float(selection.size()));
  EXPECT_EQ(gPrinted[1].y, 768 - 40);
  world.SelectedObject = nullptr;
  world.RemoveObjectFromPlayerCharactersList(&player);
}

TEST_F(StatisticsLines, PathfinderStatisticsPrintTheEightCountersAndWhetherItSearches) {
  gGameDebugFeel->Display_pathfinding_stats = 1;
  sPathfinderStats search;
  search.result = PF_TOOLONG;
  gPathfinderStats.Accumulate(search);
  CPathfinder::CountRemoved();
  // The counters belong to the whole process and earlier tests may have raised them. The printed
  // lines are therefore compared with the counts read here, and below the two raised by this test
  // are only required to be at least 1.
  const sPathfinderCounts c = CPathfinder::GetCounts();
  for (bool busy : {true, false}) {
    gGame.PathfinderBusy = busy;
    gPrinted.clear();
    gUserInterfaceLayer.DrawStatistics();
    const std::vector<std::string> expected = {
        "found = " + std::to_string(c.found),
        "unavailable = " + std::to_string(c.unavailable),
        "timeout = " + std::to_string(c.timeout),
        "toolong = " + std::to_string(c.tooLong),
        "error = " + std::to_string(c.error),
        "aborted = " + std::to_string(c.aborted),
        "removed = " + std::to_string(c.removed),
        "total calls = " + std::to_string(c.totalCalls),
        busy ? "Pathfinder active" : "Pathfinder inactive",
    };
    EXPECT_EQ(Texts(), expected);
    ASSERT_EQ(gPrinted.size(), 9u);
    // The line on whether it searches follows the eight counters, at y 128.
    EXPECT_EQ(gPrinted[8].y, 16 * 8);
  }
  EXPECT_GE(c.tooLong, 1);
  EXPECT_GE(c.removed, 1);

  gGameDebugFeel->Display_pathfinding_stats = 0;
  gGameDebugFeel->Display_statistics = 1;
  // The busy flag also shows in the general statistics, as the last word of their fifth line.
  gGame.PathfinderBusy = true;
  gPrinted.clear();
  gUserInterfaceLayer.DrawStatistics();
  ASSERT_EQ(gPrinted.size(), 8u);
  EXPECT_EQ(gPrinted[4].text, "Rayshooting on * Anims on * Pathfinder active");
  // gGame outlives the test, so the flag is taken back.
  gGame.PathfinderBusy = false;
}

}  // namespace
