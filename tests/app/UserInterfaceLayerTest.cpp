// The user-interface layer: the display-mode lists, the placing of the statistics graphs, the
// items' mouse and key dispatch, and a layer not started yet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Game.h"
#include "app/UserInterfaceLayer.h"
#include "core/Console.h"
#include "support/FeelSandbox.h"

namespace {

// Each test puts here the modes the display is to report, before it starts the layer. FakeModes is
// a free function without access to the fixture, so the list is a global, and SetUp empties it for
// the next test.
std::vector<DEVMODE> gModes;
bool FakeModes(int n, DEVMODE* mode) {
  // Refusing the index just past the last mode marks the end of the enumeration, so an empty list
  // is a display without modes. A negative index is refused before it could turn into a huge
  // size_t.
  if (n < 0 || n >= int(gModes.size())) return false;
  *mode = gModes[size_t(n)];
  return true;
}

DEVMODE Mode(uint32_t width, uint32_t height, uint32_t bits) {
  DEVMODE mode = {};
  mode.dmBitsPerPel = bits;
  mode.dmPelsWidth = width;
  mode.dmPelsHeight = height;
  return mode;
}

// A hot rectangle that records its notices.
class RecordingItem : public CHotRect {
 public:
  // Notices are kept in the order they arrive, so a test can check who was told and in what order.
  // The coordinates are dropped; keys and characters keep their decimal codes, 'A' being "key 65".
  void OnMouseMove(int, int, int) override { Notices.push_back("move"); }
  void OnHover(int, int, int) override { Notices.push_back("hover"); }
  void OnKeyDown(int key) override { Notices.push_back("key " + std::to_string(key)); }
  void OnChar(int character) override { Notices.push_back("char " + std::to_string(character)); }
  std::vector<std::string> Notices;
};

class UserInterfaceLayer : public test_support::FeelSandbox {
 protected:
  void SetUp() override {
    FeelSandbox::SetUp();
    // A game an earlier test started may have ended without the orderly release.
    gUserInterfaceLayer.Release();
    // Put in place before any test calls Start, which lists the modes, so that the results do not
    // depend on the machine's display.
    gEnumDisplayModes = FakeModes;
    gModes.clear();
    gGame.displayWidth = 1024;
    gGame.displayHeight = 768;
    for (sStatRow& row : gGame.StatRows) row.Shown = false;
  }
  void TearDown() override {
    // The layer lets go of its items here, while the fixture that owns them is still alive.
    gUserInterfaceLayer.Release();
    gEnumDisplayModes = Sys_EnumDisplaySettings;
    for (sStatRow& row : gGame.StatRows) row.Shown = false;
    FeelSandbox::TearDown();
  }

  // Items the layer lists outlive the test's release of the layer.
  RecordingItem Below, Above, Locked, Focus;

  static std::vector<std::string> Texts(const Dynarray<sDisplayModeRecord>& list) {
    std::vector<std::string> texts;
    for (const sDisplayModeRecord& record : list) texts.emplace_back(record.Text);
    return texts;
  }
};

TEST_F(UserInterfaceLayer, ListsTheOfferedSizesOfEachDepthInOrderAndWarnsOfOtherDepths) {
  // The 32-bit sizes come unsorted, with 800x600 twice, and must end up as three records in rising
  // order. 1280x1024 is left out, and neither the 8-bit nor the 24-bit mode reaches a list.
  gModes = {Mode(1024, 768, 32), Mode(800, 600, 16), Mode(800, 600, 32), Mode(1280, 1024, 32),
            Mode(800, 600, 24),  Mode(640, 480, 8),  Mode(800, 600, 32), Mode(640, 480, 32)};
  testing::internal::CaptureStderr();
  gUserInterfaceLayer.Start();
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Texts(gDisplayModes16), (std::vector<std::string>{"800x600"}));
  EXPECT_EQ(Texts(gDisplayModes32), (std::vector<std::string>{"640x480", "800x600", "1024x768"}));
  ASSERT_EQ(gDisplayModes32.count, 3);
  EXPECT_EQ(gDisplayModes32[2].Width, 1024);
  EXPECT_EQ(gDisplayModes32[2].Height, 768);
  const std::string warning = "Unrecognized color resolution (not 16bit or 32bit): 800x600x24";
  const size_t at = log.find(warning);
  EXPECT_NE(at, std::string::npos) << log;
  // The search resumes one character after the first match, so it would find a second copy of the
  // warning.
  EXPECT_EQ(log.find(warning, at + 1), std::string::npos) << "one warning per mode reported";

