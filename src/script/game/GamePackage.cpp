#include "script/game/GamePackage.h"

#include <lua.hpp>
#include <tolua++.h>

#include "core/ProgressScheme.h"
#include "script/BindingRuntime.h"
#include "script/LuaSystem.h"
#include "script/game/GameTimeBindings.h"
#include "script/packages/UserInterfaceBindings.h"

int tolua_GamePackage_open(lua_State* L);  // generated from GamePackage.pkg

sGamePackageHooks gGamePackageHooks;

namespace {

// The package's user types in the order scripts have always seen them registered.
const char* const kGameUserTypes[] = {
    "CVector3",       "CMeshObject",     "CGameTime",
    "Vector",         "CCameraObject",   "CLuaSystem",
    "CLEUserInterfaceScreen", "CEnvironmentMaterialManager", "CFontManager",
    "CSoundEngine",   "CDebug",          "CSceneLoader",
    "CGlobalTimer",   "CTextureManager", "FontAttributes",
    "CCameraSettings", "CPathObject",    "CGameControl",
    "CGame",
};

const int kGameStartMode = 2;

}  // namespace

int& ScriptEngineModeValue() {
  static int unset = kGameStartMode;
  return gGamePackageHooks.EngineMode ? *gGamePackageHooks.EngineMode : unset;
}

// The running load's or save's share done, 0 to 1; 0 while none runs.
float ScriptLoadSaveProgress() { return gProgress.IsActive() ? gProgress.GetProgress() : 0.0f; }

float ScriptGetGamma() {
  return gGamePackageHooks.GetGamma ? gGamePackageHooks.GetGamma() : 1.0f;
}

void ScriptSetGamma(float gamma) {
  if (gGamePackageHooks.SetGamma) gGamePackageHooks.SetGamma(gamma);
}

void ScriptCallGC(CLuaSystem* host) { host->CallGC(); }

int OpenGameBindings(lua_State* L) {
  BeginPackage(L, "game");
  for (const char* name : kGameUserTypes) ScriptUserType(L, name);
  tolua_GamePackage_open(L);
  // A time's seconds go through the script's own conversion, which refuses what a game time
  // cannot hold: its constructors are written here rather than generated.
  luaL_getmetatable(L, "CGameTime");
  lua_pushcfunction(L, ScriptTimeNew);
  lua_setfield(L, -2, "new");
  lua_pushcfunction(L, ScriptTimeInstance);
  lua_setfield(L, -2, "instance");
  lua_pushcfunction(L, ScriptTimeInstance);
  lua_setfield(L, -2, ".call");
  lua_pop(L, 1);
  if (gGamePackageHooks.OpenApplicationBindings) gGamePackageHooks.OpenApplicationBindings(L);
  EndPackage(L);
  return 1;
}

void CloseGameBindings(lua_State* L) { ClosePackage(L, "game"); }

int RegisterGameAndUserInterfaceBindings(lua_State* L) {
  OpenGameBindings(L);
  return OpenUserInterfaceBindings(L);
}
