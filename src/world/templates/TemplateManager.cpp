/*
 * Owns the table of template entries and swaps each between a placeholder and a full template in
 * place. GetTemplate replaces a placeholder on first request, and UnloadTemplate turns an unused
 * template back into one, both without changing the slot number. The used slots are the first
 * Count ones, and a real template also records its own index, so code that moves an entry has to
 * keep both in step. Walks over the loaded templates share NextLoadedTemplate and its cursor, and
 * SaveUsedTemplates serves both saving and loading.
 */
#include "world/templates/TemplateManager.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "core/ChunkFile.h"
#include "core/Console.h"
#include "core/FileSystem.h"
#include "core/PakFile.h"
#include "core/ProgressScheme.h"
#include "properties/GlobalFeel.h"
#include "properties/MainFeel.h"
#include "world/manager/EffectHooks.h"
#include "world/templates/BaseTemplate.h"

CTemplateManager* gTemplateManager = nullptr;

namespace {

// At most this many characters of "Last_modified" are checked.
constexpr int kCheckedAuthorLength = 40;

// The sub-object readers keep their scenes in the template manager's cache while there is one.
const bool kSceneCacheInstalled = (gCurrentSceneCache = [] {
  // Looked up on each call, not once at static initialisation, so the answer follows
  // gTemplateManager as it is set and cleared.
  return gTemplateManager ? &gTemplateManager->SceneCache : nullptr;
}, true);

}  // namespace

CTemplateManager::~CTemplateManager() {
  for (int i = 0; i < Count; ++i) delete Slots[i];
}


// Takes ownership of the entry: it is stored, or deleted when no slot can take it, so a caller
// must not touch it after -1. With Count at 12, index -1 fills slot 12 and makes Count 13, while
// index 12 itself is refused, because only slots below Count can be replaced.
int CTemplateManager::PutTemplate(CTemplatePlug* entry, int index) {
  if (!entry) return -1;
  if (index == -1) {
    if (Count >= kSlotCount) {
      CConsole::print(1, "The template table is full (%d slots); %s is not kept", kSlotCount,
                      entry->Name);
      delete entry;
      return -1;
    }
    index = Count++;
  } else if (index < 0 || index >= Count) {
    CConsole::print(1, "No template slot %d to put %s into", index, entry->Name);
    delete entry;
    return -1;
  } else if (Slots[index] != entry) {
    // The comparison above keeps an entry that is put back into its own slot from being deleted.
    delete Slots[index];
  }
  Slots[index] = entry;
  if (entry->IsTemplate()) static_cast<CBaseTemplate*>(entry)->SlotIndex = index;
  return index;
}

CTemplatePlug* CTemplateManager::GetSlot(int index) const {
  return index >= 0 && index < Count ? Slots[index] : nullptr;
}

// A loaded template is returned at once. Otherwise the factory makes a new object from the entry's
// kind, name and path, and LoadText fills it. The old entry is deleted on success, so a pointer
// taken earlier from GetSlot for this index is then no longer valid.
CBaseTemplate* CTemplateManager::GetTemplate(int index) {
  CTemplatePlug* entry = GetSlot(index);
  if (!entry) return nullptr;
  if (entry->IsTemplate() && static_cast<CBaseTemplate*>(entry)->Loaded)
    return static_cast<CBaseTemplate*>(entry);

  gTemplatesPak.AddEntry(entry->FilePath.c_str(), true, false);
  const std::string shown =
      IsNullTemplatePath(entry->FilePath) ? std::string(entry->Name) : PathBaseName(entry->FilePath);
  if (gFileSystem.IsGamePlaying())
    CConsole::print(2, "Runtime template loading: %s (internal name: %s)", shown.c_str(),
                    entry->Name);
  CConsole::print(0, "Loading template %s (internal name: %s)", shown.c_str(), entry->Name);
  CBaseTemplate* made =
      CreateTemplateByKind(index, uint32_t(entry->Type), entry->Name, entry->FilePath.c_str());
  if (made) made->LoadText();
  if (!made || !made->Loaded) {
    // A file registered once may be gone or changed since: the slot keeps what it held.
    CConsole::print(1, "Cannot load template file.");
    // The factory has stored its new object in the slot, so the old entry must go back; otherwise
    // the slot would point at the object deleted next.
    Slots[index] = entry;
    delete made;
    return nullptr;
  }
  delete entry;
  const char* author = made->Last_modified;
  // Stops at the first character that is not a letter or digit, so a template gives at most one
  // message here; "abc_1" stops at index 3. The cast is needed because isalnum is undefined for
  // negative char values.
  for (int i = 0; i < kCheckedAuthorLength && author[i]; ++i) {
    if (!std::isalnum(static_cast<unsigned char>(author[i]))) {
      CConsole::print(2,
                      "Template [%s] ma jeden z parametrow do dupy. Prosze zapisac ten template "
                      "jeszcze raz.",
                      shown.c_str());
      break;
    }
  }
  // The slot already holds this loaded template, so a request for the same index made during this
  // call returns it instead of loading it again.
  made->LoadCompanionTemplates();
  // A template loaded on demand comes prepared like those loaded before the game.
  if (gEffectHooks.PrecacheTemplateEffects) gEffectHooks.PrecacheTemplateEffects(made);
  made->Prepared = 1;
  return made;
}

