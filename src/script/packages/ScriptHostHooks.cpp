/*
 * Gathers the script host's callbacks into one hooks structure and hands it to gLua, so the host
 * reaches the binding packages and settings through function pointers. The two settings getters
 * look up their global at each call, so installing the hooks does not require those objects to
 * exist yet.
 */
#include "script/packages/ScriptHostHooks.h"

#include "properties/GameDebugFeel.h"
#include "properties/MainFeel.h"
#include "script/LuaSystem.h"
#include "script/game/GamePackage.h"
#include "script/packages/BitLibrary.h"
#include "script/packages/EditorBindings.h"
#include "script/packages/ObjectBindings.h"
#include "script/packages/ScriptSystemExtras.h"

namespace {

const int kEditorStartMode = 0;  // gEngineMode of the editor

// Without an EngineMode hook the mode counts as not the editor's, and its table stays out.
void OpenPackages(lua_State* L) {
  OpenBitLibrary(L);
  RegisterConsoleAndMathBindings(L);
  RegisterObjectBindings(L);
  RegisterGameAndUserInterfaceBindings(L);
  // The editor's table exists only in the editor's start mode, never in the game's.
  if (gGamePackageHooks.EngineMode && *gGamePackageHooks.EngineMode == kEditorStartMode)
    OpenEditorBindings(L);
}

const char* GlobalsDirectory() { return gMainFeel ? gMainFeel->GetGlobalsDirectory() : nullptr; }

bool ReportValidation() { return gGameDebugFeel && gGameDebugFeel->Report_LUA_validation; }

}  // namespace

void InstallScriptHostHooks() {
  sScriptHostHooks hooks;
  hooks.OpenPackages = OpenPackages;
  hooks.GlobalsDirectory = GlobalsDirectory;
  hooks.SceneFolder = GetCurrentSceneFolder;
  hooks.ReportValidation = ReportValidation;
  gLua.SetHooks(hooks);
}
