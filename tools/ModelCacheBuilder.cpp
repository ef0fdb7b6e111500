// Writes the binary caches of the demo's models and animations into a data folder:
//   dunvarrow_models <data folder>
// Loads every mesh template of the folder's templates tree as the editor does (outside the
// game's start mode, without a window), so each dotXSI model writes its ".xbn" beside it, each
// model in the model text form its ".meshbin", and each animation its ".xsi.bin". The game reads only these caches from its archives. Fails when
// a mesh template, its model or one of its animations does not load.
#include <cstdio>
#include <string>

#include "core/Console.h"
#include "core/FileSystem.h"
#include "mesh/MeshModel.h"
#include "properties/FeelManager.h"
#include "properties/MainFeel.h"
#include "properties/PropertySchema.h"
#include "render/TextureManager.h"
#include "world/templates/MeshTemplate.h"
#include "world/templates/TemplateManager.h"
#include "world/templates/TemplatePlug.h"
#include "DataToolSetup.h"

namespace {

// The slots of every kind with the mesh bit (items and characters too) loaded; the number of
// faults found.
int LoadMeshTemplates(CTemplateManager& templates, int* loaded) {
  int faults = 0;
  for (int i = 0; i < templates.GetCount(); ++i) {
    const CTemplatePlug* slot = templates.GetSlot(i);
    if (!slot || !(slot->Type & 8) || IsNullTemplatePath(slot->FilePath)) continue;
    const std::string path = slot->FilePath;
    auto* mesh = dynamic_cast<CMeshTemplate*>(templates.GetTemplate(i));
    if (!mesh || !mesh->Loaded || mesh->mainModel.kind == MESH_NOT_LOADED) {
      std::fprintf(stderr, "the mesh template %s did not load its model\n", path.c_str());
      ++faults;
      continue;
    }
    for (int a = 0; a < CMeshTemplate::kAnimationSlots; ++a) {
      // A split-body slot loads nothing of its own: it plays two other slots' animations.
      const CAnimationDefinition* definition = mesh->animationSlots[a].get();
      if (definition && definition->variant == 1) continue;
      if (mesh->GetAnimationName(a) && !mesh->GetAnimationSet(a)) {
        std::fprintf(stderr, "the mesh template %s did not load its animation %s\n", path.c_str(),
                     mesh->GetAnimationName(a));
        ++faults;
      }
    }
    ++*loaded;
  }
  return faults;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <data folder>\n", argv[0]);
    return 2;
  }
  SetUpDataTool(argv[1]);
  // No window, so no GL: textures (the items' icons) load, but none is uploaded.
  CConsole::SetStartMode(1);

  int loaded = 0, faults = 0;
  {
    CTemplateManager templates;
    gTemplateManager = &templates;
    templates.RegisterBuiltinTemplates();
    templates.RegisterTemplate(gMainFeel->GetTemplatesDirectory(), false);
    faults = LoadMeshTemplates(templates, &loaded);
    gTemplateManager = nullptr;
  }
  std::printf("%d mesh templates loaded, %d faults\n", loaded, faults);
  delete gTextureManager;
  gTextureManager = nullptr;
  DeleteFeelSections();
  return faults == 0 && loaded > 0 ? 0 : 1;
}
