// Copies of items by field name, and the unique-name step.
#include "properties/Item.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "support/TestItems.h"
#include "support/TestLocale.h"

using namespace test_support;

namespace {

// Copies are looked up field by field through the schemas, and the tests run once in each locale:
// a float passes through six decimals on its way, so a locale's decimal sign must not change the
// value that arrives.
class CopyItemPropertiesTest : public InEachLocale {
 protected:
  // The schemas must exist before the first copy, because they tell which fields an item has.
  static void SetUpTestSuite() { BuildTestSchemas(); }
};

TEST_P(CopyItemPropertiesTest, CopiesEveryFieldButName) {
  CTestItem source;
  source.Count = 12;
  std::snprintf(source.Name, sizeof source.Name, "%s", "Source");
  source.Speed = 0.1234567f;
  source.Position = {0.1f, 0.2f, 0.3f, 0.4f};
  // The largest 32-bit unsigned value; handled as a signed int it would not arrive unchanged.
  source.Mask = 4294967295u;
  source.BlockBegin = 5;
  source.Script = "OnUse";
  source.Factors.data[1] = 2.5f;
  source.Animations.MakeCell(2, 2).Add(8);
  source.Record.Depth = 4;
  std::snprintf(source.Record.Label, sizeof source.Record.Label, "%s", "deck");

  CTestItem destination;
  std::snprintf(destination.Name, sizeof destination.Name, "%s", "Kept");
  destination.Script = "old";
  destination.Animations.MakeCell(1, 0).Add(3);
  CopyItemProperties(&destination, &source);

  EXPECT_STREQ("Kept", destination.Name);
  // The parent's "Count" is copied after the class's own and, as every lookup finds the class's
  // own field first, lands there too.
  EXPECT_EQ(0, destination.Count);
  EXPECT_EQ(0.123457f, destination.Speed) << "a float goes through six decimals";
  // The vector arrives bit for bit, although 0.1f has no exact decimal form; it does not get the
  // six-decimal rounding that Speed gets.
  EXPECT_EQ(0, std::memcmp(&source.Position, &destination.Position, sizeof source.Position));
  EXPECT_EQ(4294967295u, destination.Mask);
  EXPECT_EQ(5, destination.BlockBegin) << "block markers are copied like any integer";
  EXPECT_EQ("OnUse", destination.Script);
  EXPECT_EQ(2.5f, destination.Factors.data[1]);
  EXPECT_EQ(8, destination.Animations.GetCell(2, 2)->data[0]);
  EXPECT_EQ(3, destination.Animations.GetCell(1, 0)->data[0]) << "cells the source lacks stay";
  EXPECT_EQ(4, destination.Record.Depth);
  EXPECT_STREQ("deck", destination.Record.Label);

  // An empty text leaves the destination without one.
  source.Script.clear();
  // Script still holds "OnUse" from the first copy, so the empty result shows that an empty text
  // is copied and not skipped.
  CopyItemProperties(&destination, &source);
  EXPECT_EQ("", destination.Script);
}

TEST_P(CopyItemPropertiesTest, BetweenClassesOnlySharedNamesAreCopied) {
  CTestItem source;
  source.Speed = 1.5f;
  std::snprintf(source.Name, sizeof source.Name, "%s", "Source");
  source.Hidden = 1;
  source.Count = 6;
  source.Factors.data[0] = 1;
  source.Factors.data[1] = 2;
  source.Factors.data[2] = 3;
  source.Record.Depth = 9;

  CTestOther destination;
  // With two elements here, the source's third value, 3, has no place to go and is dropped.
  destination.Factors.Grow(2, true);
  CopyItemProperties(&destination, &source);
  EXPECT_EQ(1.5f, destination.Speed);
  EXPECT_STREQ("", destination.Name);
  EXPECT_EQ(1, destination.Hidden);
  EXPECT_EQ(9, destination.Depth) << "a sub-record's field reaches the same-named field";
  ASSERT_EQ(2, destination.Factors.count) << "the destination keeps its element count";
  EXPECT_EQ(2.0f, destination.Factors.data[1]);
}

INSTANTIATE_IN_EACH_LOCALE(CopyItemPropertiesTest);

TEST(IncrementNameNumberTest, CountsTheTrailingNumberOn) {
  const struct {
    const char* name;
    const char* next;
  } table[] = {
      {"Box12", "Box13"}, {"Box9", "Box10"},   {"Box09", "Box10"}, {"Box007", "Box8"},
      {"Box", "Box-0"},   {"", "-0"},          {"Box-0", "Box-1"}, {"Box99", "Box100"},
      {"A-9", "A-10"},    {"7", "8"},          {"12", "13"},       {"Box000", "Box1"},
      {"Box 4x", "Box 4x-0"},
      {"Box99999999999999999999", "Box100000000000000000000"},
  };
  // Leading zeros go when the number is counted on, so "Box007" gives "Box8". A name that does not
  // end in a digit gets "-0". The hyphen is no minus sign: "A-9" becomes "A-10". The twenty nines
  // exceed a 64-bit integer, so the digits may not be converted to one.
  for (const auto& row : table) EXPECT_EQ(row.next, IncrementNameNumber(row.name)) << row.name;
}

}  // namespace
