// Input: the devices, the poll of each frame, input monitoring, the window's input messages and
// the player controls that turn keys, the controller and the mouse into camera control.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/Game.h"
#include "app/InputState.h"
#include "app/UserInterfaceLayer.h"
#include "characters/BaseCharacterObject.h"
#include "characters/WeaponTemplate.h"
#include "core/Console.h"
#include "platform/Platform.h"
#include "properties/GameDebugFeel.h"
#include "properties/GameFeel.h"
#include "properties/GlobalFeel.h"
#include "render/control/GameControl.h"
#include "render/InGameConsole.h"
#include "script/LuaSystem.h"
#include "ui/LEUserInterfaceScreen.h"
#include "world/manager/ObjectManager.h"

// Collects keyboard, mouse and controller state and turns it into flags, walking and looking for
// the camera control. Window messages store buttons, wheel and mouse movement as they arrive;
// PollInput then fixes one state per frame and keeps the one before it, so a new press can be told
// from a held key. ApplyPlayerControls reads those states through the configured keys and fills
// Control. InitDirectInput must have succeeded for the keyboard to be read, and ReleaseDirectInput
// undoes it. While monitoring is active, the next new press is reported and then wiped from all
// states.
bool (*gStartInputSystem)() = Sys_StartInput;

namespace {

// The crouch the character keeps is its control state: 1 crouched, 2 ultra crouched, 3 crawling.
sPlayerControlState ReadPlayer(const CBaseCharacterObject* player) {
  // The cast gives null for a template that is not a weapon's, and such an item counts as having
  // no autorepeat, just like empty hands.
  const auto* weapon = player->CurrentWeapon
                           ? dynamic_cast<const CWeaponTemplate*>(player->CurrentWeapon->Template)
                           : nullptr;
  return {player->Crouching, player->Running, player->JumpEnabled,
          weapon && weapon->Autorepeat != 0};
}

// Null when there is no object manager, so callers test the result before using it.
CBaseCharacterObject* Player() {
  return gObjectManager ? AsCharacter(gObjectManager->PlayerCharacters.first) : nullptr;
}

// For callers that care only whether a key is held; those that need to know whether it was up
// before call GetKey themselves.
bool Down(int key) {
  bool wasUp = false;
  return CInputState::GetKey(key, &wasUp);
}

// A settings value in ten-thousandths of full deflection, for the controller's axes.
int AxisUnits(float fraction) {
  const float units = fraction * 10000.0f;
  // The negated test sends NaN to 0 along with negative values. 0.25 becomes 2500, and 1.5 is held
  // at 10000.
  return !(units > 0) ? 0 : units > 10000 ? 10000 : int(units);
}

// A function name as a script writes one (names joined by "." or ":"): the monitoring call
// is built around it, so nothing else may come with it.
bool IsScriptFunctionName(const char* name) {
  // True at the start and after each separator, where a digit or another separator is refused.
  // "Menu.onKey2" passes; "2x", "a..b" and "a b" do not.
  bool wordStart = true;
  for (const char* c = name; *c; c++) {
    const bool letter = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || *c == '_';
    const bool digit = *c >= '0' && *c <= '9';
    if (*c == '.' || *c == ':') {
      if (wordStart) return false;
      wordStart = true;
    } else if (letter || (digit && !wordStart)) {
      wordStart = false;
    } else {
      return false;
    }
  }
  // Refuses an empty name and one that ends in a separator.
  return !wordStart;
}

// The controller's axis as a fraction of full deflection, 0 below the threshold.
float AxisBeyond(int32_t axis, float threshold) {
  // The part below the threshold is not subtracted: with a threshold of 0.3 an axis of 2500 gives
  // 0, while 5000 gives 0.5.
  const float value = float(axis) * 0.0001f;
  return std::fabs(value) < threshold ? 0.0f : value;
}

// A walking axis: 0 below the sneak threshold, full deflection (and running) from the run
// threshold on.
float WalkAxis(float value, const CGameFeel& feel, CGameControl& control) {
  // With thresholds of 0.2 and 0.8, a value of 0.1 gives 0, 0.5 stays 0.5 for a slower walk, and
  // -0.9 gives -1 and sets the run flag.
  if (std::fabs(value) < feel.Analog_sneak_threshold) return 0.0f;
  if (std::fabs(value) >= feel.Analog_run_threshold) {
    control.SetInputFlags(0x200);
    return value < 0 ? -1.0f : 1.0f;
  }
  return value;
}

}  // namespace

