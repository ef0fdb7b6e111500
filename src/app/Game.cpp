// The application object: set-up, game start and stop, and the pause state.
#include "app/Game.h"

#include <cstdio>
#include <cstring>

#include "app/KeyBindings.h"
#include "core/ProgressScheme.h"
#include "app/SceneLoader.h"
#include "app/Startup.h"
#include "characters/BaseCharacterObject.h"
#include "core/Console.h"
#include "effects/CameraShakeElements.h"
#include "core/FileUtilities.h"
#include "navigation/PathCalculator.h"
#include "navigation/Pathfinder.h"
#include "platform/Platform.h"
#include "properties/GameDebugFeel.h"
#include "properties/GameFeel.h"
#include "properties/GlobalFeel.h"
#include "render/Camera.h"
#include "render/control/GameControl.h"
#include "render/NRAEffects.h"
#include "render/RenderQueue.h"
#include "render/RenderShader.h"
#include "render/RenderState.h"
#include "render/ShaderLibrary.h"
#include "script/LuaSystem.h"
#include "sound/SoundEngine.h"
#include "ui/DialogManager.h"
#include "ui/LEUserInterfaceScreen.h"
#include "visuals/Efx3dVisLibrary.h"
#include "world/manager/ObjectManager.h"
#include "world/templates/TemplateManager.h"
#include "world/manager/TimedEventManager.h"

CGame gGame;

namespace {

// Deletes the folder with its contents and makes it anew, so nothing of an earlier game is left in
// the current save.
void EmptyCurrentSave() {
  if (gCurrentSaveFolder.empty()) return;  // start-up has not named it
  DeleteTree(gCurrentSaveFolder.c_str());
  MakePathFolders((gCurrentSaveFolder + "/").c_str());
}

}  // namespace

bool IsAppInactive() { return gGame.IsInactive(); }

namespace {

// The loading bar's view: the current screen drawn alone, and told when the load is over.
class CLoadingScreenView : public IProgressView {
 public:
  void RedrawLoadingScreen() override { gGame.RenderScreenOnly(); }
  void OnSchemeEnded() override {
    if (gGame.CurrentScreen) gLua.CallElementMethod(gGame.CurrentScreen, "OnEndScheme");
  }
};

CLoadingScreenView gLoadingScreenView;

}  // namespace

// The effects' camera shakes: the one quake record is the game's, the back shock the control's.
void InstallCameraShakeHooks() {
  // There is one quake record, so a new quake overwrites one still running. The hooks capture
  // nothing and reach the game through gGame.
  gCameraShakeHooks.StartQuake = [](const sCameraQuake& quake) {
    gGame.QuakeStart = quake.start;
    gGame.QuakeEnd = quake.end;
    gGame.QuakeAmplitudeX = quake.amplitudeX;
    gGame.QuakeAmplitudeY = quake.amplitudeY;
    gGame.QuakeFrequencyX = quake.frequencyX;
    gGame.QuakeFrequencyY = quake.frequencyY;
    if (gMainCamera) gMainCamera->quakeActive = true;
  };
  gCameraShakeHooks.StartBackShock = [](const CGameTime& start, float life, float amplitude,
                                        float split) {
    gGame.Control->StartBackShockEffect(start, life, amplitude, split);
  };
}

// The path finder's rate is measured over one second.
CGame::CGame() : PathfinderRate(CGlobalTimer::GetFrequencyTicks()) {
  CreateStatRows(StatRows, PathfinderRate);
  gProgress.SetView(&gLoadingScreenView);
  Control = new CGameControl;
  // The control keeps pointers to these two members and so sees each frame's values without being
  // told.
  Control->FrameTime = &CurrentFrameTime;
  Control->FrameElapsed = &CurrentFrameElapsedTime;
}

// The script host keeps the Lua row's stopwatch past this, unused: both are program-long
// singletons of different files, whose destruction order is not defined, so neither may be
// touched from the other's destructor.
CGame::~CGame() {
  DeleteStatRows(StatRows);
  delete[] MonitorFunction;
  delete KeyBindings;
  delete Control;
}

