#include "app/Startup.h"

#include <cmath>
#include <cstdio>

#include "app/Game.h"
#include "app/GameRecorder.h"
#include "app/GammaRamp.h"
#include "app/SceneLoader.h"
#include "core/Console.h"
#include "core/DegreeTables.h"
#include "core/DistReport.h"
#include "core/FileSystem.h"
#include "core/FileUtilities.h"
#include "core/PakFile.h"
#include "core/ProgressScheme.h"
#include "core/Random.h"
#include "navigation/PathCalculator.h"
#include "properties/CategoryTable.h"
#include "properties/EngineFeel.h"
#include "properties/EnvironmentMaterialManager.h"
#include "properties/FeelManager.h"
#include "properties/GameDebugFeel.h"
#include "properties/MainFeel.h"
#include "properties/PropertySchema.h"
#include "render/Frame.h"
#include "render/FrameArena.h"
#include "render/GLContext.h"
#include "render/TextureManager.h"
#include "script/LuaSystem.h"
#include "script/game/GamePackage.h"
#include "script/packages/EditorBindings.h"
#include "script/packages/ScriptHostHooks.h"
#include "sound/SoundEngine.h"
#include "ui/FontManager.h"
#include "visuals/Efx3dVisLibrary.h"
#include "world/lightmaps/NetComputing.h"
#include "world/manager/ObjectManager.h"
#include "world/templates/TemplateManager.h"

int gEngineMode = 2;
int gSSELevel = 0;
std::string gProgramFolder;
std::string gStandardSettingsPath;
std::string gCurrentSaveFolder;
void (*gStartupSleep)(uint32_t ms) = Sys_Sleep;
CPhaseStopwatch gStartupPhases;
void (*gEngineThreadObserver)(const CWorkerThread* thread, bool started) = nullptr;


namespace {

void CloseList(std::FILE*& list) {
  if (list) std::fclose(list);
  list = nullptr;
}

void CloseMissingFilesLists() {
  CloseList(gMissingSoundsList);
  CloseList(gMissingTemplatesList);
  CloseList(gMissingTexturesList);
}

HINSTANCE EngineInstance = nullptr;

void StartThread(CWorkerThread& thread, HINSTANCE instance) {
  thread.Start(instance);
  if (gEngineThreadObserver) gEngineThreadObserver(&thread, true);
}

void StopThread(CWorkerThread& thread) {
  const bool wasRunning = thread.IsRunning();
  thread.Stop();  // also collects a thread whose loop ended by itself
  if (wasRunning && gEngineThreadObserver) gEngineThreadObserver(&thread, false);
}

// Cleared before the deletion, which stops the thread: lines printed meanwhile go to stderr.
void DeleteConsole() {
  CConsole* console = gConsole;
  gConsole = nullptr;
  delete console;
}

// The processor's SSE is part of the x86-64 base; elsewhere the plain variants run.
void DetectSSELevel() {
#if defined(__x86_64__) || defined(__SSE__)
  gSSELevel = 2;
#else
  gSSELevel = 0;
#endif
}

void Stage0(int startMode, HINSTANCE instance) {
  gDistReport = false;
  gEngineMode = startMode;
  // What the foundation needs of the start mode: the console's silence and the archives.
  CConsole::SetStartMode(startMode);
  gFileSystem.SetGameMode(startMode == 2);
  gSceneLoader.KeepsSceneCameras = startMode != 2;
  gSceneLoader.ReportsTemplateStatistics = startMode == 2;
  EngineInstance = instance;
  DetectSSELevel();
  for (int stream = 0; stream < RANDOM_STREAM_COUNT; ++stream) RandomSetSeed(stream, 1);
  gProgramFolder = Sys_GetProgramFolder();
  // What the game package shows scripts of the start.
  gGamePackageHooks.Game = &gGame;
  gGamePackageHooks.SceneLoader = &gSceneLoader;
  gGamePackageHooks.EngineMode = &gEngineMode;
  gGamePackageHooks.ProgramFolder = gProgramFolder.c_str();
  gGamePackageHooks.GetGamma = getGamma;
  gGamePackageHooks.SetGamma = setGamma;
  gGamePackageHooks.OpenApplicationBindings = OpenApplicationBindings;
  gEditorHooks.SaveScene = [](const char* path, int kind) {
    return gSceneLoader.SaveScene(path, kind);
  };
  gEditorHooks.LoadScene = [](const char* path, int kind) {
    return gSceneLoader.LoadScene(path, kind);
  };
  InstallScriptHostHooks();
  // A game that never stopped (a start in this process that ended without the close-down) leaves
  // its script state open, and a game start keeps an open state: this start's scripts would run
  // in one that lacks the bindings opened here.
  if (gLua.State) gLua.Close();
  RestartScreenshotNumbering();
  CObjectManager::StartGameRecorder = StartGameRecorder;
  gStandardSettingsPath =
      gProgramFolder + (startMode == 2 ? "standard_game.feel" : "standard.feel");
  gCurrentSaveFolder = Sys_GetUserFolder() + "current-save";

  DeleteConsole();  // one left by an earlier start in this process that ended without the release
  gConsole = new CConsole;

  gPathCalculator.BusyFlag = &gGame.PathfinderBusy;
  gPathCalculator.PassTimer = &gGame.PathfinderRate;
  StartThread(gPathCalculator, instance);
  gPathCalculator.PostSetPriority(0);
  gPathCalculator.PostSetPriorityBoost(true);

  BuildAllPropertySchemas();
  DeleteFeelSections();  // those left by an earlier start in this process
  CreateFeelSections();

  // Every run starts with an empty current save.
  DeleteTree(gCurrentSaveFolder.c_str());
  MakePathFolders((gCurrentSaveFolder + "/").c_str());

  gFeelManager->LoadSettings(gStandardSettingsPath.c_str(), nullptr);

  // Once the standard settings are in: the console thread takes its Engine keys from them when
  // it opens its log, and the archives lie in the data folder they name.
  StartThread(*gConsole, instance);
  CloseMissingFilesLists();  // those left by an earlier start in this process
  gMissingTexturesList = OpenMissingFilesList(gGameDebugFeel->Missing_textures_file);
  gMissingTemplatesList = OpenMissingFilesList(gGameDebugFeel->Missing_templates_file);
  gMissingSoundsList = OpenMissingFilesList(gGameDebugFeel->Missing_sounds_file);
  gStartupPhases.EndPhase("settings");
  if (startMode == 2) LoadPakFiles();
  gStartupPhases.EndPhase("archives");
}

void Stage1() {
  // The project's file lies in the globals folder that the standard file has named; the name
  // must not lead out of it.
  if (Sys_IsPlainName(gMainFeel->Project_name)) {
    char projectPath[600];
    std::snprintf(projectPath, sizeof projectPath, "%s\\%s.feel",
                  gMainFeel->GetGlobalsDirectory(), gMainFeel->Project_name);
    gFeelManager->LoadSettings(projectPath, &gGlobalsPak);
  } else {
    CConsole::print(1, "Project_name \"%s\" is not a plain file name; the project's settings "
                       "are not read", gMainFeel->Project_name);
  }

  gStartupPhases.EndPhase("engine");
  // The first look at the screen starts the video system and loads the GL driver: that time
  // belongs to the window.
  int x, y, width, height;
  ComputeConsolePlacement(Sys_GetScreenWidth(), Sys_GetScreenHeight(), &x, &y, &width, &height);
  gStartupPhases.EndPhase("window");
  gConsole->SetWindowPlacement(x, y, width, height);

  gCategoryTable.Load();
  delete gObjectManager;  // those left by an earlier start in this process
  delete gTemplateManager;
  gTemplateManager = new CTemplateManager;
  gObjectManager = new CObjectManager;
  gObjectManager->TransferList = &gSceneLoader.TransferList;
  gTemplateManager->RegisterBuiltinTemplates();
  gObjectManager->Init();
  gMaterialManager.Load();

  FillDegreeTables();

  delete gTextureManager;
  gTextureManager = new CTextureManager;
  gTextureManager->Init();
  CreateFrameArena();
}

void Stage2(HINSTANCE instance, HWND window) {
  gSoundEngine.window = window;
  StartThread(gSoundEngine, instance);
  WaitForSoundEngine(gSoundEngineReady, gStartupSleep);
}

void Stage3() {
  if (!gTemplateManager) return;
  gTemplateManager->RegisterTemplate(gMainFeel->GetTemplatesDirectory(), false);
  gTemplateManager->ReportStatistics();
}

void Stage4(int startMode) {
  if (startMode == 0 || startMode == 2) {
    delete gFontManager;
    gFontManager = new CFontManager;
    if (gTextureManager) gTextureManager->BindSystemTextures();
    CConsole::print("%s", GLGetRendererInfo());
    CConsole::print("%s", GLGetContextInfo());
  }
  delete gNetComputing;
  gNetComputing = nullptr;
  if (startMode == 0 || startMode == 1) InstallNetSceneLoader();
  if (startMode == 0) {
    gNetComputing = new CNetComputingServer;
  } else if (startMode == 1) {
    CNetComputingAgent* agent = new CNetComputingAgent;
    gNetComputing = agent;
    agent->Start();
  }
}

template <typename T>
void DeleteSingleton(T*& pointer) {
  delete pointer;
  pointer = nullptr;
}

}  // namespace

