// What the generated application package calls. Included by the generated code only.
#pragma once

#include <tolua++.h>

#include "app/Debug.h"
#include "app/Game.h"
#include "app/SceneLoader.h"
#include "render/control/GameControl.h"
#include "script/GeneratedBinding.h"
#include "ui/LEUserInterfaceScreen.h"

inline bool ScriptIsGamePaused(CGame* game) { return game->Paused; }
inline void ScriptBlockInput(CGame* game, bool block) { game->InputBlocked = block; }
inline bool ScriptIsInputBlocked(CGame* game) { return game->InputBlocked; }

// The camera's pose as scripts read it: views of the camera's own values, which it updates every
// frame (three floats, laid out as a CVector3).
inline const CVector3* ScriptCameraPosition(CGameControl* control) {
  return reinterpret_cast<const CVector3*>(control->GetCameraPosition());
}
inline const CVector3* ScriptCameraRotation(CGameControl* control) {
  return reinterpret_cast<const CVector3*>(control->GetCameraRotation());
}
inline const CVector3* ScriptRotatedCameraPosition(CGameControl* control) {
  return reinterpret_cast<const CVector3*>(control->GetRotatedCameraPosition());
}
// A camera name a script left out (nil) names no camera.
inline void ScriptUseAssociatedCamera(CGameControl* control, CMeshObject* object,
                                      const char* name) {
  if (name) control->UseAssociatedCamera(object, name);
}

// The scene loader's requests as scripts make them: a name left out (nil) is the empty name, a
// save from a script is never a quick save, and a level switch without a scene does nothing.
inline void ScriptLoadGame(CSceneLoader* loader, const char* name) {
  loader->LoadGame(name ? name : "");
}
inline void ScriptSaveGame(CSceneLoader* loader, const char* name) {
  loader->SaveGame(name ? name : "", false);
}
inline void ScriptSwitchLevel(CSceneLoader* loader, const char* scene, const char* entry,
                              bool newGame) {
  if (scene) loader->SwitchLevel(scene, entry ? entry : "", newGame);
}

// The game's controller is its own: a script's value put in its place would leak it, or dangle
// once collected. Only the controller itself is accepted, which changes nothing.
#define TOLUA_DISABLE_tolua_set_CGame_Control_ptr
static int tolua_set_CGame_Control_ptr(lua_State* tolua_S) {
  auto* self = static_cast<CGame*>(tolua_tousertype(tolua_S, 1, 0));
  if (!self) tolua_error(tolua_S, "invalid 'self' in accessing variable 'Control'", NULL);
  tolua_Error err;
  if (!tolua_isusertype(tolua_S, 2, "CGameControl", 0, &err) ||
      tolua_tousertype(tolua_S, 2, 0) != self->Control) {
    err.index = 2;
    err.array = 0;
    err.type = "CGameControl";
    tolua_error(tolua_S, "#vinvalid type in variable assignment.", &err);
  }
  return 0;
}

// The current screen goes out under its own tag, so scripts see the class they gave it.
#define TOLUA_DISABLE_tolua_ApplicationPackage_CGame_GetCurrentScreen00
static int tolua_ApplicationPackage_CGame_GetCurrentScreen00(lua_State* tolua_S) {
  tolua_Error err;
  if (!tolua_isusertype(tolua_S, 1, "CGame", 0, &err) || !tolua_isnoobj(tolua_S, 2, &err)) {
    tolua_error(tolua_S, "#ferror in function 'GetCurrentScreen'.", &err);
    return 0;
  }
  auto* self = static_cast<CGame*>(tolua_tousertype(tolua_S, 1, 0));
  if (!self) tolua_error(tolua_S, "invalid 'self' in function 'GetCurrentScreen'", NULL);
  CLEUserInterfaceScreen* screen = self->GetCurrentScreen();
  PushScriptElement(tolua_S, screen);
  return 1;
}

// The debug commands hold no data: assigning a CDebug changes nothing.
#define TOLUA_DISABLE_tolua_set_gDebug
static int tolua_set_gDebug(lua_State* tolua_S) {
  tolua_Error err;
  if (!tolua_isusertype(tolua_S, 2, "CDebug", 0, &err) || !tolua_tousertype(tolua_S, 2, 0)) {
    err.index = 2;
    err.array = 0;
    err.type = "CDebug";
    tolua_error(tolua_S, "#vinvalid type in variable assignment.", &err);
  }
  return 0;
}
