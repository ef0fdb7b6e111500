// What scripts call on the application object beyond the frame step: user-interface sounds, the
// camera's direction, the screen switch, the dialog hooks and a few small operations.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/Game.h"

#include <lua.hpp>
#include <tolua++.h>

#include "app/SceneLoader.h"
#include "characters/BaseCharacterObject.h"
#include "core/Console.h"
#include "core/FileUtilities.h"
#include "platform/Ascii.h"
#include "properties/MainFeel.h"
#include "render/Camera.h"
#include "render/control/GameControl.h"
#include "sound/SoundEngine.h"
#include "ui/DialogManager.h"
#include "ui/LEUserInterfaceScreen.h"
#include "world/manager/ObjectManager.h"

void CGame::PlayUISound(const char* name) {
  if (name) gSoundEngine.PlayWave(nullptr, name, false, true, 1.0f);
}

Vector CGame::GetCameraDirection() const {
  return gMainCamera ? gMainCamera->GetDirection() : Vector(0, 1, 1, 0);
}

void CGame::AddInterfaceScreen(CLEUserInterfaceScreen* screen, bool quiet) {
  if (screen == CurrentScreen) return;
  CLEUserInterfaceScreen* previous = CurrentScreen;
  CurrentScreen = screen;
  if (quiet) return;
  if (previous) previous->OnBecomeInactive(screen);
  if (screen) screen->OnBecomeActive(previous);
}

void CGame::SetDialogFile(const char* name) {
  // The name comes from a script: it names a file of the dialogs folder, never one outside it.
  if (!IsNameKeptInsideFolder(name)) {
    CConsole::print(1, "SetDialogFile: \"%s\" is not a dialog of the dialogs folder",
                    name ? name : "(null)");
    return;
  }
  char path[600];
  std::snprintf(path, sizeof path, "%s\\%s.dialog",
                gMainFeel ? gMainFeel->GetDialogsDirectory() : "", name);
  gDialogManager.DialogFilesFlag = true;
  for (const std::string& file : gDialogManager.DialogFiles)
    if (file == path) return;
  gDialogManager.Clear();
  gDialogManager.DialogFiles.push_back(path);
  gDialogManager.SerializeFile(1, path);
}

void CGame::SetDialogFlag(const char* name, bool value) {
  gDialogManager.SetFlagState(name, value);
}

void CGame::PlayDialog(const char* owner, const char* dialog) {
  CBaseObject* object = gObjectManager && owner ? gObjectManager->FindObjectByName(owner) : nullptr;
  if (object) gDialogManager.StartDialog(owner, object, 4, dialog, CurrentFrameTime);
}

void DialogCameraSwitch(bool toDialog, int ignored) {
  CGameControl& control = *gGame.Control;
  if (toDialog) {
    control.UseLockedCamera();
    control.ApplyCamera(0, 1);
    std::memset(gGame.KeyReleaseSeen, 0, sizeof gGame.KeyReleaseSeen);
    gGame.ControlMode = 1;
    CMeshObject::DialogCameraMode = 1;
    if (CBaseCharacterObject* player =
            gObjectManager ? AsCharacter(gObjectManager->PlayerCharacters.first) : nullptr)
      player->ControlPlayerMovement(Vector(0, 0, 0, 0), 0.0f, 0.0f, 0);
    if (gMainCamera) {
      for (int i = 0; i < 3; i++) {
        control.StoredPosition[i] = gMainCamera->camPosition[i];
        control.StoredRotation[i] = gMainCamera->camRotation[i];
      }
      control.StoredZoom = gMainCamera->camZoom;
    }
  } else {
    control.UseFreeCamera(control.StoredPosition, control.StoredRotation, control.StoredZoom);
    control.ApplyCamera(0, 1);
    std::memset(gGame.KeyReleaseSeen, 0, sizeof gGame.KeyReleaseSeen);
    gGame.ControlMode = 0;
    CMeshObject::DialogCameraMode = 0;
  }
}

bool CGame::IsInsideClientArea(int x, int y) const {
  return x >= 4 && y >= 4 && x < displayWidth - 4 && y < displayHeight - 4;
}

void CGame::SetControlMode(int mode) {
  std::memset(KeyReleaseSeen, 0, sizeof KeyReleaseSeen);
  ControlMode = mode;
}

int tolua_ApplicationPackage_open(lua_State* L);  // generated from ApplicationPackage.pkg

namespace {

const int kEntryPointLength = int(sizeof gSceneLoader.EntryPoint);

// The scene loader of an array access (the ".self" of the array table at 1) and the index, or an
// error for an index outside 1 to 260.
CSceneLoader* EntryPointAccess(lua_State* L, int* index) {
  lua_pushstring(L, ".self");
  lua_rawget(L, 1);
  auto* loader = static_cast<CSceneLoader*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  tolua_Error err;
  if (!tolua_isnumber(L, 2, 0, &err)) tolua_error(L, "#vinvalid type in array indexing.", &err);
  const double i = lua_tonumber(L, 2);
  if (!(i >= 1 && i < kEntryPointLength + 1)) tolua_error(L, "array indexing out of range.", NULL);
  *index = int(i) - 1;
  if (!loader) tolua_error(L, "invalid 'self' in accessing variable ''", NULL);
  return loader;
}

// The entry point's characters as numbers, element i the i-th character.
int GetEntryPointCode(lua_State* L) {
  int index = 0;
  const CSceneLoader* loader = EntryPointAccess(L, &index);
  lua_pushnumber(L, static_cast<unsigned char>(loader->EntryPoint[index]));
  return 1;
}

// A code is kept as its low byte (a number no integer holds as 0). The last element stays the
// text's end: every reader of the entry point takes it as a text.
int SetEntryPointCode(lua_State* L) {
  int index = 0;
  CSceneLoader* loader = EntryPointAccess(L, &index);
  const double code = lua_tonumber(L, 3);
  const long long whole = code > -1e18 && code < 1e18 ? static_cast<long long>(code) : 0;
  if (index < kEntryPointLength - 1) loader->EntryPoint[index] = char(whole & 0xFF);
  return 0;
}

}  // namespace

int OpenApplicationBindings(lua_State* L) {
  tolua_ApplicationPackage_open(L);
  // A fixed array under the empty name, which the generator cannot write.
  tolua_module(L, nullptr, 0);
  tolua_beginmodule(L, nullptr);
  tolua_beginmodule(L, "CSceneLoader");
  tolua_array(L, "", GetEntryPointCode, SetEntryPointCode);
  tolua_endmodule(L);
  tolua_endmodule(L);
  // Runs that go straight to the world (the tests, the tools' headless plays) skip the title.
  // Set at every start: the script state outlives a game of the same process.
  lua_pushboolean(L, std::getenv("DUNVARROW_SKIP_TITLE") != nullptr);
  lua_setglobal(L, "skipTitleScreen");
  return 1;
}
