#include "properties/MainFeel.h"

#include <cstdio>
#include <cstring>

#include "core/Console.h"

CMainFeel* gMainFeel = nullptr;

CMainFeel::CMainFeel() : CFeel("Directories") {
  std::snprintf(Main_data_directory, sizeof Main_data_directory, "%s", ".");
  std::snprintf(Templates_directory, sizeof Templates_directory, "%s", "Templates");
  std::snprintf(Scenes_directory, sizeof Scenes_directory, "%s", "Scenes");
  std::snprintf(Globals_directory, sizeof Globals_directory, "%s", "Globals");
  std::snprintf(Project_name, sizeof Project_name, "%s", "default");
  FirstBuffer[0] = '\0';
}

const char* CMainFeel::MakeAbsoluteDataPath(const char* path) {
  if ((path[0] == '\\' && path[1] == '\\') || (path[0] != '\0' && path[1] == ':')) return path;
  int length = std::snprintf(FirstBuffer, sizeof FirstBuffer, "%s\\%s", Main_data_directory, path);
  // A path too long for the buffer is cut rather than overrunning it, and said so.
  if (length >= int(sizeof FirstBuffer))
    CConsole::print(2, "Data path cut to %d characters: %s", int(sizeof FirstBuffer) - 1, FirstBuffer);
  return FirstBuffer;
}

const char* CMainFeel::GetScenesDirectory() { return MakeAbsoluteDataPath(Scenes_directory); }
const char* CMainFeel::GetGlobalsDirectory() { return MakeAbsoluteDataPath(Globals_directory); }
const char* CMainFeel::GetTemplatesDirectory() { return MakeAbsoluteDataPath(Templates_directory); }
