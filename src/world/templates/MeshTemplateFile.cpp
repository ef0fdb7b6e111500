// The mesh template's sections of its ".tmpdata" file: the animation slots with their sound keys
// and boxes, the model block (the current form and the old "Mesh-file" lines), the material
// blocks of each model and the associated cameras, around the property and grouping blocks
// every template has.
#include <cstring>
#include <string>

#include "core/Console.h"
#include "core/FileSystem.h"
#include "core/FileUtilities.h"
#include "core/NumberText.h"
#include "core/PakFile.h"
#include "core/TextReader.h"
#include "mesh/MeshMaterial.h"
#include "platform/Platform.h"
#include "sound/SoundKeyBlock.h"
#include "world/templates/MeshTemplate.h"

namespace {

constexpr size_t kWordSize = 256;
// As every template file: a larger one is damaged, not data.
constexpr long kMaxTemplateFileSize = 16L << 20;
// The room of a camera's name, terminator included.
constexpr size_t kCameraNameRoom = 60;

bool Is(const char* word, const char* keyword) { return std::strcmp(word, keyword) == 0; }

bool NextWord(CTextReader& file, char* word, size_t size) {
  if (file.ReadWord(word, size)) return true;
  word[0] = '\0';
  return false;
}

// Reads words up to the keyword (or the end of the text).
void SkipTo(CTextReader& file, const char* keyword) {
  char word[kWordSize];
  while (file.ReadWord(word, sizeof word) && !Is(word, keyword)) {
  }
}

// A whole number word; false for a word that does not start with one.
bool ParseInt(const char* word, int32_t& value) {
  return ReadInt(word, word + std::strlen(word), value) != nullptr;
}

bool IsSubObjectFile(const std::string& name) {
  return name.find(".xsi.") != std::string::npos || name.find(".xs.") != std::string::npos;
}

std::string ExtensionOf(const std::string& path) {
  std::string drive, folder, base, extension;
  Sys_SplitPath(path, &drive, &folder, &base, &extension);
  return extension;
}

std::string FileNameOf(const std::string& path) { return path.substr(PathFolder(path).size()); }

// The template file's backup: below the backup folder at its place in the data folder, or beside
// it when it lies outside, with the extension "bak".
void BackupTemplateFile(const std::string& path) {
  if (!FileExists(path.c_str())) return;
  const std::string root = gFileSystem.GetDataRoot();
  std::string backup = PathFolder(path) + PathBaseName(path) + ".bak";
  if (path.size() > root.size() + 1 && path.compare(0, root.size(), root) == 0 &&
      (path[root.size()] == '\\' || path[root.size()] == '/'))
    backup = gFileSystem.GetBackupFolder() + "\\" + backup.substr(root.size() + 1);
  MakePathFolders(backup.c_str());
  if (CopyFile(path.c_str(), backup.c_str()) != 0)
    CConsole::print(1, "Cannot keep a backup of %s", path.c_str());
}

void AppendMaterials(std::string& file, const CMeshModel& model) {
  for (const CMeshMaterial* material = model.materials; material; material = material->next) {
    file += "  material\n";
    material->WriteText(file);
    file += "  end-material\n";
  }
  file += "end-material-params\n";
}

}  // namespace

void CMeshTemplate::LoadText() {
  if (Loaded) return;
  if (!initialised) FailUninitialised();
  for (int slot = 0; slot < kAnimationSlots; ++slot) {
    if (animationSlots[slot]) DeleteAnimation(slot);
    animationSlots[slot].reset();
    soundBlocks[slot].reset();
  }
  Format_version = 0;
  std::string text;
  if (!gFileSystem.ReadWhole(&gTemplatesPak, FilePath.c_str(), kMaxTemplateFileSize, text,
                             DATA_QUIET))
    return;  // not loaded: the registry reports it
  CTextReader file(text);
  char word[kWordSize];
  if (!ReadTemplateSections(file, word, sizeof word)) return;
  // Templates are no longer drawn before the terrain.
  if (Rendered == 0) Rendered = 1;
  if (Format_version < 2) {
    if (Type == 3) Type = 8;
    else if (Type == 4) Type = 24;
    else if (Type == 6) Type = 72;
  }
  if (Is(word, "animations")) {
    ReadAnimations(file);
    NextWord(file, word, sizeof word);
  }
  ApplyModelTransform();
  const bool found = Format_version > 4 ? ReadModelBlock(file, word, sizeof word)
                                        : ReadOldModelBlock(file, word, sizeof word);
  // Without its models the template stays unloaded: no object can be made of it.
  if (!found) return;
  ComputeAnimationBounds(false);
  ReadMaterialBlocks(file, word, sizeof word);
  if (Is(word, "num-of-associated-cameras")) ReadAssociatedCameras(file);
  mainModel.UpdateShaderKindMask();
  for (const auto& model : lodModels)
    if (model) model->UpdateShaderKindMask();
  Loaded = 1;
  UpdateProperties();
  ReadFileTime();
}

