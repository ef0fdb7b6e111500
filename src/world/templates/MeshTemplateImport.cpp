// The mesh template's model imports: a model file, one object of a dotXSI or ".xs" scene, a
// merge of objects, a model built elsewhere, the level-of-detail models and the optimised copy.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/Console.h"
#include "core/FileSystem.h"
#include "core/FileUtilities.h"
#include "core/Random.h"
#include "mesh/MeshException.h"
#include "mesh/xsi/XsFile.h"
#include "mesh/xsi/XsiMesh.h"
#include "mesh/xsi/XsiScene.h"
#include "platform/Ascii.h"
#include "platform/Platform.h"
#include "properties/MainFeel.h"
#include "world/objects/BaseObject.h"
#include "world/objects/MeshObject.h"
#include "world/templates/MeshTemplate.h"
#include "world/manager/ObjectManager.h"
#include "world/templates/TemplateManager.h"

namespace {

// The longest path the ".xs" objects' files may have, terminator excluded.
constexpr size_t kMaxPathLength = 259;

// The object manager draws nothing while a model is half imported; drawing is enabled again on
// every way out.
class CDrawingPause {
 public:
  // The flag is not a count: the first pause to end turns drawing on again, so pauses must not be
  // nested.
  CDrawingPause() {
    if (gObjectManager) gObjectManager->DrawingEnabled = 0;
  }
  ~CDrawingPause() {
    if (gObjectManager) gObjectManager->DrawingEnabled = 1;
  }
  // A copy's destructor would turn drawing on while the import still runs.
  CDrawingPause(const CDrawingPause&) = delete;
  CDrawingPause& operator=(const CDrawingPause&) = delete;
};

// Taking the array by reference lets sizeof give its full room; longer text is cut to kNameLength
// characters and stays terminated.
void SetInternalName(char (&name)[CTemplatePlug::kNameLength + 1], const std::string& text) {
  std::snprintf(name, sizeof name, "%s", text.c_str());
}

}  // namespace

// Returns what the model's Load returns, or -1 for a MeshException, the value the callers test for
// failure. Other exceptions pass through.
int LoadImportedModel(CMeshModel& model, const char* path) {
  // The importer throws on a file it has no reader for; an import is the editor's, and a
  // refused file must not end it.
  try {
    return model.Load(path);
  } catch (const MeshException& error) {
    CConsole::print(1, "%s", error.what());
    return -1;
  }
}

// The number is ignored. A nullptr converts to const char* and not to int, so this reaches the
// other overload and not itself.
int CMeshTemplate::ImportFromFile(const char* fileName, int) {
  return ImportFromFile(fileName, nullptr);
}

// The template counts as initialised and loaded only after a successful import. The source name
// and the model transform are set even when the path is then refused.
int CMeshTemplate::ImportFromFile(const char* path, const char* folder) {
  CDrawingPause pause;
  ImportedFromFile = path ? path : "";
  ApplyModelTransform();
  if (!path || !*path) return -1;
  const int result = LoadImportedModel(mainModel, path);
  // Set before AdoptImportedFile, which names a new template after the model through GetMeshName.
  mainModel.name = PathBaseName(path);
  if (result == -1) return -1;
  mainModel.UpdateShaderKindMask();
  AdoptImportedFile(path, folder);
  initialised = true;
  Loaded = 1;
  ComputeAnimationBounds(true);
  return result;
}

