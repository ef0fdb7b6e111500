// The application object: display facts, input tables, the pause state, the per-frame times
// that other subsystems read, pending requests, the camera quake and the ambient fade, and the
// frame step that the main loop runs once per pass.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/Dynarray.h"
#include "core/GlobalTimer.h"
#include "core/PeriodicTimer.h"
#include "core/StatsTable.h"
#include "platform/Platform.h"
#include "world/math/MathTypes.h"
#include "world/math/OctBox.h"

class CBaseCharacterObject;
class CChunkFile;
class CGameControl;
class CKeyBindings;
class CLEUserInterfaceScreen;

class CGame {
 public:
  CGame();
  virtual ~CGame();

  void Init(int width, int height);  // 0 takes the Game section's ScreenWidth and ScreenHeight
  void Reset();
  void SetLoadingState(int state) { LoadingState = state; }
  bool InitDirectInput();
  void ReleaseDirectInput();
  void AllocateVideoMemory();
  // The vertex memory alone; ReleaseVideoMemory is the whole release at close-down and runs it.
  void FreeVideoMemory();
  void ReleaseVideoMemory();
  void BeforeFirstScene() {}
  bool StartGame();
  void StopGame();
  void FrameStep();
  // What every drawing does first: the camera's viewport, the frame's queues and counts reset,
  // and the camera's frame begun (clear colour, fog, cleared buffers).
  void BeginDrawing();
  void Render();
  void DrawWorld();  // the world pass of Render, skipped under a screen that covers the view
  // The current screen alone in a fresh frame, swapped at once: the loading screen while the
  // frame step is held up by a load. Nothing is drawn while there is no screen.
  void RenderScreenOnly();
  void PauseGame(bool pause, bool sleeps);
  // Change the run and pause state, and hand it down to the game clock and the file system.
  void SetPauseState(bool paused, const CGameTime& pauseTime);
  void SetRunning(bool running);
  void UpdateCamera(int ignored);
  // The saved game's items of the application ("GAME"), written or read as the file's mode is.
  void SaveLoadState(CChunkFile& file);

  // Display services: screenshots, the scripts' render-and-save, changed video settings.
  void MakeScreenShot(bool frame);
  // A named picture goes below the screenshots folder as "<name>", or "<name>.tga" when the
  // name does not end in the picture's extension.
  void RenderToBackBufferAndMakeScreenshot(const char* name, int width, int height);
  void ApplyVideoSettings(int flags);  // 1 geometry, 4 textures, 8 lightmaps; then the display

  // Script methods: user-interface sounds, the camera, the screen switch and the dialog hooks.
  void PlayUISound(const char* name);
  Vector GetCameraDirection() const;  // (0, 1, 1, 0) without a main camera
  CLEUserInterfaceScreen* GetCurrentScreen() const { return CurrentScreen; }
  // Makes the screen current; unless quiet, the screen left and the one shown are told.
  void AddInterfaceScreen(CLEUserInterfaceScreen* screen, bool quiet);
  // Reads the dialog file of that name in the dialogs folder, unless it is the one read already.
  void SetDialogFile(const char* name);
  void SetDialogFlag(const char* name, bool value);
  void PlayDialog(const char* owner, const char* dialog);
  bool IsInsideClientArea(int x, int y) const;
  void SetControlMode(int mode);

  // Input (the window procedure calls the handlers between frame steps).
  void PollInput();
  void ApplyPlayerControls();
  void ApplyDialogModeKeys();
  void StartMonitorInput(const char* functionName);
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

  // Input recording and replay ("userinput.rec" in the user folder). Opening writes or reads the
  // header by the play mode; a replay that cannot start falls back to the standard play mode.
  void OpenInputRecording(const CGameTime& t);
  void CloseInputRecording();
  bool RecordInputFrame(const CGameTime& t);  // appends this frame's input record
  bool ReplayInputFrame();     // false: the replay is over (end of file or a broken record)
  bool ReadReplayFrameTime();  // the next frame's time; false at the end of the file
  bool IsReplayingFrames() const;  // replay mode, and the end-of-replay time not yet read