bool CMeshTemplate::ReadModelBlock(CTextReader& file, char* word, size_t size) {
  if (!Is(word, "meshes")) return false;
  int32_t slot = -1;
  float distance = 0;
  std::string name;
  while (file.ReadWord(word, size) && !Is(word, "meshes-end")) {
    if (Is(word, "slot")) {
      slot = -1;
      file.ReadIntWord(slot);
      distance = 0;
      name.clear();
    } else if (Is(word, "file")) {
      bool cut = false;
      if (file.ReadWord(word, size, &cut)) name = cut ? std::string() : word;
    } else if (Is(word, "dist")) {
      file.ReadFloatWord(distance);
    } else if (Is(word, "end-slot")) {
      std::string path;
      if (slot >= 0 && slot <= kLodLevels && MakeModelFilePath(path, name.c_str()))
        LoadModelFile(slot, path, distance);
      slot = -1;
    }
  }
  NextWord(file, word, size);
  return true;
}

bool CMeshTemplate::ReadOldModelBlock(CTextReader& file, char* word, size_t size) {
  if (!Is(word, "Mesh-file")) return false;
  std::string path;
  if (NextWord(file, word, size) && MakeModelFilePath(path, word)) LoadModelFile(0, path, 0);
  const size_t prefix = std::strlen("Mesh-file-lod");
  while (NextWord(file, word, size) && std::strncmp(word, "Mesh-file-lod", prefix) == 0) {
    const size_t length = std::strlen(word);
    const int digit = length > prefix ? word[length - 1] - '0' : -1;
    if (!NextWord(file, word, size)) break;
    if (digit >= 0 && digit < kLodLevels && MakeModelFilePath(path, word))
      LoadModelFile(digit + 1, path, lodDistances[digit]);
  }
  return true;
}

bool CMeshTemplate::MakeModelFilePath(std::string& out, const char* name) const {
  const std::string text = name ? name : "";
  auto refuse = [&] {
    CConsole::print(1, "Template %s: the model file name \"%s\" is not a file name inside its "
                    "folder; the model is skipped", FilePath.c_str(), text.c_str());
    return false;
  };
  if (IsSubObjectFile(text)) {
    // A sub-object's path lies below the data folder: only one kept inside it is opened.
    if (!IsNameKeptInsideFolder(text.c_str())) return refuse();
    out = gFileSystem.GetDataRoot() + "\\" + text;
    return true;
  }
  // Any other model lies beside its template: of a name with folder parts (or a drive) the file
  // name is taken there, where it can lead nowhere else and the template keeps its model.
  std::string drive, folder, base, extension;
  Sys_SplitPath(text, &drive, &folder, &base, &extension);
  const std::string file = base + extension;
  if (!Sys_IsPlainName(file)) return refuse();
  if (file != text)
    CConsole::print(2, "Template %s: the model file name \"%s\" has folder parts; \"%s\" beside "
                    "the template is read", FilePath.c_str(), text.c_str(), file.c_str());
  out = PathFolder(FilePath) + file;
  return true;
}

void CMeshTemplate::LoadModelFile(int level, const std::string& path, float distance) {
  if (level == 0) {
    meshFile = path;
    if (Has_geometry) mainModel.LoadCached(path.c_str());
    return;
  }
  std::unique_ptr<CMeshModel>& model = lodModels[level - 1];
  model = std::make_unique<CMeshModel>();
  model->SetOwner(this);
  model->LoadCached(path.c_str());
  lodDistances[level - 1] = distance;
}

void CMeshTemplate::ReadMaterialBlocks(CTextReader& file, char* word, size_t size) {
  while (Is(word, "material-params") || Is(word, "material-params-lod")) {
    CMeshModel* model = &mainModel;
    if (Is(word, "material-params-lod")) {
      int32_t index = -1;
      if (!NextWord(file, word, size)) return;
      // A block without a present model is read past as a whole.
      if (!ParseInt(word, index) || index < 0 || index >= kLodLevels || !lodModels[index]) {
        if (!Is(word, "end-material-params")) SkipTo(file, "end-material-params");
        NextWord(file, word, size);
        continue;
      }
      model = lodModels[index].get();
    }
    CMeshMaterial* next = model->materials;
    while (file.ReadWord(word, size) && !Is(word, "end-material-params")) {
      if (!Is(word, "material")) continue;
      if (next) {
        next->ReadText(file);
        next = next->next;
      } else {
        // More materials than the model has: each is read and let go.
        CMeshMaterial extra;
        extra.ReadText(file);
      }
    }
    NextWord(file, word, size);
  }
}

