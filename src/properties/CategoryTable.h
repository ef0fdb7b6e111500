// The category table: fourteen built-in rows of names (weapon types, attitudes, damage effect
// types, standard animations, ...) whose counts size other subsystems' arrays and grids, and
// whose names label enumerated values. "Categories.set" in the globals folder adds names at the
// end of the rows: each line's first character is a row's letter, the second a separator, the
// rest of the line one name. Lines of no row's letter (";" comments among them) are ignored.
#pragma once

#include <cstddef>
#include <string_view>

#include "core/Dynarray.h"

struct sCategoryRow {
  const char* Title = nullptr;  // built-in text, or none
  char Letter = 0;              // 0: no line of the file reaches the row
  // The table's own copies; an entry may be null (a line that named nothing).
  Dynarray<char*> Names;
};

class CCategoryTable {
 public:
  enum : int { kMaxRows = 32, kUsedRows = 14, kPathSize = 260 };

  CCategoryTable() { Path[0] = '\0'; }
  ~CCategoryTable() { ClearNames(); }
  CCategoryTable(const CCategoryTable&) = delete;
  CCategoryTable& operator=(const CCategoryTable&) = delete;

  // Outside the game's start mode creates a missing file with its one default attitude; fills
  // the rows with their default names and appends the file's. When the file can be neither
  // created nor opened the program cannot go on: an error box, then the end with status 1.
  void Load();
  // The fourteen rows with their titles, letters and default names alone (Load's start).
  void FillDefaultRows();
  // Adds the names of a list text to the rows (what Load does with the file's text).
  void Read(std::string_view text);
  // The index in the row of the first name equal to `name` (case-sensitive); 0, the row's first
  // name, when none is or the row does not exist.
  int FindName(int row, const char* name) const;
  // Copies the name into the buffer (cut to its size) and returns true; an empty text and false
  // when the row or column does not exist. A name-less entry gives an empty text and true.
  bool GetName(int row, int column, char* buffer, size_t size) const;
  // How many names the row holds now; 0 for a row the table does not have.
  int GetNameCount(int row) const {
    return row >= 0 && row < RowCount && row < kMaxRows ? Rows[row].Names.count : 0;
  }

  char Path[kPathSize];
  sCategoryRow Rows[kMaxRows];
  int RowCount = 0;

 private:
  void ClearNames();
};

extern CCategoryTable gCategoryTable;
