// Reads a text of the user-interface string table token by token for scripts, and puts tokens
// into text elements. Tokens are the pieces of the text between tabs, line feeds and carriage
// returns, handed out as narrow text of at most 1,023 bytes.
#pragma once

#include <string>

#include "script/LuaElement.h"

class CLEUserInterfaceText;

class CLEUIUnicodeHelper : public CLuaElement {
 public:
  static constexpr int kTokenSize = 1024;

  CLEUIUnicodeHelper();
  CLEUIUnicodeHelper(const CLEUIUnicodeHelper& other) = default;
  ~CLEUIUnicodeHelper() override;

  // Takes a copy of the table's text for the identifier; false when it is missing or empty.
  bool OpenGameString(const char* identifier);
  // Drops the text and the tokenizer state.
  void Clear();
  // The next token, or null at the end of the text, which also clears the helper.
  const char* NextToken();
  // Empties the element's text and appends the current token when there is one.
  void PushCurrentTokenToUITextWindow(CLEUserInterfaceText* window);

 private:
  std::u16string Text;
  size_t Position = 0;
  bool HasToken = false;
  size_t TokenStart = 0;  // the current token in the text
  size_t TokenLength = 0;
  char Token[kTokenSize] = "";
};
