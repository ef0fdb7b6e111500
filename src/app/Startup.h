// The engine's staged start-up and its release.
//
// Stages 0 and 1 run before the window exists, 2 after the window, its GL context and the
// application object's set-up, 3 and 4 after the splash screens have started. Threads start in
// the order path finder, console (once the standard settings are in), sound (stage 2), and stop
// in the order sound, path finder, console; the release deletes the settings sections only after
// all of them have stopped.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/PhaseStopwatch.h"
#include "platform/Platform.h"

class CWorkerThread;

void InitEngineStage(int startMode, HINSTANCE instance, int stage, HWND window);
void ReleaseEngine();

// Stops and joins every engine worker thread that runs, in the stop order. Every way out of the
// program passes here (the orderly close-down through ReleaseEngine, a window closed before the
// start finished, a failed start), because a joinable thread that reaches the process exit
// aborts it. Safe to call more than once.
void StopEngineThreads();

// The console window's placement at stage 1: the Engine section's fractions of the screen size
// where they are usable, else the middle half of the screen.
void ComputeConsolePlacement(int screenWidth, int screenHeight, int* x, int* y, int* width,
                             int* height);

// Where the time from the program's start to its first frame goes: the start-up stages, the
// main window and the first level's load mark their phases, and the first frame the game
// presents logs them as one line, "Start-up: settings 12 ms, archives 3 ms, ...; total 640 ms".
extern CPhaseStopwatch gStartupPhases;
// Ends the last phase, "first frame", and logs the line; only the first call of a start does.
void LogStartupPhases();

// The sleep stage 2 uses; tests put a short one in its place.
extern void (*gStartupSleep)(uint32_t ms);

// Told of every engine thread that start-up starts or the release stops, in that order.
extern void (*gEngineThreadObserver)(const CWorkerThread* thread, bool started);

extern int gEngineMode;  // the start mode: 2 the game, 0 and 1 the network lightmap modes
extern int gSSELevel;    // 2 when the processor runs SSE instructions, else 0

// Paths formed at stage 0: the program's folder (for reading), the standard settings file beside
// it, and the current-save folder (in the user folder, where everything written goes).
extern std::string gProgramFolder;
extern std::string gStandardSettingsPath;
extern std::string gCurrentSaveFolder;

