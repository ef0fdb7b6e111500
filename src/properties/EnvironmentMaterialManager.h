// The environment materials of "Material.set" in the globals folder: a number (id) and a name per
// material. Texture slots and sound keys keep a material as the position of its record, effects
// and sound keys find it by name without regard to case, so a well-formed list holds the ids
// 0, 1, 2 ... in file order, and nothing ever removes or reorders a record.
//
// The file is text: the record count, one "<id> <name>" line per record, then "*end".
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/Dynarray.h"

class CTextReader;

struct sEnvironmentMaterial {
  enum : int { kNameSize = 60 };  // at most 59 characters, one word
  char Name[kNameSize];
  int32_t Id;
};

class CEnvironmentMaterialManager {
 public:
  enum : int { kPathSize = 260 };

  CEnvironmentMaterialManager() { Path[0] = '\0'; }
  virtual ~CEnvironmentMaterialManager() = default;
  CEnvironmentMaterialManager(const CEnvironmentMaterialManager&) = delete;
  CEnvironmentMaterialManager& operator=(const CEnvironmentMaterialManager&) = delete;

  // Reads "Material.set" from the globals folder (through the globals archive in the game's
  // start mode). A file that cannot be opened leaves the list as it was, without a word.
  void Load();
  // Appends the records of a list text to those held, and clears Changed. Reading stops at the
  // first line that is not an id and a name (the "*end" line) or after the count.
  void Read(CTextReader& reader);
  void Write(std::FILE* file) const;
  void Write(std::string& text) const;
  // Writes the list back to "Material.set" when it has changed, warning first when someone else
  // changed the file since it was read.
  void Save();
  // Appends a material with the smallest id no record uses; a null name does nothing.
  void Add(const char* name);
  // Takes the material of that name (ignoring case) off every texture slot that carries it; the
  // record stays.
  void UnassignMaterial(const char* name);

  Dynarray<sEnvironmentMaterial> Records;
  bool Changed = false;
  // The file's modification time when it was last read or written.
  bool HasFileTime = false;
  int64_t FileTime = 0;
  char Path[kPathSize];

 private:
  // Rebuilds Path; false (with an error line) when the folder's path does not fit.
  bool BuildPath();
  // Appends a record, its name cut to the field with a warning.
  void Append(const char* name, int32_t id);
  // The file's current modification time; false when there is no file.
  bool ReadFileTime(int64_t* time) const;
};

extern CEnvironmentMaterialManager gMaterialManager;
