// The frame step: activation and pause, game time, world update, requests, input, drawing, pacing
// and replay frame times, and the new-game request.
#include "app/Game.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/KeyBindings.h"
#include "app/SceneLoader.h"
#include "app/Startup.h"
#include "app/UserInterfaceLayer.h"
#include "characters/BaseCharacterObject.h"
#include "core/Console.h"
#include "core/ProgressScheme.h"
#include "mesh/MeshModel.h"
#include "mesh/Skinning.h"
#include "navigation/FreeSpaceMap.h"
#include "platform/Platform.h"
#include "properties/GameDebugFeel.h"
#include "properties/GameFeel.h"
#include "properties/MainFeel.h"
#include "properties/RenderingFeel.h"
#include "render/Camera.h"
#include "render/FrameArena.h"
#include "render/GLContext.h"
#include "render/control/GameControl.h"
#include "render/Gizmos.h"
#include "render/InGameConsole.h"
#include "render/LensFlare.h"
#include "render/NRAEffects.h"
#include "render/RenderPass.h"
#include "render/RenderState.h"
#include "render/RenderStatistics.h"
#include "sound/SoundEngine.h"
#include "ui/LEUserInterfaceScreen.h"
#include "world/manager/ObjectManager.h"

// Carries one pass of the main loop from window activation through the clock, world update, scene
// loader, input, saves, drawing and pacing to a requested new game. FrameStep keeps that order and
// hands drawing to BeginDrawing and then Render, which calls DrawWorld. The time t read near the
// top serves the world update, recorded input, camera quake and ambient fade, so all of them agree
// within a frame. An early return skips whatever stages follow it, which can include pacing and
// the new-game request.
Dynarray<COctElement> LosBoxes;
// The map's sight lines record the cells they walk here.
static const bool kLosBoxesHooked = (CFreeSpaceMap::LosCells = &LosBoxes, true);

namespace {

const double kPi = 3.14159265358979323846;

// A row without a stopwatch is passed over, so callers need not know which rows are timed.
void StartRow(CGame& game, int row) {
  if (CStopwatch* watch = game.StatRows[row].Watch) watch->Start();
}
void StopRow(CGame& game, int row) {
  if (CStopwatch* watch = game.StatRows[row].Watch) watch->Stop();
}

// The end of a paced frame's wait that is watched on the counter instead of slept: a sleep may
// end a scheduler tick late, and a frame must start on time.
constexpr double kWatchedSeconds = 0.002;
// One sleep at most: a period of hours (a rate close to 0) is slept in pieces.
constexpr double kLongestSleepSeconds = 1.0;

// A path longer than the buffer is cut but still terminated. With neither settings object present
// the result is "\.scene".
void FirstLevelScenePath(char* path, size_t size) {
  std::snprintf(path, size, "%s\\%s.scene", gMainFeel ? gMainFeel->GetScenesDirectory() : "",
                gGameFeel ? gGameFeel->First_level_scene : "");
}

}  // namespace

// WaitForPeriodEnd sleeps through this pointer, so another function can take the place of the
// platform's sleep.
void (*gPacingSleep)(uint32_t ms) = Sys_Sleep;

// The period counts from the end of the previous frame's pacing, so time spent working is part of
// it. With a period of 40 ms and 25 ms already used, 15 ms are left: about 13 are slept and the
// last 2 are watched. A frame that is already late passes both loops at once.
void WaitForPeriodEnd(const CGame& game, const CGameTime& period) {
  const CGameTime due = game.LastFrameEndTicks + period;
  // A test's clock stands still while the thread sleeps: against it, sleeping would never end.
  if (IsPlatformCounter()) {
    for (;;) {
      const double left = due.TimeDifference(gGlobalTimer.GetUniversalTime());
      // The extra millisecond leaves at least about 1 ms to sleep below; without it the sleep
      // could round down to 0 and the loop would spin here.
      if (left < kWatchedSeconds + 0.001) break;
      gPacingSleep(uint32_t(std::min(left - kWatchedSeconds, kLongestSleepSeconds) * 1000.0));
    }
  }
  while (gGlobalTimer.GetUniversalTime() < due) {
  }
}

