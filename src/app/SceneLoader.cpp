#include "app/SceneLoader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <strings.h>
#include <unordered_map>

#include "app/Game.h"
#include "app/SavedGame.h"
#include "app/Startup.h"
#include "app/UserInterfaceLayer.h"
#include "characters/BaseCharacterObject.h"
#include "core/ChunkFile.h"
#include "core/Console.h"
#include "core/DistReport.h"
#include "core/FileSystem.h"
#include "core/FileUtilities.h"
#include "core/PakFile.h"
#include "core/ProgressScheme.h"
#include "core/TextReader.h"
#include "navigation/FreeSpaceMap.h"
#include "navigation/PathCalculator.h"
#include "platform/Ascii.h"
#include "platform/Platform.h"
#include "properties/CategoryTable.h"
#include "properties/EnvironmentMaterialManager.h"
#include "properties/FeelManager.h"
#include "properties/GlobalFeel.h"
#include "properties/MainFeel.h"
#include "properties/PropertySchema.h"
#include "properties/SceneMainFeel.h"
#include "render/Camera.h"
#include "render/Frame.h"
#include "render/GLContext.h"
#include "render/ShaderLibrary.h"
#include "render/TextureManager.h"
#include "render/control/GameControl.h"
#include "script/LuaSystem.h"
#include "sound/SoundEngine.h"
#include "terrain/Terrain.h"
#include "ui/DialogManager.h"
#include "world/templates/BaseTemplate.h"
#include "world/templates/MeshTemplate.h"
#include "world/lightmaps/NetComputeThread.h"
#include "world/manager/ObjectManager.h"
#include "world/scene/Scene.h"
#include "world/templates/TemplateManager.h"
#include "world/manager/TimedEventManager.h"

CSceneLoader gSceneLoader;
CCamera* gSceneCameras[kSceneCameraRows * kSceneCameraColumns] = {};

namespace {

constexpr size_t kWordSize = 256;
// A scene text larger than this is refused rather than read into memory.
constexpr long kMaxSceneText = 256L * 1024 * 1024;

CGameTime Now() { return gGlobalTimer.GetUniversalTime(); }

// A timing line: the label, " = ", the seconds since the noted time and " sec.".
void TimingLine(const char* label, const CGameTime& since) {
  CConsole::print("%s = %.3f sec.", label, Now().TimeDifference(since));
}

}  // namespace

void SkipFields(CTextReader& reader) {
  char word[kWordSize];
  while (reader.ReadWord(word, sizeof word) && std::strcmp(word, "end-variables") != 0) {
  }
}

namespace {

// The object's block as a record: its template, its parent line (for an object with a parent)
// and its fields.
sSceneObject ObjectRecord(const CBaseObject* o, int parentID) {
  sSceneObject object;
  object.ID = int(o->id);
  if (o->Template) object.Lines.push_back({SOL_TEMPLATE, o->Template->Name, 0});
  if (o->belongsTo) object.Lines.push_back({SOL_PARENT, std::string(), parentID});
  sSceneObjectLine variables{SOL_VARIABLES, std::string(), 0};
  o->GetSchema()->WriteFields(o, variables.Text);
  object.Lines.push_back(std::move(variables));
  return object;
}

}  // namespace

void AppendObjectBlock(std::string& text, const CBaseObject* o, int parentID) {
  CSceneText::AppendObject(text, ObjectRecord(o, parentID));
}

namespace {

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
  CConsole::print("%s", "");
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
  CScene* root = manager ? manager->GetScene() : nullptr;
  if (root && (section.Render_sky || section.Render_clouds_shadow)) {
    root->SetTextureByName(section.Sky0_texture, 0);
    root->SetTextureByName(section.Sky1_texture, 1);
    root->SetTextureByName(section.Clouds_shadow_texture, 2);
  }
  if (!manager || !manager->Terrain || !gTextureManager) return;
  auto inSlots = [](int index) {
    return index > 0 && index < int(gTextureManager->Slots.size());
  };
  if (inSlots(manager->Terrain->WaterPassTexture)) {
    gTextureManager->Slots[manager->Terrain->WaterPassTexture].Release();
    gTextureManager->Slots[manager->Terrain->WaterPassTexture].FreeImage();
  }
  manager->Terrain->WaterPassTexture = 0;
  if (section.Water_pass2_texture[0] == '\0') return;
  const int slot = gTextureManager->Register(section.Water_pass2_texture, 0);
  const int loaded = gTextureManager->Load(slot, 0);
  manager->Terrain->WaterPassTexture = loaded > 0 ? loaded : 0;
  // Bound once, so that the texture stays loaded while the scene lasts.
  if (inSlots(manager->Terrain->WaterPassTexture))
    gTextureManager->Slots[manager->Terrain->WaterPassTexture].Bind();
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
  CSceneText scene(reader);
  SceneView = sSceneView{};
  if (!scene.ReadHeader()) return false;

  int templateCount = -1, objectCount = -1, templateCounter = 0, objectBlocks = 0;
  TemplateSeconds = 0;
  // Loading templates on demand is the slow part of a read: its time is summed apart.
  auto loadTemplateTimed = [this](int slot) {
    const CGameTime t = Now();
    CBaseTemplate* loaded = gTemplateManager->GetTemplate(slot);
    TemplateSeconds += Now().TimeDifference(t);
    return loaded;
  };
  // An object block whose object could not be made takes no more of its lines.
  bool inObject = false, duplicateID = false;
  int objectID = 0;
  CBaseObject* current = nullptr;
  std::string templateName;
  FreeSpaceMapDefined = false;
  // Ids seen so far, the first object of each: a walk of the tree per line would make reading
  // quadratic in the object count.
  std::unordered_map<uint32_t, CBaseObject*> byID;
  WalkScene(manager, [&](CBaseObject* o) { byID.emplace(o->id, o); });
  auto findByID = [&](uint32_t id) -> CBaseObject* {
    auto found = byID.find(id);
    return found == byID.end() ? nullptr : found->second;
  };

