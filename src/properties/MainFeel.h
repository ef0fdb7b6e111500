// The "Directories" section: the main data folder, the folders below it and the project name.
#pragma once

#include "properties/Feel.h"

class CMainFeel : public CFeel {
 public:
  CMainFeel();

  // A folder key made absolute: a text starting with two backslashes or with ':' as its second
  // character is used unchanged, any other is put under Main_data_directory with a backslash.
  const char* MakeAbsoluteDataPath(const char* path);
  const char* GetScenesDirectory();
  const char* GetGlobalsDirectory();
  const char* GetTemplatesDirectory();

  char Main_data_directory[260];
  char Templates_directory[260];
  char Scenes_directory[260];
  char Globals_directory[260];
  char Project_name[260];

 private:
  char FirstBuffer[264];
};

extern CMainFeel* gMainFeel;
