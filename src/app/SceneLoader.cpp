#include "app/SceneLoader.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <strings.h>
#include <unordered_map>

#include "app/Game.h"
#include "app/SavedGame.h"
#include "app/Startup.h"
#include "core/ChunkFile.h"
#include "core/Console.h"
#include "core/DistReport.h"
#include "core/FileSystem.h"
#include "core/FileUtilities.h"
#include "core/PakFile.h"
#include "core/TextReader.h"
#include "platform/Ascii.h"
#include "platform/Platform.h"
#include "properties/CategoryTable.h"
#include "properties/EnvironmentMaterialManager.h"
#include "properties/FeelManager.h"
#include "properties/MainFeel.h"
#include "properties/SceneMainFeel.h"
#include "properties/PropertySchema.h"
#include "render/Camera.h"
#include "render/TextureManager.h"
#include "terrain/Terrain.h"
#include "world/BaseTemplate.h"
#include "world/ObjectManager.h"
#include "world/Scene.h"
#include "world/TemplateManager.h"

CSceneLoader gSceneLoader;
CCamera* gSceneCameras[kSceneCameraRows * kSceneCameraColumns] = {};

namespace {

constexpr size_t kWordSize = 256;
constexpr size_t kLayerNameSize = 1024;
constexpr size_t kSkippedLine = 255;
// A scene text larger than this is refused rather than read into memory.
constexpr long kMaxSceneText = 256L * 1024 * 1024;
// The terrain's texture list of a scene text; a larger count is a broken file.
constexpr int kMaxTerrainTextures = 4096;
constexpr int kLastCameraType = 6;

void SkipRestOfLine(CTextReader& reader) {
  std::string rest;
  reader.ReadRestOfLine(rest, kSkippedLine);
}

// "%d" of the whole next word; false (and nothing set) for a missing word or one that is not
// wholly a number in the int range.
bool ReadNumber(CTextReader& reader, int& value) {
  char word[kWordSize];
  if (!reader.ReadWord(word, sizeof word)) return false;
  char* end = nullptr;
  errno = 0;
  const long number = std::strtol(word, &end, 10);
  if (end == word || *end != '\0' || errno == ERANGE || number < INT_MIN || number > INT_MAX)
    return false;
  value = int(number);
  return true;
}

// A number line that cannot be read is skipped whole, so nothing unset is used.
bool ReadNumbers(CTextReader& reader, const char* keyword, int* values, int count) {
  for (int i = 0; i < count; ++i) {
    if (!ReadNumber(reader, values[i])) {
      CConsole::print(1, "Error: scene line '%s' has no valid number; line skipped.", keyword);
      SkipRestOfLine(reader);
      return false;
    }
  }
  return true;
}

// Skips an item block word by word up to its "end-variables".
void SkipFields(CTextReader& reader) {
  char word[kWordSize];
  while (reader.ReadWord(word, sizeof word) && std::strcmp(word, "end-variables") != 0) {
  }
}

// Tree order without recursion: a scene file may nest objects as deep as it likes.
template <typename Visit>
void WalkScene(CObjectManager* manager, Visit&& visit) {
  CBaseObject* root = manager->GetScene();
  for (CBaseObject* o = root; o; o = NextObjectDowntree(o, root)) visit(o);
}

// The loader's transfer list is handed down to every world it makes.
void InstallEmptyObjectManager(Dynarray<CBaseObject*>* transferList) {
  delete gObjectManager;
  gObjectManager = new CObjectManager;
  gObjectManager->TransferList = transferList;
  gObjectManager->Init();
}

bool IsLoadedTemplateInUse(const CTemplatePlug* entry) {
  return entry && entry->IsTemplate() && static_cast<const CBaseTemplate*>(entry)->Loaded &&
         static_cast<const CBaseTemplate*>(entry)->UseCount != 0;
}

// A scene read or write shows the console with its state text for its duration.
void BeginConsoleBlock(const char* state, const char* path) {
  if (gConsole) {
    gConsole->AutoShow(true);
    gConsole->PushStateString(state);
  }
  CConsole::print("");
  CConsole::print("Opening scene %s", path);
}

void EndConsoleBlock() {
  if (gConsole) {
    gConsole->PopStateString();
    gConsole->AutoShow(false);
  }
}

}  // namespace

