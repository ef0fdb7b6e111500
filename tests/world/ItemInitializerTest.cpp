// The item initializer: weighted and forced choices per section, the token rules of its text,
// the script call per section and what a script deleting the item there may not cause, and the
// limits of its entries, words, results and forced fields.
#include <gtest/gtest.h>

#include <string>

#include "core/Random.h"
#include "core/TextReader.h"
#include "world/ItemFixture.h"

namespace {

using namespace test_support;

class ItemInitializerTest : public ItemFixture {
 protected:
  // A fresh item of the potion template given the initializer text (and forced text); its
  // initializer result.
  std::string Apply(const std::string& text, const std::string& forced = "") {
    Potion.Item_initializer = text;
    CItemObject* item = MakeItem(Potion, "flask");
    item->Forced_initializer = forced;
    EXPECT_TRUE(Potion.ApplyItemInitializer(item));
    std::string result = item->InitializerResult;
    delete item;
    return result;
  }
  int Errors() { return CountLines("Error: Item flask has invalid forced initializer"); }
  int Count(const std::string& text) {
    int n = 0;
    for (const std::string& line : gLife) n += line == text;
    return n;
  }
};

TEST_F(ItemInitializerTest, WeightedDrawFollowsTheWeightsOnTheTemplateStream) {
  const std::string text = "#P 0 small 0 1 0 large 0 3 0 ";
  RandomSetSeed(RANDOM_TEMPLATE, 1234);
  int large = 0;
  for (int i = 0; i < 10000; ++i) large += Apply(text) == "large ";
  // One draw of stream 4 per section: the same seed gives the same choices.
  RandomSetSeed(RANDOM_TEMPLATE, 1234);
  int expected = 0;
  for (int i = 0; i < 10000; ++i) expected += 4 * RandomFloat(RANDOM_TEMPLATE) > 1;
  EXPECT_EQ(large, expected);
  EXPECT_NEAR(large, 7500, 200);
}

TEST_F(ItemInitializerTest, ForcedFieldsChooseBySectionNumber) {
  const std::string text = "#P 0 small 0 1 0 large 0 3 0 #S 0 red 0 1 0 blue 0 1 0 "
                           "#p 0 cork 0 1 0 wax 0 1 0 ";
  for (int i = 0; i < 20; ++i) ASSERT_EQ(Apply(text, "small;red;wax"), "small wax ");
  EXPECT_EQ(Errors(), 0);

  // The second field names no entry of the second section: one error, and the third section
  // still reads the third field.
  EXPECT_EQ(Apply(text, "large;green;cork"), "large cork ");
  EXPECT_EQ(Errors(), 1);

  // Too few fields give no choice either; "OnItemInit" runs once per chosen section.
  gLife.clear();
  EXPECT_EQ(Apply(text, "small"), "small ");
  EXPECT_EQ(Count("OnItemInit"), 1);
}

TEST_F(ItemInitializerTest, TokenRules) {
  struct sCase {
    const char* text;
    const char* forced;
    const char* result;
  } cases[] = {
      // A star is picked and adds nothing.
      {"#P 0 * 0 1 0 ", "", ""},
      {"#P 0 * 0 1 0 cork 0 0 0 #P 0 wax 0 1 0 ", "*;wax", "wax "},
      // Quoted words keep their blanks; two quotes stand for one.
      {"#P 0 \"big \"\"red\"\" flask\" 0 1 0 ", "", "big \"red\" flask "},
      // The two characters backslash and n separate tokens.
      {"#P 0 small\\n0\\n1\\n0\\nlarge 0 1 0 ", "large", "large "},
      // Characters that cannot start a token are passed over; "#" followed by neither P nor S too.
      {"#x #P ~~0 ~small~ 0 <1> 0 ", "", "small "},
      // The last number must not end the text or touch a "#": the entry is lost, so no choice.
      {"#P 0 small 0 1 0", "", ""},
      {"#P 0 small 0 1 0#P 0 wax 0 1 0 ", "", "wax "},
      // A value word must name an object of the scene.
      {"#P 0 small nobody 1 0 ", "", ""},
      {"#P flask small flask 1 0 ", "", "small "},
      // A section whose value or first name cannot be read is skipped but counted.
      {"#P #P 0 small 0 1 0 ", "x;small", "small "},
      // S names are not kept.
      {"#S 0 red 0 1 0 #P 0 cork 0 1 0 ", "", "cork "},
      {"no sections at all", "", ""},
  };
  for (const sCase& c : cases) EXPECT_EQ(Apply(c.text, c.forced), c.result) << c.text;
}

TEST_F(ItemInitializerTest, TheMarkerFinderAndTheWeightedDraw) {
  CTextReader text("a#b #s #P");
  EXPECT_EQ(FindInitializerSection(text), 2);
  EXPECT_EQ(FindInitializerSection(text), 1);
  EXPECT_EQ(FindInitializerSection(text), 0);
  const float weights[] = {1, 0, 3};
  EXPECT_EQ(DrawWeightedEntry(weights, 3, 0), 0);
  EXPECT_EQ(DrawWeightedEntry(weights, 3, 1), 0);
  EXPECT_EQ(DrawWeightedEntry(weights, 3, 1.5f), 2);
  EXPECT_EQ(DrawWeightedEntry(weights, 3, 9), 2) << "beyond the sum: the last";
  EXPECT_EQ(DrawWeightedEntry(weights, 0, 0), -1);
}

TEST_F(ItemInitializerTest, LimitsHoldWithoutWritingPastThem) {
  // 100 entries: the first 63 are kept, the rest read and dropped.
  std::string text = "#P 0 ";
  for (int i = 0; i < 100; ++i) text += "e" + std::to_string(i) + " 0 1 0 ";
  text += "#P 0 after 0 1 0 ";
  EXPECT_EQ(Apply(text, "e62;after"), "e62 after ");
  EXPECT_EQ(Apply(text, "e63;after"), "after ");
  int cut = 0;
  for (const std::string& line : Lines()) cut += line.find("limits") != std::string::npos;
  EXPECT_EQ(cut, 2) << "one line for each item";

  // A 5,000-character word is cut to 1,023 characters; results stop growing at 1,023.
  const std::string longName(5000, 'w');
  EXPECT_EQ(Apply("#P 0 " + longName + " 0 1 0 "), std::string(1023, 'w'));
  std::string many;
  for (int i = 0; i < 5; ++i) many += "#P 0 " + longName + " 0 1 0 ";
  EXPECT_EQ(Apply(many).size(), 1023u);
  // A forced field is cut to 255 characters, so a longer name is not found.
  EXPECT_EQ(Apply("#P 0 " + std::string(300, 'f') + " 0 1 0 ", std::string(300, 'f')), "");
  EXPECT_EQ(Apply("#P 0 " + std::string(255, 'f') + " 0 1 0 ", std::string(300, 'f')),
            std::string(255, 'f') + " ");
}

TEST_F(ItemInitializerTest, AScriptDeletingTheItemEndsTheInitializer) {
  gLua.DoString("function Potion:OnItemInit() Record('OnItemInit') DeleteObject(self) end");
  Potion.Item_initializer = "#P 0 small 0 1 0 #P 0 cork 0 1 0 ";
  CItemObject* item = MakeItem(Potion, "flask");
  gLife.clear();
  EXPECT_FALSE(Potion.ApplyItemInitializer(item));
  EXPECT_EQ(Count("OnItemInit"), 1);
}

}  // namespace
