// Window classes, the windows themselves and their registry, cursor and mouse capture.
#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "platform/SdlPlatform.h"

namespace {

// Failure is a state of its own, so a video system that did not start is not tried again on each
// call.
enum VideoState { kVideoUntried, kVideoReady, kVideoFailed };
VideoState gVideoState = kVideoUntried;

// What a class name stands for. Sys_CreateWindowEx copies the procedure into the window, so
// registering a class again affects only windows made later.
struct WindowClass {
  uint32_t style = 0;
  WNDPROC procedure = nullptr;
  int cursor = 0;
};
std::map<std::string, WindowClass> gClasses;

// Every window ever made, in creation order. Records are never freed (see SysWindow).
std::vector<std::unique_ptr<SysWindow>> gAllWindows;
// The windows not yet destroyed, children included, in creation order. The pointers borrow from
// gAllWindows. As records are never freed, a new window cannot get the address of an old one, so a
// stale handle is never mistaken for a live window.
std::vector<SysWindow*> gLiveWindows;

int gCursor = 1;  // the system arrow until the program says otherwise
// May still point to a destroyed child window, so Sys_GetCapture and Sys_ClipCursor pass it
// through LiveWindow before using it.
SysWindow* gCapture = nullptr;

// Must run before SDL_CreateWindow, because SDL chooses the window's pixel format from these
// attributes when it creates it.
void SetStandardGLAttributes() {
  // Explicit sizes: a request of 0 depth bits gives no depth buffer under GLX.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

}  // namespace

// Starts SDL video on first need and remembers the outcome, so later calls only report it. A GL
// driver that cannot be loaded is logged but does not count as failure.
bool platform::EnsureVideo() {
  if (gVideoState == kVideoUntried) {
    // Signals are ours (Sys_InstallSignalHandlers); minimising on focus loss is the game's
    // decision, made through WM_ACTIVATEAPP.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
      gVideoState = kVideoReady;
      // SDL unloads the GL driver with the last GL window; holding one reference keeps it for
      // the program's life (no reload per window, and leak reports can still name it).
      if (SDL_GL_LoadLibrary(nullptr) != 0) {
        Sys_Log(2, "Cannot load the GL driver: %s", SDL_GetError());
      }
      // Shows or hides the cursor as chosen before the video started. ApplyCursor does nothing
      // until the state is kVideoReady, so the state is set first.
      ApplyCursor();
    } else {
      gVideoState = kVideoFailed;
      Sys_Log(1, "Cannot start the video system: %s", SDL_GetError());
    }
  }
  return gVideoState == kVideoReady;
}

bool platform::IsVideoReady() { return gVideoState == kVideoReady; }

// Turns a handle into a window, or null if it is no longer live. It only compares pointers and
// never reads through the handle. A window that is being destroyed is still found until
// Sys_DestroyWindow takes it off the list.
SysWindow* platform::LiveWindow(HWND window) {
  if (!window) return nullptr;
  auto found = std::find(gLiveWindows.begin(), gLiveWindows.end(), window);
  return found != gLiveWindows.end() ? *found : nullptr;
}

// The oldest top-level window that is not being destroyed, or null.
SysWindow* platform::MainWindow() {
  for (SysWindow* window : gLiveWindows) {
    if (!window->destroying && !window->parent) return window;
  }
  return nullptr;
}

// Child windows have no SDL window of their own, so they never match.
SysWindow* platform::WindowFromSdlId(uint32_t sdlWindowId) {
  for (SysWindow* window : gLiveWindows) {
    if (window->sdl && window->sdlId == sdlWindowId) return window;
  }
  return nullptr;
}

bool Sys_RegisterClassEx(const WNDCLASSEX& windowClass) {
  if (!windowClass.lpszClassName || !*windowClass.lpszClassName || !windowClass.lpfnWndProc) {
    Sys_Log(1, "Cannot register a window class without a name or procedure");
    return false;
  }
  // Adds the class, or overwrites the one already registered under this name.
  WindowClass& entry = gClasses[windowClass.lpszClassName];
  entry.style = windowClass.style;
  entry.procedure = windowClass.lpfnWndProc;
  entry.cursor = windowClass.hCursor;
  return true;
}