// ApplyPlayerControls reads the player through this pointer, so the reading can be replaced
// without changing the controls.
sPlayerControlState (*gReadPlayerControlState)(const CBaseCharacterObject* player) = ReadPlayer;

// Only a failed start of the input system makes this false. The controller is optional: without
// one, or when its axis response is refused, the keyboard still works and the result is true.
bool CGame::InitDirectInput() {
  CConsole::print("Initializing Direct Input (start)...");
  if (!gStartInputSystem()) return false;
  DirectInput = true;
  KeyboardDevice = true;
  SysControllerInfo info = {};
  if (Sys_OpenController(&info)) {
    ControllerDevice = true;
    CConsole::print("Joystick/gamepad information: %d buttons, %d axes, %d POVs", info.buttons,
                    info.axes, info.povs);
    const int deadZone = gGameFeel ? AxisUnits(gGameFeel->Dead_zone) : 0;
    // Without settings there is no dead zone and full deflection is reached only at the end of the
    // axis.
    const int saturation = gGameFeel ? AxisUnits(gGameFeel->Saturation) : 10000;
    if (!Sys_SetControllerAxisResponse(deadZone, saturation))
      CConsole::print(1, "DirectInput not initialized properly");
  }
  CConsole::print("Initializing Direct Input (finish)...");
  return true;
}

// Can be called again or without a successful start: the system is stopped only if DirectInput is
// set, and the flags are cleared either way.
void CGame::ReleaseDirectInput() {
  if (DirectInput) Sys_StopInput();
  KeyboardDevice = ControllerDevice = MouseDevice = DirectInput = false;
}

void CGame::PollInput() {
  // The old state is kept before the new one is written; in the other order both would be equal
  // and no press would look new.
  std::memcpy(PrevMouseButtons, MouseButtons, sizeof MouseButtons);
  // Messages change WindowMouseButtons as they come. The copy gives the frame one state that holds
  // until the next poll.
  std::memcpy(MouseButtons, WindowMouseButtons, sizeof MouseButtons);

  std::memcpy(PrevKeys, Keys, sizeof Keys);
  // Cleared first, so that without a keyboard device no key stays held from the frame before.
  std::memset(Keys, 0, sizeof Keys);
  if (KeyboardDevice) Sys_GetKeyboardState(Keys);
  const uint8_t kGraveKey = 0x29;
  // The high bit marks a key as down. Requiring it to be clear in the previous frame toggles the
  // console once for each press instead of on every frame it is held.
  if (ConsoleAllowed && (Keys[kGraveKey] & 0x80) && !(PrevKeys[kGraveKey] & 0x80))
    gUserInterfaceLayer.InGameConsole.Toggle();

  if (ControllerDevice) {
    sControllerState now;
    // A failed read leaves both controller states as they were.
    if (Sys_ReadController(&now)) {
      PrevControllerState = ControllerState;
      ControllerState = now;
    }
  }
  // Runs last, so it judges new presses on the states just read.
  if (MonitorActive) MonitorInput();
}

