/*
 * Starts the program, owns its one window and drives the game from the window's message loop.
 * WinMain calls StartProgram once and then repeats RunMainLoopPass, which empties the message
 * queue before it steps the game and serves the requests that the game leaves as flags in gGame.
 * MainWindowProc passes input on to gGame and ties the GL context to the window's life. Both a
 * failed start and a normal close destroy the window, and the WM_QUIT that follows ends the loop
 * on a later pass. Started and StartFailed carry the outcome between these steps.
 */
#include "app/MainWindow.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/CommercialScreens.h"
#include "app/Game.h"
#include "app/GammaRamp.h"
#include "core/ProgressScheme.h"
#include "app/SceneLoader.h"
#include "app/Startup.h"
#include "app/UserInterfaceLayer.h"
#include "core/Console.h"
#include "core/GlobalTimer.h"
#include "core/FileUtilities.h"
#include "platform/Ascii.h"
#include "properties/GameFeel.h"
#include "properties/GlobalFeel.h"
#include "properties/MainFeel.h"
#include "properties/RenderingFeel.h"
#include "properties/UserInterfaceFeel.h"
#include "render/Camera.h"
#include "render/GLContext.h"
#include "sound/SoundEngine.h"

const char* const kSingleInstanceMessageName = "<Dunvarrow_game_only_one_instance_allowed>";

