// The feel manager: the list of every settings section, and the ".feel" files that carry them.
//
// A settings file is text: the word "settings", then per section its block written by the text
// form of items ("    Name <section>" first, then one "    <key> <value>" line per key) closed
// by "end-variables" and an empty line. Section names are found without regard to case, keys
// only exactly; a section read later overrides what was read before.
//
// Files are read from the user folder first, then from where their path points (beside the
// program); they are written only into the user folder, under a temporary name renamed into
// place, so a failed write never leaves half a file.
#pragma once

#include <cstdio>
#include <string>

#include "properties/Feel.h"

class CPakFile;
class CTextReader;

class CFeelManager {
 public:
  CFeelManager() = default;
  ~CFeelManager();  // deletes whatever sections are left
  CFeelManager(const CFeelManager&) = delete;
  CFeelManager& operator=(const CFeelManager&) = delete;

  // Appends at the tail (a section already in this list or another is left where it is).
  CFeel* Add(CFeel* feel);
  // Takes the section out of the list; nothing happens for one that is not in it.
  void Remove(CFeel* feel);
  // The first section in list order whose name equals `name` ignoring case; null when none.
  CFeel* FindByName(const char* name) const;
  // Deletes every section, head to tail.
  void DeleteAll();

  // Reads a settings file. False when it cannot be opened or its first word is not "settings";
  // true otherwise, whatever its sections held. `archive` is where the game's start mode keeps
  // the file (the project's file lies in the globals archive); null for a file never packed.
  bool LoadSettings(const char* path, CPakFile* archive);
  // Reads section blocks from the reader's position until a word other than "Name" comes (that
  // word is consumed) or the text ends. Each section read runs its UpdateProperties.
  void ReadSections(CTextReader& reader);
  // Writes a whole settings file holding the sections of one kind. False when it cannot be
  // written; the old file is then left as it was.
  bool SaveSettings(const char* path, eFeelFileKind kind);
  // The blocks of the sections of one kind, without the "settings" line.
  void WriteSections(std::FILE* file, eFeelFileKind kind) const;
  void WriteSections(std::string& text, eFeelFileKind kind) const;

  CFeel* Head = nullptr;
  CFeel* Tail = nullptr;
};

extern CFeelManager* gFeelManager;

// Start-up: the manager, then the nine sections in the order of the files, each pointer set.
void CreateFeelSections();
// Shutdown: every pointer cleared, every section deleted, the manager deleted.
void DeleteFeelSections();

// Reads a settings file whole into `text` through the file system: the user folder's copy when
// there is one and it begins as a settings file does, else the file itself (from the archive in
// the game's start mode); a copy passed over for its text is named in a warning. False, with a
// console line, when neither can be read.
bool ReadSettingsFile(const char* path, CPakFile* archive, std::string& text);
