// The definition tokenizer and the material shader library: token codes, line numbers and the
// error line; keywords in any case, the refusals that end a file's parse (and what they keep),
// waves and combiners as stored, the globals folder's files in name order, and a texture's
// shader name.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/FileSystem.h"
#include "platform/Platform.h"
#include "properties/EnvironmentMaterialManager.h"
#include "properties/MainFeel.h"
#include "render/ShaderLibrary.h"
#include "render/TextParser.h"
#include "render/TextureManager.h"
#include "support/FeelSandbox.h"

namespace {

// One row of the token table. The codes leave out the end-of-file token, because Codes() stops at
// it without storing it; so a text that is only a comment and its newline expects a single
// end-of-line code.
struct sTokenCase {
  const char* text;
  std::vector<int> codes;
};

// Opens the text in the given parser and reads it to its end. When lines is not null it grows in
// step with the codes, one line number for each token. The loop has no other exit than
// TOKEN_END_OF_FILE, so a tokenizer that failed to return it would hang the test.
std::vector<int> Codes(CTextParser& parser, const std::string& text, std::vector<int>* lines) {
  parser.OpenText("t.matsh", text);
  std::vector<int> codes;
  for (;;) {
    const sTextToken token = parser.NextToken();
    if (token.code == TOKEN_END_OF_FILE) break;
    codes.push_back(token.code);
    // The line is asked for after the token is read, and an end-of-line token still reports the
    // line it ends: "a\n" gives 1 for both of its tokens.
    if (lines) lines->push_back(parser.GetLine());
  }
  return codes;
}

TEST(TextParserTest, ClassifiesTokens) {
  // A sign alone counts as a number, and 1.2.3 is one number token, not several. One quoted
  // character has a code of its own and empty quotes are bad. A blank ends a word even between
  // quotes, so "a b" gives two bad names. The punctuation row writes its codes as plain numbers, 9
  // to 18 for * to # and 21 to 26 for [ to :, so renumbering the token codes breaks it.
  const sTokenCase cases[] = {
      {"- + 1.2.3", {TOKEN_NUMBER, TOKEN_NUMBER, TOKEN_NUMBER}},
      {"; only a comment\n", {TOKEN_END_OF_LINE}},
      {"\"abc\" \"a\" \"\"", {TOKEN_STRING, TOKEN_STRING_CHAR, TOKEN_BAD_STRING}},
      {"9abc $object _x1", {TOKEN_BAD_NAME, TOKEN_NAME, TOKEN_NAME}},
      {"a{b}c", {TOKEN_NAME, TOKEN_OPEN_BRACE, TOKEN_NAME, TOKEN_CLOSE_BRACE, TOKEN_NAME}},
      {"*/^|&=<>,#[]!():", {9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 21, 22, 23, 24, 25, 26}},
      {"a\r\nb\r\n", {TOKEN_NAME, TOKEN_END_OF_LINE, TOKEN_NAME, TOKEN_END_OF_LINE}},
      {"x ; comment\ny", {TOKEN_NAME, TOKEN_END_OF_LINE, TOKEN_NAME}},
      {"\"a b\"", {TOKEN_BAD_NAME, TOKEN_BAD_NAME}},
      {"% 1x", {TOKEN_BAD_NAME, TOKEN_BAD_NAME}},
  };
  for (const sTokenCase& c : cases) {
    CTextParser parser;
    EXPECT_EQ(Codes(parser, c.text, nullptr), c.codes) << c.text;
  }
  // A zero byte ends the text as the end of the file does.
  CTextParser parser;
  // The length 5 is needed: built from the bare literal, the string would stop at the zero and
  // "cd" would never reach the parser.
  EXPECT_EQ(Codes(parser, std::string("ab\0cd", 5), nullptr), (std::vector<int>{TOKEN_NAME}));
  parser.OpenText("t.matsh", std::string("x\n\0y", 4));
  EXPECT_EQ(parser.NextToken().code, TOKEN_NAME);
  EXPECT_EQ(parser.NextToken().code, TOKEN_END_OF_LINE);
  // The token is kept because its text is checked too: the end must copy as an empty string,
  // although a "y" follows the zero byte in the buffer.
  const sTextToken end = parser.NextToken();
  EXPECT_EQ(end.code, TOKEN_END_OF_FILE);
  EXPECT_EQ(parser.CopyTokenText(end), "");
}

TEST(TextParserTest, NumbersLinesAndCopies) {
  CTextParser parser;
  std::vector<int> lines;
  Codes(parser, "a\n; note\r\n\nb", &lines);
  EXPECT_EQ(lines, (std::vector<int>{1, 1, 2, 3, 4}));

  parser.OpenText("t.matsh", "-2.5 1.2.3 \"abc\"");
  EXPECT_FLOAT_EQ(parser.NextToken().value, -2.5f);
  // The value stops at the second point, though the token covers the whole of 1.2.3.
  EXPECT_FLOAT_EQ(parser.NextToken().value, 1.2f);
  const sTextToken quoted = parser.NextToken();
  // The two copies differ only in the quotes: the content drops them, the token's text keeps them.
  EXPECT_EQ(parser.CopyStringContent(quoted), "abc");
  EXPECT_EQ(parser.CopyTokenText(quoted), "\"abc\"");
}

TEST(TextParserTest, PrintsTheErrorLine) {
  CTextParser parser;
  parser.OpenText("globals\\x.matsh", "ok\n  9abc\n");
  parser.NextToken();
  parser.NextToken();
  const sTextToken bad = parser.NextToken();
  testing::internal::CaptureStdout();
  parser.PrintTokenError(bad);
  parser.PrintTokenError(parser.NextToken());
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "globals\\x.matsh(2). '9abc' : Bad name.\n"
            "globals\\x.matsh(2). ' ' : Bad word or not expected here.\n");
}