// Gives a template without a file path of its own a unique name and file in the folder, or in the
// main feel's templates directory when no folder is given. A template that has a path keeps it.
void CMeshTemplate::AdoptImportedFile(const char* path, const char* folder) {
  std::string where = folder && *folder ? folder : "";
  if (where.empty() && gMainFeel) where = gMainFeel->GetTemplatesDirectory();
  if ((FilePath.empty() || IsNullTemplatePath(FilePath)) && gTemplateManager) {
    std::string name, file;
    const char* meshName = GetMeshName();
    gTemplateManager->MakeUniqueTemplateNames(meshName ? meshName : "mesh", where.c_str(), name,
                                              file);
    SetInternalName(Name, name);
    FilePath = file;
  }
  // For other formats meshFile stays as it was; if it is empty, SaveText derives it from the
  // template's path.
  if (!path || !HasXsiExtension(path)) return;
  // The source goes beside the template, named after it; a file never copies onto itself.
  const std::string copy = PathFolder(FilePath) + GetTemplateName() + ".xsi";
  MakePathFolders(copy.c_str());
  if (!EqualsNoCase(copy, path) && CopyFile(path, copy.c_str()) != 0)
    CConsole::print(1, "Template %s: cannot copy the model %s to %s", Name, path, copy.c_str());
  meshFile = copy;
}

// Null for an unnamed model, so that AdoptImportedFile can put "mesh" in its place.
const char* CMeshTemplate::GetMeshName() const {
  return mainModel.name.empty() ? nullptr : mainModel.name.c_str();
}

int CMeshTemplate::LoadXsiSubObject(const CXsiMesh& mesh, const CXsiScene& scene, const char* drive,
                                    const char* folder, const char* name, const char* suffix) {
  std::string meshName = mesh.name;
  // The prefix goes from the internal name only. Scene "house" with suffix ".xsi" and mesh
  // "MSH-roof" gives the name "house#roof" but a file ending in "house.xsi.MSH-roof", whose
  // ".xsi." tells the template reader that it is a sub-object.
  if (meshName.compare(0, 4, "MSH-") == 0) meshName.erase(0, 4);
  SetInternalName(Name, std::string(name) + "#" + meshName);
  ImportedFromFile = name;
  meshFile = std::string(drive) + folder + name + suffix + "." + mesh.name;
  ApplyModelTransform();
  mainModel.BuildFromXsiMesh(mesh, scene, drive, folder);
  initialised = true;
  Loaded = 1;
  ComputeAnimationBounds(true);
  return 0;
}

int CMeshTemplate::LoadXsSubObject(const CXsMeshRecord& mesh, const CXsFile&, const char* drive,
                                   const char* folder, const char* name, const char* suffix) {
  // The scenes' object files lie below the main data folder.
  const std::string root = gFileSystem.GetDataRoot();
  // Scene "town", suffix ".xs" and mesh "door" give "xs_files\town\town.xs.door" below the root.
  // Saving strips the root again and loading puts it back.
  const std::string file = root + "\\xs_files\\" + name + "\\" + name + suffix + "." + mesh.name;
  // Checked before any member changes, so a refused object leaves the template as it was.
  if (file.size() > kMaxPathLength) {
    // A cut path would name another file: the object is not imported.
    CConsole::print(1, "PATH TOO LONG");
    CConsole::print(1, "Template %s: the object file %s... is longer than %d characters", Name,
                    file.substr(0, 60).c_str(), int(kMaxPathLength));
    return -1;
  }
  std::string meshName = mesh.name;
  // Counts the scene name, the '#', the mesh name and one more character. A mesh name that does
  // not fit is replaced as a whole, since cut names of one scene could become equal; the file path
  // above keeps the full mesh name.
  if (std::strlen(name) + 1 + meshName.size() + 1 > size_t(kNameLength)) {
    char fix[16];
    std::snprintf(fix, sizeof fix, "fix%07d", RandomNext(RANDOM_TEMPLATE));
    meshName = fix;
  }
  SetInternalName(Name, std::string(name) + "#" + meshName);
  ImportedFromFile = std::string(drive) + folder + name + suffix;
  meshFile = file;
  ApplyModelTransform();
  mainModel.BuildFromXsMesh(mesh, drive, folder);
  initialised = true;
  Loaded = 1;
  ComputeAnimationBounds(true);
  return 0;
}