  // Every start lists afresh; a display without modes leaves both lists empty.
  gModes.clear();
  gUserInterfaceLayer.Start();
  // Had the second start kept the earlier records, the counts would still be 1 and 3.
  EXPECT_EQ(gDisplayModes16.count, 0);
  EXPECT_EQ(gDisplayModes32.count, 0);
}

TEST_F(UserInterfaceLayer, GraphsFillColumnsFromTheRightEdge) {
  // The rows are switched on before Start, which lays out the graphs of the shown rows.
  for (sStatRow& row : gGame.StatRows) row.Shown = true;
  gUserInterfaceLayer.Start();
  ASSERT_EQ(gUserInterfaceLayer.Graphs.count, 60);
  // Eleven graphs 66 pixels apart fit a column: the last one ends at 660 + 64 = 724, while a
  // twelfth would end at 790, below the window's 768.
  for (int i = 0; i < 11; i++) {
    EXPECT_EQ(gUserInterfaceLayer.Graphs[i].Rect.Left, 1024 - 132) << i;
    EXPECT_EQ(gUserInterfaceLayer.Graphs[i].Rect.Top, 66 * i) << i;
  }
  const CScreenRect& second = gUserInterfaceLayer.Graphs[11].Rect;
  // Columns are 134 pixels apart and graphs 132 wide. The second column therefore spans 758 to 890
  // and leaves two pixels before the first one at 892.
  EXPECT_EQ(second.Left, 1024 - 266);
  EXPECT_EQ(second.Top, 0);
  EXPECT_EQ(second.Right, 1024 - 266 + 132);
  EXPECT_EQ(second.Bottom, 64);
  EXPECT_STREQ(gUserInterfaceLayer.Graphs[0].Name, "FPS");
  EXPECT_EQ(gUserInterfaceLayer.Graphs[0].Maximum, 60);

  // Laid out again after the start, for the shown rows only.
  for (sStatRow& row : gGame.StatRows) row.Shown = false;
  // Places are given by the order among the shown rows, not by the row's index: row 40 is the
  // second one shown, so its top is 66.
  gGame.StatRows[20].Shown = gGame.StatRows[40].Shown = true;
  gUserInterfaceLayer.LayoutGraphs();
  EXPECT_TRUE(gUserInterfaceLayer.IsGraphShown(20));
  EXPECT_FALSE(gUserInterfaceLayer.IsGraphShown(0));
  EXPECT_EQ(gUserInterfaceLayer.Graphs[40].Rect.Left, 1024 - 132);
  EXPECT_EQ(gUserInterfaceLayer.Graphs[40].Rect.Top, 66);
  // The second graph's rectangle, from the right edge of 1024 pixels.
  EXPECT_TRUE(gUserInterfaceLayer.Graphs[40].Contains(1024 - 132, 66));
  // The left edge belongs to the rectangle: x 892 hits, 891 misses.
  EXPECT_FALSE(gUserInterfaceLayer.Graphs[40].Contains(1024 - 133, 66));
}

TEST_F(UserInterfaceLayer, BeforeTheStartAMouseMoveOnlyStoresThePointer) {
  // The item is shown and covers the pointer at 12, 34, so the missing notices can come only from
  // the layer not being started.
  Below.Shown = true;
  Below.SetFromPixels(0, 0, 100, 100);
  gUserInterfaceLayer.AddItem(&Below);
  EXPECT_TRUE(gUserInterfaceLayer.OnMouseMove(0, 12, 34));
  EXPECT_EQ(gUserInterfaceLayer.PointerX, 12);
  EXPECT_EQ(gUserInterfaceLayer.PointerY, 34);
  EXPECT_TRUE(Below.Notices.empty());
}