  CGameTime FrameStartTicks = 0;
  CGameControl* Control = nullptr;  // never null after construction
  bool ConsoleAllowed = true;
  bool FullScreen = false;
  bool VideoRestartRequested = false;
  int32_t RequestedWidth = 0;
  int32_t RequestedHeight = 0;
  bool Requested32Bit = false;
  void (*MonitorCallback)(int32_t) = nullptr;
  bool MonitorActive = false;
  char* MonitorFunction = nullptr;  // owned
  bool DeactivateNotice = false;
  bool MinimiseRequest = false;
  bool ActivateNotice = false;
  bool GameStarted = false;
  bool interactiveDialogIsRunning = false;
  int32_t ControlMode = 0;  // 0 player control, 1 dialog mode, other values no control
  bool InputBlocked = false;
  CGameTime LastFrameEndTicks = 0;
  uint8_t Keys[256] = {};
  uint8_t PrevKeys[256] = {};
  uint8_t KeyReleaseSeen[144] = {};
  CGameTime PlayStartTicks = 0;
  // The input devices that are open. The mouse device is never opened: the mouse comes from
  // the window's messages.
  bool DirectInput = false;
  bool KeyboardDevice = false;
  bool ControllerDevice = false;
  bool MouseDevice = false;
  sControllerState ControllerState = {};
  sControllerState PrevControllerState = {};
  uint8_t MouseState[16] = {};
  uint8_t PrevMouseState[16] = {};
  sStatRow StatRows[STAT_ROW_COUNT] = {};
  CPeriodicTimer PathfinderRate;
  bool SaveRequested = false;
  int32_t GLContextSlot = -1;
  bool StartRequested = false;
  int32_t SaveSlot = 0;
  bool Running = false;
  int32_t displayWidth = 0;
  int32_t displayHeight = 0;
  bool Is32Bit = false;
  HWND Window = nullptr;
  HDC DeviceContext = nullptr;
  int32_t TgaSeriesCounter = 0;
  CGameTime ResetGameTime = 0;
  int32_t ScreenshotsPending = 0;
  // The screenshot writer the display services call: the renderer's, unless a test records the
  // requests in its place.
  static bool (*SaveScreenshotCall)(const char* folder, const char* fileName, int width,
                                    int height);
  int32_t MouseX = 0;
  int32_t MouseY = 0;
  int32_t LoadingState = 0;  // 0 playing, 4 start-up, 2 game start or load, 1 saving, 3 shutdown
  bool Paused = true;
  CGameTime PauseTime = 0;
  bool PauseSleeps = false;
  uint8_t MouseButtons[3] = {};
  uint8_t PrevMouseButtons[3] = {};
  float mouseWheelState = 0;
  CGameTime ReplayNextTime = 0;
  CGameTime QuakeStart = 0;
  CGameTime QuakeEnd = 0;
  float QuakeAmplitudeX = 0;
  float QuakeAmplitudeY = 0;
  float QuakeFrequencyX = 0;
  float QuakeFrequencyY = 0;
  CGameTime CurrentFrameTime = 0;
  CGameTime CurrentSystemTime = 0;
  CGameTime PreviousFrameTime = 0;
  float CurrentFrameElapsedTime = 0;
  uint32_t CurrentFrame = 0;
  int32_t DrawFilter = 0;
  bool LoadRequested = false;
  float AmbientStart = 0;
  float AmbientEnd = 0;
  bool AmbientFading = false;
  Vector AmbientTarget{0, 0, 0, 1};
  Vector AmbientFrom{0, 0, 0, 1};
  int32_t RenderDebugMode = 0;  // 0 normal drawing, 1 debug pass, others draw no world
  std::atomic<bool> PathfinderBusy{false};  // written by the path finder's thread
  float NoiseMultiplier = 0;
  float VisibilityMultiplier = 0;
  CLEUserInterfaceScreen* CurrentScreen = nullptr;  // not owned
  CKeyBindings* KeyBindings = nullptr;  // while a game runs

