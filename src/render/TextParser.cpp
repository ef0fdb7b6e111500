/*
 * Turns the text of a definition file into tokens, one for each NextToken call. OpenText copies
 * the text into a zero-terminated buffer, and NextToken moves Position through it, stopping at
 * that zero. Tokens hold offsets, not text, so the copy and compare methods need the buffer they
 * came from to be still open. Words that are no number, operator or quoted string pass through the
 * classification hooks, where a derived parser may replace the code.
 */
#include "render/TextParser.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/FileSystem.h"
#include "core/NumberText.h"
#include "core/PakFile.h"
#include "platform/Ascii.h"

namespace {

// Far above any definition file; a larger one is refused rather than filling memory.
constexpr long kMaxDefinitionFileSize = 16 << 20;

// The characters that are tokens of their own.
bool IsOperatorChar(char c) {
  // strchr also finds the terminating zero, so '\0' has to be excluded first.
  return c != '\0' && std::strchr("=*/%!&|()^<>,#{}[]:;", c) != nullptr;
}

int OperatorCode(char c) {
  // The order must follow the token codes from TOKEN_ASTERISK on: '{' stands at index 10 and gives
  // 9 + 10 = 19, TOKEN_OPEN_BRACE. '%' is missing here, so alone it goes on to ClassifyName.
  static const char kOperators[] = "*/^|&=<>,#{}[]!():;";
  const char* at = c != '\0' ? std::strchr(kOperators, c) : nullptr;
  return at ? TOKEN_ASTERISK + int(at - kOperators) : 0;
}

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '$' ||
         c == '_';
}

bool IsNumberChar(char c) { return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'; }

}  // namespace

const char* TextTokenMessage(int code) {
  switch (code) {
    case TOKEN_BAD_NUMBER: return "Bad number.";
    case TOKEN_BAD_HEX_NUMBER: return "Bad hex number.";
    case TOKEN_BAD_BIN_NUMBER: return "Bad bin number.";
    case TOKEN_TOO_BIG_NUMBER: return "Too big number.";
    case TOKEN_BAD_STRING: return "Bad string.";
    case TOKEN_BAD_NAME: return "Bad name.";
    case TOKEN_TOO_LONG_NAME: return "Too long name.";
    case TOKEN_SHADER_EXISTS: return "Shader with that name already exists.";
    default: return "Bad word or not expected here.";
  }
}

// In a destructor this call runs the Close of this class, not a derived override.
CTextParser::~CTextParser() { Close(); }

void CTextParser::SetPath(const char* path) {
  std::snprintf(Path, sizeof Path, "%s", path ? path : "");
}

bool CTextParser::Open(const char* path) {
  // Closing first means that a failed open leaves no earlier text behind.
  Close();
  std::string text;
  if (!path || !gFileSystem.ReadWhole(&gGlobalsPak, path, kMaxDefinitionFileSize, text))
    return false;
  OpenText(path, text);
  return true;
}

void CTextParser::OpenText(const char* path, const std::string& text) {
  Close();
  SetPath(path);
  // A zero byte ends the text as the end of the file does: what follows it is no text.
  const size_t length = std::min(text.size(), text.find('\0'));
  // The size counts the terminating zero, so Size - 1 is the largest offset a token may end at.
  Size = int(length) + 1;
  Buffer = new char[size_t(Size)];
  std::memcpy(Buffer, text.data(), length);
  Buffer[Size - 1] = '\0';
  Position = 0;
  Line = 1;
  LastCode = 0;
}

// Path, Line and LastCode stay as they are. Closing twice is harmless, as the buffer is null by
// then.
void CTextParser::Close() {
  delete[] Buffer;
  Buffer = nullptr;
  Size = 0;
  Position = 0;
}