void CGame::MonitorInput() {
  for (int key = 0; key < VIRTUAL_KEY_COUNT; key++) {
    // The click that armed the monitoring is not its answer.
    if (key == FIRST_MOUSE_KEY && gUserInterfaceLayer.ClickConsumed) {
      gUserInterfaceLayer.ClickConsumed = false;
      continue;
    }
    // One press ends the monitoring; when several keys go down in the same frame, the lowest
    // number wins.
    if (!CInputState::IsNewlyPressed(key)) continue;
    if (MonitorCallback) MonitorCallback(key);
    if (MonitorFunction) {
      char call[300];
      // StartMonitorInput admits at most 200 characters, so the name, the brackets and the number
      // fit into 300.
      std::snprintf(call, sizeof call, "%s(%d)", MonitorFunction, key);
      gLua.DoString(call);
    }
    // Every state is wiped so that the answering key does not also act in the game. With
    // KeyReleaseSeen cleared, a key still held must be seen up again before it counts in play.
    std::memset(PrevKeys, 0, sizeof PrevKeys);
    std::memset(Keys, 0, sizeof Keys);
    std::memset(KeyReleaseSeen, 0, sizeof KeyReleaseSeen);
    std::memset(MouseButtons, 0, sizeof MouseButtons);
    std::memset(PrevMouseButtons, 0, sizeof PrevMouseButtons);
    std::memset(WindowMouseButtons, 0, sizeof WindowMouseButtons);
    std::memset(MouseState, 0, sizeof MouseState);
    std::memset(PrevMouseState, 0, sizeof PrevMouseState);
    ControllerState = PrevControllerState = sControllerState{};
    MonitorActive = false;
    return;
  }
}

// Monitoring starts even when the name is missing or refused; then only MonitorCallback hears of
// the key. MonitorFunction is an owned copy, and the old one is freed before functionName is read,
// so the argument must not point to it.
void CGame::StartMonitorInput(const char* functionName) {
  MonitorActive = true;
  delete[] MonitorFunction;
  MonitorFunction = nullptr;
  if (!functionName || !*functionName) return;
  if (std::strlen(functionName) > 200 || !IsScriptFunctionName(functionName)) {
    CConsole::print(1, "StartMonitorInput: \"%.200s\" is not a function name", functionName);
    return;
  }
  MonitorFunction = new char[std::strlen(functionName) + 1];
  std::strcpy(MonitorFunction, functionName);
}

// ---------------------------------------------------------------------------------------------
// The window's messages

bool CGame::IgnoresMouseMessages() const {
  // During a replay the live mouse must not mix with the recorded input.
  return StartRequested || (gGameFeel && gGameFeel->inputRecordMode == 2);
}

// Null while the game is not running, so a click then changes the stored button state but reaches
// no screen.
CLEUserInterfaceScreen* CGame::ButtonScreen() const {
  return gUserInterfaceLayer.GameRunning ? CurrentScreen : nullptr;
}

void CGame::PutCursorAtCentre() {
  int x = displayWidth / 2;
  int y = displayHeight / 2;
  // The centre is in window coordinates while the cursor is placed in screen coordinates. If the
  // conversion fails, the cursor stays where it is.
  if (Sys_ClientToScreen(Window, &x, &y)) Sys_SetCursorPos(x, y);
}

void CGame::OnLeftButtonDown(int flags, int x, int y) {
  if (IgnoresMouseMessages()) return;
  if (CLEUserInterfaceScreen* screen = ButtonScreen()) screen->OnLButtonDown(flags, x, y);
  WindowMouseButtons[0] = 1;
}

void CGame::OnLeftButtonUp(int flags, int x, int y) {
  if (IgnoresMouseMessages()) return;
  if (CLEUserInterfaceScreen* screen = ButtonScreen()) screen->OnLButtonUp(flags, x, y);
  WindowMouseButtons[0] = 0;
}

// The platform sends this in place of the second press, so the button has to be marked as down
// here too.
void CGame::OnLeftDoubleClick(int flags, int x, int y) {
  if (IgnoresMouseMessages()) return;
  if (CLEUserInterfaceScreen* screen = ButtonScreen()) screen->OnLButtonDblClk(flags, x, y);
  WindowMouseButtons[0] = 1;
}

