// The engine's one text tokenizer. Every text format (item blocks, settings files, scene files,
// templates) reads its words and lines through it, so they all agree on what a word, a blank and
// a line end are: words are separated by white space (" \t\n\v\f\r"), lines end in LF or CRLF.
//
// It reads an open file in blocks, or a text already in memory. Once a file is handed to a
// reader, all reading of it goes through the reader: it reads ahead.
//
// Every read is bounded by its destination: a word or line longer than the room given is read to
// its end all the same (so the next read starts where it should), and the caller learns that it
// was cut.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

class CTextReader {
 public:
  explicit CTextReader(std::FILE* file);  // the file stays open and owned by the caller
  explicit CTextReader(std::string_view text);  // the text must outlive the reader
  CTextReader(const CTextReader&) = delete;
  CTextReader& operator=(const CTextReader&) = delete;

  // Skips white space, line ends included, and reads the next word into `word` (`size` bytes,
  // always terminated). A longer word keeps its first size - 1 characters and sets *cut. False
  // when no word is left.
  bool ReadWord(char* word, size_t size, bool* cut = nullptr);
  // The same with a delimiter set of the format's own in place of white space (an effect's
  // parameter text splits at " \t,=\n"): delimiters before the word are skipped, and the one
  // after it is left for the next read.
  bool ReadWord(char* word, size_t size, std::string_view delimiters, bool* cut = nullptr);

  // Reads the next word and converts its start as "%d" or "%f" do, in the C locale. False when
  // no word is left or it does not start with a number; the value is then left as it was.
  bool ReadIntWord(int32_t& value);
  bool ReadFloatWord(float& value);

  // Reads the rest of the current line and its line end, which is not kept, nor are the carriage
  // returns just before it or at the end of the text. A longer line keeps its first `max`
  // characters and sets *cut. False, with `line` empty, at the end of the text.
  bool ReadRestOfLine(std::string& line, size_t max, bool* cut = nullptr);

  // True when nothing is left to read.
  bool AtEnd() { return Cursor == Limit && !Fill(); }

  // One character at a time, for formats with separators of their own: the next character
  // (0 to 255) without taking it, or -1 at the end of the text; and taking it.
  int PeekChar() { return AtEnd() ? -1 : static_cast<unsigned char>(*Cursor); }
  void SkipChar() {
    if (!AtEnd()) ++Cursor;
  }

  // The next `count` characters (fewer at the end of the text) without taking them, for a
  // format that must see a line's first word before deciding whose line it is. Valid until the
  // next read; `count` is at most a block.
  std::string_view PeekAhead(size_t count);

 private:
  static constexpr size_t kBlockSize = 65536;

  // Reads the next block of the file; false at its end (or for a text in memory).
  bool Fill();
  // Moves what is left of the block to its start and reads more behind it, until `count`
  // characters are held or the file ends.
  void FillAhead(size_t count);

  // ReadWord's walk, with the test of what separates words.
  template <class IsDelimiter>
  bool ReadWordUntil(char* word, size_t size, bool* cut, IsDelimiter isDelimiter);

  std::FILE* File = nullptr;
  std::unique_ptr<char[]> Block;
  const char* Cursor = nullptr;
  const char* Limit = nullptr;
};
