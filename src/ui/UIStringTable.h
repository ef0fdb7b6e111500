// The user-interface string table: every text players read (names, system messages, item
// descriptions, quests, monster names, dialog lines) by identifier, filled from the "UNST" string
// files at start-up and only read afterwards.
//
// A string file is a chunk file: chunk "UNST" { item "numS" (int32 n), n chunks "entr" { "iden"
// identifier with its zero, "stri" UTF-16 text with its zero, size 0 for none } }.
#pragma once

#include "core/Dynarray.h"

struct sUIString {
  char* Identifier;  // owned
  char16_t* Text;    // owned
};

class CUIStringTable {
 public:
  // The longest identifier or text, in UTF-16 code units, an imported line may have.
  enum : int { kMaxImportedText = 32767 };

  virtual ~CUIStringTable() { Clear(); }

  // Appends the entries of one string file (through the globals archive in the game's start
  // mode); nothing is cleared first, and a missing file adds nothing.
  void Load(const char* path);
  // Writes the whole table; false when the file could not be written.
  bool Save(const char* path) const;
  // Appends the entries of a UTF-8 text of lines "identifier<tab>text"; the text runs to the line
  // end and keeps any further tab. Lines without a tab are skipped; a line whose identifier or
  // text is longer than kMaxImportedText is refused with a warning. False when the file cannot
  // be read.
  bool ImportText(const char* path);
  // ImportText's work on a text already in memory.
  void ImportLines(const char* text, size_t size);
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