// Placeholders match too, so a name is found without loading its file. Among equal names the
// lowest slot wins.
int CTemplateManager::FindTemplateByInternalName(const char* name) const {
  if (!name) return -1;
  for (int i = 0; i < Count; ++i)
    if (Slots[i] && std::strcmp(Slots[i]->Name, name) == 0) return i;
  return -1;
}

int CTemplateManager::FindTemplateByFileName(const char* name) const {
  if (!name) return -1;
  for (int i = 0; i < Count; ++i)
    if (Slots[i] && PathBaseName(Slots[i]->FilePath) == name) return i;
  return -1;
}

int CTemplateManager::FindTemplateByPath(const char* path) const {
  if (!path) return -1;
  for (int i = 0; i < Count; ++i)
    if (Slots[i] && Slots[i]->FilePath == path) return i;
  return -1;
}

// The two numbers are counted separately: if "Red_Barrel:1" is registered but the path is free,
// "Red Barrel" gives "Red_Barrel:2" and a file named "Red_Barrel.tmpdata".
void CTemplateManager::MakeUniqueTemplateNames(const char* baseName, const char* folder,
                                               std::string& internalName,
                                               std::string& filePath) const {
  std::string base = baseName ? baseName : "";
  for (char& c : base)
    if (c == ' ') c = '_';
  std::string where = folder && *folder ? folder : "";
  if (where.empty() && gMainFeel) where = gMainFeel->GetTemplatesDirectory();
  // Every slot takes at most one number, so a free one is always found by Count + 1.
  for (int n = 1; n <= Count + 1; ++n) {
    internalName = base + ":" + std::to_string(n);
    if (FindTemplateByInternalName(internalName.c_str()) < 0) break;
  }
  filePath = where + "\\" + base + ".tmpdata";
  for (int n = 1; n <= Count + 1 && FindTemplateByPath(filePath.c_str()) >= 0; ++n)
    filePath = where + "\\" + base + "_" + std::to_string(n) + ".tmpdata";
}

bool CTemplateManager::UnloadTemplate(int index) {
  CTemplatePlug* entry = GetSlot(index);
  if (!entry || !entry->IsTemplate()) return true;
  auto* t = static_cast<CBaseTemplate*>(entry);
  if (t->UseCount != 0 || !t->CanBeUnloaded()) return false;
  // Made before the delete because its values are read from the template.
  Slots[index] = new CTemplatePlug(uint32_t(t->Type), t->Name, t->Version, t->FilePath.c_str());
  delete t;
  return true;
}

// Higher entries move down by one: with Count 5, deleting slot 2 moves slots 3 and 4 to 2 and 3
// and leaves Count 4. An index kept from before for a higher slot then means another entry.
void CTemplateManager::DeleteTemplate(int index) {
  if (!GetSlot(index)) return;
  delete Slots[index];
  for (int i = index; i + 1 < Count; ++i) {
    Slots[i] = Slots[i + 1];
    if (Slots[i]->IsTemplate()) static_cast<CBaseTemplate*>(Slots[i])->SlotIndex = i;
  }
  Slots[--Count] = nullptr;
}

