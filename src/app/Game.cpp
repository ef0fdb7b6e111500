#include "app/Game.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/Console.h"
#include "core/FileUtilities.h"
#include "core/LittleEndian.h"
#include "app/ProgressScheme.h"
#include "app/SceneLoader.h"
#include "app/Startup.h"
#include "app/UserInterfaceLayer.h"
#include "mesh/FrameArena.h"
#include "navigation/PathCalculator.h"
#include "navigation/Pathfinder.h"
#include "properties/GameDebugFeel.h"
#include "properties/GameFeel.h"
#include "properties/GlobalFeel.h"
#include "properties/MainFeel.h"
#include "properties/RenderingFeel.h"
#include "render/Camera.h"
#include "render/GLContext.h"
#include "render/GameControl.h"
#include "render/Gizmos.h"
#include "render/InGameConsole.h"
#include "render/NRAEffects.h"
#include "render/RenderState.h"
#include "render/ShaderLibrary.h"
#include "render/VertexMemory.h"
#include "script/LuaSystem.h"
#include "sound/SoundEngine.h"
#include "ui/DialogManager.h"
#include "visuals/Efx3dVisLibrary.h"
#include "world/ObjectManager.h"
#include "world/TemplateManager.h"

CGame gGame;
Dynarray<COctElement> LosBoxes;

namespace {

bool SavedPauseOnDeactivate = false;
bool AppInactive = false;
// The replayed frame times of "userinput.rec"; open only in replay mode.
std::FILE* UserInputFile = nullptr;
CGameTime PreviousStepTicks = 0;  // the raw counter of the previous frame step (FPS row)

const int kAgpMegabytes = 32;
const double kPi = 3.14159265358979323846;

CGameTime Now() { return gGlobalTimer.GetUniversalTime(); }

void StartRow(CGame& game, int row) {
  if (CStopwatch* watch = game.StatRows[row].Watch) watch->Start();
}
void StopRow(CGame& game, int row) {
  if (CStopwatch* watch = game.StatRows[row].Watch) watch->Stop();
}

// Busy-waits, without sleeping, until the counter has passed the end of the frame's period.
void WaitForPeriodEnd(const CGame& game, const CGameTime& period) {
  while (Now() < game.LastFrameEndTicks + period) {
  }
}

void EmptyCurrentSave() {
  if (gCurrentSaveFolder.empty()) return;  // start-up has not named it
  DeleteTree(gCurrentSaveFolder.c_str());
  MakePathFolders((gCurrentSaveFolder + "\\").c_str());
}

void FirstLevelScenePath(char* path, size_t size) {
  std::snprintf(path, size, "%s\\%s.scene", gMainFeel ? gMainFeel->GetScenesDirectory() : "",
                gGameFeel ? gGameFeel->First_level_scene : "");
}

}  // namespace

bool IsAppInactive() { return AppInactive; }

CGameTime PacingPeriod(float framerate) {
  if (!(framerate > 0)) {
    static bool warned = false;
    if (!warned)
      CConsole::print(2, "Replay_framerate %f is not a rate; frames are paced at 30 a second",
                      double(framerate));
    warned = true;
    framerate = 30;
  }
  CGameTime period;
  period.Set(1.0 / double(framerate));
  return period;
}

bool QuakeOffsets(const CGame& game, const CGameTime& t, float* x, float* y) {
  const double length = game.QuakeEnd.TimeDifference(game.QuakeStart);
  const double f = length > 0 ? t.TimeDifference(game.QuakeStart) / length : 1.0;
  if (f >= 1) return false;
  const double a = 2 * kPi * t.TimeDifference(game.QuakeStart);
  *x = float(std::sin(3 * a * game.QuakeFrequencyX) * std::sin(a * game.QuakeFrequencyX) *
             game.QuakeAmplitudeX * (1 - f));
  *y = float(std::sin(3 * a * game.QuakeFrequencyY) * std::sin(a * game.QuakeFrequencyY) *
             game.QuakeAmplitudeY * (1 - f));
  return true;
}

