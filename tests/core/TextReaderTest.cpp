// The text tokenizer: words, rest of lines, line ends, bounds, files read in blocks.
#include "core/TextReader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Words(CTextReader& reader, size_t size = 64) {
  std::vector<std::string> words;
  std::vector<char> word(size);
  while (reader.ReadWord(word.data(), word.size())) words.emplace_back(word.data());
  return words;
}

TEST(TextReaderTest, WordsAreSeparatedByAnyWhiteSpace) {
  CTextReader reader(" \tone two\r\n\n  three\vfour\f five\r");
  EXPECT_EQ((std::vector<std::string>{"one", "two", "three", "four", "five"}), Words(reader));
  EXPECT_TRUE(reader.AtEnd());
  char word[8] = "x";
  EXPECT_FALSE(reader.ReadWord(word, sizeof word));
  EXPECT_STREQ("", word);
}

TEST(TextReaderTest, RestOfLineKeepsLeadingBlanksAndDropsTheLineEnd) {
  CTextReader reader("Name  Box one\r\nSpeed\t2\r\r\nLast \rword\r");
  char word[16];
  std::string line;
  ASSERT_TRUE(reader.ReadWord(word, sizeof word));
  ASSERT_TRUE(reader.ReadRestOfLine(line, 100));
  EXPECT_EQ("  Box one", line);
  ASSERT_TRUE(reader.ReadWord(word, sizeof word));
  ASSERT_TRUE(reader.ReadRestOfLine(line, 100));
  EXPECT_EQ("\t2", line) << "returns before the line end belong to it";
  ASSERT_TRUE(reader.ReadWord(word, sizeof word));
  ASSERT_TRUE(reader.ReadRestOfLine(line, 100));
  EXPECT_EQ(" \rword", line) << "a lone carriage return inside a line is kept";
  EXPECT_FALSE(reader.ReadRestOfLine(line, 100));
  EXPECT_EQ("", line);
}

TEST(TextReaderTest, ReadsAreBoundedAndConsumeTheWholeWordOrLine) {
  CTextReader reader("abcdefghij next\n0123456789\nafter\n");
  char word[5];
  bool cut = false;
  ASSERT_TRUE(reader.ReadWord(word, sizeof word, &cut));
  EXPECT_STREQ("abcd", word);
  EXPECT_TRUE(cut);
  ASSERT_TRUE(reader.ReadWord(word, sizeof word, &cut));
  EXPECT_STREQ("next", word);
  EXPECT_FALSE(cut);
  std::string line;
  ASSERT_TRUE(reader.ReadRestOfLine(line, 4, &cut));  // the line end after "next"
  EXPECT_EQ("", line);
  ASSERT_TRUE(reader.ReadRestOfLine(line, 4, &cut));
  EXPECT_EQ("0123", line);
  EXPECT_TRUE(cut);
  ASSERT_TRUE(reader.ReadRestOfLine(line, 5, &cut));
  EXPECT_EQ("after", line);
  EXPECT_FALSE(cut);
}

// A format's own delimiter set replaces white space for that read alone: blanks inside a word
// stay, runs of delimiters count as one, the delimiter after a word is left for the next read,
// and a cut word is still taken whole.
TEST(TextReaderTest, WordsSplitAtADelimiterSetOfTheFormat) {
  CTextReader reader(",,color= 255,\tname \"two words\"x;y,abcdefgh");
  const std::string_view set = " \t,=\n";
  char word[6];
  bool cut = true;
  std::vector<std::string> words;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(reader.ReadWord(word, sizeof word, set, &cut));
    words.emplace_back(word);
  }
  EXPECT_EQ((std::vector<std::string>{"color", "255", "name"}), words);
  EXPECT_EQ(' ', reader.PeekChar()) << "the ending delimiter is not taken";
  ASSERT_TRUE(reader.ReadWord(word, sizeof word, "\"", &cut));
  EXPECT_STREQ(" ", word) << "only the quote ends a word now";
  ASSERT_TRUE(reader.ReadWord(word, sizeof word, "\"", &cut));
  EXPECT_STREQ("two w", word);
  EXPECT_TRUE(cut);
  ASSERT_TRUE(reader.ReadWord(word, sizeof word, ";", &cut));
  EXPECT_STREQ("\"x", word);
  EXPECT_FALSE(cut);
  ASSERT_TRUE(reader.ReadWord(word, sizeof word, set, &cut));
  EXPECT_STREQ(";y", word) << "the earlier read's delimiter starts this one";
  ASSERT_TRUE(reader.ReadWord(word, sizeof word, set, &cut));
  EXPECT_STREQ("abcde", word);
  EXPECT_TRUE(cut);
  EXPECT_FALSE(reader.ReadWord(word, sizeof word, set));
}