void CMeshTemplate::ReadAssociatedCameras(CTextReader& file) {
  int32_t count = 0;
  std::string line;
  // The count's own line.
  if (!file.ReadIntWord(count) || !file.ReadRestOfLine(line, kCameraNameRoom)) return;
  // The count comes from the file: only the whole camera lines that follow are taken.
  for (int32_t read = 0; read < count && file.ReadRestOfLine(line, 4096);) {
    if (line.find_first_not_of(" \t\v\f") == std::string::npos) continue;
    CTextReader fields(line);
    char keyword[kWordSize], name[kCameraNameRoom];
    sAssociatedCamera camera;
    if (!fields.ReadWord(keyword, sizeof keyword) || !Is(keyword, "associated_camera") ||
        !fields.ReadWord(name, sizeof name))
      return;
    camera.name = name;
    float* values[] = {&camera.position.x, &camera.position.y, &camera.position.z,
                       &camera.rotation.x, &camera.rotation.y, &camera.rotation.z, &camera.size};
    for (float* value : values)
      if (!fields.ReadFloatWord(*value)) return;
    if (!fields.ReadIntWord(camera.tag)) return;
    associatedCameras.push_back(std::move(camera));
    ++read;
  }
}

void CMeshTemplate::ReadAnimations(CTextReader& file) {
  char word[kWordSize];
  while (file.ReadWord(word, sizeof word)) {
    if (Is(word, "end-animations")) return;
    if (!Is(word, "slot")) continue;
    int32_t slot = -1;
    if (!file.ReadIntWord(slot) || slot < 0 || slot >= kAnimationSlots) {
      SkipTo(file, "end-slot");
      continue;
    }
    if (animationSlots[slot]) DeleteAnimation(slot);
    animationSlots[slot] = std::make_unique<CAnimationDefinition>(slot);
    std::unique_ptr<CSoundKeyBlockList>& sounds = soundBlocks[slot];
    while (file.ReadWord(word, sizeof word) && !Is(word, "end-slot")) {
      CAnimationDefinition* definition = animationSlots[slot].get();
      if (Is(word, "Sounds")) {
        if (!sounds) sounds = std::make_unique<CSoundKeyBlockList>();
        sounds->Read(file);
      } else if (Is(word, "SoundsFile")) {
        // The slot's keys in a file of their own beside the template; saving the template
        // writes them into it.
        if (!sounds) sounds = std::make_unique<CSoundKeyBlockList>();
        if (NextWord(file, word, sizeof word)) ReadSoundKeysFile(word, *sounds);
      } else if (Is(word, "bbox02")) {
        float values[6] = {definition->bounds.min.x, definition->bounds.min.y,
                           definition->bounds.min.z, definition->bounds.max.x,
                           definition->bounds.max.y, definition->bounds.max.z};
        for (float& value : values) file.ReadFloatWord(value);
        definition->bounds.min = Vector(values[0], values[1], values[2], 1);
        definition->bounds.max = Vector(values[3], values[4], values[5], 1);
      } else {
        definition->ReadKey(this, slot, file, word);
      }
    }
    // A slot's definition and its sound keys live together, with at least the default block.
    if (!sounds) sounds = std::make_unique<CSoundKeyBlockList>();
    if (!sounds->FindBlock("_default_")) sounds->AddBlock("_default_");
  }
}

void CMeshTemplate::ReadSoundKeysFile(const char* name, CSoundKeyBlockList& sounds) {
  if (!Sys_IsPlainName(name)) {
    CConsole::print(1, "Template %s: the sound keys file \"%s\" is not a plain file name; it is "
                    "not read", Name, name);
    return;
  }
  const std::string path = PathFolder(FilePath) + name;
  std::string text;
  if (!gFileSystem.ReadWhole(&gTemplatesPak, path.c_str(), kMaxTemplateFileSize, text)) {
    CConsole::print(1, "Template %s: no sound keys file \"%s\"", Name, path.c_str());
    return;
  }
  CTextReader keys(text);
  sounds.Read(keys);
}

void CMeshTemplate::WriteAnimations(std::string& file) {
  bool any = false;
  for (const auto& definition : animationSlots) any = any || definition;
  if (!any) return;
  file += "animations\n";
  for (int slot = 0; slot < kAnimationSlots; ++slot) {
    const CAnimationDefinition* definition = animationSlots[slot].get();
    if (!definition) continue;
    file += "  slot\t";
    AppendInt(file, slot);
    file += '\n';
    definition->Write(file);
    if (soundBlocks[slot]) {
      file += "    Sounds\n";
      soundBlocks[slot]->Write(file);
    }
    AppendSlotBox(file, "bbox02", definition->bounds);
    file += "  end-slot\n";
  }
  file += "end-animations\n";
}

