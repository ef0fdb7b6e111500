// Scene texts come from scene folders, the scenes archive and saved games: any text must read
// into a world without a fault, every object keeping an id of its own (duplicates and the
// "no object" id are renumbered), and the world must write back as text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>

#include "app/SceneLoader.h"
#include "core/TextReader.h"
#include "properties/FeelManager.h"
#include "properties/PropertySchema.h"
#include "properties/SceneMainFeel.h"
#include "world/manager/ObjectManager.h"
#include "world/scene/SceneIterator.h"
#include "world/templates/TemplateManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool built = [] {
    BuildAllPropertySchemas();
    gTemplateManager = new CTemplateManager;
    gTemplateManager->RegisterBuiltinTemplates();
    gFeelManager = new CFeelManager;
    gSceneMainFeel = new CSceneMainFeel;
    return true;
  }();
  (void)built;
  auto* manager = new CObjectManager;
  manager->Init();
  CSceneLoader loader;
  CTextReader reader(std::string_view(reinterpret_cast<const char*>(data), size));
  loader.ReadSceneText(reader);

  std::set<uint32_t> ids;
  CSceneIterator walk(manager, GS_ALLNODES);
  while (CBaseObject* o = walk.Next())
    if (!ids.insert(o->id).second) std::abort();
  loader.WriteSceneText("fuzz", 2);

  delete manager;
  ClearSceneCameras();
  return 0;
}
