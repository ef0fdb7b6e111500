// Shared between the files of the platform layer; never included outside it.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/SystemPlatform.h"

// One top-level window. Handles stay valid as addresses for the program's life: a destroyed
// window keeps its record (marked dead), so a stale handle is recognised instead of touching
// freed memory, and a new window never reuses an old handle.
struct SysWindow {
  SDL_Window* sdl = nullptr;  // null for a child window, which has no surface of its own
  SysWindow* parent = nullptr;  // a child window's parent
  uint32_t sdlId = 0;
  WNDPROC procedure = nullptr;
  std::string className;
  uint32_t style = 0;
  bool alive = false;
  bool destroying = false;  // WM_DESTROY is being sent: a nested destroy does nothing
  bool fullScreen = false;  // created with a full-screen style
  bool gammaWarned = false;  // its display's lack of gamma ramps has been reported
};

struct SysGLContext {
  SDL_GLContext sdl = nullptr;
  SysWindow* window = nullptr;  // the window it was made for; null once that window is gone
};

namespace platform {

// Initialises SDL's video subsystem on first need (never at static construction: test
// discovery runs the binaries). False, logged once, when there is no video.
bool EnsureVideo();
bool IsVideoReady();

// Window registry (Window.cpp).
SysWindow* LiveWindow(HWND window);              // null for null, dead or unknown handles
SysWindow* MainWindow();                         // the first created window still alive
SysWindow* WindowFromSdlId(uint32_t sdlWindowId);  // null when not one of ours

// The cursor position the layer keeps for drivers without a real pointer (Window.cpp): a motion
// event notes its client point.
void NoteCursorClientPos(SysWindow* window, int x, int y);

// Message queue (MessageQueue.cpp): drops what is still queued for a window being destroyed.
void ForgetWindowMessages(SysWindow* window);

// Key and button state (Keys.cpp), kept from the events the queue translates.
class CInputState {
 public:
  static void SetKey(int sdlScancode, bool down);
  static void SetMouseButton(int virtualKey, bool down);
  static bool IsVirtualKeyDown(int virtualKey);
  static void Clear();
  static uint32_t MouseKeyFlags();  // MK_ flags: buttons held, shift, control
};
// Set-1 scan code and extended flag of a key, as keyboard messages carry them in lParam.
void PcScanCode(int sdlScancode, int* scanCode, bool* extended);

// Signals (Signals.cpp): the signal number that arrived since the last call, else 0.
int TakePendingSignal();

// Single instance (SingleInstance.cpp): answers waiting queries without blocking.
void ServeSingleInstanceQueries();

// Videos (Video.cpp): shows the running videos' frames that are due and posts the events that
// arose, at every peek.
void ServeVideos();
// The user's break-off of a video shown over the window: an Escape press, a mouse button press
// or the window's close. True when the input was a video's and goes no further (a close always
// goes on to the window).
enum eVideoInput { kVideoEscape, kVideoClick, kVideoClose };
bool VideoTakesInput(SysWindow* window, eVideoInput input);

// Display modes (Display.cpp): puts a full-screen window into the game mode if one was asked
// for, and full screen. Failures are logged; the window stays usable.
void EnterFullScreen(SysWindow* window);

// GL binding (GLBinding.cpp): releases contexts the window procedure left behind.
void ReleaseWindowContexts(SysWindow* window);

// Cursor (Window.cpp): applies the remembered cursor once video is up.
void ApplyCursor();

}  // namespace platform
