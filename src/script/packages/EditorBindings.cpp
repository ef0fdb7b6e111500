#include "script/packages/EditorBindings.h"

#include <lua.hpp>

#include <cstring>

#include "core/Console.h"
#include "core/FileUtilities.h"
#include "platform/Platform.h"
#include "properties/MainFeel.h"
#include "script/BindingRuntime.h"
#include "world/templates/BaseTemplate.h"
#include "world/manager/ObjectManager.h"
#include "world/templates/TemplateManager.h"

int tolua_EditorPackage_open(lua_State* L);  // generated from EditorPackage.pkg

sEditorHooks gEditorHooks;

int OpenEditorBindings(lua_State* L) {
  OpenBindingRuntime(L);
  ScriptUserType(L, "CBaseObject");
  return tolua_EditorPackage_open(L);
}

void CloseEditorBindings(lua_State* L) {
  lua_pushnil(L);
  lua_setglobal(L, "Editor");
}

int ScriptEditorMessageBox(const char* text, const char* caption, int style) {
  // The platform logs every box and shows a dialog only where someone can answer it.
  return Sys_MessageBox(nullptr, text ? text : "", caption ? caption : "", UINT(style));
}

void ScriptEditorAutoFillAnimations(const char* file) {
  if (!gTemplateManager || !file) return;
  const int slot = gTemplateManager->FindTemplateByFileName(file);
  CBaseTemplate* found = slot >= 0 ? gTemplateManager->GetTemplate(slot) : nullptr;
  if (!found) return;
  // The animation auto-fill belongs to the editor, which this program does not have; the
  // template is written back as the editor would after it.
  found->SaveText();
}

void ScriptEditorRemoveEditorObjects() {
  if (gObjectManager) gObjectManager->RemoveEditorObjects();
}

std::string EditorScenePath(const char* name) {
  if (!IsNameKeptInsideFolder(name)) {
    CConsole::print(1, "Editor: \"%s\" is not a scene of the scenes folder; nothing done.",
                    name ? name : "");
    return std::string();
  }
  std::string path = std::string(gMainFeel ? gMainFeel->GetScenesDirectory() : "") + "\\" + name;
  const size_t length = std::strlen(name);
  if (length < 6 || std::strcmp(name + length - 6, ".scene") != 0) path += ".scene";
  return path;
}

void ScriptEditorSaveScene(const char* name) {
  const std::string path = EditorScenePath(name);
  if (!path.empty() && gEditorHooks.SaveScene) gEditorHooks.SaveScene(path.c_str(), 0);
}

void ScriptEditorLoadScene(const char* name) {
  const std::string path = EditorScenePath(name);
  if (!path.empty() && gEditorHooks.LoadScene) gEditorHooks.LoadScene(path.c_str(), 0);
}
