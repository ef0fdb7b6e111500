#include "core/Game.h"

#include "core/UserInterfaceLayer.h"
#include "properties/GameDebugFeel.h"
#include "properties/GameFeel.h"
#include "render/Camera.h"

CGame gGame;

// The path finder's rate is measured over one second.
CGame::CGame() : PathfinderRate(CGlobalTimer::GetFrequencyTicks()) {
  CreateStatRows(StatRows, PathfinderRate);
}

CGame::~CGame() { DeleteStatRows(StatRows); }

void CGame::Init(int width, int height) {
  if (width == 0 || height == 0) {
    width = gGameFeel ? int(gGameFeel->ScreenWidth) : 640;
    height = gGameFeel ? int(gGameFeel->ScreenHeight) : 480;
  }
  displayWidth = width;
  displayHeight = height;
  Is32Bit = gGameFeel && gGameFeel->Is16bitOr32bit;
  StartRequested = true;
  Running = true;
  if (gGameDebugFeel)
    ReadVisibleStatistics(StatRows, PathfinderRate, gGameDebugFeel->Visible_statistics);
}

// The keyboard and controller devices come with the input code; the window's own messages are
// all the input there is so far, and they need no set-up.
bool CGame::InitDirectInput() { return true; }

void CGame::AllocateVideoMemory() {}
void CGame::ReleaseVideoMemory() {}

bool CGame::StartGame() {
  GameStarted = true;
  Paused = false;
  return true;
}

void CGame::StopGame() {
  GameStarted = false;
  Paused = true;
}

void CGame::FrameStep() {
  if (!Running || StartRequested) return;
  // Nothing pauses on deactivation yet: take the notices so they do not pile up.
  DeactivateNotice = false;
  ActivateNotice = false;
  CurrentFrame++;

  static CGameTime previousStep = 0;
  const CGameTime now = gGlobalTimer.GetUniversalTime();
  RefreshStatRows(StatRows, PathfinderRate);
  if (previousStep != 0 && now > previousStep)
    StatRows[STAT_ROW_FPS].Value = float(1.0 / now.TimeDifference(previousStep));
  previousStep = now;

  if (gUserInterfaceLayer.GameRunning && gMainCamera) {
    gMainCamera->BeginFrame();
    gMainCamera->EndFrame();
  }

  // Hold the loop near 60 frames a second until the game loop's own pacing exists, so an empty
  // scene does not spin a core.
  const double frameSeconds = 1.0 / 60.0;
  double elapsed = gGlobalTimer.GetUniversalTime().TimeDifference(LastFrameEndTicks);
  if (LastFrameEndTicks != 0 && elapsed >= 0 && elapsed < frameSeconds)
    Sys_Sleep(uint32_t((frameSeconds - elapsed) * 1000.0));
  LastFrameEndTicks = gGlobalTimer.GetUniversalTime();
}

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