  sSceneRecord record;
  while (scene.Next(record)) {
    switch (record.Kind) {
      case SR_COMMENT: break;
      case SR_SCENE_ID:
        manager->SceneID.assign(record.Text.c_str(), strnlen(record.Text.c_str(), 27));
        break;
      case SR_OBJECT_COUNT:
        objectCount = record.Number;
        if (templateCount == -1) templateCount = objectCount;
        break;
      case SR_TEMPLATE_COUNT:
        templateCount = record.Number;
        gProgress.StartBlock(PB_TEMPLATES, templateCount);
        break;
      case SR_FORMAT_VERSION: break;
      case SR_TERRAIN: {
        const CGameTime t = Now();
        if (manager->Terrain) {
          const std::string list = CSceneText::TerrainText(record.Terrain);
          CTextReader listReader(list);
          manager->Terrain->ReadTextureListAndData(
              listReader, TerrainDataPath.empty() ? nullptr : TerrainDataPath.c_str(), nullptr);
        }
        TimingLine("Terrain loaded", t);
        break;
      }
      case SR_TEMPLATE: {
        gProgress.NextElement();
        const sSceneTemplate& used = record.Template;
        if (used.Damaged) break;
        const char* name = used.Name.c_str();
        const int slot = gTemplateManager ? gTemplateManager->FindTemplateByInternalName(name) : -1;
        if (slot < 0) {
          CConsole::print(1, "ERROR: Cannot load template (file not found). Internal name: %s",
                          name);
        } else if (CBaseTemplate* t = loadTemplateTimed(slot)) {
          if (t->GetFlags() != uint32_t(used.Type)) {
            CConsole::print(2,
                            "Warning: New version of template %s (internal name: %s) is of "
                            "incompatible type with version used in scene",
                            t->GetTemplateName().c_str(), name);
          } else if (t->Version != used.Version) {
            CConsole::print(2,
                            "Warning: Currently used version of template %s (internal name: %s) "
                            "is %d. Scene used version %d. Editor will apply currently used "
                            "version of template to all its instances.",
                            t->GetTemplateName().c_str(), name, t->Version, used.Version);
          }
          if (!t->IsTemporary()) manager->SceneTemplates.Add(t, true);
        }
        // A count of 0 (a root-only scene) or a missing count line shows no progress.
        if (templateCount > 0 && gConsole)
          gConsole->ShowProgress(float(templateCounter) * 25.0f / float(templateCount));
        ++templateCounter;
        break;
      }
      case SR_OBJECT:
        objectID = record.Number;
        inObject = true;
        if (objectID == 0) {
          current = manager->GetScene();
        } else if (findByID(uint32_t(objectID))) {
          CConsole::print(2, "Warning. Object with id= '%d', already exist.", objectID);
          duplicateID = true;
        }
        break;
      case SR_FREE_SPACE_MAP: {
        const CGameTime t = Now();
        FreeSpaceMapDefined = true;
        if (!FolderBeingRead.empty() && manager->FreeSpaceMap)
          manager->FreeSpaceMap->Load((FolderBeingRead + "\\freespacemap.data").c_str());
        TimingLine("FSM loaded", t);
        break;
      }
      case SR_OBJECT_LINE: {
        if (!inObject) break;
        const sSceneObjectLine& line = record.ObjectLine;
        if (line.Kind == SOL_TEMPLATE) {
          templateName = line.Text;
        } else if (line.Kind == SOL_PARENT) {
          // The root is the only object 0: a "parent" line in its block makes no second one.
          if (objectID == 0) break;
          CBaseObject* parent = findByID(uint32_t(line.Parent));
          CBaseObject* made =
              parent ? manager->SpawnObjectByTemplateName(templateName.c_str(), parent) : nullptr;
          if (!made) {
            inObject = false;
            break;
          }
          // A second "parent" line in one block makes a second object of the same id.
          if (findByID(uint32_t(objectID))) duplicateID = true;
          made->SetID(uint32_t(objectID));
          byID.emplace(made->id, made);
          current = made;
        } else if (current) {
          CTextReader variables(line.Text);
          CPropertySchema::ReadFields(current, variables);
          if (objectBlocks == 0) {
            CConsole::print("Loading objects...");
            gProgress.StartBlock(PB_OBJECTS, objectCount);
          }
          gProgress.NextElement();
          ++objectBlocks;
          if (objectCount > 0 && gConsole)
            gConsole->ShowProgress(25.0f + 25.0f * float(objectBlocks) / float(objectCount));
          current->UpdateLocation();
          current->UpdateProperties();
        }
        break;
      }
      case SR_SETTINGS:
        if (gFeelManager) {
          CTextReader sections(record.Text);
          gFeelManager->ReadSections(sections);
        }
        break;
      case SR_LAYER: {
        const sSceneLayer& layer = record.Layer;
        const int index =
            strcasecmp(layer.Name.c_str(), "default") == 0 ? 0 : manager->AddLayer(layer.Name.c_str());
        manager->SetLayerHidden(index, layer.Hidden != 0);
        manager->SetLayerFrozen(index, layer.Frozen != 0);
        break;
      }
      case SR_CAMERA: {
        const sSceneCamera& read = record.Camera;
        CCamera* camera = CCamera::Create(read.Kind);
        if (!camera) break;
        CTextReader variables(read.Variables);
        camera->ReadVariables(variables);
        if (read.Row == 0 && read.Column == 0) {
          // A perspective camera's zoom is the size it shows, not its distance.
          const auto* perspective = dynamic_cast<const PerspectiveCamera*>(camera);
          const float distance = perspective ? perspective->OrbitDistance() : 0.0f;
          if (std::isfinite(distance)) {
            SceneView.Set = true;
            SceneView.Target = Vector(camera->camPosition[0], camera->camPosition[1],
                                      camera->camPosition[2], 1.0f);
            SceneView.Rotation = Vector(camera->camRotation[0], camera->camRotation[1],
                                        camera->camRotation[2], 1.0f);
            SceneView.Distance = distance;
          }
        }
        // Row and column are checked one by one: row x 5 + column alone may land in the table.
        const bool inTable = read.Row >= 0 && read.Row < kSceneCameraRows && read.Column >= 0 &&
                             read.Column < kSceneCameraColumns;
        const bool kept = inTable && Mode == 0 && KeepsSceneCameras;
        if (kept) {
          CCamera*& entry = gSceneCameras[read.Row * kSceneCameraColumns + read.Column];
          delete entry;
          entry = camera;
        } else {
          delete camera;
        }
        break;
      }
    }
  }

