// A saved game comes from the user folder, where anything may have put any bytes: loading one must
// refuse or read it without a fault, whatever it holds (plain or compressed).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "FuzzFileSupport.h"
#include "app/Game.h"
#include "app/SavedGame.h"
#include "app/SceneLoader.h"
#include "app/Startup.h"
#include "platform/Platform.h"
#include "properties/PropertySchema.h"
#include "world/ObjectManager.h"
#include "world/TemplateManager.h"
#include "world/TimedEventManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    QuietConsole();
    BuildAllPropertySchemas();
    gCurrentSaveFolder = Sys_GetUserFolder() + "fuzz-save";
    Sys_MakeFolders(gCurrentSaveFolder);
    gTemplateManager = new CTemplateManager;
    gTemplateManager->RegisterBuiltinTemplates();
    (new CObjectManager)->Init();
    return true;
  }();
  (void)ready;
  const std::string path = gCurrentSaveFolder + "/fuzz.savegame";
  if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
    if (size > 0) std::fwrite(data, 1, size, file);
    std::fclose(file);
  }
  gSceneLoader.Mode = 1;
  CGameTime pause;
  SaveLoadGame(1, pause, "fuzz");
  gTimedEventManager.Clear();
  gSceneLoader.CurrentScene[0] = '\0';
  std::remove(path.c_str());
  return 0;
}