void UpdateCurrentSceneSettings(CSceneMainFeel& section) {
  SetWaterDepthFade(section.Water_alpha_scale, section.Water_alpha_bias);
  CObjectManager* manager = gObjectManager;
  if (!manager || !gTextureManager) return;
  auto inSlots = [](int index) {
    return index > 0 && index < int(gTextureManager->Slots.size());
  };
  if (inSlots(manager->WaterPass2Texture)) {
    gTextureManager->Slots[manager->WaterPass2Texture].Release();
    gTextureManager->Slots[manager->WaterPass2Texture].FreeImage();
  }
  manager->WaterPass2Texture = 0;
  if (section.Water_pass2_texture[0] == '\0') return;
  const int slot = gTextureManager->Register(section.Water_pass2_texture, 0);
  const int loaded = gTextureManager->Load(slot, 0);
  manager->WaterPass2Texture = loaded > 0 ? loaded : 0;
  // Bound once, so that the texture stays loaded while the scene lasts.
  if (inSlots(manager->WaterPass2Texture))
    gTextureManager->Slots[manager->WaterPass2Texture].Bind();
}

namespace {
// Set before any section is read: every "Current scene" update passes through it.
const bool kCurrentSceneHooked = (CSceneMainFeel::UpdateHook = UpdateCurrentSceneSettings, true);
}  // namespace

void ClearSceneCameras() {
  for (CCamera*& camera : gSceneCameras) {
    delete camera;
    camera = nullptr;
  }
}

