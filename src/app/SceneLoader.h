// The scene loader. It reads a scene folder's text file ("scene.sce", or the entry "scene.scb" of
// the scenes archive in the game's start mode) into a fresh object manager and writes the loaded
// scene back. Requests (a saved game to load, a new game, a level switch) are recorded here and
// served between two frames by Step.
#pragma once

#include <string>
#include <vector>

#include "core/Dynarray.h"

class CBaseObject;
class CCamera;
class CObjectManager;
class CTextReader;

// The scene's cameras: 4 rows of 5, indexed row x 5 + column; read and written only by the scene
// file, emptied at the start of every read.
constexpr int kSceneCameraRows = 4;
constexpr int kSceneCameraColumns = 5;
extern CCamera* gSceneCameras[kSceneCameraRows * kSceneCameraColumns];
void ClearSceneCameras();

class CSceneLoader {
 public:
  bool LoadScene(const char* path, int kind);
  bool SaveGame(const char* name, bool quick);
  bool LoadGame(const char* name);
  // Serves the pending request; the frame step calls it between two frames.
  void Step();

  // Reads the scene folder's text into a new object manager, which becomes the global one (an
  // empty one when the read fails). True when the header was "scene" and the text was read to
  // its end.
  bool ReadSceneFile(const char* path, int kind);
  // Reads a scene text already open; the object manager to fill is the global one. False for a
  // header other than "scene".
  bool ReadSceneText(CTextReader& reader);
  // Writes the loaded scene into the folder: the text under a temporary name renamed into
  // place, after a backup of the old one. Kind 4 writes "scene.scb" in place of "scene.sce".
  bool SaveScene(const char* path, int kind);
  // The text SaveScene writes, without touching any file.
  std::string WriteSceneText(const char* path, int kind);

  char CurrentScene[260] = "";  // the folder of the scene now loaded; empty when none
  int Mode = 0;  // 0 none, 1 load a saved game, 2 new game, 3 switch level
  bool RequestPending = false;
  bool StepRunning = false;  // a step runs
  // Objects carried over to the next level; an object that dies leaves it.
  Dynarray<CBaseObject*> TransferList;

  // What the scene text says of the terrain and the free-space map, kept for their loaders: the
  // terrain's texture names and whether the scene has a free-space map.
  std::vector<std::string> TerrainTextures;
  bool FreeSpaceMapDefined = false;

 private:
  void RenumberDuplicateIDs(CObjectManager* manager);
};

extern CSceneLoader gSceneLoader;
