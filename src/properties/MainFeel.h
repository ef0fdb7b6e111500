// The "Directories" section: the main data folder, every data folder below it and the project
// whose settings file lies in the globals folder.
//
// Folder getters and the scene folder functions answer data paths (backslashes, any case) in one
// of two static buffers; a result stays valid until the next call that writes the same buffer.
// Files are opened through the platform's path resolver.
#pragma once

#include <string>

#include "properties/Feel.h"

class CMainFeel : public CFeel {
  ITEM_CLASS(CMainFeel)
  CMainFeel();
  // Hands the data root and the backup folder down to the file system.
  void UpdateProperties() override;

  // The getters apply the path rule of MakeAbsoluteDataPath to their key; all but the two
  // compressed-texture folders use the first buffer, those the second, so a texture folder and
  // its compressed folder can be held at once. A key the rule leaves as it is comes back as the
  // key's own text.
  const char* GetTemplatesDirectory() const;
  const char* GetAnimationsDirectory() const;
  const char* GetScenesDirectory() const;
  const char* GetTexturesDirectory() const;
  const char* GetCompressedTexturesDirectory() const;
  const char* GetTerrainTexturesDirectory() const;
  const char* GetCompressedTerrainTexturesDirectory() const;
  const char* GetSoundsDirectory() const;
  // The same folder in a string of its own, for threads other than the main thread.
  std::string SoundsFolder() const;
  const char* GetMoviesDirectory() const;
  const char* GetDeletedTemplatesDirectory() const;
  const char* GetDeletedTexturesDirectory() const;
  const char* GetDeletedTerrainTexturesDirectory() const;
  const char* GetSoftimageBinDirectory() const;
  const char* GetGlobalsDirectory() const;
  const char* GetImportDirectory() const;
  const char* GetDialogsDirectory() const;
  const char* GetBackupDirectory() const;

  // Text fields of 260.
  char Main_data_directory[261];
  char Templates_directory[261];
  char Animations_directory[261];
  char Scenes_directory[261];
  char Textures_directory[261];
  char Compressed_textures_directory[261];
  char Terrain_textures_directory[261];
  char Compressed_terrain_textures_directory[261];
  char Sounds_directory[261];
  char Movies_directory[261];
  char Deleted_templates_directory[261];
  char Deleted_textures_directory[261];
  char Deleted_terrain_textures_directory[261];
  char Softimage_bin_directory[261];
  char Globals_directory[261];
  char Import_directory[261];
  char Dialogs_directory[261];
  char Screenshots_directory[261];  // read as it is, never through the rule
  char Backup_directory[261];
  char Project_name[261];
  int32_t Import_from_current_dir = 0;
  int32_t Scenes_from_current_dir = 0;
};

void DescribeMainFeel(CSchemaBuilder<CMainFeel>& fields);

extern CMainFeel* gMainFeel;

// The path rule: a text that starts with two backslashes (a network path) or whose second
// character is ':' (a drive path) is returned itself; any other, even one that starts with a
// single backslash, becomes "<Main_data_directory>\<text>" in the second buffer when
// `useSecondBuffer` is non-zero, else in the first. A result longer than a buffer is cut, with a
// warning.
const char* MakeAbsoluteDataPath(const char* path, int useSecondBuffer = 0);

// The folder of the scene now loaded ("" when none): the scene loader hands it down as it
// changes, for the scene folder functions below.
void SetCurrentSceneFolder(const char* folder);
const char* GetCurrentSceneFolder();

// The current scene folder's lightmap folder and pak files, in the first buffer.
// "<scene>\Lightmaps", or null while no scene folder is set.
const char* GetSceneLightmapsDirectory();
// "<scene>\Pak-Files", or an empty text while no scene folder is set.
const char* GetScenePakDirectory();
// The pak folder followed by "\tga.pak", "\texture.pak" and "\colors.pak".
const char* GetSceneTgaPakPath();
const char* GetSceneTexturePakPath();
const char* GetSceneColorsPakPath();

// A level's save name: its scene path below the scenes folder as one plain file name (separators
// become underscores).
std::string PathToFlatName(const std::string& path);
