/*
 * Cuts a text into words, numbers and lines over one window, Cursor to Limit, which lies in a file
 * block or spans the whole of a caller's text. Reads consume the window from the front and call
 * Fill once it is empty; for a text in memory Fill reports the end, so the same loops serve both
 * sources. A word or line may span several blocks, because its kept part is copied out before Fill
 * overwrites the block. PeekAhead needs its characters side by side, so it moves the unread rest
 * to the front instead.
 */
#include "core/TextReader.h"

#include <algorithm>
#include <cstring>

#include "core/NumberText.h"
#include "platform/Ascii.h"

CTextReader::CTextReader(std::FILE* file) : File(file), Block(new char[kBlockSize]) {
  Cursor = Limit = Block.get();
}

CTextReader::CTextReader(std::string_view text)
    : Cursor(text.data()), Limit(text.data() + text.size()) {}

// Overwrites the block, so call it only when Cursor has reached Limit, or unread characters are
// lost.
bool CTextReader::Fill() {
  if (!File) return false;
  const size_t got = std::fread(Block.get(), 1, kBlockSize, File);
  Cursor = Block.get();
  Limit = Cursor + got;
  return got > 0;
}

void CTextReader::FillAhead(size_t count) {
  if (!File || size_t(Limit - Cursor) >= count) return;
  const size_t held = size_t(Limit - Cursor);
  // The ranges can overlap, hence memmove. With 10 characters left, up to 65526 more are read
  // behind them.
  std::memmove(Block.get(), Cursor, held);
  Cursor = Block.get();
  Limit = Cursor + held;
  while (size_t(Limit - Cursor) < count) {
    const size_t got = std::fread(Block.get() + (Limit - Cursor), 1,
                                  kBlockSize - size_t(Limit - Cursor), File);
    if (got == 0) break;
    Limit += got;
  }
}

std::string_view CTextReader::PeekAhead(size_t count) {
  count = std::min(count, kBlockSize);
  FillAhead(count);
  return std::string_view(Cursor, std::min(count, size_t(Limit - Cursor)));
}

bool CTextReader::ReadWord(char* word, size_t size, bool* cut) {
  return ReadWordUntil(word, size, cut, [](char c) { return IsAsciiSpace(c); });
}

bool CTextReader::ReadWord(char* word, size_t size, std::string_view delimiters, bool* cut) {
  return ReadWordUntil(word, size, cut,
                       [delimiters](char c) { return delimiters.find(c) != delimiters.npos; });
}

template <class IsDelimiter>
bool CTextReader::ReadWordUntil(char* word, size_t size, bool* cut, IsDelimiter isDelimiter) {
  if (cut) *cut = false;
  if (size > 0) word[0] = '\0';
  for (;;) {
    while (Cursor < Limit && isDelimiter(*Cursor)) ++Cursor;
    if (Cursor < Limit) break;
    if (!Fill()) return false;
  }
  size_t length = 0;
  bool over = false;
  for (;;) {
    const char* start = Cursor;
    while (Cursor < Limit && !isDelimiter(*Cursor)) ++Cursor;
    const size_t run = size_t(Cursor - start);
    // One byte is kept back for the NUL: with size 4, "abcdef" leaves "abc" and sets over, while
    // Cursor still passes the f.
    const size_t room = size > 0 ? size - 1 - length : 0;
    const size_t kept = std::min(run, room);
    if (kept > 0) std::memcpy(word + length, start, kept);
    length += kept;
    if (run > kept) over = true;
    // An empty window may only mean the block ended, so the word goes on if Fill brings more.
    if (Cursor < Limit || !Fill()) break;
  }
  if (size > 0) word[length] = '\0';
  if (cut) *cut = over;
  return true;
}

namespace {

// Longer than any number; a longer word is cut, and its start still converts.
constexpr size_t kNumberWordSize = 1024;

}  // namespace

bool CTextReader::ReadIntWord(int32_t& value) {
  char word[kNumberWordSize];
  if (!ReadWord(word, sizeof word)) return false;
  // The word is used up even when it does not convert.
  return ReadInt(word, word + std::strlen(word), value) != nullptr;
}

bool CTextReader::ReadFloatWord(float& value) {
  char word[kNumberWordSize];
  if (!ReadWord(word, sizeof word)) return false;
  return ReadFloat(word, word + std::strlen(word), value) != nullptr;
}

bool CTextReader::ReadRestOfLine(std::string& line, size_t max, bool* cut) {
  line.clear();
  if (cut) *cut = false;
  if (AtEnd()) return false;
  bool over = false;
  auto keep = [&](const char* from, size_t count) {
    const size_t kept = std::min(count, max - std::min(max, line.size()));
    line.append(from, kept);
    if (kept < count) over = true;
  };
  // Carriage returns are held back until the next character shows whether they end the line:
  // any run of them before the line end belongs to it ("\r\r\n" comes from files converted
  // twice), so no value can end in one and a written value reads back as it was.
  size_t heldReturns = 0;
  for (;;) {
    if (Cursor == Limit && !Fill()) break;
    const char* start = Cursor;
    const char* newline =
        static_cast<const char*>(std::memchr(Cursor, '\n', size_t(Limit - Cursor)));
    const char* stop = newline ? newline : Limit;
    const char* contentEnd = stop;
    while (contentEnd > start && contentEnd[-1] == '\r') --contentEnd;
    if (contentEnd > start) {
      // Content after held returns proves they were inside the line: "a\r" at a block's end
      // followed by "b\n" gives "a\rb", followed by "\n" just "a".
      for (; heldReturns > 0; --heldReturns) keep("\r", 1);
      keep(start, size_t(contentEnd - start));
    }
    heldReturns += size_t(stop - contentEnd);
    Cursor = newline ? newline + 1 : Limit;
    if (newline) break;
  }
  if (cut) *cut = over;
  return true;
}
