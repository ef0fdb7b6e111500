// The converter between narrow (UTF-8) and wide (UTF-16) text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/UnicodeText.h"

namespace {

std::u16string Wide(const std::string& narrow) { return Utf8ToUtf16(narrow.data(), narrow.size()); }
std::string Narrow(const std::u16string& wide) { return Utf16ToUtf8(wide.data(), wide.size()); }

TEST(UnicodeTextTest, WellFormedTextGoesBothWays) {
  const std::string samples[] = {"", "gate", "caf\xC3\xA9", "\xE2\x82\xAC 5",
                                 "\xF0\x9F\x97\x9D key", std::string("a\0b", 3)};
  for (const std::string& s : samples) {
    EXPECT_EQ(Narrow(Wide(s)), s) << s;
  }
  EXPECT_EQ(Wide("\xF0\x9F\x97\x9D"), std::u16string(u"\U0001F5DD"));  // a surrogate pair
}

TEST(UnicodeTextTest, MalformedInputBecomesTheReplacementCharacter) {
  const struct {
    std::string narrow;
    std::u16string wide;
  } cases[] = {
      {"\xFF", u"\uFFFD"},
      {"a\xC3", u"a\uFFFD"},                // cut off at the end
      {"\xC3(", u"\uFFFD("},                // a continuation missing: the next byte stays
      {"\xC0\xAF", u"\uFFFD"},              // overlong
      {"\xED\xA0\x80", u"\uFFFD"},          // a surrogate written as UTF-8
      {"\xF4\x90\x80\x80", u"\uFFFD"},      // past the last code point
      {"\x80x", u"\uFFFDx"},                // a stray continuation
  };
  for (const auto& c : cases) EXPECT_EQ(Wide(c.narrow), c.wide);
  // A lone half of a surrogate pair in wide text.
  EXPECT_EQ(Narrow(std::u16string(u"x") + char16_t(0xD800) + u"y"), "x\xEF\xBF\xBDy");
  EXPECT_EQ(Narrow(std::u16string(1, char16_t(0xDC00))), "\xEF\xBF\xBD");
  EXPECT_TRUE(Utf8ToUtf16(nullptr, 4).empty());
  EXPECT_TRUE(Utf16ToUtf8(nullptr, 4).empty());
}

}  // namespace
