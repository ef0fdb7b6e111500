// The application object: display facts, pending requests, the per-frame times, and the frame
// step that the main loop runs once per pass.
//
// So far it holds what the program entry and the window procedure read and write; the frame
// step draws an empty frame. Input, game time, the world update and pacing come with the game
// loop's own code.
#pragma once

#include <cstdint>

#include "core/GlobalTimer.h"
#include "core/PeriodicTimer.h"
#include "core/StatsTable.h"
#include "platform/Platform.h"

class CGame {
 public:
  CGame();
  virtual ~CGame();

  void Init(int width, int height);  // 0 takes the Game section's ScreenWidth and ScreenHeight
  void SetLoadingState(int state) { LoadingState = state; }
  bool InitDirectInput();
  void AllocateVideoMemory();
  void ReleaseVideoMemory();
  bool StartGame();
  void StopGame();
  void FrameStep();

  // Window-message input (the window procedure calls these between frame steps).
  void OnKeyDown(int virtualKey);
  void OnChar(int character);
  void OnMouseMove(int flags, int x, int y);
  void OnLeftButtonDown(int flags, int x, int y);
  void OnLeftButtonUp(int flags, int x, int y);
  void OnLeftDoubleClick(int flags, int x, int y);
  void OnRightButtonDown(int flags, int x, int y);
  void OnRightButtonUp(int flags, int x, int y);
  void OnMiddleButtonDown(int flags, int x, int y);
  void OnMiddleButtonUp(int flags, int x, int y);
  void OnMouseWheel(int flags, float notches);

  bool ConsoleAllowed = false;
  bool FullScreen = true;
  bool VideoRestartRequested = false;
  int32_t RequestedWidth = 0;
  int32_t RequestedHeight = 0;
  bool Requested32Bit = false;
  bool DeactivateNotice = false;
  bool MinimiseRequest = false;
  bool ActivateNotice = false;
  bool GameStarted = false;
  int32_t GLContextSlot = -1;
  bool StartRequested = false;
  bool Running = false;
  int32_t displayWidth = 0;
  int32_t displayHeight = 0;
  bool Is32Bit = false;
  HWND Window = nullptr;
  HDC DeviceContext = nullptr;
  int32_t MouseX = 0;
  int32_t MouseY = 0;
  int32_t LoadingState = 0;
  bool Paused = true;
  CGameTime PauseTime = 0;
  uint8_t MouseButtons[3] = {};
  float mouseWheelState = 0;
  uint32_t CurrentFrame = 0;
  sStatRow StatRows[STAT_ROW_COUNT] = {};
  CPeriodicTimer PathfinderRate;

 private:
  CGameTime LastFrameEndTicks = 0;
};

extern CGame gGame;
