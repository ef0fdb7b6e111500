// A settings section: one named block of a ".feel" file. Every section is an item whose schema
// fields are its keys, so the files, the scene writer and the console's settings commands all
// read and write the keys by name; the rest of the engine reads them as plain members through
// the sections' global pointers.
#pragma once

#include <cstdint>

#include "properties/Item.h"

// The store a section is written to. Reading ignores it: any file may carry any section.
enum eFeelFileKind : int32_t {
  FEEL_PROJECT_FILE = 0,   // the project's file in the globals folder, never written
  FEEL_STANDARD_FILE = 1,  // the standard file beside the program
  FEEL_SCENE = 2,          // scene files and saved games
};

class CFeel : public CItem {
  ITEM_CLASS(CFeel)
  // Appends the section at the tail of gFeelManager's list, when there is a manager.
  CFeel(eFeelFileKind kind, const char* name);
  // Unlinks the section from the list it is in, so a section that goes on its own (a local one
  // made for its defaults) leaves no dangling link behind.
  ~CFeel() override;
  CFeel(const CFeel&) = delete;
  CFeel& operator=(const CFeel&) = delete;

  char Name[61];  // a text field of 60: the section name, the first key of every block
  eFeelFileKind FileKind;
  CFeel* PreviousFeel = nullptr;
  CFeel* NextFeel = nullptr;
  class CFeelManager* Manager = nullptr;  // the list the section is in, if any
};

void DescribeFeel(CSchemaBuilder<CFeel>& fields);
