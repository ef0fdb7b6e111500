// What the data tools that load templates share: the settings sections with the data folder and
// its template, animation, scene and globals folders, read outside the game's start mode, and a
// texture manager whose slot 0 is the dummy.
#pragma once

#include <cstdio>

#include "core/Console.h"
#include "core/FileSystem.h"
#include "properties/FeelManager.h"
#include "properties/MainFeel.h"
#include "properties/PropertySchema.h"
#include "render/TextureManager.h"

inline void SetUpDataTool(const char* dataFolder) {
  sConsoleOptions options;
  options.saveToFile = false;
  CConsole::SetOptions(options);
  BuildAllPropertySchemas();
  CreateFeelSections();
  auto set = [](char* field, size_t size, const char* name) {
    std::snprintf(field, size, "%s", name);
  };
  set(gMainFeel->Main_data_directory, sizeof gMainFeel->Main_data_directory, dataFolder);
  set(gMainFeel->Templates_directory, sizeof gMainFeel->Templates_directory, "templates");
  set(gMainFeel->Animations_directory, sizeof gMainFeel->Animations_directory, "animations");
  set(gMainFeel->Scenes_directory, sizeof gMainFeel->Scenes_directory, "scenes");
  set(gMainFeel->Globals_directory, sizeof gMainFeel->Globals_directory, "globals");
  gFileSystem.SetGameMode(false);
  gFileSystem.SetDataRoot(dataFolder);
  gTextureManager = new CTextureManager;
  // The ground materials of the textures go into what the tools bake (the free-space map's
  // triangles): the table must be read before any texture is registered.
  gTextureManager->LoadMaterialOnTextures();
  gTextureManager->Register("dummy.tga", 0);
}