namespace {

const int kGameStartMode = 2;

HWND MainWindow = nullptr;
HINSTANCE Instance = nullptr;
UINT SingleInstanceMessage = 0;
char WindowClassName[100];
int ContextSlot = -1;  // the GL context made in WM_CREATE
int DisplayWidth = 0;
int DisplayHeight = 0;
int DisplayBits = 16;
DEVMODE DesktopMode = {};
// Outlives start-up because OnActivateApp sets this mode again when the player comes back to a
// full-screen game.
DEVMODE GameMode = {};
// Cleared only when RunMainLoopPass minimises the window, not when the application loses focus.
int ApplicationActive = 1;
// Frames and CloseDown run only while this is set. Clearing it keeps the shutdown from running
// twice.
bool Started = false;
bool StartFailed = false;
CGameTime SplashStart = 0;

double SecondsSince(CGameTime start) {
  return gGlobalTimer.GetScaledUniversalTime().TimeDifference(start);
}

bool ShowCommercialScreens() { return gGameFeel && gGameFeel->Show_commercial_screens; }

// In Win32 a null mode means the one stored for the desktop. A windowed game never changed the
// mode, so there is nothing to undo.
void RestoreDesktopMode() {
  if (gGame.FullScreen) Sys_ChangeDisplaySettings(nullptr, 0);
}

void SetGameMode(int width, int height, int bits) {
  GameMode.dmSize = 148;
  // dmFields tells Windows which members to use; whatever else GameMode holds is not requested.
  GameMode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
  GameMode.dmBitsPerPel = uint32_t(bits);
  GameMode.dmPelsWidth = uint32_t(width);
  GameMode.dmPelsHeight = uint32_t(height);
  Sys_ChangeDisplaySettings(&GameMode, 0);
}

// The platform layer's reports (message boxes, unsupported display features) go to the console.
void LogToConsole(int kind, const char* text) { CConsole::print(kind, "%s", text); }

void ServeStartRequest() {
  gProgress.Start(PS_LOAD_SCENE_AND_START_GAME);
  gGame.SetLoadingState(4);
  bool inputReady = gGame.InitDirectInput();
  gStartupPhases.EndPhase("input");
  // Cleared before the input check, so that a failed start is not served again on the next pass.
  gGame.StartRequested = false;
  if (!inputReady) {
    Sys_MessageBox(MainWindow, "Cannot start game", "Warning", MB_OK);
    gGame.SetRunning(false);
    // RunMainLoopPass tests Running and Started right after this returns. With Started still set
    // it would go on to CloseDown and tear everything down a second time.
    Started = false;
    // A start that failed is not a success: the exit status says so.
    StartFailed = true;
    gSoundEngine.ReleaseDevice();
    Sys_DestroyWindow(MainWindow);
    gGammaRamp.Restore();
    return;
  }

  gGame.SetLoadingState(2);
  gUserInterfaceLayer.GameRunning = false;
  char scenePath[600];
  std::snprintf(scenePath, sizeof scenePath, "%s\\%s.scene", gMainFeel->GetScenesDirectory(),
                gGameFeel->First_level_scene);
  gSceneLoader.LoadScene(scenePath, 0);
  gStartupPhases.EndPhase("scene");
  gGame.StartGame();
  gStartupPhases.EndPhase("game start");
  gUserInterfaceLayer.GameRunning = true;
  gGame.SetLoadingState(0);
  gProgress.End();

  if (ShowCommercialScreens()) {
    // The loading time counts towards the minimum display time. With a minimum of 10 seconds and
    // 7.5 gone since SplashStart, 2.5 remain and the sleep is 2500 ms; a slower load adds no wait.
    double remaining = double(gUserInterfaceFeel->Min_display_time) -
                       gGlobalTimer.GetUniversalTime().TimeDifference(SplashStart);
    // The key is data: a wait longer than a sleep can express is cut to the longest one rather
    // than converted out of range.
    if (remaining > 0) Sys_Sleep(uint32_t(std::min(remaining * 1000.0, double(UINT32_MAX))));
  }
  gStartupPhases.EndPhase("splash");
}

// Runs once, in the pass that finds Running false. The game, the interface and the video memory
// are released while the window still exists, because destroying it deletes the GL context.
void CloseDown() {
  if (ShowCommercialScreens())
    for (int screen = 4; screen <= 6; screen++) ShowCommercialScreen(screen);
  gGame.SetLoadingState(3);
  Started = false;

  CConsole::print("releasing server");
  CGameTime t = gGlobalTimer.GetScaledUniversalTime();
  gGame.StopGame();
  CConsole::print("...done in %f", SecondsSince(t));

  t = gGlobalTimer.GetScaledUniversalTime();
  CConsole::print("releasing glskc");
  gUserInterfaceLayer.Release();
  gGame.ReleaseVideoMemory();
  CConsole::print("...done in %f", SecondsSince(t));

  gProgress.End();
  gSoundEngine.ReleaseDevice();
  CConsole::print("releasing engine");
  ReleaseEngine();

  // WM_DESTROY is handled inside this call: it deletes the context and the camera and posts the
  // WM_QUIT that ends the main loop.
  Sys_DestroyWindow(MainWindow);
  gGammaRamp.Restore();
  gGame.SetLoadingState(0);
}

void ApplyDisplaySize() {
  if (gGame.FullScreen) {
    // The mode has to change before the rectangle is worked out below, since centring uses the
    // current screen size.
    Sys_EnumDisplaySettings(ENUM_CURRENT_SETTINGS, &GameMode);
    SetGameMode(gGame.RequestedWidth, gGame.RequestedHeight, gGame.Requested32Bit ? 32 : 16);
  }
  uint32_t style;
  RECT rect = CenteredWindowRect(gGame.RequestedWidth, gGame.RequestedHeight, &style);
  gGame.displayWidth = gGame.RequestedWidth;
  gGame.displayHeight = gGame.RequestedHeight;
  gGame.Is32Bit = gGame.Requested32Bit;
  Sys_SetWindowPos(MainWindow, nullptr, rect.left, rect.top, rect.right - rect.left,
                   rect.bottom - rect.top, SWP_NOZORDER);
  gUserInterfaceLayer.Reload();
  gGame.VideoRestartRequested = false;
}

void OnActivateApp(HWND window, bool active) {
  // While active, losing focus only leaves a notice for the game, and an activation message is
  // ignored. The way back below runs only after a minimise, and sets the game's display mode
  // before the window is restored.
  if (ApplicationActive) {
    if (!active) gGame.DeactivateNotice = true;
    return;
  }
  if (active) {
    ApplicationActive = 1;
    if (gGame.FullScreen) Sys_ChangeDisplaySettings(&GameMode, 0);
    gGame.ActivateNotice = true;
    Sys_ShowWindow(window, SW_RESTORE);
  }
}

}  // namespace

