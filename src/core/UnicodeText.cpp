/*
 * Converts text one code point at a time: a sequence is decoded to a char32_t, then encoded in the
 * other form. DecodeUtf8 does the checking for both UTF-8 overloads and moves on by at least one
 * byte, so their loops end; the index passed to it must be below size. It yields only valid code
 * points, so the encoders do not check again. The length comes from size alone, so a zero inside
 * the text is converted like other characters.
 */
#include "core/UnicodeText.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf16(std::u16string& out, char32_t c) {
  if (c >= 0x10000) {
    // U+1F600 leaves 0xF600: its upper bits, 0x3D, give 0xD83D and its low ten, 0x200, give
    // 0xDE00.
    c -= 0x10000;
    out.push_back(char16_t(0xD800 + (c >> 10)));
    out.push_back(char16_t(0xDC00 + (c & 0x3FF)));
  } else {
    out.push_back(char16_t(c));
  }
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(char(c));
  } else if (c < 0x800) {
    out.push_back(char(0xC0 | (c >> 6)));
    out.push_back(char(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(char(0xE0 | (c >> 12)));
    out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(char(0x80 | (c & 0x3F)));
  } else {
    out.push_back(char(0xF0 | (c >> 18)));
    out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(char(0x80 | (c & 0x3F)));
  }
}

}  // namespace

namespace {

// The code point starting at text[*at] (U+FFFD for a malformed sequence); *at moves past it.
char32_t DecodeUtf8(const unsigned char* p, size_t size, size_t* at) {
  const size_t i = *at;
  const unsigned char lead = p[i];
  if (lead < 0x80) {
    *at = i + 1;
    return lead;
  }
  int length = 0;
  // The smallest value that needs this length goes into least: C0 80 decodes to 0, below 0x80, and
  // is malformed. A lead byte of no known pattern leaves length 0 and uses up one byte.
  char32_t c = 0, least = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, c = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, c = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, c = lead & 0x07, least = 0x10000;
  }
  // Counts the lead too. A break leaves it at the offending byte, which is decoded afresh: E2 82
  // 41 gives U+FFFD, then "A".
  int taken = 1;
  bool valid = length > 0;
  for (; valid && taken < length; ++taken) {
    if (i + taken >= size || (p[i + taken] & 0xC0) != 0x80) {
      valid = false;
      break;
    }
    c = (c << 6) | (p[i + taken] & 0x3F);
  }
  // Overlong forms, surrogates and values past the last code point are malformed too.
  if (valid && (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) valid = false;
  *at = i + taken;
  return valid ? c : kReplacement;
}

}  // namespace

std::u16string Utf8ToUtf16(const char* text, size_t size) {
  std::u16string out;
  if (!text) return out;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  size_t i = 0;
  while (i < size) AppendUtf16(out, DecodeUtf8(p, size, &i));
  return out;
}

size_t Utf8ToUtf16(const char* text, size_t size, char16_t* out, size_t capacity) {
  if (!text || !out || capacity == 0) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  size_t i = 0, written = 0;
  while (i < size) {
    const char32_t c = DecodeUtf8(p, size, &i);
    const size_t units = c >= 0x10000 ? 2 : 1;
    // One unit stays free for the closing 0: capacity 3 holds "ab", but not "a" and a pair.
    if (written + units >= capacity) break;  // a pair is never cut in two
    if (units == 2) {
      out[written++] = char16_t(0xD800 + ((c - 0x10000) >> 10));
      out[written++] = char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out[written++] = char16_t(c);
    }
  }
  out[written] = 0;
  return written;
}

std::string Utf16ToUtf8(const char16_t* text, size_t size) {
  std::string out;
  if (!text) return out;
  for (size_t i = 0; i < size; ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < size && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacement;  // a half of a pair alone
    }
    AppendUtf8(out, c);
  }
  return out;
}