void InitEngineStage(int startMode, HINSTANCE instance, int stage, HWND window) {
  switch (stage) {
    case 0: Stage0(startMode, instance); break;
    case 1: Stage1(); break;
    case 2: Stage2(instance, window); break;
    case 3: Stage3(); break;
    case 4: Stage4(startMode); break;
    default: break;
  }
}

void LogStartupPhases() {
  if (!gStartupPhases.IsRunning()) return;
  gStartupPhases.EndPhase("first frame");
  gStartupPhases.Stop();
  CConsole::print("Start-up: %s", gStartupPhases.Summary().c_str());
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
  gEfx3dVisLibrary.Clear();
  if (gEngineMode == 2) ClearPakFiles();
  if (gFeelManager) gFeelManager->SaveSettings(gStandardSettingsPath.c_str(), FEEL_STANDARD_FILE);
  gProgress.Start(PS_FINISH_GAME);
  gGame.SetLoadingState(3);

  CConsole::print("releasing sound engine");
  const CGameTime t = gGlobalTimer.GetScaledUniversalTime();
  StopThread(gSoundEngine);
  CConsole::print("...done in %f", gGlobalTimer.GetScaledUniversalTime().TimeDifference(t));
  StopThread(gPathCalculator);
  DestroyFrameArena();
  CloseMissingFilesLists();

  DeleteSingleton(gFontManager);
  if (gObjectManager) gObjectManager->Destroy();
  DeleteSingleton(gObjectManager);
  DeleteSingleton(gTemplateManager);
  DeleteSingleton(gTextureManager);
  GLNop();
  // The network's threads print to the console, so they stop before it does.
  DeleteSingleton(gNetComputing);

  // The console goes last, after every other release step has had its say, and every engine
  // thread is stopped before the settings sections go: no thread may outlive what start-up
  // handed it from them.
  if (gConsole) StopThread(*gConsole);
  DeleteConsole();
  DeleteFeelSections();
}

void StopEngineThreads() {
  StopThread(gSoundEngine);
  StopThread(gPathCalculator);
  if (gConsole) StopThread(*gConsole);
}
