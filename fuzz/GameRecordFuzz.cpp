// A ".gamerecord" lies in the user folder: any bytes must be refused or replayed without a fault,
// messages read back never longer than a message.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzFileSupport.h"
#include "app/GameRecorder.h"
#include "app/SceneLoader.h"
#include "properties/PropertySchema.h"
#include "world/manager/ObjectManager.h"
#include "world/templates/TemplateManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    QuietConsole();
    BuildAllPropertySchemas();
    gTemplateManager = new CTemplateManager;
    gTemplateManager->RegisterBuiltinTemplates();
    setenv("DUNVARROW_HOME", FuzzScratchPath("home").c_str(), 1);
    std::snprintf(gSceneLoader.CurrentScene, sizeof gSceneLoader.CurrentScene, "%s",
                  "scenes\\fuzz.scene");
    gObjectManager = new CObjectManager;
    gObjectManager->SceneID = "fuzz";
    return true;
  }();
  (void)ready;
  // Half the runs take the scene's own identifier, so the stream behind the header is read too.
  std::string bytes(reinterpret_cast<const char*>(data), size);
  if (size > 0 && data[0] & 1) bytes = std::string("fuzz", 4) + std::string(20, '\0') + bytes;
  if (std::FILE* file = std::fopen(CGameRecorder::RecordPath().c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
  gGameRecorder.StartReplay(true, CGameTime(0));
  sThreadMessage message;
  CGameTime when;
  while (gGameRecorder.ReadMessage(message, &when))
    if (message.Length > sThreadMessage::kPayloadSize) std::abort();
  gGameRecorder.StopReplay();
  return 0;
}
