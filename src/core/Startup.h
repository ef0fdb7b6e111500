// The engine's staged start-up and its release.
//
// Stages 0 and 1 run before the window exists, 2 after the window, its GL context and the
// application object's set-up, 3 and 4 after the splash screens have started. Each stage is
// filled in as the subsystems it creates are built; the order of the calls is already the real
// one.
#pragma once

#include <string>

#include "platform/Platform.h"

void InitEngineStage(int startMode, HINSTANCE instance, int stage, HWND window);
void ReleaseEngine();

// Stops and joins every engine worker thread that runs. Every way out of the program passes here
// (the orderly close-down through ReleaseEngine, a window closed before the start finished, a
// failed start), because a joinable thread that reaches the process exit aborts it. Safe to call
// more than once.
void StopEngineThreads();

// The console window's placement at stage 1: the Engine section's fractions of the screen size
// where they are usable, else the middle half of the screen.
void ComputeConsolePlacement(int screenWidth, int screenHeight, int* x, int* y, int* width,
                             int* height);

extern int gEngineMode;  // the start mode: 2 the game, 0 and 1 the network lightmap modes

// Paths formed at stage 0: the program's folder (for reading), the standard settings file beside
// it, and the current-save folder (in the user folder, where everything written goes).
extern std::string gProgramFolder;
extern std::string gStandardSettingsPath;
extern std::string gCurrentSaveFolder;