// A rate of 25 gives a period of 0.04 seconds.
CGameTime PacingPeriod(float framerate) {
  // Written as a negation so that NaN, which fails every comparison, is caught along with zero and
  // negative rates.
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

// The swing fades linearly from full amplitude at QuakeStart to nothing at QuakeEnd. In a 2 second
// quake of frequency 1, at 0.25 seconds f is 0.125 and the sines are -1 and 1, so the offset is
// -0.875 of the amplitude. False means the quake is over, and x and y are left untouched.
bool QuakeOffsets(const CGame& game, const CGameTime& t, float* x, float* y) {
  const double length = game.QuakeEnd.TimeDifference(game.QuakeStart);
  // A quake with no length counts as finished, which also avoids dividing by zero.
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
  // Past the end the start colour becomes the target, so the blend below gives exactly the target
  // whatever k is. FrameStep sets that colour this once and stops calling, since AmbientFading is
  // now false.
  if (s > game.AmbientEnd) {
    game.AmbientFading = false;
    game.AmbientFrom = game.AmbientTarget;
  }
  const double span = double(game.AmbientEnd) - double(game.AmbientStart);
  // r is the share of the fade still to come. From 10 to 14 seconds, at 11, r is 0.75 and k is
  // 0.25, a quarter of the way to the target. A span of zero goes straight to the target.
  double r = span != 0 ? (double(game.AmbientEnd) - s) / span : 0.0;
  r = r < 0 ? 0 : r > 1 ? 1 : r;
  const float k = float(1 - r);
  const Vector& from = game.AmbientFrom;
  const Vector& to = game.AmbientTarget;
  return Vector(from.x + (to.x - from.x) * k, from.y + (to.y - from.y) * k,
                from.z + (to.z - from.z) * k, from.w + (to.w - from.w) * k);
}

void CGame::FrameStep() {
  if (!Running || StartRequested) return;
  FrameStartTicks = Now();

  // Deactivation is handled before activation, so when both notices arrive between two steps the
  // pause is made and then undone in the same step.
  if (DeactivateNotice) {
    DeactivateNotice = false;
    // A repeated notice must not get past this test: it would save the pause made by the first
    // one, and activation would then leave the game paused.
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
      // The player's own pause comes back here: a game paused before the switch stays paused, any
      // other goes on. During loading no pause was made, so none is undone.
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
  // The first step has no earlier time to measure from, and two equal readings would divide by
  // zero. Steps 0.02 seconds apart show as 50.
  if (PreviousStepTicks != 0 && rowsNow > PreviousStepTicks)
    StatRows[STAT_ROW_FPS].Value = float(1.0 / rowsNow.TimeDifference(PreviousStepTicks));
  // Drawing comes later in the step, so these counts belong to earlier drawing.
  const int32_t* counters = gRenderStatistics.Counters;
  StatRows[STAT_ROW_TRIANGLES].Value = float(counters[RENDER_COUNTER_TRIANGLES]);
  StatRows[STAT_ROW_TERRAIN_TRIANGLES].Value = float(counters[RENDER_COUNTER_TERRAIN_TRIANGLES]);
  PreviousStepTicks = rowsNow;
  StartRow(*this, STAT_ROW_CLIENT);

  // Game time.
  const CGameTime t = gGlobalTimer.GetTime();
  const CGameTime step = gGlobalTimer.GetFrameStep(t);
  const float stepSeconds = float(step.TimeDifference(CGameTime::ZERO));
  PreviousFrameTime = CurrentFrameTime;
  CurrentFrameTime = t;
  // The sound thread plays the animations' sound keys up to the frame's time.
  gSoundEngine.SetGameTime(t.Value);
  CurrentSystemTime = Now();
  CurrentFrameElapsedTime = stepSeconds;
  // Raised before it is copied, so the object manager and the models work with the same frame
  // number during this step's update and drawing.
  CurrentFrame++;
  CObjectManager::FrameCounter = CurrentFrame;
  CMeshModel::FrameCounter = CurrentFrame;
  CObjectManager::NoiseMultiplier = NoiseMultiplier;
  CBaseCharacterObject::VisibilityMultiplier = VisibilityMultiplier;

  // A paused game still takes input and draws; the sleep only holds it to at most about 20 steps a
  // second.
  if (Paused) {
    if (PauseSleeps) Sys_Sleep(50);
  } else if (step > CGameTime::ZERO && gObjectManager) {
    gObjectManager->GameUpdate(stepSeconds, t);
  }

  // The request is taken down before Step runs, so one raised inside Step stays pending for a
  // later frame. A nonzero BusyWord puts the step off to another frame.
  if (GameStarted && !gSceneLoader.StepRunning && gSceneLoader.RequestPending && gObjectManager &&
      gObjectManager->BusyWord == 0) {
    gSceneLoader.StepRunning = true;
    gSceneLoader.RequestPending = false;
    gSceneLoader.Step();
  }

  StopRow(*this, STAT_ROW_CLIENT);
  StartRow(*this, STAT_ROW_INPUT);

  // Mode 1 records input and mode 2 replays it. Replay skips the poll, so the live devices do not
  // overwrite the recorded states.
  const int recordMode = gGameFeel ? gGameFeel->inputRecordMode : 0;
  if (gUserInterfaceLayer.GameRunning && recordMode != 2) PollInput();
  if (gUserInterfaceLayer.GameRunning && recordMode == 1) RecordInputFrame(t);
  if (gUserInterfaceLayer.GameRunning && IsReplayingFrames() && !ReplayInputFrame()) {
    SetRunning(false);
    return;
  }

  if (!gUserInterfaceLayer.InGameConsole.IsOpen()) {
    if (ControlMode == 0) {
      if (!InputBlocked) {
        ApplyPlayerControls();
        // Only a polled keyboard is news: between polls the states are what a reset left.
        if (KeyBindings && gUserInterfaceLayer.GameRunning)
          KeyBindings->ProcessKeys(Keys, PrevKeys);
      }
      if (step > CGameTime::ZERO) Control->UpdateCamera();
    } else if (ControlMode == 1) {
      if (!InputBlocked) ApplyDialogModeKeys();
      if (CBaseCharacterObject* player =
              gObjectManager ? AsCharacter(gObjectManager->PlayerCharacters.first) : nullptr)
        player->ControlPlayerMovement(Vector(0, 0, 0, 0), 0.0f, 0.0f, 0);
      if (step > CGameTime::ZERO) Control->UpdateCamera();
    }
  }
  // Cleared whether or not the camera took them, so movement gathered while the console is open or
  // time stands still does not turn the view later.
  Control->ClearDeltas();

  // Served before the checks below, so a save is written even when the window is inactive or
  // nothing can be drawn.
  if (SaveRequested) {
    SaveRequested = false;
    char name[40];
    std::snprintf(name, sizeof name, "savegame-%d", SaveSlot);
    gSceneLoader.SaveGame(name, SaveSlot == 0);
  }

  StopRow(*this, STAT_ROW_INPUT);
  StartRow(*this, STAT_ROW_RENDERING);
  if (GLContextSlot == -1) return;
  // While loading or inactive the step idles at about four a second. A load request is not lost;
  // it waits for the first step that gets past here.
  if (!gUserInterfaceLayer.GameRunning || AppInactive) {
    Sys_Sleep(250);
    return;
  }

  if (LoadRequested) {
    LoadRequested = false;
    char name[40];
    std::snprintf(name, sizeof name, "savegame-%d", SaveSlot);
    gSceneLoader.LoadGame(name);
    // Until the step serves the load; a save that does not exist asks for nothing, and the game
    // goes on.
    if (gSceneLoader.RequestPending) gUserInterfaceLayer.GameRunning = false;
  } else {
    // The ambient colour and all drawing below go to the current context, so this comes first.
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
    BeginDrawing();
    Render();
    StartRow(*this, STAT_ROW_OVERLAY);
    if (gGameFeel && gGameFeel->drawInterface) gUserInterfaceLayer.DrawOverlay();
    gUserInterfaceLayer.DrawRecorderIndicator();
    StopRow(*this, STAT_ROW_OVERLAY);
    if (gMainCamera) gMainCamera->EndFrame();
    LogStartupPhases();
  }

  StopRow(*this, STAT_ROW_RENDERING);
  StatRows[STAT_ROW_TEXTURES].Value = float(gRenderStatistics.MeasuredBytes / 1024);
  StatRows[STAT_ROW_TEXTURE_COUNT].Value = float(gRenderStatistics.MeasuredTextures);
  StatRows[STAT_ROW_SE_STUBS].Value = float(gSoundEngine.GetDevice()->stubsWalked.load());
  StatRows[STAT_ROW_SE_SOURCES].Value = float(gSoundEngine.GetDevice()->sourcesUpdated.load());
  StartRow(*this, STAT_ROW_INPUT);

  // realTimePacing decides only whether the thread waits. With a fixed step the clock is set one
  // period past t however long the frame took: at 25 a second, 0.04 seconds of game time even for
  // a frame that lasted 0.1.
  const bool realTime = gGameFeel && gGameFeel->realTimePacing;
  if (recordMode != 2) {
    if (gGameFeel && gGameFeel->fixedFrameStep) {
      const CGameTime period = PacingPeriod(gGameFeel->Replay_framerate);
      if (realTime) WaitForPeriodEnd(*this, period);
      gGlobalTimer.SetTime(t + period);
    }
  } else if (IsReplayingFrames()) {
    // The settings need no null test here, because recordMode can be 2 only when they exist.
    if (realTime) WaitForPeriodEnd(*this, PacingPeriod(gGameFeel->Replay_framerate));
    if (!ReadReplayFrameTime()) {
      SetRunning(false);
      return;
    }
  }
  // Taken after any wait, because the next WaitForPeriodEnd counts its period from here.
  LastFrameEndTicks = Now();

  // The change waits until the music has faded out. The flag is lowered again so that the next
  // request waits for its own fade.
  if (gUserInterfaceLayer.NewGameRequest && gSoundEngine.musicFadeDone.load()) {
    gUserInterfaceLayer.NewGameRequest = false;
    gSoundEngine.musicFadeDone.store(false);
    // A load only raises LoadRequested here; the drawing stage of a later step serves it in place
    // of drawing.
    if (gUserInterfaceLayer.LoadRequest) {
      gUserInterfaceLayer.LoadRequest = false;
      gUserInterfaceLayer.RecaptureMouse();
      gUserInterfaceLayer.Started = true;
      LoadRequested = true;
    } else {
      // Everything is torn down before Reset and rebuilt after it: interface, scene, sound device,
      // then the game itself. GameRunning stays false until StartGame has returned, which keeps
      // clicks from the screens.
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

void CGame::BeginDrawing() {
  if (gMainCamera) gMainCamera->SetViewportSize(displayWidth, displayHeight);
  gFlareQuads.count = 0;  // refilled by the lens flares during the world pass
  ResetSkinningStats();
  if (gMainCamera) gMainCamera->frameFlag = false;
  // Textures are measured only while one of their two graphs is shown; FrameStep copies the
  // results into the rows after drawing.
  gRenderStatistics.Measure = gUserInterfaceLayer.IsGraphShown(STAT_ROW_TEXTURES) ||
                              gUserInterfaceLayer.IsGraphShown(STAT_ROW_TEXTURE_COUNT);
  GameCamera::FullScreenInterface = CurrentScreen && CurrentScreen->IsFullScreen();
  if (gMainCamera) gMainCamera->BeginFrame();
}

void CGame::Render() {
  StartRow(*this, 27);
  // A screen that covers the view leaves the world undrawn.
  if (!CurrentScreen || !CurrentScreen->IsFullScreen()) DrawWorld();
  // Drawn after the world, which fills the queue, and before the screen, so the flares lie beneath
  // the interface.
  DrawFlareQueue();
  if (CurrentScreen) CurrentScreen->Render();
  StopRow(*this, 27);
  // This call comes before FrameStep draws the overlay.
  MakeScreenShot(true);
}

void CGame::DrawWorld() {
  ResetFrameArena();
  StatRows[STAT_ROW_ANIMBUF].Value = FrameArenaLastUse();
  gNRAEffects.ResetFrame();
  gNRAParticles.ResetFrame();
  if (gObjectManager) {
    if (RenderDebugMode == 0) {
      GLPolygonMode(gRenderingFeel && gRenderingFeel->Force_wireframe ? GL_LINE : GL_FILL);
      gObjectManager->RenderPass(gMainCamera ? gMainCamera->renderMode : RENDER_PASS_GAME, 3);
      // Back to filled polygons, or a forced wireframe would carry over to the flares and the
      // interface.
      GLPolygonMode(GL_FILL);
    } else if (RenderDebugMode == 1) {
      gObjectManager->RenderPass(RENDER_PASS_TILES, 35);
    }
  }
  if (gGameDebugFeel && gGameDebugFeel->Display_LOS_boxes) {
    GLColor3(0, 1, 1);
    for (const COctElement& tile : LosBoxes) {
      // Cells are 5 units wide and their y index is stored 1024 too high. Cell (2, 1024, 0) has
      // its centre at (12.5, 2.5, 2.5) and its box runs from (10, 0, 0) to (15, 5, 5).
      const Vector centre((tile.x + 0.5f) * 5, (tile.y - 1024 + 0.5f) * 5, (tile.z + 0.5f) * 5);
      DrawBoxGizmo(Vector(centre.x - 2.5f, centre.y - 2.5f, centre.z - 2.5f),
                   Vector(centre.x + 2.5f, centre.y + 2.5f, centre.z + 2.5f));
    }
    LosBoxes.Clear();
  }
}
