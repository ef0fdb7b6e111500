// The dotXSI stream readers: separators, numbers that stop at commas, quoted strings, block and
// token skipping, the end of the text for every reader, long tokens, and model-name comparison.
#include <gtest/gtest.h>

#include <string>

#include "core/TextReader.h"
#include "mesh/xsi/XsiTokens.h"

namespace {

// What is left of the text after the readers ran.
std::string Rest(CTextReader& reader) {
  // Reading the remainder consumes the reader, so this has to be the last use of a reader in a
  // test. A negative PeekChar marks the end of the text, and each character is peeked before it is
  // skipped.
  std::string rest;
  for (int c = reader.PeekChar(); c >= 0; c = reader.PeekChar()) {
    rest += char(c);
    reader.SkipChar();
  }
  return rest;
}

TEST(XsiTokensTest, NumbersStopAtCommasAndSemicolons) {
  CTextReader reader("1.5,2.5;3");
  float values[3] = {0, 0, 0};
  // Each call has to end its number at the separator and leave the rest for the next one: 1.5
  // stops at the comma, 2.5 at the semicolon, and 3 at the end of the text.
  for (float& v : values) EXPECT_TRUE(XsiReadFloat(reader, v));
  EXPECT_EQ(values[0], 1.5f);
  EXPECT_EQ(values[1], 2.5f);
  EXPECT_EQ(values[2], 3.0f);
  float untouched = 9;
  EXPECT_FALSE(XsiReadFloat(reader, untouched));
  EXPECT_EQ(untouched, 9);

  CTextReader ints(" -12,\r\n+7;x");
  int a = 0, b = 0, c = 5;
  EXPECT_TRUE(XsiReadInt(ints, a));
  EXPECT_TRUE(XsiReadInt(ints, b));
  // The third read passes the semicolon, finds no digits at x and fails, leaving both c and the x
  // as they were.
  EXPECT_FALSE(XsiReadInt(ints, c));
  EXPECT_EQ(a, -12);
  EXPECT_EQ(b, 7);
  EXPECT_EQ(c, 5);
  EXPECT_EQ(Rest(ints), "x") << "a failed conversion takes nothing";
}

TEST(XsiTokensTest, VectorsAndMatrices) {
  CTextReader reader("1 2e1 -3.5e-1 { 1,0,0,0, 0,1,0,0, 0,0,1,0, 4,5,6,1 } next");
  // Four floats are needed although the vector has three numbers: a successful read also sets v[3]
  // to 1.
  float v[4] = {0, 0, 0, 0};
  EXPECT_TRUE(XsiReadVector3(reader, v));
  EXPECT_EQ(v[1], 20.0f);
  EXPECT_EQ(v[2], -0.35f);
  EXPECT_EQ(v[3], 1.0f);
  float m[16] = {};
  // The matrix read takes both braces along with its 16 numbers, which is why the very next token
  // is "next".
  EXPECT_TRUE(XsiReadMatrix(reader, m));
  EXPECT_EQ(m[0], 1);
  EXPECT_EQ(m[12], 4);
  EXPECT_EQ(m[14], 6);
  EXPECT_TRUE(XsiExpectToken(reader, "next"));

  CTextReader shortVector("1 2 x");
  // The successful read above left 1 here; without the reset, the check after the failed read
  // could not show that the fourth value stays unwritten.
  v[3] = 0;
  EXPECT_FALSE(XsiReadVector3(shortVector, v));
  EXPECT_EQ(v[3], 0) << "the fourth value only after three numbers";
}

TEST(XsiTokensTest, QuotedStrings) {
  std::string text = "old";
  CTextReader comma("\"wood.tga\", next");
  EXPECT_TRUE(XsiReadQuotedString(comma, text));
  EXPECT_EQ(text, "wood.tga") << "the comma after the closing quote is not part of the value";
  EXPECT_TRUE(XsiExpectToken(comma, "next"));

  // A blank ends the value before its closing quote is reached, so the read fails with only the
  // opening quote and the first word consumed.
  CTextReader blank("\"two words\" tail");
  text = "old";
  EXPECT_FALSE(XsiReadQuotedString(blank, text));
  EXPECT_EQ(text, "old");
  EXPECT_EQ(Rest(blank), " words\" tail") << "the rest of the value stays in the stream";

  CTextReader empty("\"\" plain");
  EXPECT_TRUE(XsiReadQuotedString(empty, text));
  EXPECT_EQ(text, "");
  text = "old";
  EXPECT_FALSE(XsiReadQuotedString(empty, text)) << "not quoted";
  EXPECT_EQ(text, "old");
}

TEST(XsiTokensTest, TokensKeepTrailingCommasAndSkipBlocks) {
  // Leading commas, semicolons and line ends are skipped, but a comma directly after a word stays
  // in the token, since the token runs on to the next blank.
  CTextReader reader(",;\r\n SI_Mesh, junk x { a { b } c } tail");
  std::string token;
  EXPECT_TRUE(XsiReadToken(reader, token));
  EXPECT_EQ(token, "SI_Mesh,");
  // Tokens before the first brace are passed over; the depth then goes 1, 2, 1, 0, and the skip
  // stops right after the last brace.
  EXPECT_TRUE(XsiSkipBlock(reader));
  EXPECT_EQ(Rest(reader), " tail");

  CTextReader braces("a{ { b }x } end");
  EXPECT_TRUE(XsiSkipBlock(braces)) << "braces count only as whole tokens";
  EXPECT_EQ(Rest(braces), " end");

  CTextReader search("one two three");
  // The search consumes the token it finds, so the following match starts at "three" and consumes
  // that too.
  EXPECT_TRUE(XsiSkipToToken(search, "two"));
  EXPECT_TRUE(XsiMatchToken(search, "three"));
  EXPECT_FALSE(XsiExpectToken(search, "three"));
}

TEST(XsiTokensTest, TemplatesMayBeNamelessAndTheirEntriesStayInsideThem) {
  const struct {
    const char* text;
    const char* name;
  } starts[] = {{"SRT-a { 1 }", "SRT-a"}, {"{ 1 }", ""}, {"\r\n{ 1 }", ""}};
  for (const auto& c : starts) {
    CTextReader reader(c.text);
    // The old value shows that a template without a name clears the string instead of leaving it
    // alone.
    std::string name = "old";
    EXPECT_TRUE(XsiReadTemplateStart(reader, name)) << c.text;
    EXPECT_EQ(name, c.name) << c.text;
    EXPECT_EQ(Rest(reader), " 1 }") << c.text;
  }

  // An entry the block lacks is not searched for past its end, and a nested block no entry reads
  // is passed over whole, the keyword inside it included.
  CTextReader reader("2, Want x { Want } other { } } Want after");
  std::string seen;
  // The reader starts inside the block, its opening brace already taken. The callback gets only
  // the tokens of the block's own level, and the closing brace is consumed.
  EXPECT_TRUE(XsiReadBlockEntries(reader, [&](const std::string& token) { seen += token + " "; }));
  EXPECT_EQ(seen, "2, Want x other ");
  EXPECT_EQ(Rest(reader), " Want after");

  CTextReader cut("a { b } c");
  // The only closing brace belongs to the nested block; the outer one never closes, so the read
  // reports failure.
  EXPECT_FALSE(XsiReadBlockEntries(cut, [](const std::string&) {}));
  CTextReader inner("a { b { c } d } } e");
  EXPECT_TRUE(XsiSkipToBlockEnd(inner));
  EXPECT_EQ(Rest(inner), " e");
}

TEST(XsiTokensTest, EveryReaderStopsAtTheEndOfTheText) {
  const char* truncated = "SI_Scene x { SI_Mesh { 1 2";
  CTextReader skip(truncated);
  EXPECT_FALSE(XsiSkipBlock(skip));
  CTextReader search(truncated);
  EXPECT_FALSE(XsiSkipToToken(search, "}"));
  CTextReader noBrace("no braces here");
  EXPECT_FALSE(XsiSkipBlock(noBrace));

  // Separators alone count as an empty text: the readers skip them, find nothing and return false.
  CTextReader end(" ,;\n");
  std::string token = "kept";
  int i = 3;
  float f = 4, v[4] = {}, m[16] = {};
  EXPECT_FALSE(XsiReadToken(end, token));
  EXPECT_EQ(token, "kept");
  EXPECT_FALSE(XsiSkipSeparators(end));
  EXPECT_FALSE(XsiMatchToken(end, "x"));
  EXPECT_FALSE(XsiExpectToken(end, ""));
  EXPECT_FALSE(XsiReadInt(end, i));
  EXPECT_FALSE(XsiReadFloat(end, f));
  EXPECT_FALSE(XsiReadVector3(end, v));
  EXPECT_FALSE(XsiReadMatrix(end, m));
  EXPECT_FALSE(XsiReadQuotedString(end, token));
  EXPECT_EQ(i, 3);
  EXPECT_EQ(f, 4);
}

TEST(XsiTokensTest, LongTokensKeepTheirFirst1023Characters) {
  const std::string text = std::string(2000, 'a') + " after";
  CTextReader reader(text);
  std::string token;
  EXPECT_TRUE(XsiReadToken(reader, token));
  // Of the 2000 characters 1023 are kept and the other 977 are read and dropped.
  EXPECT_EQ(token, std::string(kXsiTokenSize - 1, 'a'));
  EXPECT_TRUE(XsiExpectToken(reader, "after")) << "the rest of the long token is skipped";

  // The explicit length keeps the zero character in the string; a plain literal would end at "ab".
  const std::string zero("ab\0cd next", 10);
  CTextReader withZero(zero);
  EXPECT_TRUE(XsiReadToken(withZero, token));
  EXPECT_EQ(token, "ab");
  EXPECT_TRUE(XsiExpectToken(withZero, "next"));
  const std::string startsWithZero("\0x", 2);
  CTextReader leadingZero(startsWithZero);
  token = "kept";
  // Unlike the end of the text, which leaves the token untouched, a leading zero character empties
  // it and still fails.
  EXPECT_FALSE(XsiReadToken(leadingZero, token)) << "an empty token";
  EXPECT_EQ(token, "");
}

TEST(XsiTokensTest, CompareModelNames) {
  struct Case {
    const char* a;
    const char* b;
    bool caseSensitive;
    bool equal;
  };
  // A trailing underscore with digits is ignored, so arm_12 equals arm, while arm_x and arm_ stay
  // different names. The MDL- prefix and a scene name up to the dot are ignored as well.
  const Case cases[] = {
      {"body_up", "MDL-body_up", true, true},
      {"arm", "arms", false, false},
      {"arm", "arm_x", false, false},
      {"arm", "arm_", false, false},
      {"arm", "ARM", false, true},
      {"arm", "ARM", true, false},
      {"MDL-arm", "arm_1", true, true},
      {"MDL-arm", "arm", true, true},
      {"scene.arm", "arm_12", true, true},
      {"scene.MDL-arm", "arm", true, false},  // the prefix stays after a dot
      {"MDL-abc", "xyz.abc", true, false},    // one length: compared whole
      {"mdl-arm", "arm", true, false},        // the prefix test counts case
      {"", "a", false, false},
      {nullptr, "", true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareModelNames(c.a, c.b, c.caseSensitive), c.equal)
        << (c.a ? c.a : "null") << " / " << c.b;
    // Swapping the names checks that the prefix, the scene name or the number may stand on either
    // side, and that a null name is accepted as the second argument too.
    EXPECT_EQ(CompareModelNames(c.b, c.a, c.caseSensitive), c.equal) << "either order";
  }
}

}  // namespace
