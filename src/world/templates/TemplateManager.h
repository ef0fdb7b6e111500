// The template registry: one table of slots, each holding a real template or a placeholder that
// records only the header of its file, so that thousands of template files register cheaply and
// are read in full only when first asked for. It also holds the factory that makes a template of
// a kind and the thirteen built-in templates.
//
// One instance, made by start-up (which names it gTemplateManager) and deleted at shutdown. Main
// thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "mesh/SceneCache.h"

class CBaseTemplate;
class CChunkFile;
class CTemplatePlug;

class CTemplateManager {
 public:
  static constexpr int kSlotCount = 10000;
  // Registration stops short of the last slot.
  static constexpr int kMaxRegistered = 9999;

  CTemplateManager() = default;
  virtual ~CTemplateManager();  // deletes every slot's entry
  CTemplateManager(const CTemplateManager&) = delete;
  CTemplateManager& operator=(const CTemplateManager&) = delete;

  // Empties the table and makes the built-in templates into slots 0 to 12.
  void RegisterBuiltinTemplates();
  // Makes a template of the kind, with SetDefaults run, and stores it in the slot (the entry
  // there is replaced, not deleted); null for a kind the factory does not know or a name longer
  // than a template holds. The count is not changed.
  CBaseTemplate* CreateTemplateByKind(int index, uint32_t kind, const char* internalName,
                                      const char* filePath);
  // The optimiser's factory: a template of the kind with no name, no file and SetDefaults run,
  // stored nowhere; null for billboards, patches and kinds the factory does not know.
  static CBaseTemplate* CreateBlankTemplateByKind(uint32_t kind);
  // The factory at the next slot, counted when a template was made.
  CBaseTemplate* AddTemplate(uint32_t kind, const char* internalName, const char* filePath);
  // Stores the entry in the slot (deleting what was there) or, for -1, in a new slot at the end;
  // a real template learns its slot. The slot, or -1 (the entry deleted) when there is no room.
  int PutTemplate(CTemplatePlug* entry, int index);

  // Registers every template file of the folder tree (in the game's start mode, every entry of
  // the templates archive below it), with or without the duplicate check.
  void RegisterTemplate(const char* folder, bool checkDuplicates);
  // Registers one file as a placeholder: its slot, or -1 when its header cannot be read.
  int RegisterTemplateFile(const char* filePath, bool checkDuplicates);
  // The file's four header records; false when the file cannot be opened or they do not match.
  static bool ReadTemplateHeader(const char* filePath, uint32_t* kind, std::string* internalName,
                                 int32_t* version);
  // The same on a header's text.
  static bool ParseTemplateHeader(const char* shownPath, const char* text, size_t size,
                                  uint32_t* kind, std::string* internalName, int32_t* version);

  // The template of a slot, made and read on first use; null for no slot or a template that
  // cannot be made or read.
  CBaseTemplate* GetTemplate(int index);
  // What a slot holds, placeholder or template; null outside the used slots.
  CTemplatePlug* GetSlot(int index) const;
  int GetCount() const { return Count; }

  // Lookups compare exactly, case included; -1 when nothing matches.
  int FindTemplateByInternalName(const char* name) const;
  int FindTemplateByFileName(const char* name) const;  // the file's base name
  int FindTemplateByPath(const char* path) const;
  // Names for a new template from a base name (blanks become "_") in a folder (the templates
  // folder when none): the first free "<base>:<n>" from 1, and "<folder>\<base>.tmpdata", or the
  // first free "<folder>\<base>_<n>.tmpdata" when that path is taken.
  void MakeUniqueTemplateNames(const char* baseName, const char* folder, std::string& internalName,
                               std::string& filePath) const;

  // Turns an unused, loaded template back into a placeholder; false when it is in use or
  // cannot be unloaded.
  bool UnloadTemplate(int index);
  // Removes a slot and closes the gap.
  void DeleteTemplate(int index);

  // The saved game's "TPLM" content, written or read as the file's mode is: the counted chunk
  // "TPLS" with a "tpl=" reference per loaded, non-temporary template in use, in slot order.
  // Reading loads every template named, so the objects read next find them ready.
  void SaveUsedTemplates(CChunkFile& file);

  void UpdateAllTemplates();
  int CountLoadedTemplates() const;
  // From the cursor's slot on, the next real, loaded template; the cursor is left behind it.
  CBaseTemplate* NextLoadedTemplate(int* cursor) const;
  // Prepares every loaded template not prepared yet (every one when forced).
  void PrepareAllTemplates(bool force);
  void ReportLoadingDone();
  void ReportStatistics() const;

  // The last dotXSI scene and the last ".xs" file whose objects templates were built from
  // (mesh/SceneCache.h): the cache of the sub-object readers while this is the template manager.
  const std::string& GetXsiCacheName() const { return SceneCache.xsiName; }
  CXsiScene* GetXsiCacheModel() const { return SceneCache.xsi.get(); }
  const std::string& GetXsCacheName() const { return SceneCache.xsName; }
  CXsFile* GetXsCacheModel() const { return SceneCache.xs.get(); }
  sSceneCache SceneCache;

 private:
  void RegisterFolderFromDisk(const std::string& folder, bool checkDuplicates);
  void RegisterFolderFromArchive(const char* folder, bool checkDuplicates);

  CTemplatePlug* Slots[kSlotCount] = {};
  int Count = 0;
};

extern CTemplateManager* gTemplateManager;  // null before start-up stage 1 and after the release
