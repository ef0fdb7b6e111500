#include "ui/LEUserInterfaceText.h"

#include <cstring>

#include "core/UnicodeText.h"

void CLEUserInterfaceText::SetText(const char* text) {
  Text.clear();
  AppendText(text);
}

void CLEUserInterfaceText::AppendText(const char* text) {
  if (text) Text += Utf8ToUtf16(text, std::strlen(text));
}

void CLEUserInterfaceText::AppendWideText(const char16_t* text) {
  if (text) Text += text;
}
