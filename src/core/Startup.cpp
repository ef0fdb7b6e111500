#include "core/Startup.h"

#include "core/Console.h"
#include "properties/GameFeel.h"
#include "properties/GlobalFeel.h"
#include "properties/MainFeel.h"
#include "properties/PropertySchema.h"
#include "properties/RenderingFeel.h"
#include "properties/UserInterfaceFeel.h"
#include "render/GLContext.h"
#include "sound/SoundEngine.h"

int gEngineMode = 2;
std::string gProgramFolder;
std::string gStandardSettingsPath;
std::string gCurrentSaveFolder;

namespace {

HINSTANCE EngineInstance = nullptr;

template <class T>
void DeleteAndClear(T*& pointer) {
  delete pointer;
  pointer = nullptr;
}

void Stage0(int startMode, HINSTANCE instance) {
  gEngineMode = startMode;
  EngineInstance = instance;
  gProgramFolder = Sys_GetProgramFolder();
  gStandardSettingsPath =
      gProgramFolder + (startMode == 2 ? "standard_game.feel" : "standard.feel");
  gCurrentSaveFolder = Sys_GetUserFolder() + "current-save";

  BuildAllPropertySchemas();

  // The sections, in the order of the settings files.
  gMainFeel = new CMainFeel;
  gGameFeel = new CGameFeel;
  gGlobalFeel = new CGlobalFeel;
  gRenderingFeel = new CRenderingFeel;
  gUserInterfaceFeel = new CUserInterfaceFeel;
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
    case 1: break;
    case 2: Stage2(window); break;
    case 3: break;
    case 4: Stage4(startMode); break;
    default: break;
  }
}

void ReleaseEngine() {
  StopEngineThreads();
  DeleteAndClear(gUserInterfaceFeel);
  DeleteAndClear(gRenderingFeel);
  DeleteAndClear(gGlobalFeel);
  DeleteAndClear(gGameFeel);
  DeleteAndClear(gMainFeel);
}

// Stop order: sound, path finder, console. None of the three runs a thread yet.
void StopEngineThreads() {}
