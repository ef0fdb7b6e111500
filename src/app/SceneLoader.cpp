#include "app/SceneLoader.h"

#include "core/Console.h"

CSceneLoader gSceneLoader;

bool CSceneLoader::LoadScene(const char* path, int kind) {
  CConsole::print(2, "Scene '%s' not loaded: scene folders cannot be read yet; empty scene.", path);
  return false;
}

bool CSceneLoader::SaveGame(const char* name, bool mainSave) {
  CConsole::print(2, "Game '%s' not saved: saved games cannot be written yet.", name);
  return false;
}

bool CSceneLoader::LoadGame(const char* name) {
  CConsole::print(2, "Game '%s' not loaded: saved games cannot be read yet.", name);
  return false;
}

void CSceneLoader::Step() {
  Mode = 0;
  Stepping = false;
}