// Children and top-level windows take separate paths: a child is only a record in the registry,
// while a top-level window also gets an SDL window. Both are registered before WM_CREATE is sent,
// so the procedure can already use the handle. Null is returned for any failure or refusal.
HWND Sys_CreateWindowEx(uint32_t exStyle, const char* className, const char* caption,
                        uint32_t style, int x, int y, int width, int height, HWND parent,
                        void* menu, HINSTANCE instance) {
  auto found = gClasses.find(className ? className : "");
  if (found == gClasses.end()) {
    Sys_Log(1, "Cannot create a window of the unregistered class \"%s\"",
            className ? className : "");
    return nullptr;
  }
  if (!platform::EnsureVideo()) return nullptr;

  auto record = std::make_unique<SysWindow>();
  SysWindow* window = record.get();
  window->procedure = found->second.procedure;
  window->className = found->first;
  window->style = style;
  // A popup without a caption counts as full screen: WS_POPUP alone does, WS_POPUP with WS_CAPTION
  // does not.
  window->fullScreen = (style & WS_POPUP) && !(style & WS_CAPTION);

  if (style & WS_CHILD) {
    SysWindow* parentWindow = platform::LiveWindow(parent);
    if (!parentWindow || parentWindow->destroying) {
      Sys_Log(1, "Cannot create a child window without a live parent");
      return nullptr;
    }
    window->parent = parentWindow;
    window->alive = true;
    // Moving the unique_ptr leaves the record where it is, so the raw pointer window stays valid.
    gAllWindows.push_back(std::move(record));
    gLiveWindows.push_back(window);
    if (Sys_SendMessage(window, WM_CREATE, 0, 0) == -1) {
      Sys_DestroyWindow(window);
      return nullptr;
    }
    // The procedure may have destroyed the window while handling WM_CREATE; the record still
    // exists, so alive can be read.
    return window->alive ? window : nullptr;
  }

  SetStandardGLAttributes();
  uint32_t flags = SDL_WINDOW_OPENGL;
  if (!(style & WS_VISIBLE)) flags |= SDL_WINDOW_HIDDEN;
  // Sizes below 1 are raised to 1, so a request for 0 by 0 still makes a window.
  window->sdl = SDL_CreateWindow(caption ? caption : "", x, y, std::max(width, 1),
                                 std::max(height, 1), flags);
  if (!window->sdl) {
    Sys_Log(1, "Cannot create the window: %s", SDL_GetError());
    return nullptr;
  }
  window->sdlId = SDL_GetWindowID(window->sdl);
  window->alive = true;
  gAllWindows.push_back(std::move(record));
  gLiveWindows.push_back(window);

  if (window->fullScreen) platform::EnterFullScreen(window);
  SDL_StartTextInput();

  if (Sys_SendMessage(window, WM_CREATE, 0, 0) == -1) {
    // The procedure refused its creation, as a WM_CREATE answer of -1 does.
    Sys_DestroyWindow(window);
    return nullptr;
  }
  if (!window->alive) return nullptr;  // destroyed from inside WM_CREATE

  // The procedure decides whether the screen saver may start: it answers the screen saver
  // command with 0 to refuse it.
  if (Sys_SendMessage(window, WM_SYSCOMMAND, SC_SCREENSAVE, 0) == 0) {
    SDL_DisableScreenSaver();
  } else {
    SDL_EnableScreenSaver();
  }
  return window;
}

// Marks the window, destroys its children, sends WM_DESTROY and only then takes the window apart.
// It stays live up to that point, so its procedure can still use the handle. The destroying flag
// makes a nested call for the same window return false instead of starting over.
bool Sys_DestroyWindow(HWND handle) {
  SysWindow* window = platform::LiveWindow(handle);
  if (!window || window->destroying) return false;
  window->destroying = true;
  // Children go first, as their procedures may still look at the parent.
  for (size_t i = gLiveWindows.size(); i-- > 0;) {
    if (i < gLiveWindows.size() && gLiveWindows[i]->parent == window)
      Sys_DestroyWindow(gLiveWindows[i]);
  }
  Sys_SendMessage(window, WM_DESTROY, 0, 0);
  // A child has no SDL window to give back, so leaving the registry is enough.
  if (window->parent) {
    window->alive = false;
    // The search cannot fail: only this function removes entries, and the destroying flag turns
    // away a second call for this window.
    gLiveWindows.erase(std::find(gLiveWindows.begin(), gLiveWindows.end(), window));
    platform::ForgetWindowMessages(window);
    return true;
  }

  // Contexts, capture and grab are given up while the SDL window still exists, as they depend on
  // it.
  platform::ReleaseWindowContexts(window);
  if (gCapture == window) Sys_ReleaseCapture();
  SDL_SetWindowGrab(window->sdl, SDL_FALSE);
  SDL_DestroyWindow(window->sdl);
  window->sdl = nullptr;
  window->alive = false;
  gLiveWindows.erase(std::find(gLiveWindows.begin(), gLiveWindows.end(), window));
  platform::ForgetWindowMessages(window);
  // Each top-level window turns text input on, so it is turned off only when the last window has
  // gone.
  if (gLiveWindows.empty()) SDL_StopTextInput();
  return true;
}

