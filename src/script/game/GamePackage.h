// The game package: the script host, game time, the global timer and the application-level
// classes with their constants and globals.
#pragma once

struct lua_State;
class CGame;
class CSceneLoader;

// What the package shows of the application: start-up hands these down, since the script layer
// sits below the application. Unset entries read as the game's start mode, an empty folder, no
// application object or scene loader, no progress and a gamma of 1.
struct sGamePackageHooks {
  CGame* Game = nullptr;  // gGame
  CSceneLoader* SceneLoader = nullptr;  // gSceneLoader
  int* EngineMode = nullptr;  // gEngineMode: the value scripts read and may set
  const char* ProgramFolder = nullptr;
  float (*GetGamma)() = nullptr;
  void (*SetGamma)(float gamma) = nullptr;
  // The application's own members of its classes, opened inside the game package.
  int (*OpenApplicationBindings)(lua_State* L) = nullptr;
};
extern sGamePackageHooks gGamePackageHooks;

// Opens the game package in the state; returns 1.
int OpenGameBindings(lua_State* L);
// Removes the package's names from the state's globals; nothing calls it, the host closes the
// whole state instead.
void CloseGameBindings(lua_State* L);
// The script-system step: the game package, then the user-interface package; the latter's result.
int RegisterGameAndUserInterfaceBindings(lua_State* L);