void CGame::OnRightButtonDown(int flags, int x, int y) {
  if (IgnoresMouseMessages()) return;
  if (CLEUserInterfaceScreen* screen = ButtonScreen()) screen->OnRButtonDown(flags, x, y);
  WindowMouseButtons[1] = 1;
}

void CGame::OnRightButtonUp(int flags, int x, int y) {
  if (IgnoresMouseMessages()) return;
  if (CLEUserInterfaceScreen* screen = ButtonScreen()) screen->OnRButtonUp(flags, x, y);
  // Slot 1 is the right button, which OnMouseMove asks about as FIRST_MOUSE_KEY + 1.
  WindowMouseButtons[1] = 0;
}

// The screens have no middle-button handlers.
void CGame::OnMiddleButtonDown(int flags, int x, int y) {
  if (!IgnoresMouseMessages()) WindowMouseButtons[2] = 1;
}

void CGame::OnMiddleButtonUp(int flags, int x, int y) {
  if (!IgnoresMouseMessages()) WindowMouseButtons[2] = 0;
}

// The value replaces an earlier one instead of adding to it, and stays until ApplyPlayerControls
// uses it for zoom.
void CGame::OnMouseWheel(int flags, float notches) {
  if (!IgnoresMouseMessages()) mouseWheelState = notches;
}

// Movement is measured as the distance from the window's centre, and the cursor is then put back
// there, so it can turn the view without end and never meets the screen's edge.
void CGame::OnMouseMove(int flags, int x, int y) {
  if (IgnoresMouseMessages()) return;
  const int cx = displayWidth / 2;
  const int cy = displayHeight / 2;
  if (!gUserInterfaceLayer.GameRunning) {
    // The test keeps the message caused by the recentring itself from asking for another one.
    if (x != cx || y != cy) PutCursorAtCentre();
    return;
  }
  MouseX = x;
  MouseY = y;
  Sys_SetForegroundWindow(Window);

  const int controlSystem = gGlobalFeel ? gGlobalFeel->Control_system : 0;
  // The two control systems with a cursor of their own: the mouse moves it, unless the right
  // button is held to turn the camera.
  if ((controlSystem == 2 || controlSystem == 4) && !Down(FIRST_MOUSE_KEY + 1)) {
    gUserInterfaceLayer.OnMouseMove(flags, x, y);
    return;
  }
  if (CurrentScreen && CurrentScreen->OnMouseMove(flags, x, y)) return;
  int dy = y - cy;
  const int dx = x - cx;
  // Putting the cursor back causes a move message of its own, which arrives with no distance and
  // ends here.
  if (dx == 0 && dy == 0) return;

  if (!CurrentScreen || !CurrentScreen->IsStandardInputDisabled()) {
    if (gGameFeel && gGameFeel->Invert_mouse) dy = -dy;
    // Free look overrides the two rotation settings; otherwise each axis turns only if its setting
    // allows it.
    const bool freeLook = controlSystem == 0 || !Player() ||
                          (gGameDebugFeel && gGameDebugFeel->Force_freelook);
    // Vertical movement turns about the x axis and horizontal movement about the y axis. A cursor
    // 10 right of and 4 above the centre gives dx 10 and dy -4, so 4 and -10 are added.
    if (freeLook || Control->Settings.AllowXRotation) Control->AddMouseDelta(float(-dy), 0);
    if (freeLook || Control->Settings.AllowYRotation) Control->AddMouseDelta(0, float(-dx));
  }
  // Reached even when the screen has disabled standard input: that movement is dropped and not
  // saved up.
  PutCursorAtCentre();
}

