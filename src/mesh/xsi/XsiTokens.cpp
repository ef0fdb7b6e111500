/*
 * Reads dotXSI text straight from a CTextReader in two ways: whole words for names, keywords and
 * braces, and single characters for numbers, which may end right before a comma or semicolon. The
 * block readers rest on the word reader and count brace tokens. Nothing read is put back, so the
 * reader's position is the only state, and a failed call may already have moved it. The last part
 * compares model names and touches no reader.
 */
#include "mesh/xsi/XsiTokens.h"

#include <cstring>

#include "core/NumberText.h"
#include "core/TextReader.h"
#include "platform/Ascii.h"

namespace {

bool IsSeparator(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',' || c == ';';
}

// A token into the buffer, cut at kXsiTokenSize - 1 characters (the rest of it skipped); false at
// the end of the text.
bool ReadTokenInto(CTextReader& reader, char (&token)[kXsiTokenSize]) {
  if (!XsiSkipSeparators(reader)) return false;
  return reader.ReadWord(token, sizeof token);
}

bool IsDigit(int c) { return c >= '0' && c <= '9'; }

// The characters of a decimal number as the C library's conversions take them, one character
// of look-ahead at a time: a sign, digits and, for a float, a fraction and an exponent. What
// does not fit the buffer is taken and dropped.
void TakeNumberText(CTextReader& reader, bool fraction, char (&text)[kXsiTokenSize]) {
  size_t length = 0;
  auto take = [&]() {
    const int c = reader.PeekChar();
    // One place is kept for the terminating zero. Characters beyond the buffer are still skipped,
    // so the reader ends up behind the whole number.
    if (length + 1 < sizeof text) text[length++] = char(c);
    reader.SkipChar();
  };
  auto takeDigits = [&]() {
    while (IsDigit(reader.PeekChar())) take();
  };
  int c = reader.PeekChar();
  if (c == '+' || c == '-') take();
  takeDigits();
  // Without the fraction part, "12.5" gives 12 and leaves ".5" in the reader, where a following
  // integer read fails on the dot. With it, "1.5e-3;" is taken up to the semicolon.
  if (fraction) {
    if (reader.PeekChar() == '.') {
      take();
      takeDigits();
    }
    c = reader.PeekChar();
    if (length > 0 && (c == 'e' || c == 'E')) {
      take();
      c = reader.PeekChar();
      if (c == '+' || c == '-') take();
      takeDigits();
    }
  }
  text[length] = '\0';
}

// Separators and the white space a conversion skips before its number.
bool SkipToNumber(CTextReader& reader) {
  for (int c = reader.PeekChar(); c >= 0; c = reader.PeekChar()) {
    if (!IsSeparator(c) && !IsAsciiSpace(char(c))) return true;
    reader.SkipChar();
  }
  return false;
}

// Tested before any character of the number is taken, so a word found in its place stays in the
// reader and can still be read as a token.
bool StartsNumber(int c, bool fraction) {
  return IsDigit(c) || c == '+' || c == '-' || (fraction && c == '.');
}

}  // namespace

bool XsiSkipSeparators(CTextReader& reader) {
  for (int c = reader.PeekChar(); c >= 0; c = reader.PeekChar()) {
    if (!IsSeparator(c)) return true;
    reader.SkipChar();
  }
  return false;
}

bool XsiReadToken(CTextReader& reader, std::string& text) {
  char token[kXsiTokenSize];
  if (!ReadTokenInto(reader, token)) return false;
  text = token;
  return !text.empty();
}

// The token is used up whether or not it matches, so a caller cannot try a second text on the same
// token.
bool XsiExpectToken(CTextReader& reader, const char* text) {
  char token[kXsiTokenSize];
  return ReadTokenInto(reader, token) && std::strcmp(token, text) == 0;
}

bool XsiMatchToken(CTextReader& reader, const char* text) {
  return !reader.AtEnd() && XsiExpectToken(reader, text);
}

bool XsiSkipToToken(CTextReader& reader, const char* text) {
  char token[kXsiTokenSize];
  while (ReadTokenInto(reader, token)) {
    if (std::strcmp(token, text) == 0) return true;
  }
  return false;
}

// Tokens before the opening brace, such as a template's name, are passed over too. The second call
// starts inside the block, as it requires.
bool XsiSkipBlock(CTextReader& reader) {
  return XsiSkipToToken(reader, "{") && XsiSkipToBlockEnd(reader);
}

bool XsiAtEnd(CTextReader& reader) { return reader.AtEnd(); }

// The first token is either the brace itself or a name that the brace must follow. When the brace
// is missing, name keeps what was read and both tokens are used up.
bool XsiReadTemplateStart(CTextReader& reader, std::string& name) {
  name.clear();
  char token[kXsiTokenSize];
  if (!ReadTokenInto(reader, token)) return false;
  if (std::strcmp(token, "{") == 0) return true;
  name = token;
  return XsiExpectToken(reader, "{");
}

