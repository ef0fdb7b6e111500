#include "properties/CategoryTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GlobalsListTest.h"
#include "core/DistReport.h"
#include "core/PakFile.h"

namespace {

using namespace filetest;

const int kDefaultCounts[CCategoryTable::kUsedRows] = {16, 2, 0, 11, 138, 2, 6,
                                                       8,  3, 4, 3,  7,   4, 0};

std::vector<std::string> Names(const CCategoryTable& table, int row) {
  std::vector<std::string> names;
  for (const char* name : table.Rows[row].Names) names.push_back(name ? name : "<none>");
  return names;
}

class CategoryTableTest : public GlobalsListTest {
 protected:
  fs::path ListFile() const { return GlobalsListTest::ListFile("Categories.set"); }
};

TEST_F(CategoryTableTest, MissingFileIsCreatedWithOneAttitude) {
  fs::create_directories(Root / "data/Globals");
  CCategoryTable table;
  table.Load();
  EXPECT_EQ(ListText("Categories.set"), "; E - attitudes\nE - Neutral");
  EXPECT_EQ(table.Path, Data() + "\\Globals\\Categories.set");

  ASSERT_EQ(table.RowCount, 14);
  EXPECT_EQ(Names(table, 2), std::vector<std::string>{"- Neutral"});
  for (int row = 0; row < table.RowCount; row++) {
    if (row == 2) continue;
    EXPECT_EQ(table.Rows[row].Names.count, kDefaultCounts[row]) << "row " << row;
  }
  // Spot checks of the built-in tables, their ends included.
  EXPECT_EQ(Names(table, 0).back(), "Sp3");
  EXPECT_EQ(Names(table, 4)[77], "Idle-Targetting");
  EXPECT_EQ(Names(table, 4).back(), "Attack-UltraSquat-BR");
  EXPECT_STREQ(table.Rows[9].Title, "Loading screens");
  EXPECT_EQ(table.Rows[9].Letter, 'e');
  EXPECT_EQ(Names(table, 9), (std::vector<std::string>{"None", "Simple", "Tease", "Hit-and-Hide"}));
  EXPECT_STREQ(table.Rows[10].Title, "Loading screens (alt)");
  for (int row = 11; row < 14; row++) {
    EXPECT_EQ(table.Rows[row].Title, nullptr);
    EXPECT_EQ(table.Rows[row].Letter, 0);
  }
  EXPECT_EQ(Names(table, 12).back(), "Pause");

  // A second load starts from the defaults again rather than adding the file twice.
  table.Load();
  EXPECT_EQ(Names(table, 2), std::vector<std::string>{"- Neutral"});
  EXPECT_EQ(table.Rows[0].Names.count, 16);
}

TEST_F(CategoryTableTest, LinesAddNamesAtTheEndOfTheirRows) {
  WriteText(ListFile(),
            "; W - a comment reaches no row\n"
            "W Halberd\n"
            "x Ignored\n"
            "W\n"         // two characters: skipped
            "W \n"        // a name-less entry
            "D-Acid\r\n"  // any separator; CRLF like LF
            "\n"
            "e Cutscene\n"
            "V Thrown   \n"  // trailing blanks belong to the name
            "L Insane");     // the last line keeps all its characters
  CCategoryTable table;
  table.Load();
  EXPECT_EQ(Names(table, 0).size(), 18u);
  EXPECT_EQ(Names(table, 0)[16], "Halberd");
  EXPECT_EQ(Names(table, 0)[17], "<none>");
  EXPECT_EQ(Names(table, 3).back(), "Acid");
  EXPECT_EQ(Names(table, 9).back(), "Cutscene");
  EXPECT_EQ(Names(table, 10).size(), 3u);  // "e" and "f" are different letters
  EXPECT_EQ(Names(table, 1).back(), "Thrown   ");
  EXPECT_EQ(Names(table, 8).back(), "Insane");
  EXPECT_TRUE(Names(table, 2).empty());
}

// A line counts its line end towards the three characters it needs; only the last line can lack
// one.
TEST_F(CategoryTableTest, ShortLinesAndLastLines) {
  struct Case {
    std::string text;
    int row;
    std::vector<std::string> added;
  } cases[] = {
      {"W x", 0, {"x"}},
      {"W ", 0, {}},
      {"W \r\n", 0, {"<none>"}},
      {"W\r\n", 0, {}},
      {std::string("\0 x\n", 4), 11, {}},  // a NUL is not the letter of the rows without one
      {std::string("A Da\0nce\n", 10), 4, {"Da"}},  // a name ends at a NUL
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    WriteText(ListFile(), c.text);
    CCategoryTable table;
    table.Load();
    const std::vector<std::string> names = Names(table, c.row);
    ASSERT_EQ(names.size(), size_t(kDefaultCounts[c.row]) + c.added.size());
    EXPECT_EQ(std::vector<std::string>(names.begin() + kDefaultCounts[c.row], names.end()),
              c.added);
  }
}

TEST_F(CategoryTableTest, FindNameIsExactAndGetNameIsBounded) {
  WriteText(ListFile(), "W \nW Halberd\n");
  CCategoryTable table;
  table.Load();
  EXPECT_EQ(table.FindName(3, "Fire"), 3);
  EXPECT_EQ(table.FindName(3, "fire"), 0);
  EXPECT_EQ(table.FindName(3, "Lava"), 0);
  EXPECT_EQ(table.FindName(-1, "Fire"), 0);
  EXPECT_EQ(table.FindName(14, "Fire"), 0);
  EXPECT_EQ(table.FindName(0, "Halberd"), 17);  // past the name-less entry

  char buffer[8];
  EXPECT_TRUE(table.GetName(3, 3, buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "Fire");
  EXPECT_TRUE(table.GetName(3, 10, buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "EarthBu");  // cut to the buffer
  EXPECT_TRUE(table.GetName(0, 16, buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "");
  for (auto [row, column] : {std::pair{3, 11}, {3, -1}, {-1, 0}, {14, 0}, {13, 0}}) {
    std::snprintf(buffer, sizeof buffer, "old");
    EXPECT_FALSE(table.GetName(row, column, buffer, sizeof buffer)) << row << "," << column;
    EXPECT_STREQ(buffer, "");
  }
}

TEST_F(CategoryTableTest, GameModeReadsTheArchiveEntryToItsEnd) {
  WriteText(Root / "data/Globals/Categories.set", "E Neutral\nE Hostile");
  WriteText(Root / "data/Globals/Next.set", "\nW Leaked\n");
  gDistReport = true;  // the archive writer's sessions record entries only then
  CPakFile writer;
  const fs::path archive = Root / "data/globals.pak";
  ASSERT_TRUE(writer.CreateEmpty(archive.string().c_str()));
  for (const char* name : {"Categories.set", "Next.set"}) {
    ASSERT_TRUE(writer.AddFileToSession((Root / "data/Globals" / name).string().c_str(), false,
                                        (Data() + "\\globals\\" + name).c_str()));
  }
  ASSERT_TRUE(writer.WriteDirectory());
  gDistReport = false;
  fs::remove(Root / "data/Globals/Categories.set");  // only the archive holds it now
  ASSERT_TRUE(gGlobalsPak.Load(archive.string().c_str()));
  gFileSystem.SetGameMode(true);

  CCategoryTable table;
  table.Load();
  gGlobalsPak.ClearEntries();
  EXPECT_EQ(Names(table, 2), (std::vector<std::string>{"Neutral", "Hostile"}));
  EXPECT_EQ(table.Rows[0].Names.count, 16);
  EXPECT_FALSE(fs::exists(ListFile()));  // never created in the game's start mode
}

using CategoryTableDeathTest = CategoryTableTest;

// Without the list nothing can be sized: the program ends, and reports a failure.
TEST_F(CategoryTableDeathTest, MissingListEndsTheProgramWithFailure) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  CCategoryTable table;
  // No globals folder to create the file in.
  EXPECT_EXIT(table.Load(), testing::ExitedWithCode(1),
              "Cannot create Categories.set file. Press OK to abort program");
  // The game's start mode with no entry in the globals archive.
  gFileSystem.SetGameMode(true);
  EXPECT_EXIT(table.Load(), testing::ExitedWithCode(1),
              "Cannot open Categories.set file. Press OK to Abort");
}

}  // namespace