// Brings the application to its state before a game starts: sizes and flags first, then buffers,
// Reset, an emptied save folder, the clock, and cleared input tables. The display size must be set
// before Reset, which puts the cursor at its centre.
void CGame::Init(int width, int height) {
  MonitorCallback = nullptr;
  MonitorActive = false;
  NoiseMultiplier = 1.0f;
  VisibilityMultiplier = 1.0f;
  CObjectManager::NoiseMultiplier = NoiseMultiplier;
  CBaseCharacterObject::VisibilityMultiplier = VisibilityMultiplier;
  gEfx3dVisLibrary.SwitchA = false;
  gEfx3dVisLibrary.SwitchB = false;
  CConsole::print("Starting game... (CGame init)");
  VideoRestartRequested = false;
  gShaderLibrary.LoadAll();

  // Only the width is tested: a width of 0 replaces the height too, even if one was given.
  if (width == 0) {
    width = gGameFeel ? int(gGameFeel->ScreenWidth) : 640;
    height = gGameFeel ? int(gGameFeel->ScreenHeight) : 480;
  }
  displayWidth = width;
  displayHeight = height;
  Is32Bit = gGameFeel && gGameFeel->Is16bitOr32bit != 0;
  SetRunning(true);
  if (gObjectManager) gObjectManager->StateByte = 0;

  DeactivateNotice = false;
  MinimiseRequest = false;
  ActivateNotice = false;
  SaveRequested = false;
  GLContextSlot = -1;
  StartRequested = true;
  CConsole::print("Starting game... (CGame sReinit)");

  // The vertex settings count in units of 1024, so a value of 64 allocates 65536 vertices. Without
  // the section nothing is allocated here.
  if (gGlobalFeel) {
    gNRAEffects.Allocate(gGlobalFeel->Thousands_effects_vertices_per_frame * 1024,
                         gGlobalFeel->Maximum_number_of_effects_per_frame);
    gNRAParticles.Allocate(gGlobalFeel->Thousands_particle_vertices_per_frame * 1024,
                           gGlobalFeel->Maximum_number_of_effects_per_frame);
  }
  Reset();

  CConsole::print("Starting game... (creating savegame)");
  EmptyCurrentSave();

  // The filter has three holders, the game, the renderer and the sound engine, and all must be set
  // together, as CDebug::SetDrawFilter does.
  DrawFilter = 0;
  gRenderDrawFilter = 0;
  gSoundEngine.SetDrawFilter(DrawFilter);
  LoadingState = 0;
  gGlobalTimer.ResetTimeMultiplier(gGlobalTimer.GetScaledUniversalTime());

  std::memset(KeyReleaseSeen, 0, sizeof KeyReleaseSeen);
  ControlMode = 0;
  Control->UseFreeCamera();
  if (gMainCamera) Control->ApplyCamera(0, 1);

  CConsole::print("Starting game... (setting time processing)");
  const CGameTime t = gGlobalTimer.GetTime();
  if (gGameFeel && gGameFeel->fixedFrameStep) {
    // Only the frame step moves game time from here on.
    gGlobalTimer.SetMode(TIMER_PAUSED);
    gGlobalTimer.SetTime(t);
    // The pause state itself does not change; the call gives PauseTime and the game clock the same
    // time t.
    SetPauseState(Paused, t);
    LastFrameEndTicks = Now();
  }
  PlayStartTicks = Now();

  OpenInputRecording(t);

  std::memset(MouseButtons, 0, sizeof MouseButtons);
  std::memset(PrevMouseButtons, 0, sizeof PrevMouseButtons);
  std::memset(WindowMouseButtons, 0, sizeof WindowMouseButtons);
  std::memset(Keys, 0, sizeof Keys);
  std::memset(PrevKeys, 0, sizeof PrevKeys);
  std::memset(KeyReleaseSeen, 0, sizeof KeyReleaseSeen);
  ControllerState = PrevControllerState = sControllerState{};
  std::memset(MouseState, 0, sizeof MouseState);
  std::memset(PrevMouseState, 0, sizeof PrevMouseState);

  ReadVisibleStatistics(StatRows, PathfinderRate,
                        gGameDebugFeel ? gGameDebugFeel->Visible_statistics : "");
  FrameStartTicks = Now();
  RenderDebugMode = 0;
}