// ---------------------------------------------------------------------------------------------

class ShaderLibraryTest : public test_support::FeelSandbox {
 protected:
  // The game mode is global, so it is saved before it is switched off. The folder test depends on
  // it being off, as LoadAll() then drops the shaders already in the library.
  void SetUp() override {
    FeelSandbox::SetUp();
    SavedGameMode = gFileSystem.IsGameMode();
    gFileSystem.SetGameMode(false);
    gFileSystem.SetDataRoot(gMainFeel->Main_data_directory);
  }
  void TearDown() override {
    gFileSystem.SetGameMode(SavedGameMode);
    FeelSandbox::TearDown();
  }

  // Parses the text; what went to standard output and to the console.
  bool Parse(const std::string& text, std::string* out = nullptr, std::string* log = nullptr) {
    // Every text gets the same file name, which is why the expected messages begin with "t.matsh".
    // This helper does not clear the library, so tests that count shaders over several texts call
    // Clear() in between.
    library.OpenText("t.matsh", text);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const bool result = library.Parse();
    library.Close();
    // Both captures are ended on every call, even when the caller wants neither text: googletest
    // allows one capture per stream at a time, and the next Parse() starts new ones.
    const std::string printed = testing::internal::GetCapturedStdout();
    const std::string logged = testing::internal::GetCapturedStderr();
    if (out) *out = printed;
    if (log) *log = logged;
    return result;
  }

  // The fixture's own library, apart from the global gShaderLibrary that the texture test at the
  // end has to fill.
  CShaderLibrary library;
  bool SavedGameMode = true;
};

