// Texts filed under keys, for the class-word cross reference: each key once, its texts joined by
// "; ". Keys compare exactly, case included.
#pragma once

#include <string>
#include <vector>

struct sKeyedTextEntry {
  std::string key;
  std::string texts;
};

struct sKeyedTextList {
  // The longest key and the longest joined text kept; longer ones are cut.
  static constexpr size_t kMaxLength = 32767;
  std::vector<sKeyedTextEntry> entries;
};

// Appends "; " and the text to the key's entry, or adds an entry for a new key. A key or joined
// text that would pass the bound is cut there, with an error line.
void AppendKeyedText(sKeyedTextList& list, const char* key, const char* text);