// Clears input, pending requests, the camera and the ambient fade without ending a game or
// touching the scripts. Init runs it too, when there may be no key bindings yet, hence the test.
void CGame::Reset() {
  std::memset(Keys, 0, sizeof Keys);
  std::memset(PrevKeys, 0, sizeof PrevKeys);
  std::memset(KeyReleaseSeen, 0, sizeof KeyReleaseSeen);
  if (KeyBindings) KeyBindings->WaitForRelease();
  delete[] MonitorFunction;
  MonitorFunction = nullptr;
  interactiveDialogIsRunning = false;
  VideoRestartRequested = false;
  mouseWheelState = 0;
  std::memset(MouseButtons, 0, sizeof MouseButtons);
  ScreenshotsPending = 0;
  ResetGameTime = gGlobalTimer.GetTime();
  SaveRequested = false;
  MouseX = displayWidth / 2;
  MouseY = displayHeight / 2;
  ControlMode = 0;
  Control->UseFreeCamera();
  if (gMainCamera) Control->ApplyCamera(0, 1);
  InputBlocked = false;
  LoadRequested = false;
  AmbientEnd = 0;
  AmbientFading = false;
  Control->Reset();
  Control->ResetCameraToPlayer();
  RenderDebugMode = 0;
}

// Connects the subsystems to the game's state, then loads with the clock paused at t and resumes
// once loading is over. A failed start closes the scripts and clears timed events, but still
// leaves the pause and returns false; the key bindings stay until StopGame.
bool CGame::StartGame() {
  const CGameTime t = gGlobalTimer.GetTime();
  CConsole::print("Starting game...");
  gLua.SetStopwatch(StatRows[STAT_ROW_LUA].Watch);
  CObjectManager::StatRows = StatRows;
  CRenderQueue::StatRows = StatRows;
  CNRAEffects::StatRows = StatRows;
  CObjectManager::GameControl = Control;
  InstallCameraShakeHooks();
  // From here the object manager gets addresses of gGame's members, so it follows later changes to
  // them without another call.
  CObjectManager::FrameElapsed = &CurrentFrameElapsedTime;
  CObjectManager::LoadingState = &LoadingState;
  CObjectManager::FilterFlags = &DrawFilter;
  CObjectManager::DialogCameraMode = &ControlMode;
  CObjectManager::CursorX = &MouseX;
  CObjectManager::CursorY = &MouseY;
  CObjectManager::CurrentSaveFolder = gCurrentSaveFolder;
  gTimedEventManager.SetFrameTime(t);
  gDialogManager.Reset();
  if (!KeyBindings) {
    KeyBindings = new CKeyBindings;
    KeyBindings->Load();
  }

  // Paused before loading, so the time the load takes does not count as game time.
  SetPauseState(true, t);
  gGlobalTimer.SetTime(t);
  PreviousFrameTime = 0;
  CurrentFrameTime = t;
  CurrentSystemTime = Now();
  CurrentFrameElapsedTime = 0;
  CurrentFrame = 0;

  // A scene request left from before must not be carried out in the new game.
  gSceneLoader.DropRequest();
  const bool started = gObjectManager && gObjectManager->BeginGame(t, 0);
  if (!started) {
    if (gTemplateManager) gTemplateManager->ReportLoadingDone();
    gLua.Close();
    gTimedEventManager.Clear();
  }
  // Set only after a successful BeginGame, since StopGame uses it to decide whether scripts and
  // path finding need closing; the failure branch above has already closed the scripts.
  GameStarted = started;
  if (started) {
    gObjectManager->BeginGameForObjects(t);
    if (gMainCamera) gSceneLoader.PlaceCameraAtSceneView();
    Control->UpdateCamera();
  }
  // PauseTime is the moment the game was paused, so play resumes from there and not from when
  // loading ended.
  SetPauseState(false, PauseTime);
  gInGameLighting = true;
  return started;
}

