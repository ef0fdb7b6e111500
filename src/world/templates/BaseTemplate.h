// The template base: what every object made from a template shares (class scripts, usability,
// sound ranges, editor colour, effect strings), its ".tmpdata" file with the grouping block, and
// the file operations every template has: time stamps, renaming, copies under new names.
//
// A template is made by the registry's factory with SetDefaults already run, filled by LoadText
// on first use, and deleted by unloading or with the registry. It counts the live objects made
// from it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "world/math/MathTypes.h"
#include "world/templates/TemplatePlug.h"

class CBaseObject;
class CSoundStub;
class CTextReader;

class CBaseTemplate : public CTemplatePlug {
  ITEM_CLASS(CBaseTemplate)

  enum : int32_t { UNIQUE_NONE = 0, UNIQUE_ONE_INSTANCE = 1, UNIQUE_MORE_INSTANCES = 2 };
  static constexpr int kLastModifiedLength = 40;
  // The room the system gives the login name; a longer name counts as none.
  static constexpr size_t kLoginNameRoom = 30;
  static constexpr const char* kDefaultAuthor = "<Tobrin anonim>";

  // The file path "(null)" when none is given. The name is cut to its field: the factory refuses
  // longer names before a template is made.
  CBaseTemplate(int slotIndex, const char* internalName, const char* filePath);
  CBaseTemplate() : CBaseTemplate(0, "", nullptr) {}
  CBaseTemplate(const CBaseTemplate&) = delete;
  CBaseTemplate& operator=(const CBaseTemplate&) = delete;

  // Virtual operations, in slot order.
  int GetItemType() const override { return ITEM_TEMPLATE; }
  bool IsTemplate() const override { return true; }
  // The defaults of every template; the name, file path, slot index and author stay. Classes run
  // their base's first, then set their own kind bits and values.
  virtual void SetDefaults();
  virtual bool CanBeUnloaded() const { return !IsNullTemplatePath(FilePath); }
  virtual void LoadText() {}
  virtual void SaveText() {}
  // Only mesh templates import models.
  virtual int ImportFromFile(const char* fileName, int option) { return -1; }
  virtual const char* GetMeshName() const { return nullptr; }
  // Makes an object of the template, bound to it; the base makes none.
  virtual CBaseObject* CreateObject() { return nullptr; }
  // False when a slot already has that path or the file system refuses the rename.
  virtual bool RenameTemplateFile(const char* newPath);
  // Saves a copy under the next free internal name and file name, registers it and answers it
  // loaded; null when it cannot be saved or registered.
  virtual CBaseTemplate* SaveTemplateCopy();
  // Carries the side files to a new file path: the base's is the grouping file.
  virtual void CopyNeededFiles(const char* newPath);
  virtual void UpdateTemplate() {}
  virtual const char* GetObjectClassName() const { return "CBaseObject"; }
  virtual bool IsTemporary() const { return false; }
  // Takes the waves of the template's sound keys off the sound engine's deletion marks, so that a
  // level change keeps the waves the next level plays; only mesh templates have sound keys.
  virtual void UnmarkSounds() {}
  // Loads, along with this template, the templates its objects will make (a character's carried
  // items), so that none is read in the middle of play.
  virtual void LoadCompanionTemplates() {}
  // Sets what the template says of the sounds of its objects on their stub (a character's
  // speech positioning).
  virtual void ConfigureSoundStub(CSoundStub& stub) const {}

  // The display name: the internal name for a template without a file, else the file's base
  // name.
  std::string GetTemplateName() const;
  uint32_t GetFlags() const { return uint32_t(Type); }
  const char* GetFileTimeText() const { return FileTime; }
  // The file's last write time in universal time, or "N/A" when it cannot be examined.
  void ReadFileTime();
  // The grouping block: the lines of the template file and the side file.
  void SaveGroupingTemplate(std::string& text);
  void LoadGroupingTemplate(CTextReader& reader);
  // The general reader on a file's text: the fields up to "end-variables", then an old scripts
  // section and the grouping block. Sets the loaded flag.
  void LoadTemplateText(std::string_view text);

  // What the constructor writes into "Last_modified" for a login name.
  static std::string AuthorFromLoginName(const std::string& loginName);

  // The property block, in schema order.
  int32_t Format_version = 0;  // 3 in every file written, 0 before a file is read
  char Last_modified[kLastModifiedLength + 1] = "";
  int32_t Rendered = 2;
  float Sound_range = 200.0f;
  float Sound_small_range_in_perc = 10.0f;
  Vector Wireframe_color{0, 0, 0, 1};
  std::string LUA_initializer;
  std::string LUA_class;
  int32_t Object_usable = 0;
  int32_t Object_targetable = 0;
  int32_t Manual_targetting_only = 0;
  int32_t Object_movable = 0;
  std::string Object_class;
  int32_t Unique = UNIQUE_NONE;
  std::string Special_effects;
  int32_t Never_blend_automatically = 0;
  float Pickup_distance = 0.0f;

  // Not in the file.
  uint8_t Loaded = 0;  // the file has been read (templates without a file are born loaded)
  char FileTime[50] = "N/A";
  uint8_t UpToDate = 1;  // cleared when the template changes
  std::string GroupingText;
  std::string GroupingFilePath;
  uint8_t Prepared = 0;  // effect strings precached
  int32_t SlotIndex = 0;  // position in the registry
  int32_t UseCount = 0;   // live objects made from the template

 protected:
  // The general ".tmpdata" reader and writer that most classes use for LoadText and SaveText.
  void ReadTemplateFile();
  void WriteTemplateFile(bool keepBackup);
  // The parts of that reader and writer that the kinds with sections of their own share. The
  // reader takes the property block, an old scripts section and the grouping block, leaving the
  // word after them in `word` (empty at the end of the text); false when the text ends inside
  // the property block. The writer appends the property and grouping blocks; the text is then
  // written in place of the file and its time stamp read again.
  bool ReadTemplateSections(CTextReader& reader, char* word, size_t size);
  void WriteTemplateSections(std::string& text);
  void WriteTemplateText(const std::string& text);
  // The common create operation: count the object, bind it, answer it.
  CBaseObject* Adopt(CBaseObject* object);
};

void DescribeBaseTemplate(CSchemaBuilder<CBaseTemplate>& fields);

// The folder part of a data path, with its separator ("a\b\c.tmpdata" gives "a\b\"); empty for a
// bare name.
std::string PathFolder(const std::string& path);
// The base name of a data path: folder and extension removed.
std::string PathBaseName(const std::string& path);
