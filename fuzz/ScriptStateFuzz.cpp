// The script state beside a saved game (the "LuaE" payload of "<save>.lb") comes from the user
// folder: any bytes must be read or refused without a fault, and never run as script text.

#include <cstddef>
#include <cstdint>

#include "FuzzFileSupport.h"
#include "properties/PropertySchema.h"
#include "script/LuaSystem.h"
#include "script/packages/ScriptHostHooks.h"
#include "world/manager/ObjectManager.h"
#include "world/templates/TemplateManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    QuietConsole();
    BuildAllPropertySchemas();
    gTemplateManager = new CTemplateManager;
    gTemplateManager->RegisterBuiltinTemplates();
    (new CObjectManager)->Init();
    InstallScriptHostHooks();
    gLua.Start(1);
    return true;
  }();
  (void)ready;
  gLua.ReadScriptState(data, size, nullptr);
  // What one input assigned must not shape the next: the globals it could have added go.
  gLua.DoString("for k in pairs(_G) do if type(k) ~= 'string' or k:sub(1, 1) == 'g' then "
                "_G[k] = nil end end");
  return 0;
}