bool CSceneLoader::ReadSceneText(CTextReader& reader) {
  CObjectManager* manager = gObjectManager;
  char word[kWordSize];
  if (!reader.ReadWord(word, sizeof word) || std::strcmp(word, "scene") != 0) return false;

  int templateCount = -1, objectCount = -1, templateCounter = 0, objectBlocks = 0;
  bool inObject = false, duplicateID = false;
  int objectID = 0;
  CBaseObject* current = nullptr;
  std::string templateName;
  TerrainTextures.clear();
  FreeSpaceMapDefined = false;
  // Ids seen so far, the first object of each: a walk of the tree per line would make reading
  // quadratic in the object count.
  std::unordered_map<uint32_t, CBaseObject*> byID;
  WalkScene(manager, [&](CBaseObject* o) { byID.emplace(o->id, o); });
  auto findByID = [&](uint32_t id) -> CBaseObject* {
    auto found = byID.find(id);
    return found == byID.end() ? nullptr : found->second;
  };

  while (reader.ReadWord(word, sizeof word)) {
    if (std::strcmp(word, ";") == 0) {
      inObject = false;
      SkipRestOfLine(reader);
    } else if (std::strcmp(word, "scene-id") == 0) {
      char id[kWordSize];
      if (reader.ReadWord(id, sizeof id)) manager->SceneID.assign(id, strnlen(id, 27));
    } else if (std::strcmp(word, "object-count") == 0) {
      if (ReadNumbers(reader, word, &objectCount, 1) && templateCount == -1)
        templateCount = objectCount;
    } else if (std::strcmp(word, "template-count") == 0) {
      ReadNumbers(reader, word, &templateCount, 1);
    } else if (std::strcmp(word, "Format-version") == 0) {
      int version = 0;
      ReadNumbers(reader, word, &version, 1);
    } else if (std::strcmp(word, "terrain") == 0) {
      int count = 0;
      if (!ReadNumbers(reader, word, &count, 1)) continue;
      if (count < 0 || count > kMaxTerrainTextures) {
        CConsole::print(1, "Error: scene terrain lists %d textures; list skipped.", count);
        continue;
      }
      for (int i = 0; i < count && reader.ReadWord(word, sizeof word); ++i)
        TerrainTextures.push_back(word);
    } else if (std::strcmp(word, "using-template") == 0) {
      inObject = false;
      char name[kWordSize], lastModified[kWordSize];
      int numbers[2];
      if (!reader.ReadWord(name, sizeof name)) break;
      if (!ReadNumbers(reader, word, numbers, 2)) continue;
      if (!reader.ReadWord(lastModified, sizeof lastModified)) break;
      const int slot = gTemplateManager ? gTemplateManager->FindTemplateByInternalName(name) : -1;
      if (slot < 0) {
        CConsole::print(1, "ERROR: Cannot load template (file not found). Internal name: %s",
                        name);
      } else if (CBaseTemplate* t = gTemplateManager->GetTemplate(slot)) {
        if (t->GetFlags() != uint32_t(numbers[0])) {
          CConsole::print(2,
                          "Warning: New version of template %s (internal name: %s) is of "
                          "incompatible type with version used in scene",
                          t->GetTemplateName().c_str(), name);
        } else if (t->Version != numbers[1]) {
          CConsole::print(2,
                          "Warning: Currently used version of template %s (internal name: %s) "
                          "is %d. Scene used version %d. Editor will apply currently used "
                          "version of template to all its instances.",
                          t->GetTemplateName().c_str(), name, t->Version, numbers[1]);
        }
        if (!t->IsTemporary()) manager->SceneTemplates.Add(t, true);
      }
      // A count of 0 (a root-only scene) or a missing count line shows no progress.
      if (templateCount > 0 && gConsole)
        gConsole->ShowProgress(float(templateCounter) * 25.0f / float(templateCount));
      ++templateCounter;
    } else if (std::strcmp(word, "object") == 0) {
      if (!ReadNumbers(reader, word, &objectID, 1)) {
        inObject = false;
        continue;
      }
      inObject = true;
      if (objectID == 0) {
        current = manager->GetScene();
      } else if (findByID(uint32_t(objectID))) {
        CConsole::print(2, "Warning. Object with id= '%d', already exist.", objectID);
        duplicateID = true;
      }
    } else if (std::strcmp(word, "Freespace-map-defined") == 0) {
      FreeSpaceMapDefined = true;
    } else if (inObject && std::strcmp(word, "based-on-template") == 0) {
      if (reader.ReadWord(word, sizeof word)) templateName = word;
    } else if (inObject && std::strcmp(word, "parent") == 0) {
      int parentID = 0;
      if (!ReadNumbers(reader, word, &parentID, 1)) continue;
      // The root is the only object 0: a "parent" line in its block makes no second one.
      if (objectID == 0) continue;
      CBaseObject* parent = findByID(uint32_t(parentID));
      CBaseObject* made =
          parent ? manager->SpawnObjectByTemplateName(templateName.c_str(), parent) : nullptr;
      if (!made) {
        inObject = false;
        continue;
      }
      // A second "parent" line in one block makes a second object of the same id.
      if (findByID(uint32_t(objectID))) duplicateID = true;
      made->SetID(uint32_t(objectID));
      byID.emplace(made->id, made);
      current = made;
    } else if (inObject && std::strcmp(word, "variables") == 0) {
      if (!current) {
        SkipFields(reader);
        continue;
      }
      CPropertySchema::ReadFields(current, reader);
      if (objectBlocks == 0) CConsole::print("Loading objects...");
      ++objectBlocks;
      if (objectCount > 0 && gConsole)
        gConsole->ShowProgress(25.0f + 25.0f * float(objectBlocks) / float(objectCount));
      current->UpdateLocation();
      current->UpdateProperties();
    } else if (std::strcmp(word, "settings") == 0) {
      if (gFeelManager) {
        gFeelManager->ReadSections(reader);
      } else {
        while (reader.ReadWord(word, sizeof word) && std::strcmp(word, "end-settings") != 0) {
        }
      }
    } else if (std::strcmp(word, "layer") == 0) {
      char name[kLayerNameSize];
      int flags[2];
      if (!reader.ReadWord(name, sizeof name)) break;
      if (!ReadNumbers(reader, word, flags, 2)) continue;
      const int index = strcasecmp(name, "default") == 0 ? 0 : manager->AddLayer(name);
      manager->SetLayerHidden(index, flags[0] != 0);
      manager->SetLayerFrozen(index, flags[1] != 0);
    } else if (std::strcmp(word, "cameras") == 0 || std::strcmp(word, "end-cameras") == 0) {
    } else if (std::strcmp(word, "camera") == 0) {
      int numbers[3];
      if (!ReadNumbers(reader, word, numbers, 3)) continue;
      const int row = numbers[0], column = numbers[1], type = numbers[2];
      if (type < 1 || type > kLastCameraType) continue;  // no camera: the block is skipped
      auto* camera = new CCamera(0, 0);
      camera->cameraType = type;
      CPropertySchema::ReadFields(camera, reader);
      camera->cameraType = type;
      // Row and column are checked one by one: row x 5 + column alone may land in the table.
      const bool inTable = row >= 0 && row < kSceneCameraRows && column >= 0 &&
                           column < kSceneCameraColumns;
      const bool kept = inTable && Mode == 0 && !gFileSystem.IsGameMode();
      if (kept) {
        CCamera*& entry = gSceneCameras[row * kSceneCameraColumns + column];
        delete entry;
        entry = camera;
      } else {
        delete camera;
      }
    } else {
      SkipRestOfLine(reader);
    }
  }

  manager->ResetObjectIDCounter();
  if (duplicateID) RenumberDuplicateIDs(manager);
  std::vector<CBaseObject*> objects;
  WalkScene(manager, [&](CBaseObject* o) { objects.push_back(o); });
  for (CBaseObject* o : objects)
    if (!o->groupMember) o->CreateGroupMembers();
  WalkScene(manager, [](CBaseObject* o) { o->UpdateProperties(); });
  return true;
}

