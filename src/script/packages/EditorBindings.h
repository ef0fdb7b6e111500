// The editor's script table "Editor", opened only in the editor's start mode.
#pragma once

#include <string>

struct lua_State;

// What the table reaches above the script layer: start-up hands down the scene loader's scene
// save and load (a scene folder's path and the kind). Unset entries do nothing.
struct sEditorHooks {
  bool (*SaveScene)(const char* path, int kind) = nullptr;
  bool (*LoadScene)(const char* path, int kind) = nullptr;
};
extern sEditorHooks gEditorHooks;

// Opens the table in the state; returns 1.
int OpenEditorBindings(lua_State* L);
// Sets the global "Editor" to nil; nothing calls it, the host closes the whole state instead.
void CloseEditorBindings(lua_State* L);

// The wrappers' engine side.
int ScriptEditorMessageBox(const char* text, const char* caption, int style);
void ScriptEditorAutoFillAnimations(const char* file);
void ScriptEditorRemoveEditorObjects();
void ScriptEditorSaveScene(const char* name);
void ScriptEditorLoadScene(const char* name);
// A scene name from a script as the path of its folder below the scenes folder (".scene" added
// when the name lacks it); empty, with an error line, for a name that would leave that folder.
std::string EditorScenePath(const char* name);