// Merges the objects' models into this template's main model and names it "~" plus the first
// object's name, so the first entry must not be null. Later null entries are passed over.
int CMeshTemplate::BuildFromObjectList(const std::vector<CBaseObject*>& list) {
  if (list.empty() || !list.front()) return -1;
  SetInternalName(Name, std::string("~") + list.front()->Name);
  ApplyModelTransform();
  BuildOptimized(mainModel, list, 1);
  initialised = true;
  Loaded = 1;
  ComputeAnimationBounds(true);
  return 0;
}

// For a model already built in mainModel. The path may be null: the template then still gets its
// name and file, but no source is copied. Success is 1 here.
int CMeshTemplate::AttachBuiltModel(const char* path, const char* folder) {
  ApplyModelTransform();
  mainModel.UpdateShaderKindMask();
  AdoptImportedFile(path, folder);
  // The model is not in the file: LoadText must not read it again.
  Has_geometry = 0;
  initialised = true;
  Loaded = 1;
  return 1;
}

int CMeshTemplate::LoadLodMesh(int index, const char* path) {
  if (index < 0 || index >= kLodLevels || !path) return -1;
  // Loaded aside and moved in only on success, so a failed import keeps the level's former model.
  auto model = std::make_unique<CMeshModel>();
  model->SetOwner(this);
  const int result = LoadImportedModel(*model, path);
  if (result == -1) return -1;
  model->UpdateShaderKindMask();
  lodModels[index] = std::move(model);
  return result;
}

// The other levels keep their indices, which the saved slot numbers and file names are made from.
// An empty level or an index out of range changes nothing.
void CMeshTemplate::DeleteLodMesh(int index) {
  if (index >= 0 && index < kLodLevels) lodModels[index].reset();
}

void CMeshTemplate::OptimizeMesh() {
  CConsole::print("Optimizing mesh template: %s, mesh filename: %s\n", Name, meshFile.c_str());
  CBaseObject* object = CreateObject();
  if (!object) return;
  // The merged model takes in the object's render matrix, so the temporary object is put at the
  // origin without rotation.
  object->SetPosition(Vector(0, 0, 0, 1));
  object->SetRotation(Vector(0, 0, 0, 1));
  // A separate model is needed: BuildOptimized passes over an object whose template model is the
  // target itself.
  CMeshModel merged;
  merged.SetOwner(this);
  BuildOptimized(merged, {object}, 0);
  std::string drive, folder, base, extension;
  Sys_SplitPath(meshFile, &drive, &folder, &base, &extension);
  // Only the extension changes: "crate.xsi" becomes "crate.mesh" in the same folder. SaveText
  // comes later so that the template file refers to the new name.
  meshFile = drive + folder + base + ".mesh";
  merged.Save(meshFile.c_str());
  SaveText();
  delete object;
}

void BuildOptimized(CMeshModel& model, const std::vector<CBaseObject*>& objects,
                    int skipDisabled) {
  std::vector<sPlacedModel> placed;
  for (CBaseObject* object : objects) {
    // The cast gives null for a null entry as well as for an object of another class, and both are
    // left out.
    auto* meshObject = dynamic_cast<CMeshObject*>(object);
    auto* source = meshObject ? dynamic_cast<CMeshTemplate*>(object->GetTemplate()) : nullptr;
    // The target cannot be read as a source while it is being built.
    if (!source || source->GetMainModel() == &model) continue;
    // Only a pointer to the source model is kept, so the templates must outlive the build.
    placed.push_back({source->GetMainModel(), meshObject->GetRenderMatrix(),
                      meshObject->IsObstacle(), source->Ignore_uv_mapping != 0});
  }
  // The name comes from the first object even if that one was left out above; it is empty for an
  // empty list or a null first entry.
  model.BuildOptimized(!objects.empty() && objects.front() ? objects.front()->Name : "", placed,
                       skipDisabled);
}