// The block's own opening brace must already be read, which is why the depth starts at 1. For "a {
// b } c }" it goes 1, 2, 1, 0 and the reader stops behind the last brace.
bool XsiSkipToBlockEnd(CTextReader& reader) {
  char token[kXsiTokenSize];
  for (int depth = 1; depth > 0;) {
    if (!ReadTokenInto(reader, token)) return false;
    if (std::strcmp(token, "{") == 0) ++depth;
    if (std::strcmp(token, "}") == 0) --depth;
  }
  return true;
}

bool XsiReadInt(CTextReader& reader, int& value) {
  if (!SkipToNumber(reader) || !StartsNumber(reader.PeekChar(), false)) return false;
  char text[kXsiTokenSize];
  TakeNumberText(reader, false, text);
  // The conversion goes into a local, so value changes only on success.
  int32_t read = 0;
  if (!ReadInt(text, text + std::strlen(text), read)) return false;
  value = read;
  return true;
}

bool XsiReadFloat(CTextReader& reader, float& value) {
  if (!SkipToNumber(reader) || !StartsNumber(reader.PeekChar(), true)) return false;
  char text[kXsiTokenSize];
  TakeNumberText(reader, true, text);
  return ReadFloat(text, text + std::strlen(text), value) != nullptr;
}

// Components read before a failure are already overwritten. The 1 makes the vector a point for the
// 4x4 transforms.
bool XsiReadVector3(CTextReader& reader, float vector[4]) {
  for (int i = 0; i < 3; ++i) {
    if (!XsiReadFloat(reader, vector[i])) return false;
  }
  vector[3] = 1.0f;
  return true;
}

// When a number fails, the matrix is partly filled and the closing token has not been read, so the
// reader is still inside the block.
bool XsiReadMatrix(CTextReader& reader, float matrix[16]) {
  char token[kXsiTokenSize];
  ReadTokenInto(reader, token);
  for (int i = 0; i < 16; ++i) {
    if (!XsiReadFloat(reader, matrix[i])) return false;
  }
  ReadTokenInto(reader, token);
  return true;
}

bool XsiReadQuotedString(CTextReader& reader, std::string& text) {
  char token[kXsiTokenSize];
  if (!ReadTokenInto(reader, token) || token[0] != '"') return false;
  // What follows the second quote is dropped, so a token "arm"; with its semicolon gives arm. A
  // string with a blank inside is split by the word reader, and its first half fails here for lack
  // of a second quote.
  const char* close = std::strchr(token + 1, '"');
  if (!close) return false;
  text.assign(token + 1, size_t(close - token - 1));
  return true;
}

namespace {

// Where the model's own name starts: after its last '.', else after a leading "MDL-".
size_t ModelNameStart(const char* name, size_t length) {
  // A dot wins over the prefix: "MDL-rig.arm" starts at "arm". A name ending in a dot leaves an
  // empty rest.
  const char* dot = std::strrchr(name, '.');
  if (dot) return size_t(dot - name) + 1;
  return length >= 4 && std::memcmp(name, "MDL-", 4) == 0 ? 4 : 0;
}

bool SameCharacters(const char* a, const char* b, size_t count, bool caseSensitive) {
  for (size_t i = 0; i < count; ++i) {
    if (caseSensitive ? a[i] != b[i] : AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

}  // namespace

// The match is not transitive: "arm" matches both "arm_1" and "arm_2", but those two have one
// length, are compared whole and differ. For "MDL-arm" and "scene.arm_1" the rests are "arm" and
// "arm_1", so the longer goes on with "_1" and the first three characters decide. Null reads as an
// empty name.
bool CompareModelNames(const char* a, const char* b, bool caseSensitive) {
  if (!a) a = "";
  if (!b) b = "";
  const size_t lengthA = std::strlen(a), lengthB = std::strlen(b);
  if (lengthA == lengthB) return SameCharacters(a, b, lengthA, caseSensitive);
  const size_t startA = ModelNameStart(a, lengthA), startB = ModelNameStart(b, lengthB);
  const char* restA = a + startA;
  const char* restB = b + startB;
  const size_t leftA = lengthA - startA, leftB = lengthB - startB;
  const size_t shorter = leftA < leftB ? leftA : leftB;
  if (leftA != leftB) {
    // The longer rest goes on with an underscore and a digit: arm against arm_2.
    const char* longer = leftA > leftB ? restA : restB;
    const size_t longerLength = leftA > leftB ? leftA : leftB;
    // Only the first digit is tested, so "arm_12" also goes with "arm". The length test comes
    // first and keeps both character tests inside the name.
    if (longerLength < shorter + 2 || longer[shorter] != '_' || !IsDigit(longer[shorter + 1]))
      return false;
  }
  return SameCharacters(restA, restB, shorter, caseSensitive);
}