TEST_F(ShaderLibraryTest, KeywordsInCapitalsParse) {
  ASSERT_TRUE(Parse("SHADER Rock\n{\n  TwoSided\n  LAYER\n  {\n    TEX $Material\n"
                    "    MODULATE TEXTURE COLOR PREVIOUS ONE_MINUS_ALPHA\n  }\n}\n"));
  const CMaterialShader* rock = library.FindShader("rOCK");
  ASSERT_NE(rock, nullptr);
  // Commands written outside a layer are kept on the shader itself, and those inside one go to
  // that layer's list, in the order of the text.
  ASSERT_EQ(rock->commands.size(), 1u);
  EXPECT_EQ(rock->commands[0].kind, PASS_TWOSIDED);
  ASSERT_EQ(rock->layers.size(), 1u);
  ASSERT_EQ(rock->layers[0].size(), 2u);
  EXPECT_EQ(rock->layers[0][0].kind, PASS_TEX);
  EXPECT_EQ(rock->layers[0][0].textureSource, TEX_MATERIAL);
  const sPassCommand& combine = rock->layers[0][1];
  EXPECT_EQ(combine.kind, PASS_MODULATE);
  EXPECT_EQ(combine.sources[0], ARG_TEXTURE);
  EXPECT_EQ(combine.operands[0], OPERAND_COLOR);
  EXPECT_EQ(combine.sources[1], ARG_PREVIOUS);
  EXPECT_EQ(combine.operands[1], OPERAND_ONE_MINUS_ALPHA);
  // "modulate" takes two pairs of source and operand, so the third slot must keep its "none"
  // value; "add4" fills four.
  EXPECT_EQ(combine.sources[2], ARG_NONE);
  // The search compares whole names: "rock" must not answer for a longer name that begins with it.
  EXPECT_EQ(library.FindShader("rocks"), nullptr);
}

// A run-time texture's word written in quotes still means that texture, with a line that says
// so: it is never looked up as a file (which could only give the dummy).
TEST_F(ShaderLibraryTest, AQuotedRunTimeTextureIsThatTextureAndNoFile) {
  // The parse registers texture files through the global pointer, so a fresh manager takes its
  // place and shows exactly which names were registered.
  CTextureManager textures;
  CTextureManager* saved = gTextureManager;
  gTextureManager = &textures;
  std::string log;
  const bool parsed = Parse(
      "shader rock {\n layer { tex \"$Lightmap\" }\n layer { tex \"$material\" }\n"
      " layer { tex \"$environment\" }\n layer { tex \"$materials\" } }\n",
      nullptr, &log);
  // Put back before the first ASSERT, which leaves the function on failure and would otherwise
  // keep the global pointing at a destroyed local.
  gTextureManager = saved;
  ASSERT_TRUE(parsed);
  const CMaterialShader* rock = library.FindShader("rock");
  ASSERT_NE(rock, nullptr);
  ASSERT_EQ(rock->layers.size(), 4u);
  EXPECT_EQ(rock->layers[0][0].textureSource, TEX_LIGHTMAP);
  EXPECT_EQ(rock->layers[1][0].textureSource, TEX_MATERIAL);
  EXPECT_EQ(rock->layers[2][0].textureSource, TEX_ENVIRONMENT);
  EXPECT_EQ(rock->layers[3][0].textureSource, TEX_FILE) << "any other name is a file's";
  // The message quotes the name as the text spelled it, with its capital, and then gives the
  // run-time texture's name in small letters.
  EXPECT_NE(log.find("Shader rock: the file name \"$Lightmap\" is taken as the run-time texture "
                     "$lightmap"),
            std::string::npos)
      << log;
  EXPECT_EQ(textures.FindAnyCategory("$Lightmap"), -1);
  EXPECT_EQ(textures.FindAnyCategory("$material"), -1);
  // The counterpart of the two checks above: "$materials" only begins like a run-time name, so it
  // is registered as a file, which also shows that the search would have found the others.
  EXPECT_NE(textures.FindAnyCategory("$materials"), -1);
}

