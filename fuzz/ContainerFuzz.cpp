// Container files are written by anybody's editor: any text must load in every kind without a
// fault, into a world whose objects keep ids of their own and a terrain whose marks stay in the
// grid.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "FuzzFileSupport.h"
#include "app/SceneLoader.h"
#include "core/FileUtilities.h"
#include "platform/Platform.h"
#include "properties/FeelManager.h"
#include "properties/PropertySchema.h"
#include "terrain/Terrain.h"
#include "world/manager/ObjectManager.h"
#include "world/scene/SceneIterator.h"
#include "world/templates/TemplateManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    QuietConsole();
    BuildAllPropertySchemas();
    CreateFeelSections();
    gTemplateManager = new CTemplateManager;
    gTemplateManager->RegisterBuiltinTemplates();
    const std::string folder = FuzzScratchPath("home");
    setenv("DUNVARROW_HOME", folder.c_str(), 1);
    return true;
  }();
  (void)ready;
  const std::string path = Sys_GetUserFolder() + "fuzz.objcnt";
  MakePathFolders(path.c_str());
  if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
    if (size > 0) std::fwrite(data, 1, size, file);
    std::fclose(file);
  }
  auto* manager = new CObjectManager;
  manager->Init();
  manager->Terrain->GetBlockSlot(0, 0)->Mark = true;
  CSceneLoader loader;
  for (int kind = 0; kind <= 3; ++kind) loader.LoadContainer("fuzz.objcnt", kind);
  std::set<uint32_t> ids;
  CSceneIterator walk(manager, GS_ALLNODES);
  while (CBaseObject* o = walk.Next())
    if (!ids.insert(o->id).second) std::abort();
  delete manager;
  return 0;
}
