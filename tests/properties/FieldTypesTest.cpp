// The text form of each field type, in the C locale and in a comma locale.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "properties/Item.h"
#include "support/TestItems.h"
#include "support/TestLocale.h"

using namespace test_support;

namespace {

// Each test starts with a fresh item, but within a test the item keeps its values from one Parse
// to the next. Several checks rely on that to tell a field that was reset from one that was left
// alone.
class FieldTypesTest : public InEachLocale {
 protected:
  static void SetUpTestSuite() { BuildTestSchemas(); }

  // Hands back two things: the field and, through record, the item to pass to its Parse or Format.
  // The search starts at the test item and follows its schema chain.
  const CPropertyField& Field(const char* name, CItem*& record) {
    record = &item;
    const CPropertyField* field = item.GetSchema()->FindFieldInChain(name, record);
    EXPECT_NE(nullptr, field) << name;
    return *field;
  }
  void Parse(const char* name, std::string_view text) {
    CItem* record = nullptr;
    Field(name, record).Parse(record, text);
  }
  std::string Format(const char* name) {
    CItem* record = nullptr;
    const CPropertyField& field = Field(name, record);
    std::string text;
    field.Format(record, text);
    return text;
  }

  CTestItem item;
};

TEST_P(FieldTypesTest, ValuesReadAndWriteAsTheTableSays) {
  struct Case {
    const char* field;
    std::string text;
    const char* written;
  };
  // All rows share one item, so a result can also show that an old value was cleared: " 1 2" gives
  // "1 2 0 0" although Position held 0.1 four times before, and "abc" turns the earlier -2.5 into
  // 0. Numbers too large for their type go to inf or to the highest integer, while -1 in Mask
  // wraps to 4294967295. Text fields keep tabs and trailing blanks, but a text of spaces alone
  // becomes empty.
  const Case table[] = {
      {"Speed", " 1.5", "1.500000"},
      {"Speed", "0.1234567", "0.123457"},
      {"Speed", "1e-7", "0.000000"},
      {"Speed", "\t-2.5xyz", "-2.500000"},
      {"Speed", "abc", "0.000000"},
      {"Speed", "1e39", "inf"},
      {"Count", " 12", "12"},
      {"Count", "  -7 8", "-7"},
      {"Count", "x12", "0"},
      {"Count", "", "0"},
      {"Count", "99999999999", "2147483647"},
      {"Hidden", " 5", "5"},
      {"Mode", " 1", "1"},
      {"Mode", " Unique", "0"},
      {"Mask", " -1", "4294967295"},
      {"Mask", " 4294967295", "4294967295"},
      {"Mask", " 4294967296", "4294967295"},
      {"Position", " 0.1 0.1 0.1 0.1",
       "0.1000000014901161 0.1000000014901161 0.1000000014901161 0.1000000014901161"},
      {"Position", " 1 2", "1 2 0 0"},
      {"Position", " 1.5 x 3 4", "1.5 0 0 0"},
      {"Name", " Box", "Box"},
      {"Name", "   ", ""},
      {"Name", " \tBox  ", "\tBox  "},
      {"Script", " print('x')  ", "print('x')  "},
      {"Script", "    ", ""},
      {"Script", "\tx", "\tx"},
      {"Test_properties", " 12", ""},
      {"Record", " 12", ""},
  };
  for (const Case& c : table) {
    Parse(c.field, c.text);
    EXPECT_EQ(c.written, Format(c.field)) << c.field << " read from \"" << c.text << "\"";
  }
}

TEST_P(FieldTypesTest, FourFloatsReadBackBitExact) {
  const float values[] = {0.1f, -1e-30f, 3.4028235e38f, 1.17549435e-38f, 1.0f / 3.0f, -0.0f};
  for (float value : values) {
    item.Position = {value, value, value, value};
    const std::string text = Format("Position");
    CTestItem other;
    CItem* record = &other;
    other.GetSchema()->FindFieldInChain("Position", record)->Parse(record, " " + text);
    // Compares bytes because == would take -0.0f and 0.0f for equal and miss a lost sign.
    EXPECT_EQ(0, std::memcmp(&item.Position, &other.Position, sizeof item.Position)) << text;
  }
}

TEST_P(FieldTypesTest, TextFieldKeepsItsLengthAndStaysTerminated) {
  const std::string seventy(70, 'a');
  Parse("Name", " " + seventy);
  EXPECT_EQ(std::string(60, 'a'), Format("Name"));
  EXPECT_EQ(std::string(60, 'a'), std::string(item.Name));
  // A shorter text that follows leaves no tail of the longer one.
  Parse("Name", " Box");
  EXPECT_STREQ("Box", item.Name);
  for (size_t i = 3; i < sizeof item.Name; ++i) EXPECT_EQ('\0', item.Name[i]) << i;
}

TEST_P(FieldTypesTest, FloatArrayFillsTheElementsNamedInOrder) {
  // The three start values make an element that the text does not reach recognisable: two pairs
  // are read, so the 9 must survive.
  item.Factors.data[0] = 7;
  item.Factors.data[1] = 8;
  item.Factors.data[2] = 9;
  Parse("Factors", " 0 1.5 1 2.5");
  EXPECT_EQ(3, item.Factors.count);
  EXPECT_EQ(1.5f, item.Factors.data[0]);
  EXPECT_EQ(2.5f, item.Factors.data[1]);
  EXPECT_EQ(9.0f, item.Factors.data[2]);
  EXPECT_EQ(" 0 1.5 1 2.5 2 9", Format("Factors"));

  Parse("Factors", " 0 1 1 2 2 3 3 4 4 5");
  EXPECT_EQ(3, item.Factors.count);
  EXPECT_EQ(" 0 1 1 2 2 3", Format("Factors"));

  // Trailing blanks and a broken pair leave the elements they do not name as they were.
  Parse("Factors", " 0 0.1   ");
  // The place of a pair in the text picks the element, not the index written in it: "5 6" is the
  // first pair, so 6 lands in element 0. The lone 7 has no value and changes nothing.
  Parse("Factors", " 5 6 7");
  EXPECT_EQ(6.0f, item.Factors.data[0]);
  EXPECT_EQ(2.0f, item.Factors.data[1]);
  EXPECT_EQ(3.0f, item.Factors.data[2]);
}

TEST_P(FieldTypesTest, GridListsRoundTrip) {
  EXPECT_EQ("-2561 ", Format("Animations"));
  Parse("Animations", " -2561 ");
  EXPECT_EQ("-2561 ", Format("Animations"));
  EXPECT_EQ(nullptr, item.Animations.GetCell(0, 0));

  // After the marker, each cell is a row, a column, a count and that many values. Here 0 0 holds 5
  // and 7, 4 2 holds -3.9, which is cut to -3, and 2 1 holds none. Writing puts the cells in grid
  // order, so 2 1 moves ahead of 4 2.
  Parse("Animations", "-2561  0 0 2 5 7 4 2 1 -3.9 2 1 0");
  ASSERT_NE(nullptr, item.Animations.GetCell(4, 2));
  EXPECT_EQ(-3, item.Animations.GetCell(4, 2)->data[0]);
  // A cell named with a count of 0 exists as an empty list, unlike one never named, for which
  // GetCell returns null.
  EXPECT_EQ(0, item.Animations.GetCell(2, 1)->count);
  const std::string written = Format("Animations");
  EXPECT_EQ("-2561  0 0 2 5 7 2 1 0 4 2 1 -3", written);

  CTestItem other;
  CItem* record = &other;
  other.GetSchema()->FindFieldInChain("Animations", record)->Parse(record, " " + written);
  std::string again;
  other.GetSchema()->FindFieldInChain("Animations", record)->Format(record, again);
  EXPECT_EQ(written, again);
}

TEST_P(FieldTypesTest, GridListsKeepCellsTheTextDoesNotName) {
  Parse("Animations", "-2561  1 1 1 3 0 0 1 4");
  // No marker: nothing changes.
  Parse("Animations", "0 0 0 1 9");
  Parse("Animations", "");
  EXPECT_EQ(3, item.Animations.GetCell(1, 1)->data[0]);
  // A cell outside the grid (5 rows) has its values read and dropped; the next cell is read.
  Parse("Animations", "-2561  7 0 2 11 12 1 1 1 6");
  // A named cell is replaced, not extended: 6 takes the place of the earlier 3.
  EXPECT_EQ(6, item.Animations.GetCell(1, 1)->data[0]);
  EXPECT_EQ(4, item.Animations.GetCell(0, 0)->data[0]);
  EXPECT_EQ("-2561  0 0 1 4 1 1 1 6", Format("Animations"));
}

TEST_P(FieldTypesTest, GridListWithBadCountIsRefusedWithAConsoleLine) {
  Parse("Animations", "-2561  1 1 1 3");
  const char* texts[] = {
      "-2561  1 1 -2 5 6",              // negative count
      "-2561  1 1 2147483647 5 6",      // more values than the text could hold
  };
  for (const char* text : texts) {
    testing::internal::CaptureStderr();
    Parse("Animations", text);
    const std::string console = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, console.find("bad count")) << console;
    // A refused count leaves the cell's old contents alone, whereas a count that is merely too
    // high, as in the last case, replaces them with the values that could be read.
    EXPECT_EQ(1, item.Animations.GetCell(1, 1)->count) << text;
    EXPECT_EQ(3, item.Animations.GetCell(1, 1)->data[0]) << text;
  }
  // Fewer values than the count: the cell keeps those read.
  testing::internal::CaptureStderr();
  Parse("Animations", "-2561  1 1 3 5 6 x");
  EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("2 of its 3"));
  ASSERT_EQ(2, item.Animations.GetCell(1, 1)->count);
  EXPECT_EQ(6, item.Animations.GetCell(1, 1)->data[1]);
}

// The TEST_P bodies run only through this instantiation, once for each locale.
INSTANTIATE_IN_EACH_LOCALE(FieldTypesTest);

}  // namespace
