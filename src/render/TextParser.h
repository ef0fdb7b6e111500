// The tokenizer of the small definition files (material shaders): names, numbers, quoted strings,
// one-character operators and line ends, each with its line number, and errors reported in the
// compiler-like form "file(line). 'token' : message" on standard output. A derived parser names
// its own keywords through the classification hooks. The blank-separated words of the settings
// reader cannot split "{" from a name, hence a tokenizer of its own.
#pragma once

#include <string>

// Token codes.
enum : int {
  TOKEN_END_OF_LINE = 1,
  TOKEN_END_OF_FILE = 2,
  TOKEN_STRING = 3,       // quoted, two or more characters between the quotes
  TOKEN_STRING_CHAR = 4,  // quoted, exactly one character
  TOKEN_NAME = 5,
  TOKEN_NUMBER = 6,
  TOKEN_ASTERISK = 9,
  TOKEN_SLASH = 10,
  TOKEN_CARET = 11,
  TOKEN_BAR = 12,
  TOKEN_AMPERSAND = 13,
  TOKEN_EQUALS = 14,
  TOKEN_LESS = 15,
  TOKEN_GREATER = 16,
  TOKEN_COMMA = 17,
  TOKEN_HASH = 18,
  TOKEN_OPEN_BRACE = 19,
  TOKEN_CLOSE_BRACE = 20,
  TOKEN_OPEN_BRACKET = 21,
  TOKEN_CLOSE_BRACKET = 22,
  TOKEN_EXCLAMATION = 23,
  TOKEN_OPEN_PAREN = 24,
  TOKEN_CLOSE_PAREN = 25,
  TOKEN_COLON = 26,
  TOKEN_SEMICOLON = 27,
  TOKEN_FIRST_WORD = 28,  // keywords and value words of a derived parser
  TOKEN_BAD_NUMBER = 88,
  TOKEN_BAD_HEX_NUMBER = 89,
  TOKEN_BAD_BIN_NUMBER = 90,
  TOKEN_TOO_BIG_NUMBER = 91,
  TOKEN_BAD_STRING = 92,
  TOKEN_BAD_NAME = 93,
  TOKEN_TOO_LONG_NAME = 94,
  TOKEN_SHADER_EXISTS = 95,
};

struct sTextToken {
  int code = 0;
  int start = 0;  // offset of the first character in the buffer
  int end = 0;    // just past the last character; a quoted string's closing quote
  float value = 0;  // numbers
};

// The message of an error code; every code outside 88 to 95 "Bad word or not expected here.".
const char* TextTokenMessage(int code);

class CTextParser {
 public:
  enum : int { kPathSize = 260 };

  CTextParser() = default;
  virtual ~CTextParser();
  CTextParser(const CTextParser&) = delete;
  CTextParser& operator=(const CTextParser&) = delete;

  // Reads the file whole through the globals archive (a plain file outside the game's start mode).
  virtual bool Open(const char* path);
  virtual void Close();
  virtual sTextToken NextToken();

  // The text as if read from a file of that path. A zero byte ends the text, as the end of the
  // file does: the bytes after it are not read.
  void OpenText(const char* path, const std::string& text);
  bool IsOpen() const { return Buffer != nullptr; }

  void PrintTokenError(const sTextToken& token) const;
  std::string CopyTokenText(const sTextToken& token) const;
  std::string CopyStringContent(const sTextToken& token) const;
  const char* GetPath() const { return Path; }
  int GetLine() const { return Line; }
  int GetLastCode() const { return LastCode; }

 protected:
  virtual bool ClassifyPrimary(sTextToken& token) { return false; }
  virtual void ClassifyName(sTextToken& token);
  virtual bool ClassifySecondary(sTextToken& token) { return false; }
  virtual void OnUnrecognised(sTextToken& token) {}

  // Whether the token's text equals the word, ignoring case, with the exact length.
  bool TokenIs(const sTextToken& token, const char* word) const;
  int TokenLength(const sTextToken& token) const { return token.end - token.start; }
  void SetPath(const char* path);

  int LastCode = 0;
  char Path[kPathSize] = "";
  char* Buffer = nullptr;  // the whole text and a terminating zero
  int Size = 0;            // text length + 1
  int Position = 0;
  int Line = 1;
};