TEST_F(UserInterfaceLayer, TheTopmostItemUnderTheMouseTakesTheHover) {
  gUserInterfaceLayer.Start();  // no row shown: no graph can be hit
  EXPECT_FALSE(gUserInterfaceLayer.OnMouseMove(0, 1000, 10));
  RecordingItem &below = Below, &above = Above, &locked = Locked;
  // The items are added from the bottom up, which puts the locked one on top of the other two.
  for (RecordingItem* item : {&below, &above, &locked}) {
    item->Shown = true;
    item->SetFromPixels(0, 0, 100, 100);
    gUserInterfaceLayer.AddItem(item);
  }
  above.SetFromPixels(50, 0, 100, 100);
  locked.Locked = true;
  EXPECT_TRUE(gUserInterfaceLayer.OnMouseMove(0, 60, 10));
  // At x 60 the pointer is over all three. Both unlocked items hear the move, the upper of them
  // alone hears the hover, and the locked one on top neither hears anything nor blocks those
  // below.
  EXPECT_EQ(above.Notices, (std::vector<std::string>{"move", "hover"}));
  EXPECT_EQ(below.Notices, (std::vector<std::string>{"move"}));
  EXPECT_TRUE(locked.Notices.empty());
  // The upper item starts at x 50, so at x 10 the hover falls to the one below.
  EXPECT_TRUE(gUserInterfaceLayer.OnMouseMove(0, 10, 10));
  EXPECT_EQ(below.Notices.back(), "hover");
}

TEST_F(UserInterfaceLayer, KeysGoToTheFocusItemWhichMayRefuseEscape) {
  EXPECT_FALSE(gUserInterfaceLayer.OnKeyDown('A'));
  RecordingItem& focus = Focus;
  gUserInterfaceLayer.FocusItem = &focus;
  EXPECT_TRUE(gUserInterfaceLayer.OnKeyDown('A'));
  EXPECT_FALSE(gUserInterfaceLayer.OnKeyDown(VK_ESCAPE));
  focus.AcceptsEscape = true;
  EXPECT_TRUE(gUserInterfaceLayer.OnKeyDown(VK_ESCAPE));
  EXPECT_TRUE(gUserInterfaceLayer.OnChar('x'));
  // Escape was pressed twice but "key 27" stands here once: the refused press never reached the
  // item.
  EXPECT_EQ(focus.Notices, (std::vector<std::string>{"key 65", "key 27", "char 120"}));
  // The layer is global and the item dies with the fixture, so the pointer is cleared.
  gUserInterfaceLayer.FocusItem = nullptr;
}

}  // namespace

namespace {

TEST_F(UserInterfaceLayer, StatisticsFeedTheShownGraphsOutsideLoading) {
  gGame.StatRows[0].Shown = true;
  gUserInterfaceLayer.Start();
  ASSERT_GT(gUserInterfaceLayer.Graphs.count, 1);
  const int32_t savedState = gGame.LoadingState;
  gGame.LoadingState = 0;
  gGame.StatRows[0].Value = 42.7f;
  gGame.StatRows[1].Value = 9;
  gUserInterfaceLayer.DrawStatistics();
  // The newest sample is the last of the array, and the fraction is cut off: 42.7 is stored as 42.
  EXPECT_EQ(gUserInterfaceLayer.Graphs[0].Samples[127], 42);
  EXPECT_EQ(gUserInterfaceLayer.Graphs[1].Samples[127], 0) << "a hidden graph takes nothing";
  gGame.LoadingState = 2;
  gGame.StatRows[0].Value = 7;
  gUserInterfaceLayer.DrawStatistics();
  EXPECT_EQ(gUserInterfaceLayer.Graphs[0].Samples[127], 42) << "nothing while a game loads";
  EXPECT_EQ(gUserInterfaceLayer.Graphs[0].Samples[126], 0);
  gGame.LoadingState = savedState;
}

}  // namespace