void CGame::OnKeyDown(int virtualKey) {
  if (StartRequested) return;
  // The open console is asked before the pause, so it can be typed into while the game is paused.
  if (gUserInterfaceLayer.InGameConsole.IsOpen()) {
    gUserInterfaceLayer.InGameConsole.OnKeyDown(virtualKey);
    return;
  }
  if (Paused) return;
  if (CurrentScreen && CurrentScreen->IsStandardInputDisabled()) return;
  gUserInterfaceLayer.OnKeyDown(virtualKey);
}

// Unlike OnKeyDown, characters pass to the interface during a pause as well.
void CGame::OnChar(int character) {
  if (StartRequested) return;
  if (gUserInterfaceLayer.InGameConsole.IsOpen()) {
    gUserInterfaceLayer.InGameConsole.OnChar(character);
    return;
  }
  gUserInterfaceLayer.OnChar(character);
}

// ---------------------------------------------------------------------------------------------
// Player controls

void CGame::NoteScreenshotKey() {
  if (!gGameFeel || !CInputState::IsNewlyPressed(gGameFeel->Screenshot)) return;
  ScreenshotsPending = 1;
  TgaSeriesCounter = 0;
}

// The screenshot key is the one key that still works in this mode.
void CGame::ApplyDialogModeKeys() { NoteScreenshotKey(); }

