#include "ui/UIStringTable.h"

#include <cstring>

CUIStringTable gUIStringTable;

void CUIStringTable::Clear() {
  for (sUIString& entry : Entries) {
    delete[] entry.Identifier;
    delete[] entry.Text;
  }
  Entries.Clear();
}

namespace {

bool SameIgnoringCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    const char x = (*a >= 'A' && *a <= 'Z') ? char(*a - 'A' + 'a') : *a;
    const char y = (*b >= 'A' && *b <= 'Z') ? char(*b - 'A' + 'a') : *b;
    if (x != y) return false;
  }
  return *a == *b;
}

}  // namespace

const char16_t* CUIStringTable::Find(const char* identifier) const {
  if (!identifier) return nullptr;
  for (const sUIString& entry : Entries)
    if (entry.Identifier && SameIgnoringCase(entry.Identifier, identifier)) return entry.Text;
  return nullptr;
}

void CUIStringTable::Add(const char* identifier, const char16_t* text) {
  sUIString entry{nullptr, nullptr};
  if (identifier) {
    const size_t length = std::strlen(identifier);
    entry.Identifier = new char[length + 1];
    std::memcpy(entry.Identifier, identifier, length + 1);
  }
  if (text) {
    size_t length = 0;
    while (text[length]) ++length;
    entry.Text = new char16_t[length + 1];
    std::memcpy(entry.Text, text, (length + 1) * sizeof(char16_t));
  }
  Entries.Add(entry, true);
}