  RenumberIDsBeyondSceneText(manager);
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

void CSceneLoader::RenumberIDsBeyondSceneText(CObjectManager* manager) {
  // A scene text writes ids as signed 32-bit numbers. The counter goes on from the largest id,
  // so an id of 2^31 - 1 would give the next object 2^31, written as a negative number; such ids
  // (and those read as negative numbers) take fresh ones after the largest in range.
  constexpr uint32_t kBeyond = 0x7FFFFFFFu;
  std::vector<CBaseObject*> beyond;
  uint32_t largest = 0;
  WalkScene(manager, [&](CBaseObject* o) {
    if (o->id >= kBeyond)
      beyond.push_back(o);
    else
      largest = std::max(largest, o->id);
  });
  if (beyond.empty()) return;
  if (uint64_t(largest) + beyond.size() >= kBeyond) {
    CConsole::print(2, "Object ids reach the largest a scene can hold; all are numbered anew");
    manager->RenumberObjectIDs();
    return;
  }
  uint32_t next = largest + 1;
  for (CBaseObject* o : beyond) {
    CConsole::print(2, "Object %s has the id %u, beyond those a scene can hold; it takes the id %u",
                    o->Name, o->id, next);
    o->SetID(next++);
  }
  CObjectManager::SetNextObjectID(next);
}

bool CSceneLoader::ReadSceneFile(const char* path, int kind) {
  const CGameTime start = gGlobalTimer.GetUniversalTime();
  BeginConsoleBlock("LOAD SCENE", path);
  // The scene's own templates lie in three folders of the scene; in restore mode those of the
  // scene now loaded.
  std::string base = path;
  if (kind == 3) {
    CConsole::print("Loading autosave in restore mode");
    base = CurrentScene;
  }
  CConsole::print("Loading XSI/XS/OBJLST templates");
  if (gTemplateManager)
    for (const char* folder : {"\\xsi", "\\xs_templates", "\\objlst_templates"})
      gTemplateManager->RegisterTemplate((base + folder).c_str(), true);
  if (gConsole) gConsole->BeginProgress("Loading scene");
  ClearSceneCameras();
  InstallEmptyObjectManager(&TransferList);

  // In the game's start mode the front reads the scenes archive's compressed form of the text.
  const std::string sceneText = std::string(path) + "\\scene.sce";
  const std::string file = gFileSystem.GetStoredPath(nullptr, sceneText.c_str());
  std::string text;
  bool ok = false;
  const bool found = gFileSystem.ReadWhole(nullptr, sceneText.c_str(), kMaxSceneText, text);
  if (!found) {
    CConsole::print(1, "Error: scene %s not found.", path);
  } else {
    CTextReader reader(text);
    FolderBeingRead = path;
    TerrainDataPath = std::string(path) + "\\terrain.data";
    ok = ReadSceneText(reader);
    TerrainDataPath.clear();
    FolderBeingRead.clear();
    CConsole::print("Closing scene file %s", file.c_str());
    CConsole::print("Templates loaded in: %.8f", TemplateSeconds);
  }
  if (ok) {
    // Only the ticks of objects that travel to this scene outlive the scene they were set in.
    gTimedEventManager.PurgeForLevelChange();
    CConsole::print("Initializing data");
    if (CTerrain* terrain = gObjectManager->Terrain) {
      for (int i = 0; i < 64; ++i) {
        for (int j = 0; j < 64; ++j) {
          terrain->UpdateBlockHeightBounds(i, j);
          terrain->UpdateSlotObjectBounds(i, j);
        }
      }
    }
  } else {
    SetCurrentScene("");
    gObjectManager->Destroy();
    InstallEmptyObjectManager(&TransferList);
  }
  CConsole::print("Scene loaded in %.2f s", gGlobalTimer.GetUniversalTime().TimeDifference(start));
  EndConsoleBlock();
  if (gConsole) gConsole->EndProgress();
  gObjectManager->ResetObjectIDCounter();
  return ok;
}

std::string CSceneLoader::WriteSceneText(const char* path, int kind) {
  CObjectManager* manager = gObjectManager;
  sSceneRecords records;
  char line[1200];
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  snprintf(line, sizeof line, " file %s", path);
  records.Comments.push_back(line);
  snprintf(line, sizeof line, " version %.1f", 0.5);
  records.Comments.push_back(line);
  snprintf(line, sizeof line, " date %d-%d-%d %d:%d", local.tm_year + 1900, local.tm_mon + 1,
           local.tm_mday, local.tm_hour, local.tm_min);
  records.Comments.push_back(line);
  snprintf(line, sizeof line, " user %.255s", Sys_GetLoginName().c_str());
  records.Comments.push_back(line);
  if (kind == 0 || kind == 1 || kind == 4) {
    snprintf(line, sizeof line, "%04d%04d%04d%04d%04d%04d", local.tm_year + 1900,
             local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    manager->SceneID = line;
    records.SceneID = manager->SceneID;
  }
  RenumberIDsBeyondSceneText(manager);
  int objects = 0;
  WalkScene(manager, [&](CBaseObject*) { ++objects; });
  records.ObjectCount = objects - 1;
  records.FormatVersion = 2;
  const int slots = gTemplateManager ? gTemplateManager->GetCount() : 0;
  for (int i = 0; i < slots; ++i) {
    const CTemplatePlug* entry = gTemplateManager->GetSlot(i);
    if (!IsLoadedTemplateInUse(entry)) continue;
    const auto* t = static_cast<const CBaseTemplate*>(entry);
    records.Templates.push_back({t->Name, int(t->Type), t->Version, t->Last_modified, false});
  }
  records.TemplateCount = int(records.Templates.size());
  TerrainNumbers.clear();
  sSceneTerrain& terrain = records.Terrain.emplace();
  if (manager->Terrain) manager->Terrain->BuildTextureList(TerrainNumbers, terrain.Names);
  terrain.Count = std::to_string(terrain.Names.size());
  records.FreeSpaceMapDefined = true;
  for (int i = 0; i < manager->Layers.count; ++i) {
    const sLayer& layer = manager->Layers[i];
    records.Layers.push_back({layer.name, layer.hidden ? 1 : 0, layer.frozen ? 1 : 0});
  }
  int walked = 0;
  WalkScene(manager, [&](CBaseObject* o) {
    // Group members and what effects make are made again from their owners.
    if (!o->groupMember)
      records.Objects.push_back(ObjectRecord(o, o->belongsTo ? int(o->belongsTo->id) : 0));
    if (gConsole) gConsole->ShowProgress(++walked, objects);
  });
  for (int row = 0; row < kSceneCameraRows; ++row) {
    for (int column = 0; column < kSceneCameraColumns; ++column) {
      const CCamera* camera = gSceneCameras[row * kSceneCameraColumns + column];
      if (!camera) continue;
      sSceneCamera written{row, column, camera->cameraType, std::string()};
      camera->GetSchema()->WriteFields(camera, written.Variables);
      records.Cameras.push_back(std::move(written));
    }
  }
  std::string& settings = records.Settings.emplace();
  if (gFeelManager) gFeelManager->WriteSections(settings, FEEL_SCENE);
  return CSceneText::Write(records);
}

namespace {

std::string WithoutExtension(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// The files (not folders) of a data folder, by name.
std::vector<std::string> ListFiles(const std::string& folder) {
  const std::string real = Sys_ResolvePath(folder);
  std::vector<std::string> names, files;
  if (real.empty() || !Sys_ListFolder(real, &names)) return files;
  for (const std::string& name : names) {
    SysFileInfo info;
    if (Sys_GetFileInfo(real + "/" + name, &info, false) && !info.isFolder && !info.isLink)
      files.push_back(name);
  }
  return files;
}

// A scene's side files go with it when it is saved elsewhere: its lightmaps (unless asked not
// to), its XS files and its scripts. Nothing without a scene loaded, nothing onto itself.
void CopySceneSideFiles(const std::string& from, const std::string& to, bool lightmaps) {
  const bool copies = !from.empty() && CanonicalFolder(Sys_ResolvePath(from)) !=
                                           CanonicalFolder(Sys_ResolvePath(to));
  auto copyFolder = [&](const char* name) {
    const std::string source = from + "\\" + name;
    if (copies && FileExists(source.c_str())) CopyTree(source.c_str(), (to + "\\" + name).c_str());
  };
  CConsole::print("Copying lightmaps");
  if (lightmaps) copyFolder("Lightmaps");
  CConsole::print("Copying XS files");
  copyFolder("xs_files");
  CConsole::print("Copying scripts");
  if (!copies) return;
  for (const std::string& name : ListFiles(from)) {
    if (name.size() < 4 || strcasecmp(name.c_str() + name.size() - 4, ".lua") != 0) continue;
    CopyFile((from + "\\" + name).c_str(), (to + "\\" + name).c_str());
  }
}

}  // namespace

void CSceneLoader::DeleteUnusedObjlstFiles(const char* path) {
  const CGameTime t = Now();
  std::unordered_map<std::string, int> slotsByName;
  const int slots = gTemplateManager ? gTemplateManager->GetCount() : 0;
  for (int i = 0; i < slots; ++i) {
    const CTemplatePlug* entry = gTemplateManager->GetSlot(i);
    if (!entry) continue;
    const std::string name = IsNullTemplatePath(entry->FilePath)
                                 ? std::string(entry->Name)
                                 : WithoutExtension(PathBaseName(entry->FilePath));
    slotsByName[name] = i;
  }
  const std::string folder = std::string(path) + "\\objlst_templates";
  std::vector<int> unused;
  for (const std::string& name : ListFiles(folder)) {
    auto found = slotsByName.find(WithoutExtension(name));
    const CTemplatePlug* entry =
        found == slotsByName.end() ? nullptr : gTemplateManager->GetSlot(found->second);
    if (entry && entry->IsTemplate() && static_cast<const CBaseTemplate*>(entry)->Loaded) continue;
    const std::string file = folder + "\\" + name;
    CConsole::print(3, "Removing unused file %s", file.c_str());
    Sys_RemoveFile(Sys_ResolvePath(file));
    if (found != slotsByName.end()) unused.push_back(found->second);
  }
  std::sort(unused.rbegin(), unused.rend());
  unused.erase(std::unique(unused.begin(), unused.end()), unused.end());
  for (int slot : unused) gTemplateManager->DeleteTemplate(slot);
  TimingLine("Deleting unused objlst files", t);
}

void CSceneLoader::SaveTemporaryTemplates(const char* path, int kind) {
  const int slots = gTemplateManager ? gTemplateManager->GetCount() : 0;
  for (int i = 0; i < slots; ++i) {
    const CTemplatePlug* entry = gTemplateManager->GetSlot(i);
    if (!entry || !entry->IsTemplate()) continue;
    const auto* in = static_cast<const CBaseTemplate*>(entry);
    if (!in->Loaded || in->UseCount == 0 || !(in->GetFlags() & OBJ_MESH)) continue;
    auto* mesh = dynamic_cast<CMeshTemplate*>(gTemplateManager->GetTemplate(i));
    if (!mesh) continue;
    std::string file = path;
    switch (mesh->GetMainModel()->kind) {
      case MESH_XSI_IMPORT: {
        // The folder is named after the imported scene's file; a name that would step out of
        // the scene's folder keeps only its last part.
        const std::string& imported = mesh->ImportedFromFile;
        std::string from = imported.substr(imported.find_last_of("\\/") + 1);
        if (!Sys_IsPlainName(from)) from = "imported";
        file += "\\xsi\\" + from + "\\";
        break;
      }
      case MESH_XS_OBJECT: file += "\\xs_templates\\"; break;
      case MESH_OPTIMISED_LIST: file += "\\objlst_templates\\"; break;
      default: continue;
    }
    if (!Sys_IsPlainName(mesh->Name)) {
      CConsole::print(1, "Error: template %s is not saved: its name is not a plain file name.",
                      mesh->Name);
      continue;
    }
    file += std::string(mesh->Name) + ".tmpdata";
    if (kind == 1 && mesh->UpToDate && FileExists(file.c_str())) continue;
    mesh->FilePath = file;
    MakePathFolders(file.c_str());
    mesh->SaveText();
    mesh->UpToDate = 1;
  }
}

bool CSceneLoader::SaveScene(const char* path, int kind) {
  if (gConsole) gConsole->BeginProgress("Saving scene");
  BeginConsoleBlock("SAVE SCENE", path);
  bool saved = false;
  if (path[0] != '\0' && gObjectManager) {
    const std::string file = std::string(path) + (kind == 4 ? "\\scene.scb" : "\\scene.sce");
    MakePathFolders(file.c_str());
    if (FileExists(file.c_str())) BackupFile(gFileSystem.GetDataRoot().c_str(), file.c_str());
    // The scene's template folders are written anew from the templates in use.
    DeleteTree((std::string(path) + "\\xsi").c_str());
    DeleteTree((std::string(path) + "\\xs_templates").c_str());
    CConsole::print("Saving terrain");
    {
      // The free-space map's file lies beside the scene text; the old one is backed up first.
      const std::string map = std::string(path) + "\\freespacemap.data";
      if (FileExists(map.c_str())) BackupFile(gFileSystem.GetDataRoot().c_str(), map.c_str());
      CConsole::print("Saving freespace map");
      if (gObjectManager->FreeSpaceMap) gObjectManager->FreeSpaceMap->Save(map.c_str());
    }
    CConsole::print("Saving objects");
    const std::string text = WriteSceneText(path, kind);
    // The data file goes with the texture list just written: its cells name textures by their
    // place in that list.
    const std::string terrainData = std::string(path) + "\\terrain.data";
    if (FileExists(terrainData.c_str()))
      BackupFile(gFileSystem.GetDataRoot().c_str(), terrainData.c_str());
    const bool terrainSaved =
        !gObjectManager->Terrain ||
        gObjectManager->Terrain->WriteData(terrainData.c_str(), TerrainNumbers) != 0;
    saved = terrainSaved && gFileSystem.WriteAtomically(file.c_str(), text.data(), text.size());
    CConsole::print("Closing scene file %s", file.c_str());
    if (saved) {
      CopySceneSideFiles(CurrentScene, path, kind != 3);
      const std::string local = std::string(path) + "\\_local.lua";
      if (!FileExists(local.c_str())) {
        const std::string script = "\n-- scripts for scene " + std::string(path) + "\n\n\n";
        gFileSystem.WriteAtomically(local.c_str(), script.data(), script.size());
      }
      if (kind == 0 || kind == 1 || kind == 4) SetCurrentScene(path);
      if (kind == 0 || kind == 1) {
        CConsole::print("Saving XSI/XS/OBJLST templates");
        SaveTemporaryTemplates(path, kind);
        DeleteUnusedObjlstFiles(path);
      }
      CConsole::print("Scene saved successfully");
    } else {
      CConsole::print(1, "Error: scene %s could not be written.", file.c_str());
    }
  }
  EndConsoleBlock();
  if (gConsole) gConsole->EndProgress();
  return saved;
}

void CSceneLoader::SetCurrentScene(const char* path) {
  const std::string folder = path;  // the path may be CurrentScene itself
  snprintf(CurrentScene, sizeof CurrentScene, "%s", folder.c_str());
  // Scripts and lightmaps find the scene's folder through the settings layer.
  SetCurrentSceneFolder(CurrentScene);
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
    const CGameTime t = Now();
    gObjectManager->Destroy();
    delete gObjectManager;
    TimingLine("Object manager deleted in ", t);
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

void DistReportAddUserInterfaceFiles() {
  static const char* const kInterfaceTextures[] = {"font.tga", "cursor.tga",
                                                   "console_background.tga"};
  static const char* const kStringFiles[] = {"nameStrings.gamestr", "systemStrings.gamestr",
                                             "iteminfos.gamestr", "quests.gamestr",
                                             "monsters.gamestr"};
  CTextureManager* textures = gTextureManager;
  auto prepare = [textures](const char* name, int category) {
    if (textures && name && name[0]) textures->PrecompressTexture(name, category);
  };
  for (const char* name : kInterfaceTextures) {
    prepare(name, 8);
    prepare(name, 12);
  }
  if (textures) DistReportAddFile((textures->GetCategoryFolder(8) + "_system.ttf").c_str());
  const std::string globals = gMainFeel ? gMainFeel->GetGlobalsDirectory() : "";
  for (const char* name : {"uicodepage.bin", "countcodepage.bin", "materialontextures.txt",
                           "default.codepage"})
    DistReportAddFile((globals + "\\" + name).c_str());
  gShaderLibrary.LoadAll();
  for (const char* name : kStringFiles) DistReportAddFile((globals + "\\" + name).c_str());
  const std::string texturesFolder = gMainFeel ? gMainFeel->GetTexturesDirectory() : "";
  for (int n = 0; n < 8; ++n) {
    char name[40];
    snprintf(name, sizeof name, "commercial_screen_%d.tga", n);
    if (FileExists((texturesFolder + "\\UI_large\\" + name).c_str())) prepare(name, 9);
  }
  if (gGlobalFeel) {
    prepare(gGlobalFeel->Frozen_effect_texture, 0);
    prepare(gGlobalFeel->Set_on_fire_effect_texture, 0);
    prepare(gGlobalFeel->Frozen_effect_ice_texture, 0);
    prepare(gGlobalFeel->Glow_texture, 0);
  }
  for (const char* name : {"Replay.tga", "Record1.tga", "Record2.tga"}) prepare(name, 8);
}

void CSceneLoader::UnloadUnusedTemplates() {
  const CGameTime t = Now();
  const int used = UsedTemplates.count;
  int unloaded = 0;
  // A template the scene now loaded lists stays, instanced or not (a merged hierarchy's members
  // leave at the game start): its saved games name it through that list.
  auto listed = [](const CBaseTemplate* t) {
    if (!gObjectManager) return false;
    for (const CBaseTemplate* s : gObjectManager->SceneTemplates)
      if (s == t) return true;
    return false;
  };
  if (gTemplateManager)
    for (int i = 0; i < UsedTemplates.count; ++i)
      if (!listed(UsedTemplates[i]) &&
          gTemplateManager->UnloadTemplate(UsedTemplates[i]->SlotIndex))
        ++unloaded;
  const int removed = RemoveTemporaryTemplates(TemporaryTemplates);
  CConsole::print("Template unloader: %d used, %d unloaded, %d removed, %d remain", used,
                  unloaded + removed, removed,
                  gTemplateManager ? gTemplateManager->CountLoadedTemplates() : 0);
  UsedTemplates.Clear();
  TimingLine("Unloading templates", t);
}

void CSceneLoader::UnloadTemporaryTemplates() {
  const int removed = RemoveTemporaryTemplates(TemporaryTemplates);
  CConsole::print("Temporary template unloader: %d unloaded, %d removed, %d remain", removed,
                  removed, gTemplateManager ? gTemplateManager->CountLoadedTemplates() : 0);
}

void CSceneLoader::UpdateSceneData(bool loaded) {
  if (gConsole) gConsole->AutoShow(true);
  gProgress.StartBlock(PB_TERRAIN_INIT_TEX, 0);
  CGameTime t = Now();
  if (gObjectManager && gObjectManager->Terrain) gObjectManager->Terrain->InitBlocksForClient();
  TimingLine("terrain init tex", t);
  if (loaded && gSceneMainFeel) gSceneMainFeel->UpdateProperties();
  t = Now();
  if (gObjectManager) gObjectManager->LoadLightmapPaks();
  TimingLine("load lightmaps ", t);
  t = Now();
  if (gObjectManager) gObjectManager->SceneLoadedHook();
  TimingLine("load vertex ltmps", t);
  if (gConsole) {
    gConsole->EndProgress();
    gConsole->AutoShow(false);
  }
}

void CSceneLoader::SaveLoadState(CChunkFile& file) {
  // One byte either way; a stored byte other than 0 reads as paused.
  uint8_t paused = PauseToRestore ? 1 : 0;
  file.Item("lsGP", &paused, 1);
  PauseToRestore = paused != 0;
}

void CSceneLoader::SetUpEmptyScene() {
  DeleteScene();
  InstallEmptyObjectManager(&TransferList);
  gObjectManager->ResetObjectIDCounter();
  SetCurrentScene("");
  UnloadUnusedTemplates();
  UpdateSceneData(true);
}

bool CSceneLoader::ClearScene() {
  gTimedEventManager.PurgeForLevelChange();
  SetUpEmptyScene();
  return true;
}

void InstallNetSceneLoader() {
  CNetComputeThread::LoadScene = [](const char* path) {
    return gSceneLoader.LoadScene(path, 0) && gObjectManager != nullptr;
  };
}

bool CSceneLoader::LoadScene(const char* path, int kind) {
  CConsole::print("%s", std::string(74, '-').c_str());
  CConsole::print("--------- Loading scene %s", path);
  CConsole::print("%s", std::string(74, '-').c_str());
  CGameTime t = Now();
  DeleteScene();
  TimingLine("delete objmgr", t);
  t = Now();
  if ((kind != 2 && std::strcmp(path, CurrentScene) != 0) || kind == 3)
    UnloadTemporaryTemplates();
  TimingLine("unload temp tpls", t);
  t = Now();
  const bool loaded = ReadSceneFile(path, kind);
  TimingLine("load scene file", t);
  t = Now();
  UnloadUnusedTemplates();
  TimingLine("unload unused tpls", t);
  if (ReportsTemplateStatistics) {
    CConsole::print("----- Scene loaded. Current template information: -----");
    if (gTemplateManager) gTemplateManager->ReportStatistics();
    CConsole::print("%s", std::string(55, '-').c_str());
  }
  if (kind == 0 && loaded) {
    SetCurrentScene(path);
    if (gDistReport) {
      gLua.ListCompiledScripts();
      // The level's script has read its dialog files by now: they and their sounds go in.
      gDialogManager.ReportDistributionFiles();
    }
    if (gConsole) gConsole->PushStateString("PREPROCESS-1");
    t = Now();
    if (gTemplateManager) {
      gTemplateManager->PrepareAllTemplates(false);
      gTemplateManager->PrepareAllTemplates(false);
    }
    if (gConsole) gConsole->PopStateString();
    if (const char* lightmaps = GetSceneLightmapsDirectory())
      DistReportAddFile((std::string(lightmaps) + "\\lightmaps_texture.pak").c_str());
    DistReportAddUserInterfaceFiles();
    DistReportAddSettingsFiles();
    TimingLine("parse sfx", t);
  } else if (kind == 0) {
    SetCurrentScene("");
  }
  t = Now();
  UpdateSceneData(loaded);
  TimingLine("update data", t);
  return loaded;
}

namespace {

// A name as error lines show it: one too long for the file system is cut for the line.
std::string ShownName(const char* name) {
  const size_t kShown = 60;
  const std::string shown(name);
  return shown.size() <= kShown ? shown : shown.substr(0, kShown) + "...";
}

}  // namespace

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
  // The last frame drawn stays on screen while the game is written.
  GLSwapBuffers();
  gProgress.Start(PS_SAVE_GAME);
  gGame.SetLoadingState(1);
  SaveCopyPending = true;
  PauseToRestore = gGame.Paused;
  gGame.PauseGame(true, false);
  bool written = SaveLoadGame(true, "-(MAIN)-");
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
  written = written && gFileSystem.WriteAtomically((gCurrentSaveFolder + "/saveparm.txt").c_str(),
                                                   parameters.data(), parameters.size());
  // A save that failed part way (a full disk) must never take the place of a good one.
  if (!written) {
    if (name[0] != '\0')
      CConsole::print(1, "Error: the game could not be saved; the save '%s' is kept as it was.",
                      ShownName(name).c_str());
    else
      CConsole::print(1, "Error: the game could not be saved whole.");
    SaveCopyPending = false;
  }
  FinishSave(name);
  gProgress.End();
  gGame.SetLoadingState(0);
  if (GLGetCurrentContext()) GLBeginFrame();
}

void CSceneLoader::FinishSave(const char* name) {
  // The empty name saves into the current save alone: there is no folder to copy it to.
  if (SaveCopyPending && name && name[0] != '\0') {
    const std::string folder = SaveFolder(name);
    if (!folder.empty()) {
      Sys_MakeFolders(Sys_GetUserFolder() + "/saves");
      if (!CopyTree(gCurrentSaveFolder.c_str(), folder.c_str()))
        CConsole::print(1, "Error: the game could not be saved as '%s'; an earlier save of that "
                        "name is kept as it was.", ShownName(name).c_str());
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
    // A save that cannot be copied whole (a full disk) must not load as the game it is not.
    if (!CopyTree(folder.c_str(), gCurrentSaveFolder.c_str())) {
      CConsole::print(1, "Error: the saved game '%s' could not be copied; nothing loaded.",
                      ShownName(name).c_str());
      return;
    }
  }
  gLoadingScreenEnabled = false;
  gProgress.Start(PS_LOAD_SAVEGAME);
  gGame.SetLoadingState(2);
  SaveCopyPending = false;
  PauseToRestore = gGame.Paused;
  gGame.PauseGame(true, false);
  TransferList.Clear();
  static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  static const float kAway[4] = {-1000, -1000, -1000, 1};
  gSoundEngine.SetListener(kIdentity, kAway);
  if (folder.empty()) {
    // The current level is saved and comes back from its own level save.
    Mode = 3;
    snprintf(Target, sizeof Target, "%s", CurrentScene);
  } else {
    Mode = 1;
    snprintf(Target, sizeof Target, "%s", "-(MAIN)-");
  }
  EntryPoint[0] = '\0';
  RequestPending = true;
  NewGame = false;
  gLoadingScreenEnabled = true;
}

void CSceneLoader::DropRequest() {
  if (Mode != 0) gProgress.End();
  RequestPending = false;
  Mode = 0;
  TransferList.Clear();
}

void CSceneLoader::SwitchLevel(const char* scene, const char* entry, bool newGame) {
  // Scripts name the scene: it stays a scene of the scenes folder, whatever the text holds.
  if (!IsNameKeptInsideFolder(scene)) {
    CConsole::print(1, "Error: '%s' is not a scene of the scenes folder; no level switch.",
                    scene ? scene : "");
    return;
  }
  if (Mode != 0) return;
  // The request's fields hold 259 characters: a longer scene path or entry would be cut into
  // another one without a word.
  char target[sizeof Target];
  const int length = snprintf(target, sizeof target, "%s\\%s.scene",
                              gMainFeel ? gMainFeel->GetScenesDirectory() : "", scene);
  if (!entry) entry = "";
  if (length < 0 || size_t(length) >= sizeof Target || std::strlen(entry) >= sizeof EntryPoint) {
    CConsole::print(1, "Error: the scene '%s' or its entry point is too long a name; no level "
                    "switch.", ShownName(scene).c_str());
    return;
  }
  NewGame = newGame;
  if (newGame) {
    DeleteTree(gCurrentSaveFolder.c_str());
    Sys_MakeFolders(gCurrentSaveFolder);
  }
  TransferList.Clear();
  if (!newGame && gObjectManager) {
    for (CBaseObject* o = gObjectManager->Update.first; o; o = o->UpdateNode.next)
      gLua.CallMethodString(o, "OnSwitchLevel", scene);
    for (CBaseCharacterObject* c = AsCharacter(gObjectManager->PlayerCharacters.first); c;
         c = AsCharacter(c->PlayerCharactersNode.next)) {
      bool listed = false;
      for (CBaseObject* o : TransferList) listed = listed || o == c;
      if (!listed) TransferList.Add(c, true);
    }
    // Each carried object remembers the level it first came from.
    Dynarray<CBaseObject*> carried;
    for (CBaseObject* o : TransferList) o->ListMeAndChildren(carried, true);
    for (CBaseObject* o : carried)
      if (o->OriginalSceneName.empty()) o->OriginalSceneName = CurrentScene;
  }
  std::memcpy(Target, target, sizeof Target);
  snprintf(EntryPoint, sizeof EntryPoint, "%s", entry);
  gLoadingScreenEnabled = false;
  Mode = newGame ? 2 : 3;
  RequestPending = true;
  gProgress.Start(newGame ? PS_LOAD_SAVEGAME : PS_SWITCH_TO_SAVEGAME);
  gLoadingScreenEnabled = true;
}

namespace {

bool HasAncestorIn(const CBaseObject* o, const Dynarray<CBaseObject*>& list) {
  for (const CBaseObject* parent = o->belongsTo; parent; parent = parent->belongsTo)
    for (const CBaseObject* listed : list)
      if (listed == parent) return true;
  return false;
}

}  // namespace

void CSceneLoader::DropCarriedTimedEvents() {
  for (sTimedScriptEvent* tick : CarriedTimedEvents) delete tick;
  CarriedTimedEvents.Clear();
}

void CSceneLoader::DeleteCarriedObjects() {
  // Deleted while a world stands, so that they leave the script side.
  if (!gObjectManager) InstallEmptyObjectManager(&TransferList);
  Dynarray<CBaseObject*> loose;
  for (CBaseObject* o : TransferList)
    if (!o->belongsTo) loose.Add(o, true);
  TransferList.Clear();
  for (CBaseObject* o : loose) {
    o->DeleteChildrenAndDetach();
    delete o;
  }
  // Their ticks wait here, not in the world, and would outlive them.
  DropCarriedTimedEvents();
}

void CSceneLoader::Step() {
  static const char* const kModeNames[] = {nullptr, "LOAD SAVEGAME", "NEW GAME", "SWITCH LEVEL"};
  if (Mode >= 1 && Mode <= 3) {
    CConsole::print(4, "Scene loader mode: %s", kModeNames[Mode]);
  } else {
    CConsole::print(1, "Scene loader mode: INVALID");
  }

  // The game stops: the clock holds at the current frame, and what the change reads from the
  // archives is loading, not play.
  gGame.SetLoadingState(2);
  gGame.SetPauseState(true, gGame.CurrentFrameTime);
  gGlobalTimer.SetLastFrameTime(gGame.CurrentFrameTime);
  PauseToRestore = false;
  gUserInterfaceLayer.GameRunning = false;

  gProgress.StartBlock(PB_GAME_REINIT, 0);
  gGame.Reset();
  gDialogManager.ClearRunningDialog();
  if (gObjectManager) gObjectManager->TransferList = &TransferList;

  gProgress.StartBlock(PB_SOUNDENGINE_MARK);
  gSoundEngine.Pause();
  gSoundEngine.FreeAllWaves();
  gSoundEngine.MarkAllSounds();

  // The path finder reads the world: nothing is touched while it still holds requests.
  while (!gPathCalculator.IsRequestListEmpty()) Sys_Sleep(1);

  // The level being left keeps its state in its level save.
  if (Mode == 3) SaveLoadGame(true, PathToFlatName(CurrentScene).c_str());
  gGame.GameStarted = false;
  if (Mode == 3) {
    gProgress.StartBlock(PB_PLAY_SWITCHLEVEL);
    gLua.DoString("gObjectManager:OnSwitchLevel()");
  }
  if (gObjectManager) gObjectManager->ClearVisibleList();

  // Only the carried objects' ticks survive a level switch.
  if (Mode == 0 || Mode == 1) {
    gTimedEventManager.Clear();
    DropCarriedTimedEvents();
  } else {
    gTimedEventManager.PurgeForLevelChange();
  }

  // Only the top-level entries are detached: the others travel with them.
  {
    int kept = 0;
    for (int i = 0; i < TransferList.count; ++i)
      if (!HasAncestorIn(TransferList[i], TransferList)) TransferList[kept++] = TransferList[i];
    TransferList.count = kept;
  }
  gProgress.StartBlock(PB_LUA_VALIDATE);
  CGameTime t = Now();
  gLua.ValidateScriptReferences();
  TimingLine("lua validation ", t);

  // The carried objects leave the tree and the world's lists; they join the same lists of the
  // world they arrive in.
  Dynarray<CBaseObject*> transferSet;
  std::vector<uint32_t> memberships;
  for (CBaseObject* o : TransferList) {
    if (o->belongsTo) o->belongsTo->RemoveChild(o);
    o->belongsTo = o->prev = o->next = nullptr;
    o->ListMeAndChildren(transferSet, true);
  }
  CConsole::print("** Switching scene - following objects will be transferred:");
  if (gObjectManager) gObjectManager->LeavingObjects = &transferSet;
  for (CBaseObject* o : transferSet) {
    o->RemoveFromScene();
    memberships.push_back(gObjectManager ? gObjectManager->LeaveEveryList(o) : 0);
    CConsole::print("** -- %s", o->Name);
  }
  if (gObjectManager) gObjectManager->LeavingObjects = nullptr;
  if (gObjectManager) {
    CBaseObject* root = gObjectManager->GetScene();
    while (CBaseObject* o = gObjectManager->Temporary.first) {
      gObjectManager->RemoveObjectFromTemporaryList(o);
      if (o == root) continue;
      o->GiveChildrenToParent();
      delete o;
    }
  }
  // The remaining ticks are the carried objects'; the loader holds them across the change.
  for (sTimedScriptEvent* tick : gTimedEventManager.Ticks) CarriedTimedEvents.Add(tick, true);
  gTimedEventManager.Ticks.Clear();

  gProgress.StartBlock(PB_DEL_OBJMGR);
  DeleteScene();

  // The new world: the level's own save, else its scene; or the main save.
  CConsole::print("Switching scene to %s...", Target);
  if (Mode == 3) {
    const std::string level = PathToFlatName(Target);
    // A level not visited before has no level save: it starts from its scene, as a level does.
    if (!FileExists(SavedGamePath(level.c_str()).c_str())) {
      CConsole::print("... no savegame %s yet: the level starts afresh...", level.c_str());
      Mode = 2;
    } else {
      CConsole::print("... switching to savegame %s...", level.c_str());
      if (!SaveLoadGame(false, level.c_str())) Mode = 2;
    }
  }
  if (Mode == 1) {
    CConsole::print("... loading savegame %s...", "-(MAIN)-");
    if (!SaveLoadGame(false, "-(MAIN)-")) Mode = 0;
  }
  if (Mode == 2) {
    CConsole::print("... loading scene %s...", Target);
    gProgress.Change(PS_SWITCH_TO_SCENE);
    if (!LoadScene(Target, 0)) Mode = 0;
  }
  if (Mode < 1 || Mode > 3) {
    Mode = 2;
    CConsole::print(1, "Error in switching level to %s", Target);
    DeleteCarriedObjects();
    transferSet.Clear();  // nothing travels any more
    memberships.clear();
    gTimedEventManager.PurgeForLevelChange();
    SetUpEmptyScene();
  }

  gProgress.StartBlock(PB_UNLOAD_UNUSED_TPLS);
  t = Now();
  UnloadUnusedTemplates();
  TimingLine("unload tpls", t);
  if (Mode == 2) SetCurrentScene(Target);
  if (Mode == 1 || Mode == 3) UpdateSceneData(true);
  if (Mode == 2) {
    delete gMainCamera;
    gMainCamera = new TPPGameCamera(0, 0);
    PlaceCameraAtSceneView();
  }
  t = Now();
  gObjectManager->ResetObjectIDCounter();
  TimingLine("om renum", t);
  gLua.CheckNontransferableMates(transferSet);

  // The game clock starts again where it stopped.
  const CGameTime start = gGlobalTimer.GetTime();
  gGlobalTimer.SetTime(start);
  gGame.CurrentFrameTime = start;
  gGame.PreviousFrameTime = start;
  gGame.CurrentSystemTime = Now();
  gGame.CurrentFrameElapsedTime = 0;
  gGame.CurrentFrame = 0;

  // What the game start takes from the loader. The carried objects join the new world's
  // registry, so that lookups of live objects find them, and its lists.
  CObjectManager& manager = *gObjectManager;
  for (int i = 0; i < transferSet.count; ++i) {
    manager.Registry.Register(transferSet[i], transferSet[i]->id);
    manager.JoinLists(transferSet[i], memberships[size_t(i)]);
  }
  manager.TransferList = &TransferList;
  manager.CarriedTimedEvents = &CarriedTimedEvents;
  manager.EntryPoint = EntryPoint;
  manager.UseEntryPosition = UseEntryPosition;
  manager.EntryPosition = CVector3(EntryPosition);
  manager.CurrentScene = CurrentScene;
  SetCurrentSceneFolder(CurrentScene);
  const bool started = BeginGameCall ? BeginGameCall(manager, start, Mode)
                                     : manager.BeginGame(start, Mode);
  if (!started) {
    CConsole::print(1, "Error in switching level (starting game failed)");
    gTimedEventManager.PurgeForLevelChange();
    DeleteCarriedObjects();
    SetUpEmptyScene();
  }
  gGame.GameStarted = true;
  Mode = 0;
  StepRunning = false;
  gObjectManager->ClearTemporaryList();

  gProgress.StartBlock(PB_RESUME_SE);
  MarkTemplateSounds();
  t = Now();
  gSoundEngine.DeleteMarkedSounds();
  TimingLine("delete marked sounds", t);
  t = Now();
  gSoundEngine.Resume();
  TimingLine("sound engine resume", t);

  t = Now();
  gObjectManager->BeginGameForObjects(gGame.CurrentFrameTime);
  gProgress.StartBlock(PB_GAME_CBEGINGAME);
  gGame.UpdateCamera(0);
  TimingLine("cbegingame", t);
  if (started) FinishSave(nullptr);
  gGame.SetLoadingState(0);
  gUserInterfaceLayer.GameRunning = true;
  gProgress.End();
}

void CSceneLoader::PlaceCameraAtSceneView() {
  // Without a view the camera keeps its built-in place; a player, if one arrives, takes it
  // behind him at the game start.
  if (!SceneView.Set) return;
  const Vector& p = SceneView.Target;
  const Vector& r = SceneView.Rotation;
  gGame.Control->UseFreeCamera(CVector3(p.x, p.y, p.z), CVector3(r.x, r.y, r.z),
                               SceneView.Distance);
  gGame.Control->ApplyCamera(0);
}

void CSceneLoader::MarkTemplateSounds() {
  const CGameTime t = Now();
  if (!gTemplateManager) return;
  gTemplateManager->PrepareAllTemplates(true);
  TimingLine("Mark sfx sounds", t);
  int cursor = 0;
  while (CBaseTemplate* tmpl = gTemplateManager->NextLoadedTemplate(&cursor)) tmpl->UnmarkSounds();
}
