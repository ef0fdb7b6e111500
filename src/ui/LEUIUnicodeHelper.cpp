#include "ui/LEUIUnicodeHelper.h"

#include <cstring>

#include "core/UnicodeText.h"
#include "ui/LEUserInterfaceText.h"
#include "ui/UIStringTable.h"

namespace {

bool IsSeparator(char16_t c) { return c == u'\t' || c == u'\n' || c == u'\r'; }

// The length of the longest prefix of the UTF-8 text that fits the bytes without cutting a
// character in two.
size_t FittingPrefix(const std::string& text, size_t bytes) {
  if (text.size() <= bytes) return text.size();
  size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return end;
}

}  // namespace

CLEUIUnicodeHelper::CLEUIUnicodeHelper() { SetTag("CLEUIUnicodeHelper"); }

CLEUIUnicodeHelper::~CLEUIUnicodeHelper() { Clear(); }

bool CLEUIUnicodeHelper::OpenGameString(const char* identifier) {
  Clear();
  const char16_t* text = gUIStringTable.Find(identifier);
  if (!text || !*text) return false;
  Text = text;
  return true;
}

void CLEUIUnicodeHelper::Clear() {
  Text.clear();
  Position = 0;
  HasToken = false;
  Token[0] = 0;
}

const char* CLEUIUnicodeHelper::NextToken() {
  // Runs of separators give no empty tokens: a line end written as CR LF is one break.
  while (Position < Text.size() && IsSeparator(Text[Position])) ++Position;
  if (Position >= Text.size()) {
    Clear();
    return nullptr;
  }
  const size_t start = Position;
  while (Position < Text.size() && !IsSeparator(Text[Position])) ++Position;
  TokenStart = start;
  TokenLength = Position - start;
  const std::string narrow = Utf16ToUtf8(Text.data() + start, Position - start);
  const size_t length = FittingPrefix(narrow, kTokenSize - 1);
  std::memcpy(Token, narrow.data(), length);
  Token[length] = 0;
  HasToken = true;
  return Token;
}

void CLEUIUnicodeHelper::PushCurrentTokenToUITextWindow(CLEUserInterfaceText* window) {
  if (!window) return;
  window->SetText(nullptr);
  // The token as the text holds it: the narrow copy may have been cut.
  if (HasToken) window->AppendWideText(Text.substr(TokenStart, TokenLength).c_str());
}