TEST_F(ShaderLibraryTest, StoresWavesFactorsAndColours) {
  ASSERT_TRUE(Parse("shader s {\n blendfunc src_alpha one\n rgbmod sin 1 2 3\n"
                    " layer {\n  rgbgen 0.5 0.25 1 0\n  tcmodscroll linear 0 0.5 const 2\n"
                    "  tcgen $environment\n  add4 texture color constant alpha primary color "
                    "zero one_minus_color\n }\n}\n"));
  const CMaterialShader* s = library.FindShader("s");
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->commands.size(), 3u);  // "rgbgen" in the layer lands on the shader
  // Blend factors are stored as numbers of the library's own, not as GL constants: "one" is 0
  // here, while GL_ONE is 1.
  EXPECT_EQ(s->commands[0].blend[0], 6);
  EXPECT_EQ(s->commands[0].blend[1], 0);
  // The wave kinds seen in this test are 0 for const, 1 for linear and 2 for sin. They take one,
  // two and three numbers, so "sin 1 2 3" puts 3 in numbers[2].
  EXPECT_EQ(s->commands[1].waves[0].kind, 2);
  EXPECT_FLOAT_EQ(s->commands[1].waves[0].numbers[2], 3);
  EXPECT_EQ(s->commands[2].kind, PASS_RGBGEN);
  EXPECT_FLOAT_EQ(s->commands[2].color[1], 0.25f);
  ASSERT_EQ(s->layers.size(), 1u);
  const CMaterialShader::Layer& layer = s->layers[0];
  // Three commands, not four: the scroll, the texgen and the add4. The "rgbgen" written first in
  // the layer is not among them, so the scroll has index 0.
  ASSERT_EQ(layer.size(), 3u);
  // The scroll takes two waves, one after the other: "linear 0 0.5" fills the first and "const 2"
  // the second. Reading one number too many or too few for the first would spoil the second.
  EXPECT_EQ(layer[0].waves[0].kind, 1);
  EXPECT_FLOAT_EQ(layer[0].waves[0].numbers[1], 0.5f);
  EXPECT_EQ(layer[0].waves[1].kind, 0);
  EXPECT_FLOAT_EQ(layer[0].waves[1].numbers[0], 2);
  EXPECT_EQ(layer[1].texgen, 2);
  EXPECT_EQ(layer[2].kind, PASS_ADD4);
  // The fourth pair, "zero one_minus_color", lands at index 3, which shows that all four pairs
  // were read in order.
  EXPECT_EQ(layer[2].sources[3], ARG_ZERO);
  EXPECT_EQ(layer[2].operands[3], OPERAND_ONE_MINUS_COLOR);
}

// A text whose parse must fail. The token line and the shader's name are separate expectations
// because either can appear without the other: a duplicate name prints only the token line, and a
// wave with too few numbers gives only the name.
struct sRefusalCase {
  const char* text;
  const char* printed;  // the token line on standard output; "" for none
  bool named;           // "Shader name:" follows
  int kept;             // shaders in the library afterwards
};

TEST_F(ShaderLibraryTest, RefusalsEndTheFileAndKeepEarlierShaders) {
  const std::string name44(44, 'n');
  const std::string name45(45, 'n');
  // A shader counts only once its closing brace is read, so one that breaks off is not kept, while
  // those finished before it are. In the first row "A" clashes with "a" whatever the case, and "b"
  // is never reached, which leaves 1. When a command is refused with a token line, the line names
  // the command and not the bad argument: "tex $object" reports 'tex'.
  const sRefusalCase cases[] = {
      {"shader a { }\nshader A { }\nshader b { }\n",
       "t.matsh(2). 'A' : Shader with that name already exists.\n", false, 1},
      {"shader a { layer { blendfunc one zero } }\n",
       "t.matsh(1). 'blendfunc' : Bad word or not expected here.\n", true, 0},
      {"shader a { layer { tex $object } }\n",
       "t.matsh(1). 'tex' : Bad word or not expected here.\n", true, 0},
      {"shader a { layer { rgbgen 1 0 x 1 } }\n",
       "t.matsh(1). 'rgbgen' : Bad word or not expected here.\n", true, 0},
      {"shader a { }\nshader b { layer {\n", "", true, 1},
      {"shader a { layer { tcmodrotate sin 1 2 } }\n", "", true, 0},
      {"shader a { blendfunc one two }\n", "", true, 0},
      {"shader a { layer { modulate texture color previous } }\n", "", true, 0},
      {"shader a { } }\n", "t.matsh(1). '}' : Bad word or not expected here.\n", false, 1},
      {"shader a\n{ layer\n x { }}\n", "t.matsh(3). 'x' : Bad word or not expected here.\n", true,
       0},
      {"layer { }\n", "t.matsh(1). 'layer' : Bad word or not expected here.\n", false, 0},
  };
  for (const sRefusalCase& c : cases) {
    library.Clear();
    std::string out, log;
    EXPECT_FALSE(Parse(c.text, &out, &log)) << c.text;
    EXPECT_EQ(out, c.printed) << c.text;
    EXPECT_NE(log.find("Error in shader definition"), std::string::npos) << c.text;
    // Compared as two truth values, so a row with false also proves that no shader name was
    // reported.
    EXPECT_EQ(log.find("Shader name:") != std::string::npos, c.named) << c.text << log;
    EXPECT_EQ(library.GetShaderCount(), c.kept) << c.text;
    // The result can still be asked for after the file is closed, and it belongs to the latest
    // parse: false here, true after the good text below.
    EXPECT_FALSE(library.GetLastResult());
  }

  library.Clear();
  std::string out;
  // The longest name accepted has 44 characters; 45 is one too many.
  EXPECT_FALSE(Parse("shader " + name45 + " { }\n", &out));
  EXPECT_EQ(out, "t.matsh(1). '" + name45 + "' : Too long name.\n");
  // "$object" is accepted after "tcgen", although the table above has it refused after "tex".
  EXPECT_TRUE(Parse("shader " + name44 + " { layer { tcgen $object } }\n"));
  EXPECT_NE(library.FindShader(name44.c_str()), nullptr);
  EXPECT_TRUE(library.GetLastResult());
}

