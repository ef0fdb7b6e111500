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

  Dynarray<sUIString> Entries;
};

extern CUIStringTable gUIStringTable;