void CGame::ApplyPlayerControls() {
  // The release gate: a key counts in play once it has been seen up. Controller keys pass it
  // too, or a button or direction bound to a player action would never act.
  for (int key = 1; key < VIRTUAL_KEY_COUNT; key++) {
    // Once seen up, a key stays open until MonitorInput clears the marks.
    if (KeyReleaseSeen[key]) continue;
    bool up;
    // Key numbers run in blocks: keyboard, controller buttons, stick directions, mouse buttons.
    // The start of a block is subtracted to index its state array.
    if (key < FIRST_CONTROLLER_KEY) {
      up = !(Keys[kVirtualKeyScanCodes[key]] & 0x80);
    } else if (key < KEY_JOYPAD_UP) {
      up = ControllerState.Buttons[key - FIRST_CONTROLLER_KEY] == 0;
    } else if (key < FIRST_MOUSE_KEY) {
      const int32_t axis = key <= KEY_JOYPAD_DOWN ? ControllerState.Y : ControllerState.X;
      // A direction counts as released when the axis is centred or pushed the other way, so
      // holding the stick left opens the right direction.
      up = key == KEY_JOYPAD_UP || key == KEY_JOYPAD_RIGHT ? axis <= 0 : axis >= 0;
    } else {
      up = MouseButtons[key - FIRST_MOUSE_KEY] == 0;
    }
    if (up) KeyReleaseSeen[key] = 1;
  }
  if (!gGameFeel) return;
  const CGameFeel& feel = *gGameFeel;
  CGameControl& control = *Control;

  // Asked early, but acted on only after the zoom and the crouch flags, which still apply while a
  // screen holds the input.
  const bool uiHolds = CurrentScreen && CurrentScreen->ProcessInput();
  if (gGlobalFeel && gGlobalFeel->Control_system != 0) {
    control.AddZoom(control.Settings.MouseWheelZoomSensitivity * mouseWheelState);
    // Set back so that one turn of the wheel zooms once and not on every frame.
    mouseWheelState = 0;
  }

  const CBaseCharacterObject* player = Player();
  // Without a player, running and jumping are allowed and nothing is crouched.
  const sPlayerControlState state =
      player ? gReadPlayerControlState(player) : sPlayerControlState{0, true, true, false};
  if (state.ControlState == 1) control.SetInputFlags(0x100);
  // Ultra crouching includes the crouch flag 0x100 and adds 0x10.
  if (state.ControlState == 2) control.SetInputFlags(0x110);
  if (state.ControlState == 3) control.SetInputFlags(0x20);
  if (uiHolds) return;

  const float e = CurrentFrameElapsedTime;
  // Scaling by the frame's time makes held keys turn at the same speed at any frame rate. A
  // sensitivity of 2 gives 0.04 in a frame of 0.02 seconds, which is 2 in a second.
  const float s = e * feel.Camera_keys_sensitivity;
  control.SetMouseLookMode(Down(feel.Camera_key));
  if (control.GetMouseLookMode()) {
    if (feel.Analog_joystick > 0) {
      const float x = AxisBeyond(ControllerState.X, feel.Analog_turn_threshold);
      const float y = AxisBeyond(ControllerState.Y, feel.Analog_turn_threshold);
      control.AddLookDelta(-x * e, -y * e);
    } else {
      if (Down(feel.Camera_up)) control.AddLookDelta(s, 0);
      if (Down(feel.Camera_down)) control.AddLookDelta(-s, 0);
      if (Down(feel.Camera_left)) control.AddLookDelta(0, s);
      if (Down(feel.Camera_right)) control.AddLookDelta(0, -s);
    }
  }

  if (control.IsFreeMode()) {
    const bool strafe = Down(feel.Strafe_modifier);
    // Analog_joystick chooses the split. At 0, keys do everything. At 1, the stick walks and
    // turns, and the step keys still work. At 2, the stick walks in both directions and the turn
    // keys still work.
    if (feel.Analog_joystick == 0) {
      if (Down(feel.Move_forward)) {
        control.AddWalkDirection(0, -1);
      } else if (Down(feel.Move_backward)) {
        control.AddWalkDirection(0, 1);
      }
    }
    if (feel.Analog_joystick != 2) {
      if (Down(feel.Step_left)) {
        control.AddWalkDirection(-1, 0);
      } else if (Down(feel.Step_right)) {
        control.AddWalkDirection(1, 0);
      }
    }
    if (feel.Analog_joystick > 0) {
      const float x = AxisBeyond(ControllerState.X, feel.Analog_turn_threshold);
      // The value passes two thresholds, so the larger of turn and sneak decides when walking
      // begins.
      const float y = WalkAxis(AxisBeyond(ControllerState.Y, feel.Analog_turn_threshold), feel,
                               control);
      if (feel.Analog_joystick == 2 || strafe) {
        control.AddWalkDirection(WalkAxis(x, feel, control), y);
      } else {
        control.AddWalkDirection(0, y);
        control.AddLookDelta(-x * e, 0);
      }
    }
    if (feel.Analog_joystick != 1) {
      if (Down(feel.Turn_left)) {
        // With the strafe modifier held, the turn keys step sideways instead.
        if (strafe) {
          control.AddWalkDirection(-1, 0);
        } else {
          control.AddLookDelta(0, s);
        }
      } else if (Down(feel.Turn_right)) {
        if (strafe) {
          control.AddWalkDirection(1, 0);
        } else {
          control.AddLookDelta(0, -s);
        }
      }
    }
  }

  // With the stick in use the run flag comes from WalkAxis instead, according to how far it is
  // pushed.
  if (state.Run && feel.Analog_joystick == 0) control.SetInputFlags(0x200);
  if (state.Jump && CInputState::IsNewlyPressed(feel.Jump)) control.SetInputFlags(0x40);

  bool wasUp = false;
  // At most one action is set in a frame, and the order of the tests is the priority: a new block
  // press wins over a held action key.
  if (CInputState::IsNewlyPressed(feel.Block)) {
    control.SetInputValue(4);
  } else if (CInputState::GetKey(feel.Action, &wasUp)) {
    // A held action key repeats only for an autorepeat weapon or without a player; otherwise it
    // acts on the press alone. Even when nothing is set, holding it keeps the keys below from
    // being tested.
    if (!player || state.WeaponAutorepeat || wasUp) control.SetInputValue(1);
  } else if (CInputState::IsNewlyPressed(feel.Pickup_key)) {
    control.SetInputValue(2);
  } else if (CInputState::IsNewlyPressed(feel.Reload_key)) {
    control.SetInputValue(3);
  } else {
    NoteScreenshotKey();
  }
}