// The flags are written only on a match, so the caller must set the defaults first.
// "/window/console" gives an empty token, then "window", then "console". Tokens are compared
// whole: "windowed" and "-window" change nothing.
void ReadCommandLine(const char* commandLine, bool* fullScreen, bool* consoleAllowed) {
  if (!commandLine) return;
  std::string_view rest(commandLine);
  while (!rest.empty()) {
    size_t end = rest.find_first_of(" \t/");
    std::string_view token = rest.substr(0, end);
    if (EqualsNoCase(token, "window")) *fullScreen = false;
    if (EqualsNoCase(token, "console")) *consoleAllowed = true;
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
}

// The division is done in integers before the conversion: 120 gives 1, -240 gives -2, 180 gives 1
// and 60 gives 0. The part below a notch is not carried over to the next message.
float WheelNotches(WPARAM wParam) { return float(GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA); }

RECT CenteredWindowRect(int width, int height, uint32_t* style) {
  RECT rect = {0, 0, width, height};
  if (!gGame.FullScreen) Sys_AdjustWindowRect(&rect, kWindowedStyle, false);
  // The size is kept before left and top are overwritten. For a windowed game the adjusted
  // rectangle includes the frame and can start at negative coordinates.
  int rectWidth = rect.right - rect.left;
  int rectHeight = rect.bottom - rect.top;
  // Equals (screen width - window width) / 2. On a 1920-wide screen, a rectangle from -3 to 803 is
  // 806 wide: (1920 - 3 - 803) / 2 = 557, and right becomes 557 + 806 = 1363. A window larger than
  // the screen gets a negative left.
  rect.left = (Sys_GetScreenWidth() + rect.left - rect.right) / 2;
  rect.top = (Sys_GetScreenHeight() + rect.top - rect.bottom) / 2;
  rect.right = rect.left + rectWidth;
  rect.bottom = rect.top + rectHeight;
  if (style) *style = gGame.FullScreen ? kFullScreenStyle : kWindowedStyle;
  return rect;
}

void CreateMainCamera() {
  delete gMainCamera;
  gMainCamera = new TPPGameCamera(0, 0);
  // The empty frame below needs a current context, so gGame.GLContextSlot must be set before this
  // function is called.
  GLMakeCurrent(gGame.GLContextSlot);
  // A provisional size; StartProgram sets the real one as soon as this returns.
  gMainCamera->SetViewportSize(10, 10);
  gMainCamera->BeginFrame();
  gMainCamera->EndFrame();
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const float position[4] = {-1000, -1000, -1000, 1};
  gSoundEngine.SetListener(identity, position);
}

bool StartProgram(HINSTANCE instance, const char* commandLine, int showCommand) {
  gStartupPhases.Start();
  // Defaults for ReadCommandLine, which can only turn full screen off and the console on.
  gGame.FullScreen = true;
  gGame.ConsoleAllowed = false;
  ReadCommandLine(commandLine, &gGame.FullScreen, &gGame.ConsoleAllowed);
  Sys_SetLogHandler(LogToConsole);
  Sys_SetDialogHandler(Sys_ShowDialog);
  // Before anything touches the user folder: stage 0 empties the current save and truncates the
  // missing-file lists and the log, which would wreck a game already running on it.
  if (!Sys_LockUserFolder()) {
    const std::string text = "Another game is running on the user folder " +
                             Sys_GetUserFolder() + "; only one game at a time can use it.";
    Sys_MessageBox(nullptr, text.c_str(), "Error", MB_OK | MB_ICONERROR);
    return false;
  }
  // Only the game that holds the user folder may touch its saves: a save a crash cut short
  // leaves its old tree or its new one whole, and here the other goes.
  RecoverTreeCopies(Sys_GetUserFolder().c_str());
  RecoverTreeCopies((Sys_GetUserFolder() + "saves").c_str());
  Sys_InstallSignalHandlers();

  Instance = instance;
  SingleInstanceMessage = Sys_RegisterWindowMessage(kSingleInstanceMessageName);
  std::snprintf(WindowClassName, sizeof WindowClassName, "%s", "QUORVANE");
  WNDCLASSEX windowClass = {};
  windowClass.cbSize = sizeof windowClass;
  // CS_OWNDC gives the window one device context for life, which WM_CREATE stores and builds the
  // GL context on. Without CS_DBLCLKS Windows would send no WM_LBUTTONDBLCLK.
  windowClass.style = CS_OWNDC | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = MainWindowProc;
  windowClass.hInstance = instance;
  windowClass.hIcon = 142;
  windowClass.hCursor = 1;
  windowClass.hbrBackground = 5 + 1;  // COLOR_WINDOW + 1
  windowClass.lpszClassName = WindowClassName;
  Sys_RegisterClassEx(windowClass);

  // Stages 0 and 1 run without a window; the later ones are given it. gGameFeel is dereferenced
  // unchecked just below, so it has to exist once these two are done.
  InitEngineStage(kGameStartMode, instance, 0, nullptr);
  InitEngineStage(kGameStartMode, instance, 1, nullptr);
  gStartupPhases.EndPhase("engine");

  DisplayWidth = int(gGameFeel->ScreenWidth);
  DisplayHeight = int(gGameFeel->ScreenHeight);
  DisplayBits = gGameFeel->Is16bitOr32bit ? 32 : 16;
  // Switched before the window is created, so that CenteredWindowRect centres on the new screen
  // size.
  if (gGame.FullScreen) {
    Sys_EnumDisplaySettings(ENUM_CURRENT_SETTINGS, &DesktopMode);
    GameMode = DesktopMode;
    SetGameMode(DisplayWidth, DisplayHeight, DisplayBits);
  }
  gRenderingFeel->Max_lights_per_object = 0;

  // Must be reset before the window is created: WM_CREATE arrives inside Sys_CreateWindowEx and
  // stores the new slot here, and a later reset would lose it.
  ContextSlot = -1;
  uint32_t style;
  RECT rect = CenteredWindowRect(DisplayWidth, DisplayHeight, &style);
  MainWindow = Sys_CreateWindowEx(0, WindowClassName, gGlobalFeel->Game_name, style, rect.left,
                                  rect.top, rect.right - rect.left, rect.bottom - rect.top,
                                  nullptr, nullptr, instance);
  if (!MainWindow) {
    // Without a window no WM_QUIT would ever come: end here instead of running blind.
    Sys_MessageBox(nullptr, "Cannot create the main window", "Error", MB_OK | MB_ICONERROR);
    // These two steps normally happen on WM_QUIT in RunMainLoopPass, which is never reached from
    // here.
    RestoreDesktopMode();
    StopEngineThreads();
    return false;
  }
  gGame.Window = MainWindow;
  Sys_ShowWindow(MainWindow, showCommand);
  Sys_SetForegroundWindow(MainWindow);
  Sys_SetCursor(0);
  Sys_UpdateWindow(MainWindow);
  gStartupPhases.EndPhase("window");

  gGame.SetLoadingState(4);
  gGame.Init(DisplayWidth, DisplayHeight);
  // Hands over the context made in WM_CREATE. CreateMainCamera and WM_DESTROY read the slot from
  // gGame, not from ContextSlot.
  gGame.GLContextSlot = ContextSlot;

  // Saved before it is changed, so that shutdown has a ramp to restore.
  gGammaRamp.Save();
  gGammaRamp.Apply();
  gGame.AllocateVideoMemory();
  CreateMainCamera();
  GLMakeCurrent(gGame.GLContextSlot);
  gMainCamera->SetViewportSize(gGame.displayWidth, gGame.displayHeight);
  gStartupPhases.EndPhase("video");

  InitEngineStage(kGameStartMode, instance, 2, MainWindow);
  gSoundEngine.InitializeDevice(MainWindow);
  Sys_SetForegroundWindow(MainWindow);
  gStartupPhases.EndPhase("sound");

  // Taken before the first screen is shown; ServeStartRequest measures the minimum display time
  // from here.
  SplashStart = gGlobalTimer.GetUniversalTime();
  if (ShowCommercialScreens()) {
    if (!gUserInterfaceFeel->Commercial_screen_music.empty()) {
      gSoundEngine._Music_Play(gUserInterfaceFeel->Commercial_screen_music.c_str(), 0);
      gSoundEngine._Music_Push();
      gSoundEngine._Music_SetLoopFile(0, gUserInterfaceFeel->Commercial_screen_loop_music.c_str());
    }
    for (int screen = 0; screen <= 3; screen++) ShowCommercialScreen(screen);
  }
  gStartupPhases.EndPhase("splash");

  gGame.SetLoadingState(4);
  InitEngineStage(kGameStartMode, instance, 3, MainWindow);
  gStartupPhases.EndPhase("templates");
  InitEngineStage(kGameStartMode, instance, 4, MainWindow);
  gStartupPhases.EndPhase("fonts");
  gUserInterfaceLayer.Start();
  gStartupPhases.EndPhase("interface");
  // Set last, so that the main loop steps no frame until every stage is complete.
  Started = true;
  StartFailed = false;
  return true;
}

bool RunMainLoopPass(int* exitCode) {
  // A no-op on the display mode in a window. Clearing ApplicationActive is what lets the next
  // WM_ACTIVATEAPP bring the game back.
  if (gGame.MinimiseRequest) {
    Sys_ShowWindow(MainWindow, SW_MINIMIZE);
    gGame.MinimiseRequest = false;
    RestoreDesktopMode();
    ApplicationActive = 0;
  }

  MSG message;
  // The whole queue is handled before the frame, so the game steps with all waiting input
  // delivered. WM_QUIT leaves at once, without another frame, and is the only case that writes
  // exitCode.
  while (Sys_PeekMessage(&message)) {
    if (message.message == WM_QUIT) {
      RestoreDesktopMode();
      StopEngineThreads();
      *exitCode = StartFailed ? 1 : 0;
      return false;
    }
    Sys_TranslateMessage(&message);
    Sys_DispatchMessage(&message);
  }

  // A request raised during the frame is served in the same pass, and a pass that begins with one
  // pending steps no frame first. The Running test comes after both, so it sees a stop made by
  // either.
  if (Started && !gGame.StartRequested) gGame.FrameStep();
  if (gGame.StartRequested) ServeStartRequest();
  if (!gGame.Running && Started) CloseDown();
  if (gGame.VideoRestartRequested) ApplyDisplaySize();
  return true;
}

int WinMain(HINSTANCE instance, HINSTANCE previousInstance, const char* commandLine,
            int showCommand) {
  if (!StartProgram(instance, commandLine, showCommand)) return 1;
  int exitCode = 0;
  while (RunMainLoopPass(&exitCode)) {
  }
  return exitCode;
}

LRESULT MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      // With the capture the window gets mouse messages even when the pointer is outside it;
      // WM_DESTROY gives it back.
      if (Sys_GetCapture() != window) {
        Sys_SetCapture(window);
        Sys_SetCursorPos(Sys_GetScreenWidth() / 2, Sys_GetScreenHeight() / 2);
      }
      HDC dc = Sys_GetDC(window);
      Sys_FillRectBlack(dc);
      gGame.DeviceContext = dc;
      ContextSlot = GLCreateContext(window, dc, 8, 0, 0, 0);
      GLMakeCurrent(ContextSlot);
      Sys_BringWindowToTop(window);
      return 0;
    }
    case WM_DESTROY:
      // The context is made non-current before it is deleted, and both slot variables go to -1 so
      // that neither names a deleted context.
      GLMakeCurrent(-1);
      GLDeleteContext(gGame.GLContextSlot);
      gGame.GLContextSlot = -1;
      ContextSlot = -1;
      Sys_SetCursor(1);
      Sys_ClipCursor(nullptr);
      Sys_ReleaseCapture();
      delete gMainCamera;
      gMainCamera = nullptr;
      Sys_PostQuitMessage(0);
      return 0;
    case WM_PAINT:
      // The pair draws nothing but marks the area as painted; without it Windows would keep
      // sending WM_PAINT.
      Sys_BeginPaint(window);
      Sys_EndPaint(window);
      return 0;
    case WM_ERASEBKGND:
      Sys_FillRectBlack(reinterpret_cast<HDC>(wParam));
      // Non-zero tells Windows that the background is done, so the class brush is not used.
      return 1;
    case WM_ACTIVATEAPP:
      OnActivateApp(window, wParam != 0);
      return 0;
    case WM_SYSCOMMAND:
      // The screen saver and monitor power-off are refused; moving, closing and the rest keep
      // their default handling, so the window's close button ends the game.
      switch (wParam & 0xFFF0) {
        // Windows uses the low four bits of wParam itself, hence the mask before the comparison.
        case SC_SCREENSAVE:
        case SC_MONITORPOWER: return 0;
        default: return Sys_DefWindowProc(window, message, wParam, lParam);
      }
    case WM_SETCURSOR:
      if (Sys_GetCursor()) Sys_SetCursor(0);
      // Ends the handling here, so that Windows does not put the class cursor back.
      return 1;
    case WM_KEYDOWN: gGame.OnKeyDown(int(wParam)); return 0;
    case WM_CHAR: gGame.OnChar(int(wParam)); return 0;
    case WM_MOUSEMOVE: gGame.OnMouseMove(int(wParam), LOWORD(lParam), HIWORD(lParam)); return 0;
    case WM_LBUTTONDOWN: gGame.OnLeftButtonDown(int(wParam), LOWORD(lParam), HIWORD(lParam)); return 0;
    case WM_LBUTTONUP: gGame.OnLeftButtonUp(int(wParam), LOWORD(lParam), HIWORD(lParam)); return 0;
    case WM_LBUTTONDBLCLK: gGame.OnLeftDoubleClick(int(wParam), LOWORD(lParam), HIWORD(lParam)); return 0;
    case WM_RBUTTONDOWN: gGame.OnRightButtonDown(int(wParam), LOWORD(lParam), HIWORD(lParam)); return 0;
    case WM_RBUTTONUP: gGame.OnRightButtonUp(int(wParam), LOWORD(lParam), HIWORD(lParam)); return 0;
    case WM_MBUTTONDOWN: gGame.OnMiddleButtonDown(int(wParam), LOWORD(lParam), HIWORD(lParam)); return 0;
    case WM_MBUTTONUP: gGame.OnMiddleButtonUp(int(wParam), LOWORD(lParam), HIWORD(lParam)); return 0;
    case WM_MOUSEWHEEL: gGame.OnMouseWheel(LOWORD(wParam), WheelNotches(wParam)); return 0;
    default:
      // The number is assigned at run time, so it cannot be a case label. The test for 0 keeps
      // WM_NULL, which is message 0, from being answered while nothing is registered.
      if (message == SingleInstanceMessage && SingleInstanceMessage != 0)
        return kSingleInstanceAnswer;
      return Sys_DefWindowProc(window, message, wParam, lParam);
  }
}
