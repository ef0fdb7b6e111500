/*
 * Compares dialog labels without regard to case and turns them into UTF-8 for messages.
 */
#include "ui/DialogLabel.h"

#include "core/UnicodeText.h"
#include "core/WideChunkFile.h"

namespace {

char16_t FoldCase(char16_t c) {
  if (c >= u'A' && c <= u'Z') return char16_t(c + 32);
  // 0xD7 is the multiplication sign among the capitals and has no small form; 0xC9 becomes 0xE9.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return char16_t(c + 32);
  return c;
}

}  // namespace

bool SameLabel(const char16_t* a, const char16_t* b) {
  if (!a) a = u"";
  if (!b) b = u"";
  for (; *a && *b; ++a, ++b)
    if (FoldCase(*a) != FoldCase(*b)) return false;
  // At least one label has ended here, so "end" and "ending" differ.
  return *a == *b;
}

std::string LabelText(const char16_t* label) {
  return label ? Utf16ToUtf8(label, WideLength(label)) : std::string();
}
