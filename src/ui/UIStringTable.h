// The user-interface string table: identifiers and their wide texts. So far its entries and the
// calls of the user-interface layer; reading the string files comes with the user-interface code.
#pragma once

#include "core/Dynarray.h"

struct sUIString {
  char* Identifier;  // owned
  char16_t* Text;    // owned
};

class CUIStringTable {
 public:
  // Adds the entries of one string file.
  void Load(const char* path) {}
  // Frees every identifier and text and empties the table.
  void Clear();
  // The text of the first entry whose identifier equals the given one in any letter case; null
  // for none and for a null identifier.
  const char16_t* Find(const char* identifier) const;
  // Appends a copy of the pair.
  void Add(const char* identifier, const char16_t* text);

  Dynarray<sUIString> Entries;
};

extern CUIStringTable gUIStringTable;
