/*
 * Answers every load with a console line and false, leaving CurrentScene untouched.
 */
#include "core/SceneLoader.h"

#include "core/Console.h"

CSceneLoader gSceneLoader;

bool CSceneLoader::LoadScene(const char* path, int kind) {
  CConsole::print(2, "Scene '%s' not loaded: scene folders cannot be read yet; empty scene.", path);
  return false;
}
