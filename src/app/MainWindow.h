// The program's entry, its one window and the main loop.
#pragma once

#include <cstdint>

#include "platform/Platform.h"

// Runs the program: start-up, the main loop until WM_QUIT, and the exit status (0 for a normal
// end, non-zero when the game could not start).
int WinMain(HINSTANCE instance, HINSTANCE previousInstance, const char* commandLine,
            int showCommand);

// The two halves of WinMain, kept apart so the loop can be driven a pass at a time.
// StartProgram runs everything up to the main loop; false when there is no window to run in, or
// when another game holds the user folder (then nothing in it has been touched).
bool StartProgram(HINSTANCE instance, const char* commandLine, int showCommand);
// One pass of the main loop; false once the program is to end, with its exit status.
bool RunMainLoopPass(int* exitCode);

LRESULT MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The window rectangle for a client area of the given size, centred on the primary screen, and
// the window style of the current display mode.
RECT CenteredWindowRect(int width, int height, uint32_t* style);

// Replaces the main game camera, draws one empty frame with it and resets the sound listener.
void CreateMainCamera();

// "window" selects windowed mode, "console" allows the in-game console; tokens are separated by
// blanks, tabs or '/' and compared without regard to case; everything else is ignored.
void ReadCommandLine(const char* commandLine, bool* fullScreen, bool* consoleAllowed);

// Whole wheel notches of a WM_MOUSEWHEEL wParam (the signed delta over 120, truncated).
float WheelNotches(WPARAM wParam);

// The registered single-instance message and the answer a running game gives it.
extern const char* const kSingleInstanceMessageName;
constexpr LRESULT kSingleInstanceAnswer = 0x424D5144;

constexpr uint32_t kFullScreenStyle = WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
constexpr uint32_t kWindowedStyle = kFullScreenStyle | WS_CAPTION | WS_SYSMENU;
