#include "core/Startup.h"

#include <cstdio>

#include "core/Console.h"
#include "core/DistReport.h"
#include "core/Random.h"
#include "core/PakFile.h"
#include "properties/CategoryTable.h"
#include "properties/EngineFeel.h"
#include "properties/EnvironmentMaterialManager.h"
#include "properties/FeelManager.h"
#include "properties/MainFeel.h"
#include "properties/PropertySchema.h"
#include "render/GLContext.h"
#include "sound/SoundEngine.h"

int gEngineMode = 2;
std::string gProgramFolder;
std::string gStandardSettingsPath;
std::string gCurrentSaveFolder;

namespace {

HINSTANCE EngineInstance = nullptr;

// Cleared before the deletion, which stops the thread: lines printed meanwhile go to stderr.
void DeleteConsole() {
  CConsole* console = gConsole;
  gConsole = nullptr;
  delete console;
}

void Stage0(int startMode, HINSTANCE instance) {
  gEngineMode = startMode;
  EngineInstance = instance;
  for (int stream = 0; stream < RANDOM_STREAM_COUNT; ++stream) RandomSetSeed(stream, 1);
  gDistReport = false;
  gProgramFolder = Sys_GetProgramFolder();
  gStandardSettingsPath =
      gProgramFolder + (startMode == 2 ? "standard_game.feel" : "standard.feel");
  gCurrentSaveFolder = Sys_GetUserFolder() + "current-save";

  DeleteConsole();  // one left by an earlier start in this process that ended without the release
  gConsole = new CConsole;
  BuildAllPropertySchemas();

  DeleteFeelSections();  // those left by an earlier start in this process
  CreateFeelSections();
  gFeelManager->LoadSettings(gStandardSettingsPath.c_str(), false);

  // Once the standard settings are in: the console thread takes its Engine keys from them when
  // it opens its log, and the archives lie in the data folder they name.
  gConsole->Start(instance);
  if (startMode == 2) LoadPakFiles();
}

void Stage1() {
  // The project's file lies in the globals folder that the standard file has named; the name
  // must not lead out of it.
  if (Sys_IsPlainName(gMainFeel->Project_name)) {
    char projectPath[600];
    std::snprintf(projectPath, sizeof projectPath, "%s\\%s.feel",
                  gMainFeel->GetGlobalsDirectory(), gMainFeel->Project_name);
    gFeelManager->LoadSettings(projectPath, true);
  } else {
    CConsole::print(1, "Project_name \"%s\" is not a plain file name; the project's settings "
                       "are not read", gMainFeel->Project_name);
  }

  int x, y, width, height;
  ComputeConsolePlacement(Sys_GetScreenWidth(), Sys_GetScreenHeight(), &x, &y, &width, &height);
  gConsole->SetWindowPlacement(x, y, width, height);

  gCategoryTable.Load();
  gMaterialManager.Load();
}

void Stage2(HWND window) {
  gSoundEngine.Window = window;
  // The sound thread reports its device ready through the flag; start-up waits at most 10 s and
  // gives up after the hundredth sleep without looking again.
  for (int sleeps = 0; !gSoundEngine.Initialized;) {
    Sys_Sleep(100);
    if (++sleeps == 100) {
      CConsole::print(2, "Sound engine not initialized after 10sec");
      break;
    }
  }
}

void Stage4(int startMode) {
  if (startMode == 0 || startMode == 2) {
    CConsole::print("%s", GLGetRendererInfo());
    CConsole::print("%s", GLGetContextInfo());
  }
}

}  // namespace

void InitEngineStage(int startMode, HINSTANCE instance, int stage, HWND window) {
  switch (stage) {
    case 0: Stage0(startMode, instance); break;
    case 1: Stage1(); break;
    case 2: Stage2(window); break;
    case 3: break;
    case 4: Stage4(startMode); break;
    default: break;
  }
}

void ComputeConsolePlacement(int screenWidth, int screenHeight, int* x, int* y, int* width,
                             int* height) {
  const CEngineFeel defaults;
  const CEngineFeel& feel = gEngineFeel ? *gEngineFeel : defaults;
  auto inScreen = [](float fraction) { return fraction >= 0.01f && fraction <= 0.99f; };
  *x = inScreen(feel.Console_X_coordinate) ? int(float(screenWidth) * feel.Console_X_coordinate)
                                           : (screenWidth - screenWidth / 2) / 2;
  *y = inScreen(feel.Console_Y_coordinate) ? int(float(screenHeight) * feel.Console_Y_coordinate)
                                           : (screenHeight - screenHeight / 2) / 2;
  *width = feel.Console_width > 0 ? int(float(screenWidth) * feel.Console_width) : screenWidth / 2;
  *height =
      feel.Console_height > 0 ? int(float(screenHeight) * feel.Console_height) : screenHeight / 2;
}

void ReleaseEngine() {
  if (gEngineMode == 2) ClearPakFiles();
  // The console thread reads the Engine section: it stops with the other threads, before the
  // sections go.
  if (gFeelManager) gFeelManager->SaveSettings(gStandardSettingsPath.c_str(), FEEL_STANDARD_FILE);
  StopEngineThreads();
  DeleteFeelSections();
  DeleteConsole();
}

// Stop order: sound, path finder, console. Only the console runs a thread yet.
void StopEngineThreads() {
  if (gConsole) gConsole->Stop();
}
