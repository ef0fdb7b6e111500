// The scene loader. Reading scene folders comes with the scene code; so far a load only says
// that there is nothing to load, and the game runs on an empty scene.
#pragma once

class CSceneLoader {
 public:
  bool LoadScene(const char* path, int kind);

  char CurrentScene[260] = "";  // the folder of the scene now loaded; empty when none
};

extern CSceneLoader gSceneLoader;
