/*
 * Exercises a table that pairs identifiers with UTF-16 texts, fed by tab-separated lines, by
 * direct adds and by chunk files. The fixture owns one table, and the tests clear it where they
 * need a fresh start, because imports, adds and loads append to what is there. Results are read
 * back through lookup by identifier, and through the entry list where lookup cannot tell an absent
 * entry from one with a null text. Refused input is checked through the captured error output as
 * well as through what stays in the table.
 */
#include "ui/UIStringTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DialogFixture.h"
#include "core/FileSystem.h"
#include "core/WideChunkFile.h"
#include "support/CapturedStderr.h"
#include "support/FeelSandbox.h"

namespace {

using test_support::Captured;
using test_support::Has;

class UIStringTableTest : public test_support::FeelSandbox {
 protected:
  void SetUp() override {
    FeelSandbox::SetUp();
    // The mode is global to the process, so the old value is kept here and put back in TearDown.
    SavedMode = gFileSystem.IsGameMode();
    gFileSystem.SetGameMode(false);
  }
  void TearDown() override {
    Table.Clear();
    gFileSystem.SetGameMode(SavedMode);
    FeelSandbox::TearDown();
  }

  void Import(const std::string& text) { Table.ImportLines(text.data(), text.size()); }

  // A string built from a null pointer is undefined behaviour, so a failed lookup becomes a
  // visible marker that a comparison can report.
  std::u16string Text(const char* identifier) const {
    const char16_t* text = Table.Find(identifier);
    return text ? text : u"(null)";
  }

  // The callback writes the items itself, which allows layouts that Save would not produce, such
  // as a wrong count or a missing zero.
  template <class F>
  static void WriteRaw(const char* path, F&& items) {
    dialog_test::WriteRawChunkFile(path, "UNST", items);
  }

  CUIStringTable Table;
  bool SavedMode = true;
};

TEST_F(UIStringTableTest, ImportedLinesSplitAtTheFirstTab) {
  struct Case {
    const char* line;
    const char* identifier;
    std::u16string text;
  };
  const Case cases[] = {
      {"key_a\tHello\n", "key_a", u"Hello"},
      {"key_b\tone\ttwo\r\n", "key_b", u"one\ttwo"},
      {"ferry\tFährmann", "ferry", u"F\u00e4hrmann"},
      {"\tno identifier\n", "", u"no identifier"},
      {"empty\t\n", "empty", u""},
  };
  for (const Case& c : cases) {
    Table.Clear();
    // The line without a tab must add nothing, so the count of 1 below covers it along with the
    // case's own line.
    Import(std::string("no tab here\n") + c.line);
    ASSERT_EQ(Table.Entries.count, 1) << c.line;
    EXPECT_STREQ(Table.Entries[0].Identifier, c.identifier) << c.line;
    EXPECT_EQ(Text(c.identifier), c.text) << c.line;
  }
  // The two bytes C3 A4 are one UTF-8 character and become one UTF-16 unit, so the nine bytes of
  // the word give a length of 8.
  Import("ferry\tF\xc3\xa4hrmann\n");
  EXPECT_EQ(std::char_traits<char16_t>::length(Table.Find("ferry")), 8u);
}

TEST_F(UIStringTableTest, OverlongImportedPartsAreRefusedAlone) {
  // Exactly at the limit and accepted; the added y makes a text, and then an identifier, one
  // character too long.
  const std::string longest(CUIStringTable::kMaxImportedText, 'x');
  std::string text = "id_ok\t" + longest + "\n";
  text += "text_long\t" + longest + "y\n";
  text += longest + "y\tshort\n";
  text += "after\tstill read\n";
  const std::string log = Captured([&] { Import(text); });
  ASSERT_EQ(Table.Entries.count, 2);
  EXPECT_EQ(Text("id_ok").size(), size_t(CUIStringTable::kMaxImportedText));
  EXPECT_EQ(Text("after"), u"still read");
  EXPECT_TRUE(Has(log, "line 2 refused")) << log;
  EXPECT_TRUE(Has(log, "line 3 refused")) << log;
}

TEST_F(UIStringTableTest, SavedTablesLoadBackAndAppend) {
  Table.Add("name_ferryman", u"Ferryman");
  Table.Add("nothing", nullptr);
  Table.Add("quest", u"Cross the river\tat night");
  ASSERT_TRUE(Table.Save("first.gamestr"));
  dialog_test::WriteFuzzSeed(Program() / "first.gamestr", "StringTableFuzz", "three.gamestr");
  Table.Clear();
  // Differs from the first file's identifier in case alone, so after both loads the lookup has two
  // candidates.
  Table.Add("NAME_FERRYMAN", u"Other");
  ASSERT_TRUE(Table.Save("second.gamestr"));
  Table.Clear();

  // Loading appends: three entries, none from the missing file, then one more make 4, with the
  // duplicate kept in the list.
  Table.Load("first.gamestr");
  Table.Load("missing.gamestr");
  Table.Load("second.gamestr");
  ASSERT_EQ(Table.Entries.count, 4);
  EXPECT_EQ(Text("Name_Ferryman"), u"Ferryman") << "the first file's entry wins";
  EXPECT_EQ(Table.Find("nothing"), nullptr);
  EXPECT_STREQ(Table.Entries[1].Identifier, "nothing");
  EXPECT_EQ(Text("quest"), u"Cross the river\tat night");
  EXPECT_EQ(Table.Find(nullptr), nullptr);
  EXPECT_EQ(Table.Find("unknown"), nullptr);

  // The null text is an empty "stri" item.
  const std::string bytes = ReadFile(Program() / "first.gamestr");
  // The explicit length of 8 keeps the four zero bytes, which a plain C string would lose.
  EXPECT_NE(bytes.find(std::string("stri\0\0\0\0", 8)), std::string::npos);
}

TEST_F(UIStringTableTest, DamagedFilesReadOnlyWhatTheyHold) {
  WriteRaw("damaged.gamestr", [](CWideChunkFile& file) {
    // Two entries follow this count, so the load has to stop when it finds no further entry.
    int32_t huge = 0x7fffffff;
    file.ItemI32("numS", &huge);
    // An identifier without its zero, and a text of odd size.
    file.BeginChunk("entr");
    file.Item("iden", const_cast<char*>("abc"), 3);
    const uint8_t odd[] = {'h', 0, 'i', 0, 0};
    file.Item("stri", const_cast<uint8_t*>(odd), 5);
    file.EndChunk("entr");
    file.BeginChunk("entr");
    // Four bytes here include the terminating zero, unlike the three of "abc" above.
    file.Item("iden", const_cast<char*>("def"), 4);
    const uint8_t open[] = {'o', 0, 'k', 0};  // no terminating zero
    file.Item("stri", const_cast<uint8_t*>(open), 4);
    file.EndChunk("entr");
    // Something else after the entries: the scan must not find the first entry again.
    int32_t other = 1;
    file.ItemI32("more", &other);
  });
  const std::string log = Captured([&] { Table.Load("damaged.gamestr"); });
  ASSERT_EQ(Table.Entries.count, 2) << "the count only bounds the loop";
  EXPECT_STREQ(Table.Entries[0].Identifier, "abc");
  EXPECT_EQ(Table.Entries[0].Text, nullptr) << "an odd-sized text is refused";
  EXPECT_TRUE(Has(log, "\"stri\"")) << log;
  EXPECT_EQ(Text("def"), u"ok");
}

}  // namespace