void CSceneLoader::RenumberDuplicateIDs(CObjectManager* manager) {
  std::vector<CBaseObject*> objects;
  WalkScene(manager, [&](CBaseObject* o) { objects.push_back(o); });
  for (CBaseObject* o : objects) {
    for (CBaseObject* other = manager->FindObjectByID(o->id); other && other != o;
         other = manager->FindObjectByID(o->id)) {
      CConsole::print(3, "Found object %s with duplicated ID", other->Name);
      other->SetID(CObjectManager::TakeNextObjectID());
    }
  }
}

bool CSceneLoader::ReadSceneFile(const char* path, int kind) {
  BeginConsoleBlock("LOAD SCENE", path);
  ClearSceneCameras();
  InstallEmptyObjectManager(&TransferList);

  // In the game's start mode the scene text is the scenes archive's entry.
  const bool gameStart = gFileSystem.IsGameMode();
  const std::string file = std::string(path) + (gameStart ? "\\scene.scb" : "\\scene.sce");
  std::string text;
  bool ok = false;
  bool found = false;
  if (gameStart) {
    // The archive keeps the text compressed: it is expanded into a temporary of the user
    // folder, read whole and removed.
    const std::string temporary = Sys_MakeTempFile("scenezip");
    found = !temporary.empty() && gScenesPak.ExtractEntry(file.c_str(), temporary.c_str()) &&
            gFileSystem.ReadWhole(nullptr, temporary.c_str(), kMaxSceneText, text);
    if (!temporary.empty()) std::remove(temporary.c_str());
  } else {
    found = gFileSystem.ReadWhole(nullptr, file.c_str(), kMaxSceneText, text);
  }
  if (!found) {
    CConsole::print(1, "Error: scene %s not found.", path);
  } else {
    CTextReader reader(text);
    ok = ReadSceneText(reader);
    CConsole::print("Closing scene file %s", file.c_str());
  }
  if (!ok) {
    CurrentScene[0] = '\0';
    gObjectManager->Destroy();
    InstallEmptyObjectManager(&TransferList);
  }
  EndConsoleBlock();
  gObjectManager->ResetObjectIDCounter();
  return ok;
}

