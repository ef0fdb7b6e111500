// The sound-key block lists of animation slots: their text kept as it stands, read to the list's
// end or the end of the text, and what a hostile text may make them keep.
#include <gtest/gtest.h>

#include <string>

#include "core/TextReader.h"
#include "sound/SoundKeyBlock.h"

namespace {

std::string RoundTrip(const std::string& text, CSoundKeyBlockList& list, std::string* rest) {
  CTextReader reader(text);
  list.Read(reader);
  char word[64] = "";
  if (rest && reader.ReadWord(word, sizeof word)) *rest = word;
  std::string written;
  list.Write(written);
  return written;
}

TEST(SoundKeyBlockListTest, BlocksKeepTheirLinesAndTheListEndsAtItsEnd) {
  const std::string text =
      "*block _default_\n"
      "  *key step 0.5\n"
      "\n"
      "    *wavename steps\\a.wav\r\n"
      "  *endkey\n"
      "*endblock\n"
      "stray *BLOCK Wood planks\n"
      " *activatesOnMaterial wood\n"
      "*ENDBLOCK\n"
      "*end\n"
      "after";
  CSoundKeyBlockList list;
  std::string rest;
  EXPECT_EQ(RoundTrip(text, list, &rest),
            "*block _default_\n  *key step 0.5\n    *wavename steps\\a.wav\n  *endkey\n"
            "*endblock\n*block Wood planks\n *activatesOnMaterial wood\n*endblock\n*end\n");
  EXPECT_EQ(rest, "after");
  EXPECT_NE(list.FindBlock("WOOD PLANKS"), nullptr);
  EXPECT_EQ(list.FindBlock(nullptr), nullptr);

  // Without its ends, the list takes the rest of the text.
  CSoundKeyBlockList open;
  EXPECT_EQ(RoundTrip("*block a\n  *key k 1\n", open, nullptr),
            "*block a\n  *key k 1\n*endblock\n*end\n");
  // A block closed by the list's end closes the list too.
  CSoundKeyBlockList shortened;
  EXPECT_EQ(RoundTrip("*block a\n  x\n*end\n*block b\n", shortened, nullptr),
            "*block a\n  x\n*endblock\n*end\n");
}

TEST(SoundKeyBlockListTest, AHostileTextKeepsOnlyWhatTheBoundsAllow) {
  using L = CSoundKeyBlockList;
  auto blocks = [](size_t count, size_t lines, size_t width) {
    std::string text;
    for (size_t b = 0; b < count; ++b) {
      text += "*block b" + std::to_string(b) + "\n";
      for (size_t i = 0; i < lines; ++i) text += std::string(width, 'x') + "\n";
      text += "*endblock\n";
    }
    return text + "*end\n";
  };
  struct sCase {
    const char* what;
    std::string text;
    size_t blocks, linesInFirst, text_;
  };
  const sCase cases[] = {
      {"blocks", blocks(L::kMaxBlocks + 6, 1, 3), L::kMaxBlocks, 1, L::kMaxBlocks * 3},
      {"lines", blocks(1, L::kMaxLinesPerBlock + 50, 3), 1, L::kMaxLinesPerBlock,
       L::kMaxLinesPerBlock * 3},
      {"text", blocks(40, 100, 20), 40, 100, L::kMaxText / 20 * 20},
      {"line length", blocks(1, 2, L::kMaxLineLength + 1), 1, 0, 0},
  };
  for (const sCase& c : cases) {
    CSoundKeyBlockList list;
    CTextReader reader(c.text);
    testing::internal::CaptureStderr();
    list.Read(reader);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(size_t(list.BlockCount()), c.blocks) << c.what;
    EXPECT_EQ(list.blocks[0]->lines.size(), c.linesInFirst) << c.what;
    EXPECT_EQ(list.keptText, c.text_) << c.what;
    EXPECT_NE(printed.find("the rest is dropped"), std::string::npos) << c.what;
    char word[16];
    EXPECT_FALSE(reader.ReadWord(word, sizeof word)) << c.what << ": read up to the list's end";
  }
}

}  // namespace
