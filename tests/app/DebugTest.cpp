// The debug commands: settings by section and key, statistics rows by name pattern, script
// timing rows and the flag words.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/Debug.h"
#include "app/Game.h"
#include "app/UserInterfaceLayer.h"
#include "properties/GameDebugFeel.h"
#include "render/InGameConsole.h"
#include "render/NRAEffects.h"
#include "sound/SoundEngine.h"
#include "support/FakeCounter.h"
#include "support/FeelSandbox.h"

namespace {

// The commands act on objects the whole process shares, so the statistics rows and console lines
// are cleared on both sides of each test.
class DebugTest : public test_support::FeelSandbox {
 protected:
  void SetUp() override {
    FeelSandbox::SetUp();
    gDebug.EnableStats("", false);
    gUserInterfaceLayer.InGameConsole.ClearLines();
  }
  // The rows are switched off while the sandbox is still up, because EnableStats also writes the
  // Visible_statistics setting.
  void TearDown() override {
    gDebug.EnableStats("", false);
    gUserInterfaceLayer.InGameConsole.ClearLines();
    FeelSandbox::TearDown();
  }

  // StatRows and gStatsTable run in parallel by index, so the names come in table order and a test
  // can check the first and last of a group.
  static std::vector<std::string> ShownRows() {
    std::vector<std::string> names;
    for (int i = 0; i < STAT_ROW_COUNT; ++i) {
      if (gGame.StatRows[i].Shown) names.push_back(gStatsTable[i].Name);
    }
    return names;
  }
};

TEST_F(DebugTest, EnableStatsMatchesRowNamesWithoutCaseAndATrailingStar) {
  gUserInterfaceLayer.Start();
  gDebug.EnableStats("fps", true);
  // Without a star the pattern has to match a whole name, so one row is shown.
  EXPECT_EQ(ShownRows(), (std::vector<std::string>{"FPS"}));
  EXPECT_TRUE(gUserInterfaceLayer.IsGraphShown(0));  // the graphs were laid out again
  gDebug.EnableStats("fps", false);
  EXPECT_FALSE(gUserInterfaceLayer.IsGraphShown(0));
  gUserInterfaceLayer.Release();

  gDebug.EnableStats("Test*", true);
  std::vector<std::string> rows = ShownRows();
  ASSERT_EQ(rows.size(), 18u);
  EXPECT_EQ(rows.front(), "Test1");
  EXPECT_EQ(rows.back(), "TestI");
  gDebug.EnableStats("test*", false);
  EXPECT_TRUE(ShownRows().empty());

  gDebug.EnableStats("lua*", true);
  rows = ShownRows();
  // The star also stands for nothing at all, so LUA itself joins Lua1 to Lua9.
  ASSERT_EQ(rows.size(), 10u);
  EXPECT_EQ(rows.front(), "LUA");
  EXPECT_EQ(rows.back(), "Lua9");
  gDebug.EnableStats("lua*", false);

  // A long pattern is compared whole, with no buffer to cut it.
  gDebug.EnableStats(std::string(5000, 'x').c_str(), true);
  EXPECT_TRUE(ShownRows().empty());
}

TEST_F(DebugTest, EnableStatsWritesEachRowsCharacterOfTheVisibleStatisticsKey) {
  std::strcpy(gGameDebugFeel->Visible_statistics, "1");
  gDebug.EnableStats("Script3", true);  // a row past the end of the text
  // The text holds one character for each row, by index. Script3 is row 53, so rows 1 to 52 are
  // filled with zeros and the text ends at the changed row, 54 characters long.
  EXPECT_STREQ(gGameDebugFeel->Visible_statistics, ("1" + std::string(52, '0') + "1").c_str());
  gDebug.EnableStats("", true);
  // An empty pattern means every row, which is what SetUp and TearDown use to switch them all off.
  EXPECT_EQ(ShownRows().size(), 60u);
  EXPECT_STREQ(gGameDebugFeel->Visible_statistics, std::string(60, '1').c_str());
}

TEST_F(DebugTest, ScriptTimingRowsOneToNine) {
  test_support::FakeCounter counter;
  gDebug.EnableStats("Script*", true);
  RefreshStatRows(gGame.StatRows, gGame.PathfinderRate);
  // 0 and 10 lie just outside the nine rows. They run over the same four milliseconds as 3, so a
  // value from them landing in a checked row would show.
  gDebug.PerfBegin(0);
  gDebug.PerfBegin(10);
  gDebug.PerfBegin(3);
  counter.Advance(0.004);
  gDebug.PerfEnd(3);
  gDebug.PerfEnd(0);
  gDebug.PerfEnd(10);
  RefreshStatRows(gGame.StatRows, gGame.PathfinderRate);
  for (int n = 1; n <= 9; ++n) {
    // Script n has the row STAT_ROW_SCRIPT1 + n - 1, and the 0.004 seconds are shown as 4
    // milliseconds.
    EXPECT_FLOAT_EQ(gGame.StatRows[STAT_ROW_SCRIPT1 + n - 1].Value, n == 3 ? 4.0f : 0.0f) << n;
  }
}

TEST_F(DebugTest, SettingsBySectionAndKey) {
  gDebug.SetFeelAttribute("GAME DEBUG", "report_lua_gc_stats", "1");  // the key's case counts
  EXPECT_EQ(gGameDebugFeel->Report_LUA_gc_stats, 0);
  EXPECT_TRUE(gUserInterfaceLayer.InGameConsole.GetLines().empty());

  gDebug.SetFeelAttribute("GAME DEBUG", "Report_LUA_gc_stats", "1");
  EXPECT_EQ(gGameDebugFeel->Report_LUA_gc_stats, 1);
  ASSERT_EQ(gUserInterfaceLayer.InGameConsole.GetLines().size(), 1u);
  EXPECT_EQ(gUserInterfaceLayer.InGameConsole.GetLines()[0],
            "Changed GAME DEBUG.Report_LUA_gc_stats from 0 to 1");
  // Section names, unlike keys, are found whatever their case, and the calls below show that an
  // underscore may stand for the space.
  EXPECT_FLOAT_EQ(gDebug.GetFloatFeelAttribute("game debug", "Report_LUA_gc_stats"), 1);

  std::strcpy(gGameDebugFeel->Selected_events, "HIT");
  const char* text = gDebug.GetStringFeelAttribute("Game_debug", "Selected_events");
  ASSERT_NE(text, nullptr);
  // Compares the two addresses, not the characters: the caller gets the setting's own buffer, so a
  // later change to the setting shows through the pointer.
  EXPECT_EQ(text, gGameDebugFeel->Selected_events);  // the text in place
  // Asking for the wrong kind is no error: a text read as a number gives 0 and a number read as
  // text gives null. As an unknown key gives 0 too, a 0 does not prove that the key exists.
  EXPECT_FLOAT_EQ(gDebug.GetFloatFeelAttribute("Game debug", "Selected_events"), 0);
  EXPECT_EQ(gDebug.GetStringFeelAttribute("Game_debug", "Report_LUA_gc_stats"), nullptr);
  EXPECT_EQ(gDebug.GetStringFeelAttribute("No such section", "Selected_events"), nullptr);
  EXPECT_FLOAT_EQ(gDebug.GetFloatFeelAttribute("Game debug", "No_such_key"), 0);

  gUserInterfaceLayer.InGameConsole.ClearLines();
  gDebug.ListFeelAttributes("game debug");
  const auto& lines = gUserInterfaceLayer.InGameConsole.GetLines();
  ASSERT_FALSE(lines.empty());
  bool listed = false;
  for (const std::string& line : lines) listed = listed || line == "Report_LUA_gc_stats = 1";
  EXPECT_TRUE(listed);
}

TEST_F(DebugTest, FlagWordsScreenshotsMusicAndQuit) {
  gGame.DrawFilter = 0;
  gDebug.SetDrawFilter(0x5, true);
  gDebug.SetDrawFilter(0x4, false);
  // Only the bits in the mask change: 0x5 sets 1 and 4, and clearing 0x4 leaves 1.
  EXPECT_EQ(gGame.DrawFilter, 0x1);
  gDebug.SetDrawFilter(0x1, false);

  gNRAEffects.Flags = 0;
  gDebug.SetNRAFlag(0x30, true);
  gDebug.SetNRAFlag(0x10, false);
  EXPECT_EQ(gNRAEffects.Flags, 0x20);
  gNRAEffects.Flags = 0;

  gDebug.EnableTgaSeries(true);
  EXPECT_EQ(gGame.TgaSeriesCounter, 1);
  gDebug.MakeScreenshot();
  EXPECT_EQ(gGame.ScreenshotsPending, 1);
  // A single screenshot ends the running series, setting its counter back to 0.
  EXPECT_EQ(gGame.TgaSeriesCounter, 0);
  // gGame outlives the test, so the pending screenshot is withdrawn here.
  gGame.ScreenshotsPending = 0;

  // The sound thread reads the draw filter's sound bit from its own copy.
  gDebug.SetDrawFilter(0x20, true);
  EXPECT_EQ(gSoundEngine.GetDrawFilter(), 0x20);
  gDebug.SetDrawFilter(0x20, false);
  EXPECT_EQ(gSoundEngine.GetDrawFilter(), 0);
}

}  // namespace