std::string CSceneLoader::WriteSceneText(const char* path, int kind) {
  CObjectManager* manager = gObjectManager;
  std::string text;
  char line[1200];
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  text += "scene\n";
  snprintf(line, sizeof line, "; file %s\n; version %.1f\n; date %d-%d-%d %d:%d\n; user %.255s\n",
           path, 0.5, local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
           local.tm_min, Sys_GetLoginName().c_str());
  text += line;
  if (kind == 0 || kind == 1 || kind == 4) {
    snprintf(line, sizeof line, "%04d%04d%04d%04d%04d%04d", local.tm_year + 1900,
             local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    manager->SceneID = line;
    text += "scene-id " + manager->SceneID + "\n";
  }
  int objects = 0;
  WalkScene(manager, [&](CBaseObject*) { ++objects; });
  int templates = 0;
  const int slots = gTemplateManager ? gTemplateManager->GetCount() : 0;
  for (int i = 0; i < slots; ++i)
    if (IsLoadedTemplateInUse(gTemplateManager->GetSlot(i))) ++templates;
  snprintf(line, sizeof line, "object-count %d\nFormat-version %d\ntemplate-count %d\n",
           objects - 1, 2, templates);
  text += line;
  for (int i = 0; i < slots; ++i) {
    const CTemplatePlug* entry = gTemplateManager->GetSlot(i);
    if (!IsLoadedTemplateInUse(entry)) continue;
    const auto* t = static_cast<const CBaseTemplate*>(entry);
    snprintf(line, sizeof line, "using-template %s %d %d %s\n", t->Name, t->Type, t->Version,
             t->Last_modified[0] ? t->Last_modified : "-");
    text += line;
  }
  text += "terrain\n";
  snprintf(line, sizeof line, "\t%d\n", int(TerrainTextures.size()));
  text += line;
  for (const std::string& name : TerrainTextures) text += "\t" + name + "\n";
  text += "end-terrain\nFreespace-map-defined\n";
  for (int i = 0; i < manager->Layers.count; ++i) {
    const sLayer& layer = manager->Layers[i];
    snprintf(line, sizeof line, "layer %.1023s %d %d\n",
             layer.name.empty() ? "-" : layer.name.c_str(), layer.hidden ? 1 : 0,
             layer.frozen ? 1 : 0);
    text += line;
  }
  WalkScene(manager, [&](CBaseObject* o) {
    // Group members and what effects make are made again from their owners.
    if (o->groupMember) return;
    snprintf(line, sizeof line, "object %d\n", int(o->id));
    text += line;
    if (o->Template) text += std::string("  based-on-template ") + o->Template->Name + "\n";
    if (o->belongsTo) {
      snprintf(line, sizeof line, "  parent %d\n", int(o->belongsTo->id));
      text += line;
    }
    text += "  variables\n";
    o->GetSchema()->WriteFields(o, text);
    text += "  end-variables\n";
  });
  text += "\n\ncameras\n";
  for (int row = 0; row < kSceneCameraRows; ++row) {
    for (int column = 0; column < kSceneCameraColumns; ++column) {
      const CCamera* camera = gSceneCameras[row * kSceneCameraColumns + column];
      if (!camera) continue;
      snprintf(line, sizeof line, "   camera %d %d %d\n", row, column, camera->cameraType);
      text += line;
      camera->GetSchema()->WriteFields(camera, text);
      text += "  end-variables\n";
    }
  }
  text += "end-cameras\nsettings\n";
  if (gFeelManager) gFeelManager->WriteSections(text, FEEL_SCENE);
  text += "end-settings\n";
  return text;
}

bool CSceneLoader::SaveScene(const char* path, int kind) {
  BeginConsoleBlock("SAVE SCENE", path);
  bool saved = false;
  if (path[0] != '\0' && gObjectManager) {
    const std::string file = std::string(path) + (kind == 4 ? "\\scene.scb" : "\\scene.sce");
    MakePathFolders(file.c_str());
    if (FileExists(file.c_str())) BackupFile(gFileSystem.GetDataRoot().c_str(), file.c_str());
    const std::string text = WriteSceneText(path, kind);
    saved = gFileSystem.WriteAtomically(file.c_str(), text.data(), text.size());
    CConsole::print("Closing scene file %s", file.c_str());
    if (saved) {
      const std::string local = std::string(path) + "\\_local.lua";
      if (!FileExists(local.c_str())) {
        const std::string script = "\n-- scripts for scene " + std::string(path) + "\n\n\n";
        gFileSystem.WriteAtomically(local.c_str(), script.data(), script.size());
      }
      if (kind == 0 || kind == 1 || kind == 4)
        snprintf(CurrentScene, sizeof CurrentScene, "%s", path);
      CConsole::print("Scene saved successfully");
    } else {
      CConsole::print(1, "Error: scene %s could not be written.", file.c_str());
    }
  }
  EndConsoleBlock();
  return saved;
}

void CSceneLoader::DeleteScene() {
  if (gConsole) gConsole->PushStateString("DELETE SCENE");
  UsedTemplates.Clear();
  TemporaryTemplates.Clear();
  const int slots = gTemplateManager ? gTemplateManager->GetCount() : 0;
  for (int i = 0; i < slots; ++i) {
    const CTemplatePlug* entry = gTemplateManager->GetSlot(i);
    if (!entry || !entry->IsTemplate()) continue;
    const auto* t = static_cast<const CBaseTemplate*>(entry);
    if (t->Loaded && t->IsTemporary())
      if (CBaseTemplate* loaded = gTemplateManager->GetTemplate(i))
        TemporaryTemplates.Add(loaded, true);
  }
  if (gObjectManager) {
    for (int i = 0; i < gObjectManager->SceneTemplates.count; ++i)
      UsedTemplates.Add(gObjectManager->SceneTemplates[i], true);
    gObjectManager->SceneTemplates.Clear();
    gObjectManager->Destroy();
    delete gObjectManager;
  }
  if (gConsole) gConsole->PopStateString();
  gObjectManager = nullptr;
}

namespace {

// Unloads the temporary templates and takes their slots out of the registry, highest slot first
// so that the slots still to come keep their numbers.
int RemoveTemporaryTemplates(Dynarray<CBaseTemplate*>& templates) {
  if (!gTemplateManager) return 0;
  std::vector<int> slots;
  for (int i = 0; i < templates.count; ++i) slots.push_back(templates[i]->SlotIndex);
  std::sort(slots.rbegin(), slots.rend());
  int removed = 0;
  for (int slot : slots) {
    if (!gTemplateManager->UnloadTemplate(slot)) continue;
    gTemplateManager->DeleteTemplate(slot);
    ++removed;
  }
  templates.Clear();
  return removed;
}

}  // namespace

void DistReportAddSoundFile(const char* name) {
  const char* folder = gMainFeel ? gMainFeel->GetSoundsDirectory() : "";
  const bool rooted = name[0] == '\\' || name[0] == '/';
  DistReportAddFile((std::string(folder) + (rooted ? "" : "\\") + name).c_str());
}

void DistReportAddSettingsFiles() {
  DistReportAddFile(gCategoryTable.Path);
  DistReportAddFile(gStandardSettingsPath.c_str());
  DistReportAddFile(gMaterialManager.Path);
  if (gTextureManager)
    for (int slot = 0; slot < 10; ++slot) gTextureManager->ReportSourceFile(slot);
}

std::string PathToFlatName(const std::string& path) {
  // The part below the scenes folder names the level; its separators become underscores.
  const std::string scenes = gMainFeel ? gMainFeel->GetScenesDirectory() : "";
  std::string flat = path;
  if (!scenes.empty() && path.size() > scenes.size() &&
      (path[scenes.size()] == '\\' || path[scenes.size()] == '/') &&
      EqualsNoCase(std::string_view(path).substr(0, scenes.size()), scenes))
    flat = path.substr(scenes.size() + 1);
  for (char& c : flat)
    if (c == '\\' || c == '/' || c == ':') c = '_';
  return flat;
}

void CSceneLoader::UnloadUnusedTemplates() {
  const int used = UsedTemplates.count;
  int unloaded = 0;
  if (gTemplateManager)
    for (int i = 0; i < UsedTemplates.count; ++i)
      if (gTemplateManager->UnloadTemplate(UsedTemplates[i]->SlotIndex)) ++unloaded;
  const int removed = RemoveTemporaryTemplates(TemporaryTemplates);
  CConsole::print("Template unloader: %d used, %d unloaded, %d removed, %d remain", used,
                  unloaded + removed, removed,
                  gTemplateManager ? gTemplateManager->CountLoadedTemplates() : 0);
  UsedTemplates.Clear();
}

void CSceneLoader::UnloadTemporaryTemplates() {
  const int removed = RemoveTemporaryTemplates(TemporaryTemplates);
  CConsole::print("Temporary template unloader: %d unloaded, %d removed, %d remain", removed,
                  removed, gTemplateManager ? gTemplateManager->CountLoadedTemplates() : 0);
}

void CSceneLoader::UpdateSceneData(bool loaded) {
  if (loaded && gSceneMainFeel) gSceneMainFeel->UpdateProperties();
}

void CSceneLoader::SaveLoadState(CChunkFile& file) {
  // One byte either way; a stored byte other than 0 reads as paused.
  uint8_t paused = PauseToRestore ? 1 : 0;
  file.Item("lsGP", &paused, 1);
  PauseToRestore = paused != 0;
}

bool CSceneLoader::ClearScene() {
  DeleteScene();
  InstallEmptyObjectManager(&TransferList);
  gObjectManager->ResetObjectIDCounter();
  CurrentScene[0] = '\0';
  UnloadUnusedTemplates();
  UpdateSceneData(true);
  return true;
}

bool CSceneLoader::LoadScene(const char* path, int kind) {
  CConsole::print("%s", std::string(74, '-').c_str());
  CConsole::print("--------- Loading scene %s", path);
  CConsole::print("%s", std::string(74, '-').c_str());
  DeleteScene();
  if ((kind != 2 && std::strcmp(path, CurrentScene) != 0) || kind == 3)
    UnloadTemporaryTemplates();
  const bool loaded = ReadSceneFile(path, kind);
  UnloadUnusedTemplates();
  if (kind == 0) {
    if (loaded) {
      snprintf(CurrentScene, sizeof CurrentScene, "%s", path);
      DistReportAddSettingsFiles();
    } else {
      CurrentScene[0] = '\0';
    }
  }
  UpdateSceneData(loaded);
  return loaded;
}

std::string CSceneLoader::SaveFolder(const char* name) {
  if (!name || !Sys_IsPlainName(name)) return std::string();
  return Sys_GetUserFolder() + "/saves/" + name;
}

bool CSceneLoader::SaveLoadGame(bool save, const char* name) {
  return ::SaveLoadGame(save ? 0 : 1, gGame.PauseTime, name);
}

void CSceneLoader::SaveGame(const char* name, bool quick) {
  // A named save must be a plain name, so it can only fill its own folder below "saves".
  if (name[0] != '\0' && SaveFolder(name).empty()) {
    CConsole::print(1, "Error: '%s' is not a valid save name; nothing saved.", name);
    return;
  }
  gGame.SetLoadingState(1);
  SaveCopyPending = true;
  PauseToRestore = gGame.Paused;
  gGame.PauseGame(true, false);
  SaveLoadGame(true, "-(MAIN)-");
  std::string level;
  if (quick) {
    level = "Quicksave";
  } else if (gSceneMainFeel && !gSceneMainFeel->Identyfikator_nazwy_levelu.empty()) {
    level = gSceneMainFeel->Identyfikator_nazwy_levelu;
  } else {
    level = PathBaseName(CurrentScene);
    level = level.substr(0, level.rfind('.'));
  }
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char date[64] = "", time[64] = "";
  std::strftime(date, sizeof date, "%x", &local);
  std::strftime(time, sizeof time, "%X", &local);
  const std::string parameters = level + "\n" + date + "\n" + time + "\n";
  gFileSystem.WriteAtomically((gCurrentSaveFolder + "/saveparm.txt").c_str(), parameters.data(),
                              parameters.size());
  FinishSave(name);
  gGame.SetLoadingState(0);
}

void CSceneLoader::FinishSave(const char* name) {
  // The empty name saves into the current save alone: there is no folder to copy it to.
  if (SaveCopyPending && name && name[0] != '\0') {
    const std::string folder = SaveFolder(name);
    if (!folder.empty()) {
      Sys_MakeFolders(Sys_GetUserFolder() + "/saves");
      CopyTree(gCurrentSaveFolder.c_str(), folder.c_str());
    }
  }
  SaveCopyPending = false;
  gGame.PauseGame(PauseToRestore, false);
}

void CSceneLoader::LoadGame(const char* name) {
  std::string folder;
  if (name[0] != '\0') {
    // Checked before the current save is replaced, so a wrong name loses nothing.
    folder = SaveFolder(name);
    if (folder.empty() || !FileExists((folder + "/-(MAIN)-.savegame").c_str())) {
      CConsole::print(1, "Error: no saved game '%s'; nothing loaded.", name);
      return;
    }
  }
  gGame.SetLoadingState(2);
  SaveCopyPending = false;
  PauseToRestore = gGame.Paused;
  gGame.PauseGame(true, false);
  if (!folder.empty()) CopyTree(folder.c_str(), gCurrentSaveFolder.c_str());
  TransferList.Clear();
  if (folder.empty()) {
    Mode = 3;
    snprintf(Target, sizeof Target, "%s", CurrentScene);
  } else {
    Mode = 1;
    snprintf(Target, sizeof Target, "%s", "-(MAIN)-");
  }
  EntryPoint[0] = '\0';
  RequestPending = true;
  NewGame = false;
}

void CSceneLoader::SwitchLevel(const char* scene, const char* entry, bool newGame) {
  if (Mode != 0) return;
  NewGame = newGame;
  if (newGame) {
    DeleteTree(gCurrentSaveFolder.c_str());
    Sys_MakeFolders(gCurrentSaveFolder);
  }
  TransferList.Clear();
  if (!newGame && gObjectManager) {
    for (CBaseCharacterObject* c = gObjectManager->PlayerCharacters.first; c;
         c = c->PlayerCharactersNode.next)
      TransferList.Add(c, true);
  }
  snprintf(Target, sizeof Target, "%s\\%s.scene",
           gMainFeel ? gMainFeel->GetScenesDirectory() : "", scene);
  snprintf(EntryPoint, sizeof EntryPoint, "%s", entry);
  Mode = newGame ? 2 : 3;
  RequestPending = true;
}

void CSceneLoader::Step() {
  static const char* const kModeNames[] = {nullptr, "LOAD SAVEGAME", "NEW GAME", "SWITCH LEVEL"};
  if (Mode >= 1 && Mode <= 3) {
    CConsole::print(4, "Scene loader mode: %s", kModeNames[Mode]);
  } else {
    CConsole::print(1, "Scene loader mode: INVALID");
  }
  gGame.SetLoadingState(2);
  gGame.GameStarted = false;
  const std::string flatName = PathToFlatName(CurrentScene);
  if (Mode == 3) SaveLoadGame(true, flatName.c_str());
  DeleteScene();
  CConsole::print("Switching scene to %s...", Target);
  if (Mode == 3) {
    const std::string level = PathToFlatName(Target);
    CConsole::print("... switching to savegame %s...", level.c_str());
    if (!SaveLoadGame(false, level.c_str())) Mode = 2;
  }
  if (Mode == 1) {
    CConsole::print("... loading savegame %s...", "-(MAIN)-");
    if (!SaveLoadGame(false, "-(MAIN)-")) Mode = 0;
  }
  if (Mode == 2) {
    CConsole::print("... loading scene %s...", Target);
    if (!LoadScene(Target, 0)) Mode = 0;
  }
  if (Mode < 1 || Mode > 3) {
    Mode = 2;
    CConsole::print(1, "Error in switching level to %s", Target);
    TransferList.Clear();
    ClearScene();
  }
  UnloadUnusedTemplates();
  if (Mode == 2) snprintf(CurrentScene, sizeof CurrentScene, "%s", Target);
  if (Mode == 1 || Mode == 3) UpdateSceneData(true);
  gObjectManager->ResetObjectIDCounter();
  gGame.GameStarted = true;
  Mode = 0;
  StepRunning = false;
  FinishSave(nullptr);
  gGame.SetLoadingState(0);
}