void CTemplateManager::UpdateAllTemplates() {
  int cursor = 0;
  while (CBaseTemplate* t = NextLoadedTemplate(&cursor)) t->UpdateTemplate();
}

void CTemplateManager::PrepareAllTemplates(bool force) {
  // The common strings first: every template's own string may hand over to them.
  if (gEffectHooks.PrecacheEffectString && gGlobalFeel) {
    gEffectHooks.PrecacheEffectString(gGlobalFeel->Special_effects.c_str());
    gEffectHooks.PrecacheEffectString(gGlobalFeel->Damage_effects.c_str());
  }
  int cursor = 0;
  while (CBaseTemplate* t = NextLoadedTemplate(&cursor)) {
    if (!force && t->Prepared) continue;
    if (gEffectHooks.PrecacheTemplateEffects) gEffectHooks.PrecacheTemplateEffects(t);
    t->Prepared = 1;
  }
}

int CTemplateManager::CountLoadedTemplates() const {
  int loaded = 0;
  int cursor = 0;
  while (NextLoadedTemplate(&cursor)) ++loaded;
  return loaded;
}

CBaseTemplate* CTemplateManager::NextLoadedTemplate(int* cursor) const {
  for (; *cursor >= 0 && *cursor < Count; ++*cursor) {
    CTemplatePlug* entry = Slots[*cursor];
    if (entry && entry->IsTemplate() && static_cast<CBaseTemplate*>(entry)->Loaded) {
      // The return skips the loop's own increment; without this step the next call would yield the
      // same template again.
      ++*cursor;
      return static_cast<CBaseTemplate*>(entry);
    }
  }
  return nullptr;
}

void CTemplateManager::ReportLoadingDone() { gProgress.StartBlock(PB_FINISH_TEMPLATES, Count); }

void CTemplateManager::ReportStatistics() const {
  int loaded = 0, temporary = 0, referenced = 0;
  int cursor = 0;
  while (CBaseTemplate* t = NextLoadedTemplate(&cursor)) {
    ++loaded;
    if (t->IsTemporary()) ++temporary;
    if (t->UseCount != 0) ++referenced;
  }
  CConsole::print(0, "All registered templates: %d", Count);
  CConsole::print(0, "Loaded templates: %d", loaded);
  CConsole::print(0, "Temporary templates: %d", temporary);
  CConsole::print(0, "Referenced templates: %d", referenced);
}

void CTemplateManager::SaveUsedTemplates(CChunkFile& file) {
  // The smallest "tpl=" item is its 8-byte header.
  constexpr long kSmallestItem = 8;
  if (file.GetMode() == CChunkFile::MODE_WRITE) {
    // The count goes in when the chunk is begun, so the templates are gathered before the first
    // item is written.
    std::vector<CBaseTemplate*> used;
    for (int i = 0; i < Count; ++i) {
      if (!Slots[i] || !Slots[i]->IsTemplate()) continue;
      auto* t = static_cast<CBaseTemplate*>(Slots[i]);
      if (t->Loaded && !t->IsTemporary() && t->UseCount > 0) used.push_back(t);
    }
    uint32_t count = uint32_t(used.size());
    file.BeginCountedChunk("TPLS", &count);
    gProgress.StartBlock(PB_TEMPLATES, int32_t(count));
    for (CBaseTemplate* t : used) {
      file.ItemTemplateRef("tpl=", &t);
      gProgress.NextElement();
    }
    file.EndChunk("TPLS");
    return;
  }
  uint32_t count = 0;
  file.BeginCountedChunk("TPLS", &count);
  // Checked before the loop runs on it: with 80 bytes left, 10 items are the limit and a count of
  // 11 reads none.
  if (count > uint64_t(file.BytesLeft() / kSmallestItem)) {
    CConsole::print(1, "Templates: a count of %u does not fit the saved chunk; none read", count);
    count = 0;
  }
  for (uint32_t i = 0; i < count; ++i) {
    CBaseTemplate* t = nullptr;
    file.ItemTemplateRef("tpl=", &t);
  }
  file.EndChunk("TPLS");
}