void CGame::StopGame() {
  gProgress.Start(PS_FINISH_GAME);
  // The multipliers are held here and copied into the classes that use them, so both places must
  // be reset.
  NoiseMultiplier = VisibilityMultiplier = 1.0f;
  CObjectManager::NoiseMultiplier = NoiseMultiplier;
  CBaseCharacterObject::VisibilityMultiplier = VisibilityMultiplier;
  const CGameTime start = Now();
  gInGameLighting = false;
  SetPauseState(true, PauseTime);

  // Skipped after a failed start or a second stop; the steps below this block run in either case.
  if (GameStarted) {
    GameStarted = false;
    // The requests are cancelled first, then the loop waits until the path finder's thread reports
    // that it is idle. Only then are the scripts closed, so that it is not still at work while the
    // game is taken apart.
    gPathCalculator.CancelAllRequests();
    while (PathfinderBusy.load()) Sys_Sleep(20);
    if (gTemplateManager) gTemplateManager->ReportLoadingDone();
    gLua.Close();
  }

  // Saved before deletion. The null pointer then makes the next StartGame create and load the
  // bindings again.
  if (KeyBindings) KeyBindings->Save();
  delete KeyBindings;
  KeyBindings = nullptr;
  gDialogManager.Unload();
  gTimedEventManager.Clear();
  CPathfinder::ReportStatistics();
  CConsole::print("Client SA_STOP in %.2f s", Now().TimeDifference(start));
}

void CGame::PauseGame(bool pause, bool sleeps) {
  CConsole::print("PAUSE GAME: %d, %d\n", int(pause), int(AppInactive));
  // While the application is inactive the request is only remembered, as the pause state to take
  // up on reactivation; Paused itself stays as it is.
  if (AppInactive) {
    SavedPauseOnDeactivate = pause;
    return;
  }
  // Asking for the state already in force changes nothing, not even PauseSleeps.
  if (pause == Paused) return;
  if (pause) {
    // The pause is dated to the current frame's time, not to a fresh clock reading, so it agrees
    // with what the objects were last updated to. The update below passes zero elapsed time.
    SetPauseState(true, CurrentFrameTime);
    PauseSleeps = sleeps;
    gGlobalTimer.SetLastFrameTime(CurrentFrameTime);
    if (gObjectManager) gObjectManager->GameUpdate(0.0f, CurrentFrameTime);
  } else {
    // The clock is put back to the moment of the pause before it runs again: a game paused at 12 s
    // for 5 s goes on from 12 s.
    gGlobalTimer.SetTime(PauseTime);
    SetPauseState(false, PauseTime);
  }
}

void CGame::SetPauseState(bool paused, const CGameTime& pauseTime) {
  Paused = paused;
  PauseTime = pauseTime;
  gGlobalTimer.SetGamePause(Paused, PauseTime);
  // The file system counts the game as playing only when it runs and is not paused. SetRunning
  // passes the same combination, so the two calls may come in either order; running while still
  // paused gives false.
  gFileSystem.SetGamePlaying(Running && !Paused);
}

// Clearing the flag does not stop the game by itself; it only passes the new state on, and
// StopGame does the closing.
void CGame::SetRunning(bool running) {
  Running = running;
  CObjectManager::SetGameRunning(running);
  gFileSystem.SetGamePlaying(Running && !Paused);
}

void CGame::UpdateCamera(int ignored) { Control->UpdateCamera(); }

CGameTime CGame::Now() { return gGlobalTimer.GetUniversalTime(); }