// Words outside any shader are reported with the file and the first of them; a file of such words
// and no shader is damaged. Inside a shader, a word out of place is passed over. A zero byte ends
// the text.
TEST_F(ShaderLibraryTest, StrayWordsAndTheEndOfTheText) {
  // The text is a std::string because three rows contain a zero byte and give their length
  // explicitly; a plain C string would lose all that follows the zero. The message counts the
  // words after the first one: stray, 12 and "text" make 'stray' and 2 more. Words inside a shader
  // are not counted, and the line given is that of the first stray word, not of a comment before
  // it.
  const struct {
    const char* name;
    std::string text;
    bool result;
    const char* line;  // in the console's output; "" for no line about the file
    int kept;
  } cases[] = {
      {"stray words before a shader", "stray 12 \"text\"\nshader a { 3 layer { word } }\n", true,
       "Warning: material shader file t.matsh(1): 'stray' and 2 more words outside any shader; "
       "skipped.", 1},
      {"stray words after a shader", "shader a { }\n\ngarbage\n", true,
       "Warning: material shader file t.matsh(3): 'garbage' and 0 more words", 1},
      {"only stray words", "; junk\ngarbage words\n1 2\n", false,
       "Error: material shader file t.matsh(2): 'garbage' and 3 more words outside any shader, "
       "and no shader; the file is damaged.", 0},
      {"out of place inside a shader", "shader a { 3 layer { word } }\n", true, "", 1},
      {"comments only", "; nothing\n", true, "", 0},
      {"zero byte between shaders", std::string("shader a { }\0shader b { }\n", 26), true, "", 1},
      {"zero byte before garbage", std::string("shader a { }\n\0garbage words", 27), true, "", 1},
      {"zero byte inside a shader", std::string("shader a { layer {\0 } }\n", 24), false,
       "Error in shader definition", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    library.Clear();
    std::string out, log;
    EXPECT_EQ(Parse(c.text, &out, &log), c.result);
    if (c.line[0] != '\0') {
      EXPECT_NE(log.find(c.line), std::string::npos) << log;
    } else {
      EXPECT_EQ(log.find("t.matsh"), std::string::npos) << log;
    }
    EXPECT_EQ(library.GetShaderCount(), c.kept);
    // The one row that defines "b" does so behind a zero byte, so finding it would mean that the
    // parse ran past the end of the text.
    EXPECT_EQ(library.FindShader("b"), nullptr);
  }
}

TEST_F(ShaderLibraryTest, LoadsTheGlobalsFolderInNameOrderIgnoringCase) {
  const std::filesystem::path globals = Sys_ResolvePath(gMainFeel->GetGlobalsDirectory());
  // In byte order "B.matsh" comes first; without regard to case "a.matsh" does, and the second
  // definition of "x" is the one refused.
  WriteFile(globals / "a.matsh", "shader x { }\nshader from_a { }\n");
  WriteFile(globals / "B.matsh", "shader from_b { }\nshader x { }\n");
  WriteFile(globals / "c.txt", "shader not_a_shader_file { }\n");
  // A shader from an earlier parse, which the load must drop.
  library.OpenText("old", "shader stale { }\n");
  library.Parse();
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  library.LoadAll();
  const std::string out = testing::internal::GetCapturedStdout();
  // The console text is not needed, but the capture has to be ended all the same.
  testing::internal::GetCapturedStderr();
  EXPECT_NE(out.find("B.matsh(2). 'x' : Shader with that name already exists."), std::string::npos)
      << out;
  EXPECT_NE(library.FindShader("from_a"), nullptr);
  EXPECT_NE(library.FindShader("from_b"), nullptr);
  EXPECT_EQ(library.FindShader("stale"), nullptr) << "outside the game the library starts empty";
  EXPECT_EQ(library.FindShader("not_a_shader_file"), nullptr);
  // The three are x, from_a and from_b; the refused second "x" adds nothing.
  EXPECT_EQ(library.GetShaderCount(), 3);
}

TEST_F(ShaderLibraryTest, ATexturesShaderName) {
  // The global library is filled here because GetTextureShader() takes no library and looks names
  // up in this one.
  gShaderLibrary.Clear();
  gShaderLibrary.OpenText("t", "shader tshd_river_water { }\nshader tshd_mud { }\n");
  gShaderLibrary.Parse();
  gShaderLibrary.Close();
  CTextureManager manager;
  const int own = manager.Register("own.tga", TEXTURE_OBJECT);
  // A name set on the slot itself is returned as it stands, without a check that the library has
  // such a shader: "tshd_own" is not defined above.
  manager.Slots[size_t(own)].TextureShader = "tshd_own";
  // The shader's name is made from the file's: the extension goes, the backslash becomes an
  // underscore and "tshd_" goes in front, giving "tshd_river_water".
  const int river = manager.Register("river\\water.TGA", TEXTURE_OBJECT);
  const int muddy = manager.Register("bank.tga", TEXTURE_OBJECT);
  const int plain = manager.Register("plain.tga", TEXTURE_OBJECT);
  const int outOfTable = manager.Register("far.tga", TEXTURE_OBJECT);
  // The new records are appended, so "stone" has index saved and "mud" saved + 1, however many
  // materials the table held before.
  const int saved = gMaterialManager.Records.count;
  gMaterialManager.Add("stone");
  gMaterialManager.Add("mud");
  // No shader is named after "bank", so the material decides, and "mud" leads to "tshd_mud".
  manager.Slots[size_t(muddy)].Material = saved + 1;
  manager.Slots[size_t(plain)].Material = saved;  // "tshd_stone" does not exist
  // Far past the two records just added; such an index must give an empty name, not a read outside
  // the table.
  manager.Slots[size_t(outOfTable)].Material = saved + 100;
  EXPECT_EQ(manager.GetTextureShader(own), "tshd_own");
  EXPECT_EQ(manager.GetTextureShader(river), "tshd_river_water");
  EXPECT_EQ(manager.GetTextureShader(muddy), "tshd_mud");
  EXPECT_EQ(manager.GetTextureShader(plain), "");
  EXPECT_EQ(manager.GetTextureShader(outOfTable), "");
  EXPECT_EQ(manager.GetTextureShader(-1), "");
  // Setting the count back cuts off the two added materials, so the global table is as long as
  // before for the tests that follow.
  gMaterialManager.Records.count = saved;
  gShaderLibrary.Clear();
}

}  // namespace