Vector AmbientFadeColor(CGame& game, double s) {
  if (s > game.AmbientEnd) {
    game.AmbientFading = false;
    game.AmbientFrom = game.AmbientTarget;
  }
  const double span = double(game.AmbientEnd) - double(game.AmbientStart);
  double r = span != 0 ? (double(game.AmbientEnd) - s) / span : 0.0;
  r = r < 0 ? 0 : r > 1 ? 1 : r;
  const float k = float(1 - r);
  const Vector& from = game.AmbientFrom;
  const Vector& to = game.AmbientTarget;
  return Vector(from.x + (to.x - from.x) * k, from.y + (to.y - from.y) * k,
                from.z + (to.z - from.z) * k, from.w + (to.w - from.w) * k);
}

// The path finder's rate is measured over one second.
CGame::CGame() : PathfinderRate(CGlobalTimer::GetFrequencyTicks()) {
  CreateStatRows(StatRows, PathfinderRate);
  Control = new CGameControl;
}

CGame::~CGame() {
  DeleteStatRows(StatRows);
  delete[] MonitorFunction;
  delete Control;
}

void CGame::Init(int width, int height) {
  MonitorCallback = nullptr;
  MonitorActive = false;
  NoiseMultiplier = 1.0f;
  VisibilityMultiplier = 1.0f;
  gEfx3dVisLibrary.SwitchA = false;
  gEfx3dVisLibrary.SwitchB = false;
  CConsole::print("Starting game... (CGame init)");
  VideoRestartRequested = false;
  CShaderLibrary::LoadAll();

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

  if (gGlobalFeel) {
    gNRAEffects.Allocate(gGlobalFeel->Thousands_effects_vertices_per_frame * 1024,
                         gGlobalFeel->Maximum_number_of_effects_per_frame);
    gNRAParticles.Allocate(gGlobalFeel->Thousands_particle_vertices_per_frame * 1024,
                           gGlobalFeel->Maximum_number_of_effects_per_frame);
  }
  Reset();

  CConsole::print("Starting game... (creating savegame)");
  EmptyCurrentSave();

  DrawFilter = 0;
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
    SetPauseState(Paused, t);
    LastFrameEndTicks = Now();
  }
  PlayStartTicks = Now();

  // Replay reads the recorded frame times; the input records themselves come with the input
  // recorder.
  if (UserInputFile) std::fclose(UserInputFile);
  UserInputFile = nullptr;
  if (gGameFeel && gGameFeel->inputRecordMode == 2) {
    UserInputFile = std::fopen((Sys_GetUserFolder() + "userinput.rec").c_str(), "rb");
    if (!UserInputFile) CConsole::print(1, "Cannot open userinput.rec for replay");
  }

  std::memset(MouseButtons, 0, sizeof MouseButtons);
  std::memset(PrevMouseButtons, 0, sizeof PrevMouseButtons);
  std::memset(Keys, 0, sizeof Keys);
  std::memset(PrevKeys, 0, sizeof PrevKeys);
  std::memset(KeyReleaseSeen, 0, sizeof KeyReleaseSeen);
  std::memset(ControllerState, 0, sizeof ControllerState);
  std::memset(PrevControllerState, 0, sizeof PrevControllerState);
  std::memset(MouseState, 0, sizeof MouseState);
  std::memset(PrevMouseState, 0, sizeof PrevMouseState);

  ReadVisibleStatistics(StatRows, PathfinderRate,
                        gGameDebugFeel ? gGameDebugFeel->Visible_statistics : "");
  FrameStartTicks = Now();
  RenderDebugMode = 0;
}