// A file is read in blocks of 64 KB: words and line ends that straddle two blocks, a CR and its
// LF in different blocks included, read as if the file were one piece.
TEST(TextReaderTest, FileIsReadAcrossBlocks) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(nullptr, file);
  std::string text;
  std::vector<std::string> expected;
  for (int i = 0; text.size() < 200000; ++i) {
    const std::string word = "word" + std::to_string(i) + std::string(size_t(i % 13), 'x');
    expected.push_back(word);
    text += word;
    text += i % 3 == 0 ? "\r\n" : " ";
  }
  const size_t boundary = 65536;
  text.replace(boundary - 1, 2, "\r\n");  // a line end split between the first two blocks
  std::fwrite(text.data(), 1, text.size(), file);

  std::rewind(file);
  CTextReader lines(file);
  std::string all, line;
  while (lines.ReadRestOfLine(line, text.size())) all += line + "|";
  std::string joined = text;
  for (size_t at; (at = joined.find("\r\n")) != std::string::npos;) joined.replace(at, 2, "|");
  EXPECT_EQ(joined + (joined.back() == '|' ? "" : "|"), all);

  std::rewind(file);
  CTextReader words(file);
  std::vector<std::string> read = Words(words, 256);
  CTextReader memory(text);
  EXPECT_EQ(Words(memory, 256), read);
  std::fclose(file);
}

// Characters one at a time cross the blocks too, and the end shows as -1.
TEST(TextReaderTest, CharactersArePeekedAndTakenAcrossBlocks) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(nullptr, file);
  std::string text(65536 - 2, 'a');
  text += "1234,5";
  std::fwrite(text.data(), 1, text.size(), file);
  std::rewind(file);
  CTextReader reader(file);
  std::string read;
  for (int c = reader.PeekChar(); c >= 0; c = reader.PeekChar()) {
    EXPECT_EQ(reader.PeekChar(), c) << "peeking takes nothing";
    read += char(c);
    reader.SkipChar();
  }
  EXPECT_EQ(read, text);
  EXPECT_TRUE(reader.AtEnd());
  reader.SkipChar();
  EXPECT_EQ(reader.PeekChar(), -1);
  std::fclose(file);

  CTextReader high(std::string_view("\xff"));
  EXPECT_EQ(high.PeekChar(), 255) << "bytes above 127 are not negative";
}

// Looking ahead takes nothing, and sees a word that straddles two blocks of a file whole.
TEST(TextReaderTest, LookingAheadSeesAcrossBlocksAndTakesNothing) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(nullptr, file);
  std::string text(65536 - 3, ' ');
  text += "keyword rest\nlast";
  std::fwrite(text.data(), 1, text.size(), file);
  std::rewind(file);
  CTextReader reader(file);
  char word[32];
  for (int c = reader.PeekChar(); c == ' '; c = reader.PeekChar()) reader.SkipChar();
  EXPECT_EQ(reader.PeekAhead(7), "keyword");
  EXPECT_EQ(reader.PeekAhead(100), "keyword rest\nlast") << "fewer at the end of the text";
  ASSERT_TRUE(reader.ReadWord(word, sizeof word));
  EXPECT_STREQ(word, "keyword");
  std::string line;
  ASSERT_TRUE(reader.ReadRestOfLine(line, 100));
  EXPECT_EQ(line, " rest");
  ASSERT_TRUE(reader.ReadWord(word, sizeof word));
  EXPECT_STREQ(word, "last");
  EXPECT_EQ(reader.PeekAhead(4), "");
  std::fclose(file);

  CTextReader memory(std::string_view("ab"));
  EXPECT_EQ(memory.PeekAhead(5), "ab");
}

}  // namespace