  // Whether the application is inactive (it lost activation and has not had it back).
  bool IsInactive() const { return AppInactive; }

 private:
  // One class over several files (set-up in Game.cpp, the frame step, input, video): what more
  // than one of them shares.
  static CGameTime Now();  // the raw counter

  bool AppInactive = false;
  bool SavedPauseOnDeactivate = false;  // the pause state to restore on reactivation
  std::FILE* UserInputFile = nullptr;   // "userinput.rec" while input is recorded or replayed
  void MonitorInput();
  bool IgnoresMouseMessages() const;
  CLEUserInterfaceScreen* ButtonScreen() const;
  void PutCursorAtCentre();
  void NoteScreenshotKey();

  CGameTime PreviousStepTicks = 0;      // the raw counter of the previous frame step (FPS row)
  uint8_t WindowMouseButtons[3] = {};   // written by the window's messages, polled each frame
};

extern CGame gGame;

// "userinput.rec": a 28-byte header (the start time and the five random seeds), then per frame
// 451 bytes and 5 more per changed keyboard byte.
constexpr size_t kUserInputHeaderBytes = 28;
constexpr size_t kInputFrameBytes = 451;
constexpr size_t kMaxInputFrameBytes = kInputFrameBytes + 5 * 256;
std::string UserInputFilePath();

// The dialog manager's camera switch: into a dialog the camera is locked and the player stands;
// back, the camera is free again from where it stood.
void DialogCameraSwitch(bool toDialog, int ignored);

// The application's members of the game package's classes (the generated application package
// and the scene loader's entry-point array), opened inside the game package; returns 1.
struct lua_State;
int OpenApplicationBindings(lua_State* L);

// The folder screenshots go to: the Directories section's Screenshots_directory inside the user
// folder (a drive path maps into it too), created when missing.
std::string ScreenshotsFolder();

// Free-space-map tiles that line-of-sight tests touched, collected for the debug display while
// the Game debug key Display_LOS_boxes is set; each drawn frame shows and empties the list.
extern Dynarray<COctElement> LosBoxes;

// The time between two paced frames: 1 / Replay_framerate seconds. A rate of 0 or less would
// make the period endless and the pacing wait for ever: it counts as 30 frames a second, with
// a warning.
CGameTime PacingPeriod(float framerate);

// Waits until the counter has passed the end of the frame's period, which began when the last
// frame ended. All but the last two milliseconds are slept (through gPacingSleep), so a paced
// game does not hold a processor core; the rest is watched on the counter, so frames start as
// exactly as a watch of the whole wait would start them. Against a test's clock, which does not
// move while the thread sleeps, the wait only watches.
void WaitForPeriodEnd(const CGame& game, const CGameTime& period);
extern void (*gPacingSleep)(uint32_t ms);

// Whether the application is inactive (it lost activation and has not had it back).
bool IsAppInactive();

// Starts the input devices' system; the platform's, or a test's stand-in.
extern bool (*gStartInputSystem)();

// What the player controls read of the player character: its control state (its Crouching: 1,
// 2 and 3 select input flags), its run and jump switches, and whether its current weapon repeats
// its attack while the action key is held.
struct sPlayerControlState {
  int32_t ControlState;
  bool Run;
  bool Jump;
  bool WeaponAutorepeat;
};
// The reader of the character's members; tests put a reader of their own here.
extern sPlayerControlState (*gReadPlayerControlState)(const CBaseCharacterObject* player);

// The camera quake's offsets at game time t: false once the quake has run its course.
bool QuakeOffsets(const CGame& game, const CGameTime& t, float* x, float* y);
// Hands the effects' quakes and back shocks to gGame and the main camera.
void InstallCameraShakeHooks();

// The ambient colour of a fade at s game seconds, and whether the fade still runs.
Vector AmbientFadeColor(CGame& game, double s);
