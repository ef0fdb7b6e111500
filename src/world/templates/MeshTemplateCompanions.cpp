// The files a mesh template keeps beside its own: the model, the animations stored as
// "<template>!<set>.ani" and a character's dialog mesh. They follow the template file when it
// is renamed or copied.
#include <string>

#include "core/Console.h"
#include "core/FileUtilities.h"
#include "mesh/animation/AnimationSet.h"
#include "platform/Platform.h"
#include "world/objects/BaseObject.h"
#include "world/templates/MeshTemplate.h"

namespace {

// A companion's name is made from the template's and a set's name, and the set's name comes
// from data: a name that could lead outside the folder is refused and its file left alone.
bool IsCompanionName(const CMeshTemplate& t, const std::string& name) {
  // The search for ".." is a further condition on top of the plain-name test: for template "crate"
  // and set "..x" the name "crate!..x.ani" is refused.
  if (Sys_IsPlainName(name) && name.find("..") == std::string::npos) return true;
  CConsole::print(1, "Template %s: \"%s\" is not a plain file name; the file is not moved or "
                  "copied", t.Name, name.c_str());
  return false;
}

// Both paths are resolved first, and an empty result for either one means no rename is tried.
// False tells the caller that the file is still under its old name.
bool MoveCompanion(const std::string& from, const std::string& to) {
  const std::string realFrom = Sys_ResolvePath(from);
  const std::string realTo = Sys_ResolvePath(to);
  return !realFrom.empty() && !realTo.empty() && Sys_RenameFile(realFrom, realTo);
}

bool HasDialogMesh(const CMeshTemplate& t) {
  return (t.Type & OBJ_CHARACTER) && t.HasImportedDialogMesh();
}

}  // namespace

// The text is loaded first because the slots and meshFile drive the moves below and SaveText
// writes the template out again at the end. If the base cannot rename the template file, no
// companion is touched.
bool CMeshTemplate::RenameTemplateFile(const char* newPath) {
  LoadText();
  // Taken before the base call, which changes the path that the name and folder come from.
  const std::string oldName = GetTemplateName();
  const std::string oldFolder = PathFolder(FilePath);
  if (newPath) MakePathFolders(newPath);
  if (!CBaseTemplate::RenameTemplateFile(newPath)) return false;
  const std::string newName = GetTemplateName();
  const std::string newFolder = PathFolder(FilePath);

  if (!meshFile.empty()) {
    std::string drive, folder, base, extension;
    Sys_SplitPath(meshFile, &drive, &folder, &base, &extension);
    const std::string target = newFolder + newName + extension;
    // The model keeps its extension and takes the template's new name. meshFile follows only a
    // successful move, so the saved text does not point to a file that was never put there.
    if (MoveCompanion(meshFile, target)) meshFile = target;
  }
  for (const std::unique_ptr<CAnimationDefinition>& definition : animationSlots) {
    if (!definition || !definition->set) continue;
    const std::string set = definition->set->name;
    if (!IsCompanionName(*this, oldName + "!" + set + ".ani")) continue;
    const std::string target = newFolder + newName + "!" + set + ".ani";
    // When the file under the old name cannot be moved, a second try looks in the new folder for
    // the new name without ".ani", such as "box!walk", and gives it the extension.
    if (!MoveCompanion(oldFolder + oldName + "!" + set + ".ani", target))
      MoveCompanion(newFolder + newName + "!" + set, target);
  }
  if (HasDialogMesh(*this))
    MoveCompanion(oldFolder + oldName + ".dlg.xsi", newFolder + newName + ".dlg.xsi");
  // Comes last so that the text is written with the meshFile settled above.
  SaveText();
  return true;
}

// After this call the template in memory stands for the copy: FilePath is the new path, and
// meshFile is the copied model if that copy succeeded.
void CMeshTemplate::CopyNeededFiles(const char* newPath) {
  CBaseTemplate::CopyNeededFiles(newPath);
  if (!newPath || !*newPath) return;
  // The old name and folder must be read before FilePath is overwritten, as they locate the source
  // files.
  const std::string oldName = GetTemplateName();
  const std::string oldFolder = PathFolder(FilePath);
  FilePath = newPath;
  const std::string newName = GetTemplateName();
  const std::string newFolder = PathFolder(FilePath);
  MakePathFolders(newPath);

  if (!meshFile.empty()) {
    std::string drive, folder, base, extension;
    Sys_SplitPath(meshFile, &drive, &folder, &base, &extension);
    const std::string target = newFolder + newName + extension;
    // CopyFile returns 0 for success here; after a failed copy the template goes on using the
    // original model file.
    if (CopyFile(meshFile.c_str(), target.c_str()) == 0) meshFile = target;
  }
  for (const std::unique_ptr<CAnimationDefinition>& definition : animationSlots) {
    if (!definition || !definition->set) continue;
    const std::string set = definition->set->name;
    if (!IsCompanionName(*this, oldName + "!" + set + ".ani")) continue;
    // The result is not looked at: an animation that cannot be copied does not stop the remaining
    // ones.
    CopyFile((oldFolder + oldName + "!" + set + ".ani").c_str(),
             (newFolder + newName + "!" + set + ".ani").c_str());
  }
  if (HasDialogMesh(*this))
    CopyFile((oldFolder + oldName + ".dlg.xsi").c_str(),
             (newFolder + newName + ".dlg.xsi").c_str());
}