void AppendSlotBox(std::string& file, const char* keyword, const CBoundingBox& box) {
  file += "    ";
  file += keyword;
  for (float value : {box.min.x, box.min.y, box.min.z, box.max.x, box.max.y, box.max.z}) {
    file += ' ';
    AppendFixed(file, value, 8);
  }
  file += '\n';
}

void CMeshTemplate::SaveText() {
  BackupTemplateFile(FilePath);
  Format_version = 5;
  if (!initialised) FailUninitialised();
  MakePathFolders(FilePath.c_str());
  std::string file;
  WriteTemplateSections(file);
  WriteAnimations(file);
  const uint32_t kind = mainModel.kind;
  if (meshFile.empty()) {
    meshFile = PathFolder(FilePath) + PathBaseName(FilePath) +
               (kind == MESH_XSI_MODEL ? ".xsi" : ".mesh");
  } else if (kind == MESH_OBJECT_LIST || kind == MESH_OPTIMISED_LIST) {
    meshFile = PathFolder(FilePath) + FileNameOf(meshFile);
  }
  WriteModelBlock(file);
  const bool savesLods =
      kind != MESH_XSI_MODEL && kind != MESH_XSI_IMPORT && kind != MESH_XS_OBJECT;
  if (savesLods) {
    const std::string folder = PathFolder(meshFile);
    const std::string base = PathBaseName(meshFile), extension = ExtensionOf(meshFile);
    for (int i = 0; i < kLodLevels; ++i)
      if (lodModels[i])
        lodModels[i]->Save((folder + base + "." + std::to_string(i) + extension).c_str());
  }
  WriteMaterialBlocks(file);
  // A model that was never read is not written over its file.
  if (savesLods && kind != MESH_HIERARCHICAL && kind != MESH_NOT_LOADED && kind != MESH_NO_MESH)
    mainModel.Save(meshFile.c_str());
  WriteAssociatedCameras(file);
  WriteTemplateText(file);
}

std::string CMeshTemplate::ModelFileText() const {
  if (mainModel.kind != MESH_XSI_IMPORT && mainModel.kind != MESH_XS_OBJECT)
    return FileNameOf(meshFile);
  // A sub-object's path is kept below the data folder, where the reader looks for it.
  const std::string root = gFileSystem.GetDataRoot();
  if (meshFile.size() > root.size() + 1 && meshFile.compare(0, root.size(), root) == 0 &&
      (meshFile[root.size()] == '\\' || meshFile[root.size()] == '/'))
    return meshFile.substr(root.size() + 1);
  return meshFile;
}

void CMeshTemplate::WriteModelBlock(std::string& file) const {
  file += "\nmeshes\n  slot 0\n    file ";
  file += ModelFileText();
  file += "\n    dist 0\n  end-slot\n";
  const std::string base = PathBaseName(meshFile), extension = ExtensionOf(meshFile);
  for (int i = 0; i < kLodLevels; ++i) {
    if (!lodModels[i]) continue;
    file += "  slot ";
    AppendInt(file, i + 1);
    file += "\n    file " + base + "." + std::to_string(i) + extension + "\n    dist ";
    AppendInt(file, int32_t(lodDistances[i]));
    file += "\n  end-slot\n";
  }
  file += "meshes-end\n";
}

void CMeshTemplate::WriteMaterialBlocks(std::string& file) const {
  file += "\nmaterial-params\n";
  AppendMaterials(file, mainModel);
  for (int i = 0; i < kLodLevels; ++i) {
    if (!lodModels[i]) continue;
    file += "\nmaterial-params-lod ";
    AppendInt(file, i);
    file += '\n';
    AppendMaterials(file, *lodModels[i]);
  }
}

void CMeshTemplate::WriteAssociatedCameras(std::string& file) const {
  if (associatedCameras.empty()) return;
  file += "num-of-associated-cameras ";
  AppendInt(file, int32_t(associatedCameras.size()));
  file += '\n';
  for (const sAssociatedCamera& camera : associatedCameras) {
    file += "  associated_camera ";
    file += camera.name;
    for (float value : {camera.position.x, camera.position.y, camera.position.z,
                        camera.rotation.x, camera.rotation.y, camera.rotation.z, camera.size}) {
      file += ' ';
      AppendGeneral(file, value, 16);
    }
    file += ' ';
    AppendInt(file, camera.tag);
    file += '\n';
  }
}
