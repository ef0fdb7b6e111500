// The text form of items: blocks of field lines closed by "end-variables".
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/TextReader.h"
#include "properties/Item.h"
#include "support/TestItems.h"
#include "support/TestLocale.h"

using namespace test_support;

namespace {

void Read(CItem& item, std::string_view text) {
  CTextReader reader(text);
  CPropertySchema::ReadFields(&item, reader);
}

std::string Write(const CItem& item) {
  std::string text;
  item.GetSchema()->WriteFields(&item, text);
  return text;
}

void FillTestItem(CTestItem& item) {
  item.BlockBegin = 77;
  // The parent's "Count" stays 0: a name that the class and its parent both describe reads back
  // into the class's own field only.
  item.Count = 3;
  std::snprintf(item.Name, sizeof item.Name, "%s", "Crate of the ferry");
  item.Speed = 0.1234567f;
  item.Position = {0.1f, -2.5f, 1e-8f, 1};
  item.Hidden = 5;
  item.Mode = 1;
  item.Mask = 4000000000u;
  item.Factors.data[0] = 0.5f;
  item.Factors.data[2] = -1.25f;
  item.Script = "\tOnUse(self)  ";
  item.Animations.MakeCell(3, 1).Add(17);
  item.Animations.MakeCell(0, 2);
  item.Record.Depth = -12;
  std::snprintf(item.Record.Label, sizeof item.Record.Label, "%s", "deck");
}

class ItemTextTest : public InEachLocale {
 protected:
  static void SetUpTestSuite() { BuildTestSchemas(); }
};

TEST_P(ItemTextTest, BlockIsWrittenParentsFirstWithoutMarkersOrHeaders) {
  CTestItem item;
  FillTestItem(item);
  EXPECT_EQ(
      "    Count 0\n"
      "    Name Crate of the ferry\n"
      "    Speed 0.123457\n"
      "    Position 0.1000000014901161 -2.5 9.99999993922529e-09 1\n"
      "    Count 3\n"
      "    Hidden 5\n"
      "    Mode 1\n"
      "    Mask 4000000000\n"
      "    Factors  0 0.5 1 0 2 -1.25\n"
      "    Script \tOnUse(self)  \n"
      "    Animations -2561  0 2 0 3 1 1 17\n"
      "    Depth -12\n"
      "    Label deck\n",
      Write(item));
}

TEST_P(ItemTextTest, WriteThenReadRestoresTheItem) {
  CTestItem item;
  FillTestItem(item);
  const std::string text = Write(item) + "end-variables\n";

  CTestItem copy;
  Read(copy, text);
  EXPECT_EQ(0, copy.BlockBegin) << "block markers are not written";
  EXPECT_EQ(0, static_cast<CTestBase&>(copy).Count);
  EXPECT_EQ(3, copy.Count);
  EXPECT_STREQ("Crate of the ferry", copy.Name);
  EXPECT_EQ(0.123457f, copy.Speed);
  EXPECT_EQ(0, std::memcmp(&item.Position, &copy.Position, sizeof item.Position));
  EXPECT_EQ(5, copy.Hidden);
  EXPECT_EQ(1, copy.Mode);
  EXPECT_EQ(4000000000u, copy.Mask);
  EXPECT_EQ(-1.25f, copy.Factors.data[2]);
  EXPECT_EQ("\tOnUse(self)  ", copy.Script);
  ASSERT_NE(nullptr, copy.Animations.GetCell(3, 1));
  EXPECT_EQ(17, copy.Animations.GetCell(3, 1)->data[0]);
  ASSERT_NE(nullptr, copy.Animations.GetCell(0, 2));
  EXPECT_EQ(0, copy.Animations.GetCell(0, 2)->count);
  EXPECT_EQ(-12, copy.Record.Depth);
  EXPECT_STREQ("deck", copy.Record.Label);
  EXPECT_EQ(0, copy.Updates) << "the caller runs UpdateProperties";
  // What the block was read into writes the same block again.
  EXPECT_EQ(Write(item), Write(copy));
}

TEST_P(ItemTextTest, ReadingStopsAtEndVariables) {
  CTestItem item;
  CTextReader reader(
      "  Count 1\n"
      "end-variables\n"
      "  Count 2\n");
  CPropertySchema::ReadFields(&item, reader);
  EXPECT_EQ(1, item.Count);
  char word[32];
  ASSERT_TRUE(reader.ReadWord(word, sizeof word));
  EXPECT_STREQ("Count", word) << "the caller goes on after the closing word";

  // "End-variables" is not the closing word: it names no field and is skipped.
  Read(item, "End-variables\nCount 7\n");
  EXPECT_EQ(7, item.Count);
}

TEST_P(ItemTextTest, UnknownNamesAreSkippedOneWordAtATime) {
  CTestItem item;
  Read(item,
       "Foo 12\n"
       "\tCount   4\n"
       "Hidden 1\n"
       "X Name Box\n"
       "Count 5\n"
       "Count 6\n"
       "end-variables");
  EXPECT_EQ(6, item.Count) << "a field named twice takes its last line";
  EXPECT_EQ(1, item.Hidden);
  // "X" names no field, so "Name" is looked up as a name and takes the rest of the line.
  EXPECT_STREQ("Box", item.Name);
}

TEST_P(ItemTextTest, LinesMayEndInCrLfAndTheLastLineNeedsNoLineEnd) {
  CTestItem item;
  Read(item, "Script go\r\nName Box\r\nSpeed 2.5");
  EXPECT_EQ("go", item.Script);
  EXPECT_STREQ("Box", item.Name);
  EXPECT_EQ(2.5f, item.Speed);
  // A name that is the file's last word reads an empty value.
  Read(item, "Name");
  EXPECT_STREQ("", item.Name);
}

TEST_P(ItemTextTest, EmptyTextsAreWrittenAsNameAndBlank) {
  CTestItem item;
  const std::string text = Write(item);
  EXPECT_NE(std::string::npos, text.find("    Name \n"));
  EXPECT_NE(std::string::npos, text.find("    Script \n"));
  item.Script = "x";
  Read(item, text);
  EXPECT_EQ("", item.Script);
}

TEST_P(ItemTextTest, ItemWithoutFieldsWritesNoLine) {
  CItem plain;
  EXPECT_EQ("", Write(plain));
}

TEST_P(ItemTextTest, FileRoundTrip) {
  CTestItem item;
  FillTestItem(item);
  std::FILE* file = std::tmpfile();
  ASSERT_NE(nullptr, file);
  std::fputs("variables\n", file);
  item.GetSchema()->WriteFields(&item, file);
  std::fputs("end-variables\n", file);
  std::rewind(file);

  CTestItem copy;
  CTextReader reader(file);
  char word[32];
  ASSERT_TRUE(reader.ReadWord(word, sizeof word));
  EXPECT_STREQ("variables", word);
  CPropertySchema::ReadFields(&copy, reader);
  EXPECT_FALSE(reader.ReadWord(word, sizeof word)) << "the block ends at its closing word";
  std::fclose(file);
  EXPECT_EQ(Write(item), Write(copy));
}

TEST_P(ItemTextTest, OverlongWordsAndValuesAreBounded) {
  CTestItem item;
  // A word longer than any name is skipped whole, even when it begins with a field's name.
  const std::string longWord = "Count" + std::string(300, 'x');
  Read(item, longWord + " 5\nCount 8\n");
  EXPECT_EQ(8, item.Count);

  // A value beyond 65,534 characters is cut, said so, and the next line is read as usual.
  const std::string longValue(70000, 'v');
  testing::internal::CaptureStderr();
  Read(item, "Script " + longValue + "\nCount 9\n");
  EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("Script"));
  EXPECT_EQ(65533u, item.Script.size()) << "the blank after the name is part of the value";
  EXPECT_EQ(9, item.Count);
}

INSTANTIATE_IN_EACH_LOCALE(ItemTextTest);

}  // namespace
