// What the generated game package calls beside the engine's own classes. Included by the
// generated code only.
#pragma once

#include <tolua++.h>

#include "core/GlobalTimer.h"
#include "properties/EnvironmentMaterialManager.h"
#include "render/CameraSettings.h"
#include "render/TextureManager.h"
#include "script/GeneratedBinding.h"
#include "script/LuaSystem.h"
#include "script/game/GamePackage.h"
#include "script/game/GameTimeBindings.h"
#include "sound/SoundEngine.h"
#include "ui/FontManager.h"
#include "world/objects/CameraObject.h"
#include "world/objects/MeshObject.h"
#include "world/objects/PathObject.h"

// gEngineMode and program_dir read and write through the hooks start-up handed down.
int& ScriptEngineModeValue();
#define ScriptEngineMode (ScriptEngineModeValue())
#define ScriptProgramFolder \
  (gGamePackageHooks.ProgramFolder ? gGamePackageHooks.ProgramFolder : "")
#define ScriptGame (gGamePackageHooks.Game)
#define ScriptSceneLoader (gGamePackageHooks.SceneLoader)
float ScriptLoadSaveProgress();
float ScriptGetGamma();
void ScriptSetGamma(float gamma);
// The host's collection for scripts: the amount freed is not theirs to see.
void ScriptCallGC(CLuaSystem* host);

// The material's name, or nil outside the list.
inline const char* ScriptMaterialName(CEnvironmentMaterialManager* manager, int index) {
  if (index < 0 || index >= manager->Records.count) return nullptr;
  return manager->Records[index].Name;
}

// Assigning a CLuaSystem to gLua copies the host's four fields over it.
#define TOLUA_DISABLE_tolua_set_gLua
static int tolua_set_gLua(lua_State* L) {
  tolua_Error err;
  const auto* other = static_cast<const CLuaSystem*>(ScriptToUserType(L, 2, nullptr));
  if (!tolua_isusertype(L, 2, "CLuaSystem", 0, &err) || !other) {
    err.index = 2;
    err.array = 0;
    err.type = "CLuaSystem";
    ScriptError(L, "#vinvalid type in variable assignment.", &err);
    return 0;
  }
  gLua.Mode = other->Mode;
  gLua.Enabled = other->Enabled;
  gLua.State = other->State;
  gLua.Depth = other->Depth;
  return 0;
}

#define TOLUA_DISABLE_tolua_set_gGame_ptr
SCRIPT_ENGINE_OWNED_GLOBAL_SETTER(tolua_set_gGame_ptr, "CGame", ScriptGame)
#define TOLUA_DISABLE_tolua_set_gSceneLoader_ptr
SCRIPT_ENGINE_OWNED_GLOBAL_SETTER(tolua_set_gSceneLoader_ptr, "CSceneLoader", ScriptSceneLoader)
#define TOLUA_DISABLE_tolua_set_gSoundEngine
SCRIPT_ENGINE_OWNED_GLOBAL_SETTER(tolua_set_gSoundEngine, "CSoundEngine", &gSoundEngine)
#define TOLUA_DISABLE_tolua_set_gFontManager_ptr
SCRIPT_ENGINE_OWNED_GLOBAL_SETTER(tolua_set_gFontManager_ptr, "CFontManager", gFontManager)
#define TOLUA_DISABLE_tolua_set_gTextureManager_ptr
SCRIPT_ENGINE_OWNED_GLOBAL_SETTER(tolua_set_gTextureManager_ptr, "CTextureManager",
                                  gTextureManager)
#define TOLUA_DISABLE_tolua_set_gMaterialManager
SCRIPT_ENGINE_OWNED_GLOBAL_SETTER(tolua_set_gMaterialManager, "CEnvironmentMaterialManager",
                                  &gMaterialManager)
