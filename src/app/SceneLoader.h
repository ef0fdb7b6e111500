// The scene loader. Reading scene folders and saved games comes with the scene code; so far a
// load only says that there is nothing to load, and the game runs on an empty scene. Requests
// (a saved game to load, a new game, a level switch) are recorded here and served between two
// frames by Step.
#pragma once

#include "core/Dynarray.h"

class CBaseObject;

class CSceneLoader {
 public:
  bool LoadScene(const char* path, int kind);
  bool SaveGame(const char* name, bool mainSave);
  bool LoadGame(const char* name);
  // Serves the pending request; the frame step calls it between two frames.
  void Step();

  char CurrentScene[260] = "";  // the folder of the scene now loaded; empty when none
  int Mode = 0;  // 0 none, 1 load a saved game, 2 new game, 3 switch level
  bool RequestPending = false;
  bool Stepping = false;  // a step runs
  // Objects carried over to the next level; an object that dies leaves it.
  Dynarray<CBaseObject*> TransferList;
};

extern CSceneLoader gSceneLoader;