sTextToken CTextParser::NextToken() {
  sTextToken token;
  // The line is counted one call late, so an error about a line end still names the line it ends.
  if (LastCode == TOKEN_END_OF_LINE) ++Line;
  if (!Buffer) {
    token.code = LastCode = TOKEN_END_OF_FILE;
    return token;
  }
  // A carriage return is blank space like the other control characters, so CRLF files read as
  // LF files do.
  while (Buffer[Position] == ' ' ||
         (Buffer[Position] >= 9 && Buffer[Position] <= 13 && Buffer[Position] != '\n')) {
    ++Position;
  }
  token.start = token.end = Position;
  if (Buffer[Position] == '\0') {
    token.code = LastCode = TOKEN_END_OF_FILE;
    return token;
  }
  // A semicolon starts a comment up to the line end. The newline itself is still returned as a
  // token, so a commented line ends like any other.
  if (Buffer[Position] == ';') {
    while (Buffer[Position] != '\n' && Buffer[Position] != '\0') ++Position;
    token.start = token.end = Position;
    if (Buffer[Position] == '\0') {
      token.code = LastCode = TOKEN_END_OF_FILE;
      return token;
    }
  }

  const char first = Buffer[Position];
  int textEnd = Position + 1;  // one past the token's last character, a closing quote included
  if (first != '\n' && !IsOperatorChar(first)) {
    // Blanks and operator characters end a quoted word too, so a string can hold neither.
    while (Buffer[textEnd] != '\0' && !IsAsciiSpace(Buffer[textEnd]) &&
           !IsOperatorChar(Buffer[textEnd])) {
      const bool closingQuote = first == '"' && Buffer[textEnd] == '"';
      ++textEnd;
      if (closingQuote) break;
    }
  }
  Position = textEnd;
  // The length test keeps a lone opening quote from counting as its own closing one. For "ab" at
  // offset 10 textEnd is 14 and token.end 13, which leaves 14 - 10 - 2 = 2 characters inside.
  const bool quoted = first == '"' && textEnd - token.start >= 2 && Buffer[textEnd - 1] == '"';
  token.end = quoted ? textEnd - 1 : textEnd;

  // Only digits, signs and points make a number: -1.5 is one, while 1e5 goes to ClassifyName and
  // becomes TOKEN_BAD_NAME for its leading digit.
  bool number = true;
  for (int i = token.start; i < textEnd; ++i) number = number && IsNumberChar(Buffer[i]);
  if (first == '\n') {
    token.code = TOKEN_END_OF_LINE;
  } else if (number) {
    token.code = TOKEN_NUMBER;
    double value = 0;
    ReadDouble(Buffer + token.start, Buffer + textEnd, value);
    token.value = float(value);
  } else if (textEnd - token.start == 1 && OperatorCode(first) != 0) {
    token.code = OperatorCode(first);
  } else if (quoted) {
    const int inside = textEnd - token.start - 2;
    token.code = inside >= 2 ? TOKEN_STRING : inside == 1 ? TOKEN_STRING_CHAR : TOKEN_BAD_STRING;
  } else {
    // The name check comes first, so the hooks see a name or bad name code and can overwrite it.
    // ClassifySecondary runs whatever ClassifyPrimary returned, and LastCode takes the final code.
    ClassifyName(token);
    if (!ClassifyPrimary(token)) OnUnrecognised(token);
    ClassifySecondary(token);
  }
  LastCode = token.code;
  return token;
}

void CTextParser::ClassifyName(sTextToken& token) {
  if (token.code != 0) return;
  const int end = token.end;
  bool good = end > token.start && !(Buffer[token.start] >= '0' && Buffer[token.start] <= '9');
  for (int i = token.start; good && i < end; ++i) good = IsNameChar(Buffer[i]);
  token.code = good ? TOKEN_NAME : TOKEN_BAD_NAME;
}

bool CTextParser::TokenIs(const sTextToken& token, const char* word) const {
  if (!Buffer || token.start < 0 || token.end > Size - 1 || token.end < token.start) return false;
  return EqualsNoCase(std::string_view(Buffer + token.start, size_t(token.end - token.start)), word);
}

std::string CTextParser::CopyTokenText(const sTextToken& token) const {
  if (!Buffer || token.start < 0 || token.end < token.start || token.end > Size - 1) return "";
  int end = token.end;
  // A quoted string's end is its closing quote: the text runs through it.
  if ((token.code == TOKEN_STRING || token.code == TOKEN_STRING_CHAR) && end < Size - 1) ++end;
  return std::string(Buffer + token.start, size_t(end - token.start));
}

std::string CTextParser::CopyStringContent(const sTextToken& token) const {
  if (token.code != TOKEN_STRING && token.code != TOKEN_STRING_CHAR) return "";
  if (!Buffer || token.start < 0 || token.end > Size - 1 || token.end <= token.start) return "";
  // Skips the opening quote and stops before the closing one: start 10 and end 13 give the two
  // characters from offset 11.
  return std::string(Buffer + token.start + 1, size_t(token.end - token.start - 1));
}

void CTextParser::PrintTokenError(const sTextToken& token) const {
  // A line end is shown as a blank to keep the message on one line. The line number is the
  // parser's current one, so a token should be reported before reading past its line.
  const std::string text = token.code == TOKEN_END_OF_LINE ? " " : CopyTokenText(token);
  std::printf("%s(%d). '%s' : %s\n", Path, Line, text.c_str(), TextTokenMessage(token.code));
  std::fflush(stdout);
}