void CGame::Reset() {
  std::memset(Keys, 0, sizeof Keys);
  std::memset(PrevKeys, 0, sizeof PrevKeys);
  std::memset(KeyReleaseSeen, 0, sizeof KeyReleaseSeen);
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

// The keyboard and controller devices come with the input code; the window's own messages are
// all the input there is so far, and they need no set-up.
bool CGame::InitDirectInput() {
  CConsole::print("Initializing Direct Input (start)...");
  CConsole::print("Initializing Direct Input (finish)...");
  return true;
}

void CGame::ReleaseDirectInput() {
  KeyboardDevice = ControllerDevice = MouseDevice = DirectInput = nullptr;
}

void CGame::AllocateVideoMemory() {
  CConsole::print("Starting game... (initializing video memory)");
  GLMakeCurrent(GLContextSlot);
  const float read = gRenderingFeel ? gRenderingFeel->AGP_param_read : 0.0f;
  const float write = gRenderingFeel ? gRenderingFeel->AGP_param_write : 0.2f;
  const float priority = gRenderingFeel ? gRenderingFeel->AGP_param_priority : 0.5f;
  if (VarAllocate(size_t(kAgpMegabytes) << 20, read, write, priority)) {
    CConsole::print("Successfully allocated %dMB of AGP memory (%f,%f,%f)", kAgpMegabytes,
                    double(read), double(write), double(priority));
  } else {
    CConsole::print("Unable to allocate %dMB of AGP memory, trying to allocate less",
                    kAgpMegabytes);
    CConsole::print(1, "No AGP memory available. Serious performance hit may occur.");
  }
}

void CGame::ReleaseVideoMemory() {
  gNRAEffects.Free();
  gNRAParticles.Free();
  gEfx3dVisLibrary.Clear();
  CConsole::print("Closing game... (freeing video memory)");
  VarFree();
  ReleaseDirectInput();
  GLSetAmbient(Vector(0, 0, 0, 1));
  if (UserInputFile) std::fclose(UserInputFile);
  UserInputFile = nullptr;
  if (gGameFeel && gGameFeel->fixedFrameStep) gGlobalTimer.SetMode(TIMER_RUNNING);
  gGlobalTimer.ResetTimeMultiplier(gGlobalTimer.GetScaledUniversalTime());
  delete[] MonitorFunction;
  MonitorFunction = nullptr;
}

bool CGame::StartGame() {
  const CGameTime t = gGlobalTimer.GetTime();
  CConsole::print("Starting game...");
  gDialogManager.Reset();

  SetPauseState(true, t);
  gGlobalTimer.SetTime(t);
  PreviousFrameTime = 0;
  CurrentFrameTime = t;
  CurrentSystemTime = Now();
  CurrentFrameElapsedTime = 0;
  CurrentFrame = 0;

  gSceneLoader.RequestPending = false;
  const bool started = gObjectManager && gObjectManager->BeginGame(t, 0);
  if (!started) {
    if (gTemplateManager) gTemplateManager->ReportLoadingDone();
    gLua.Close();
  }
  GameStarted = started;
  if (started) {
    gObjectManager->BeginGameForObjects(t);
    Control->UpdateCamera();
  }
  SetPauseState(false, PauseTime);
  gInGameLighting = true;
  return started;
}

void CGame::StopGame() {
  gProgress.Start(PS_FINISH_GAME);
  NoiseMultiplier = VisibilityMultiplier = 1.0f;
  const CGameTime start = Now();
  gInGameLighting = false;
  SetPauseState(true, PauseTime);

  if (GameStarted) {
    GameStarted = false;
    gPathCalculator.CancelAllRequests();
    while (PathfinderBusy.load()) Sys_Sleep(20);
    if (gTemplateManager) gTemplateManager->ReportLoadingDone();
    gLua.Close();
  }

  gDialogManager.Unload();
  CPathfinder::ReportStatistics();
  CConsole::print("Client SA_STOP in %.2f s", Now().TimeDifference(start));
}

void CGame::PauseGame(bool pause, bool sleeps) {
  CConsole::print("PAUSE GAME: %d, %d\n", int(pause), int(AppInactive));
  if (AppInactive) {
    SavedPauseOnDeactivate = pause;
    return;
  }
  if (pause == Paused) return;
  if (pause) {
    SetPauseState(true, CurrentFrameTime);
    PauseSleeps = sleeps;
    gGlobalTimer.SetLastFrameTime(CurrentFrameTime);
    if (gObjectManager) gObjectManager->GameUpdate(0.0f, CurrentFrameTime);
  } else {
    gGlobalTimer.SetTime(PauseTime);
    SetPauseState(false, PauseTime);
  }
}

void CGame::SetPauseState(bool paused, const CGameTime& pauseTime) {
  Paused = paused;
  PauseTime = pauseTime;
  gGlobalTimer.SetGamePause(Paused, PauseTime);
  gFileSystem.SetGamePlaying(Running && !Paused);
}

void CGame::SetRunning(bool running) {
  Running = running;
  gFileSystem.SetGamePlaying(Running && !Paused);
}

void CGame::UpdateCamera(int ignored) { Control->UpdateCamera(); }

void CGame::FrameStep() {
  if (!Running || StartRequested) return;
  FrameStartTicks = Now();

  if (DeactivateNotice) {
    DeactivateNotice = false;
    if (!AppInactive) {
      SavedPauseOnDeactivate = false;
      if (LoadingState == 0) {
        SavedPauseOnDeactivate = Paused;
        CConsole::print("App deactivation: %d\n", int(SavedPauseOnDeactivate));
        PauseGame(true, false);
      }
      MinimiseRequest = true;
      AppInactive = true;
    }
  }
  if (ActivateNotice) {
    ActivateNotice = false;
    if (AppInactive) {
      AppInactive = false;
      if (LoadingState == 0) {
        CConsole::print("App activation: %d\n", int(SavedPauseOnDeactivate));
        PauseGame(SavedPauseOnDeactivate, false);
      }
    }
  }
  if (Window && Sys_GetCursor()) Sys_SetCursor(0);

  // Statistics rows.
  const CGameTime rowsNow = Now();
  RefreshStatRows(StatRows, PathfinderRate);
  if (PreviousStepTicks != 0 && rowsNow > PreviousStepTicks)
    StatRows[STAT_ROW_FPS].Value = float(1.0 / rowsNow.TimeDifference(PreviousStepTicks));
  StatRows[STAT_ROW_TRIANGLES].Value = float(gRenderStats.Triangles);
  StatRows[STAT_ROW_TERRAIN_TRIANGLES].Value = float(gRenderStats.TerrainTriangles);
  PreviousStepTicks = rowsNow;
  StartRow(*this, STAT_ROW_CLIENT);

  // Game time.
  const CGameTime t = gGlobalTimer.GetTime();
  const CGameTime step = gGlobalTimer.GetFrameStep(t);
  const float stepSeconds = float(step.TimeDifference(CGameTime::ZERO));
  PreviousFrameTime = CurrentFrameTime;
  CurrentFrameTime = t;
  CurrentSystemTime = Now();
  CurrentFrameElapsedTime = stepSeconds;
  CurrentFrame++;

  if (Paused) {
    if (PauseSleeps) Sys_Sleep(50);
  } else if (step > CGameTime::ZERO && gObjectManager) {
    gObjectManager->GameUpdate(stepSeconds, t);
  }

  if (GameStarted && !gSceneLoader.Stepping && gSceneLoader.RequestPending && gObjectManager &&
      gObjectManager->BusyWord == 0) {
    gSceneLoader.Stepping = true;
    gSceneLoader.RequestPending = false;
    gSceneLoader.Step();
  }

  StopRow(*this, STAT_ROW_CLIENT);
  StartRow(*this, STAT_ROW_INPUT);

  const int recordMode = gGameFeel ? gGameFeel->inputRecordMode : 0;
  if (gUserInterfaceLayer.GameRunning && recordMode != 2) PollInput();

  if (!CInGameConsole::IsOpen()) {
    if (ControlMode == 0) {
      if (!InputBlocked) ApplyPlayerControls();
      if (step > CGameTime::ZERO) Control->UpdateCamera();
    } else if (ControlMode == 1) {
      if (step > CGameTime::ZERO) Control->UpdateCamera();
    }
  }
  Control->ClearDeltas();

  if (SaveRequested) {
    SaveRequested = false;
    char name[40];
    std::snprintf(name, sizeof name, "savegame-%d", SaveSlot);
    gSceneLoader.SaveGame(name, SaveSlot == 0);
  }

  StopRow(*this, STAT_ROW_INPUT);
  StartRow(*this, STAT_ROW_RENDERING);
  if (GLContextSlot == -1) return;
  if (!gUserInterfaceLayer.GameRunning || AppInactive) {
    Sys_Sleep(250);
    return;
  }

  if (LoadRequested) {
    LoadRequested = false;
    char name[40];
    std::snprintf(name, sizeof name, "savegame-%d", SaveSlot);
    gSceneLoader.LoadGame(name);
    gUserInterfaceLayer.GameRunning = false;
  } else {
    GLMakeCurrent(GLContextSlot);
    if (gMainCamera && gMainCamera->quakeActive) {
      float x = 0, y = 0;
      if (QuakeOffsets(*this, t, &x, &y)) {
        gMainCamera->quakeOffsetX = x;
        gMainCamera->quakeOffsetY = y;
      } else {
        gMainCamera->quakeActive = false;
      }
    }
    if (AmbientFading) GLSetAmbient(AmbientFadeColor(*this, t.TimeDifference(CGameTime::ZERO)));
    if (gMainCamera) gMainCamera->SetViewportSize(displayWidth, displayHeight);

    gUserInterfaceLayer.LensFlareCount = 0;
    for (int32_t& counter : gRenderStats.Counters) counter = 0;
    if (gMainCamera) gMainCamera->frameFlag = false;
    gRenderStats.TextureStatistics = gUserInterfaceLayer.GraphShown[STAT_ROW_TEXTURES] ||
                                     gUserInterfaceLayer.GraphShown[STAT_ROW_TEXTURE_COUNT];

    if (gMainCamera) gMainCamera->BeginFrame();
    Render();
    StartRow(*this, STAT_ROW_OVERLAY);
    if (gGameFeel && gGameFeel->drawInterface) gUserInterfaceLayer.DrawOverlay();
    gUserInterfaceLayer.DrawLoadingScreen();
    StopRow(*this, STAT_ROW_OVERLAY);
    if (gMainCamera) gMainCamera->EndFrame();
  }

  StopRow(*this, STAT_ROW_RENDERING);
  StatRows[STAT_ROW_TEXTURES].Value = float(gRenderStats.TextureBytes / 1024);
  StatRows[STAT_ROW_TEXTURE_COUNT].Value = float(gRenderStats.TextureCount);
  StartRow(*this, STAT_ROW_INPUT);

  const bool realTime = gGameFeel && gGameFeel->realTimePacing;
  if (recordMode != 2) {
    if (gGameFeel && gGameFeel->fixedFrameStep) {
      const CGameTime period = PacingPeriod(gGameFeel->Replay_framerate);
      if (realTime) WaitForPeriodEnd(*this, period);
      gGlobalTimer.SetTime(t + period);
    }
  } else if (ReplayNextTime.TimeDifference(CGameTime::ZERO) < double(FLT_MAX)) {
    if (realTime) WaitForPeriodEnd(*this, PacingPeriod(gGameFeel->Replay_framerate));
    ReplayNextTime = 0;
    uint64_t ticks = 0;
    if (!UserInputFile || !ReadU64(UserInputFile, &ticks)) {
      SetRunning(false);
      return;
    }
    ReplayNextTime = int64_t(ticks);
    if (ReplayNextTime.TimeDifference(CGameTime::ZERO) >= double(FLT_MAX))
      CConsole::print(4, "Replay time = %f sec.", Now().TimeDifference(PlayStartTicks));
    else
      gGlobalTimer.SetTime(ReplayNextTime);
  }
  LastFrameEndTicks = Now();

  if (gUserInterfaceLayer.NewGameRequested && gSoundEngine.MusicFadeFinished.load()) {
    gUserInterfaceLayer.NewGameRequested = false;
    gSoundEngine.MusicFadeFinished.store(false);
    if (gUserInterfaceLayer.LoadRequest) {
      gUserInterfaceLayer.LoadRequest = false;
      gUserInterfaceLayer.RecaptureMouse();
      gUserInterfaceLayer.Started = true;
      LoadRequested = true;
    } else {
      LoadingState = 2;
      gUserInterfaceLayer.GameRunning = false;
      StopGame();
      gSoundEngine.ReleaseDevice();
      gUserInterfaceLayer.Release();
      gProgress.End();
      gProgress.Start(PS_LOAD_SCENE_AND_START_GAME);
      Reset();
      gUserInterfaceLayer.Start();
      char path[600];
      FirstLevelScenePath(path, sizeof path);
      gSceneLoader.LoadScene(path, 0);
      gSoundEngine.InitializeDevice(Window);
      StartGame();
      gUserInterfaceLayer.GameRunning = true;
      LoadingState = 0;
    }
  }
  StopRow(*this, STAT_ROW_INPUT);
}

void CGame::Render() {
  StartRow(*this, 27);
  ResetFrameArena();
  gNRAEffects.ResetFrame();
  gNRAParticles.ResetFrame();
  if (gObjectManager) {
    if (RenderDebugMode == 0) {
      GLPolygonMode(gRenderingFeel && gRenderingFeel->Force_wireframe ? GL_LINE : GL_FILL);
      gObjectManager->RenderPass(0, 3);
      GLPolygonMode(GL_FILL);
    } else if (RenderDebugMode == 1) {
      gObjectManager->RenderPass(11, 35);
    }
  }
  if (gGameDebugFeel && gGameDebugFeel->Display_LOS_boxes) {
    GLColor3(0, 1, 1);
    for (const COctElement& tile : LosBoxes) {
      const Vector centre((tile.x + 0.5f) * 5, (tile.y - 1024 + 0.5f) * 5, (tile.z + 0.5f) * 5);
      DrawBoxGizmo(Vector(centre.x - 2.5f, centre.y - 2.5f, centre.z - 2.5f),
                   Vector(centre.x + 2.5f, centre.y + 2.5f, centre.z + 2.5f));
    }
    LosBoxes.Clear();
  }
  StopRow(*this, 27);
}

void CGame::PollInput() {
  std::memcpy(PrevKeys, Keys, sizeof Keys);
  std::memcpy(PrevControllerState, ControllerState, sizeof ControllerState);
  std::memcpy(PrevMouseState, MouseState, sizeof MouseState);
  std::memcpy(PrevMouseButtons, MouseButtons, sizeof MouseButtons);
}

void CGame::ApplyPlayerControls() {}

void CGame::OnKeyDown(int virtualKey) {}
void CGame::OnChar(int character) {}

void CGame::OnMouseMove(int flags, int x, int y) {
  MouseX = x;
  MouseY = y;
}

void CGame::OnLeftButtonDown(int flags, int x, int y) { MouseButtons[0] = 1; }
void CGame::OnLeftButtonUp(int flags, int x, int y) { MouseButtons[0] = 0; }
void CGame::OnLeftDoubleClick(int flags, int x, int y) { MouseButtons[0] = 1; }
void CGame::OnRightButtonDown(int flags, int x, int y) { MouseButtons[1] = 1; }
void CGame::OnRightButtonUp(int flags, int x, int y) { MouseButtons[1] = 0; }
void CGame::OnMiddleButtonDown(int flags, int x, int y) { MouseButtons[2] = 1; }
void CGame::OnMiddleButtonUp(int flags, int x, int y) { MouseButtons[2] = 0; }
void CGame::OnMouseWheel(int flags, float notches) { mouseWheelState = notches; }