bool Sys_IsWindow(HWND window) { return platform::LiveWindow(window) != nullptr; }

bool Sys_ShowWindow(HWND handle, int showCommand) {
  SysWindow* window = platform::LiveWindow(handle);
  if (!window) return false;
  switch (showCommand) {
    case SW_HIDE:
      SDL_HideWindow(window->sdl);
      break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
      SDL_MinimizeWindow(window->sdl);
      break;
    // SW_RESTORE also undoes a maximised state, while SW_SHOWNORMAL below restores only a
    // minimised window and leaves a maximised one as it is.
    case SW_RESTORE:
      SDL_ShowWindow(window->sdl);
      SDL_RestoreWindow(window->sdl);
      break;
    case SW_SHOWNORMAL:
      SDL_ShowWindow(window->sdl);
      if (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(window->sdl);
      break;
    default:
      SDL_ShowWindow(window->sdl);
      break;
  }
  return true;
}

// Sends WM_PAINT on every call; no record is kept of whether anything needs redrawing.
bool Sys_UpdateWindow(HWND window) {
  if (!platform::LiveWindow(window)) return false;
  Sys_SendMessage(window, WM_PAINT, 0, 0);
  return true;
}

bool Sys_SetForegroundWindow(HWND handle) {
  SysWindow* window = platform::LiveWindow(handle);
  if (!window) return false;
  SDL_RaiseWindow(window->sdl);
  return true;
}

bool Sys_BringWindowToTop(HWND window) { return Sys_SetForegroundWindow(window); }

bool Sys_SetWindowPos(HWND handle, HWND insertAfter, int x, int y, int width, int height,
                      UINT flags) {
  SysWindow* window = platform::LiveWindow(handle);
  if (!window) return false;
  // SDL sizes are those of the client area, without the frame. The SWP flags are negative: a set
  // flag leaves that property alone.
  if (!(flags & SWP_NOSIZE)) SDL_SetWindowSize(window->sdl, std::max(width, 1), std::max(height, 1));
  if (!(flags & SWP_NOMOVE)) SDL_SetWindowPosition(window->sdl, x, y);
  return true;
}

bool Sys_GetClientRect(HWND handle, RECT* rect) {
  SysWindow* window = platform::LiveWindow(handle);
  if (!window || !rect) return false;
  // A child reports the area of its parent, and so on up to the top-level window, which has an SDL
  // window to ask.
  if (window->parent) return Sys_GetClientRect(window->parent, rect);
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(window->sdl, &width, &height);
  *rect = RECT{0, 0, width, height};
  return true;
}

std::string Sys_GetWindowText(HWND handle) {
  SysWindow* window = platform::LiveWindow(handle);
  return window ? SDL_GetWindowTitle(window->sdl) : "";
}

bool Sys_SetWindowText(HWND handle, const char* caption) {
  SysWindow* window = platform::LiveWindow(handle);
  if (!window) return false;
  SDL_SetWindowTitle(window->sdl, caption ? caption : "");
  return true;
}

// The rectangle stays as it is, because SDL takes window sizes as client sizes and nothing has to
// be added for a frame.
bool Sys_AdjustWindowRect(RECT* rect, uint32_t style, bool menu) { return rect != nullptr; }

namespace {

// Starts the video system if needed and reads the first display. Both outputs are set even on
// failure, to 1024 by 768, so the two callers below can ignore the result.
bool PrimaryDisplaySize(int* width, int* height) {
  SDL_DisplayMode mode;
  if (!platform::EnsureVideo() || SDL_GetCurrentDisplayMode(0, &mode) != 0 || mode.w <= 0 ||
      mode.h <= 0) {
    *width = 1024;
    *height = 768;
    return false;
  }
  *width = mode.w;
  *height = mode.h;
  return true;
}

}  // namespace

int Sys_GetScreenWidth() {
  int width, height;
  PrimaryDisplaySize(&width, &height);
  return width;
}

int Sys_GetScreenHeight() {
  int width, height;
  PrimaryDisplaySize(&width, &height);
  return height;
}

// The window itself serves as its device context; a handle that is not live gives null.
HDC Sys_GetDC(HWND window) { return platform::LiveWindow(window); }
void Sys_FillRectBlack(HDC dc) {}
void Sys_BeginPaint(HWND window) {}
void Sys_EndPaint(HWND window) {}

// Before the video is ready this does nothing; gCursor keeps the choice and EnsureVideo applies it
// later.
void platform::ApplyCursor() {
  if (IsVideoReady()) SDL_ShowCursor(gCursor ? SDL_ENABLE : SDL_DISABLE);
}

// Only shown or hidden is kept: after a call with 7, a call with 0 returns 1.
int Sys_SetCursor(int cursor) {
  int previous = gCursor;
  gCursor = cursor ? 1 : 0;
  platform::ApplyCursor();
  return previous;
}

int Sys_GetCursor() { return gCursor; }

// A null or dead handle leaves the capture unchanged; only Sys_ReleaseCapture ends it. The former
// holder is returned in either case.
HWND Sys_SetCapture(HWND handle) {
  HWND previous = Sys_GetCapture();
  SysWindow* window = platform::LiveWindow(handle);
  if (!window) return previous;
  gCapture = window;
  SDL_CaptureMouse(SDL_TRUE);  // not every video driver can; the capture is still ours
  return previous;
}

bool Sys_ReleaseCapture() {
  if (gCapture && platform::IsVideoReady()) SDL_CaptureMouse(SDL_FALSE);
  gCapture = nullptr;
  return true;
}

HWND Sys_GetCapture() { return platform::LiveWindow(gCapture); }

namespace {

// The cursor in screen coordinates as the layer last set or saw it.
int gCursorX = 0;
int gCursorY = 0;

// The offscreen and dummy drivers have no pointer: warps do nothing and the global state reads 0.
bool HasRealPointer() {
  // The driver name is null until video has started, which counts as having no pointer.
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
}

}  // namespace

// Records a client position in screen coordinates: with the window at 100, 50, the point 20, 30
// becomes 120, 80. Without an SDL window the point is taken as a screen position already.
void platform::NoteCursorClientPos(SysWindow* window, int x, int y) {
  int left = 0;
  int top = 0;
  if (window && window->sdl) SDL_GetWindowPosition(window->sdl, &left, &top);
  gCursorX = left + x;
  gCursorY = top + y;
}

bool Sys_SetCursorPos(int x, int y) {
  if (!platform::EnsureVideo()) return false;
  // Stored before the warp, so that Sys_GetCursorPos gives this position back when the driver has
  // no pointer.
  gCursorX = x;
  gCursorY = y;
  if (!HasRealPointer()) return true;
  return SDL_WarpMouseGlobal(x, y) == 0;
}

bool Sys_GetCursorPos(int* x, int* y) {
  if (!x || !y) return false;
  // A real pointer is asked for its present place, which also refreshes the stored one. Otherwise
  // the last stored position is the answer.
  if (platform::IsVideoReady() && HasRealPointer()) {
    SDL_GetGlobalMouseState(&gCursorX, &gCursorY);
  }
  *x = gCursorX;
  *y = gCursorY;
  return true;
}

bool Sys_SetCursorClientPos(HWND handle, int x, int y) {
  SysWindow* window = platform::LiveWindow(handle);
  if (!window) return false;
  // Noted first for drivers without a pointer, where the warp is left out.
  platform::NoteCursorClientPos(window, x, y);
  if (HasRealPointer()) SDL_WarpMouseInWindow(window->sdl, x, y);
  return true;
}

// x and y are both input and output: the window's position is added to them in place.
bool Sys_ClientToScreen(HWND handle, int* x, int* y) {
  SysWindow* window = platform::LiveWindow(handle);
  if (!window || !x || !y) return false;
  int left = 0;
  int top = 0;
  SDL_GetWindowPosition(window->sdl, &left, &top);
  *x += left;
  *y += top;
  return true;
}

// Works on the capturing window, or else the main one. A null rect lets the pointer go, and any
// other confines it to the window. With no window at all, releasing succeeds, as nothing is held,
// and confining fails.
bool Sys_ClipCursor(const RECT* rect) {
  SysWindow* window = platform::LiveWindow(gCapture);
  if (!window) window = platform::MainWindow();
  if (!window) return rect == nullptr;
  SDL_SetWindowGrab(window->sdl, rect ? SDL_TRUE : SDL_FALSE);
  return true;
}
