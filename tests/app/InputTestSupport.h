// What the input tests share: a camera controller that records the player controls' calls, a
// player character that records what it is told, and a window whose keyboard and mouse messages
// reach the game as the main window's do, fed with injected SDL events.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/Game.h"
#include "app/MainWindow.h"
#include "characters/BaseCharacterObject.h"
#include "platform/Platform.h"
#include "render/control/GameControl.h"

namespace test_support {

class RecordingControl : public CGameControl {
 public:
  struct Call {
    const char* Name;
    float A;
    float B;
    // Arguments scaled from the controller's integer axes carry float rounding.
    bool operator==(const Call& other) const {
      return std::strcmp(Name, other.Name) == 0 && std::fabs(A - other.A) <= 1e-5f &&
             std::fabs(B - other.B) <= 1e-5f;
    }
  };
  RecordingControl() { Calls.reserve(64); }

  void AddLookDelta(float pitch, float yaw) override { Record("AddLookDelta", pitch, yaw); }
  void AddMouseDelta(float v, float h) override { Record("AddMouseDelta", v, h); }
  void AddWalkDirection(float x, float z) override { Record("AddWalkDirection", x, z); }
  void AddZoom(float amount) override { Record("AddZoom", amount, 0); }
  void SetInputFlags(uint32_t bits) override {
    CGameControl::SetInputFlags(bits);
    Record("SetInputFlags", float(bits), 0);
  }
  void SetInputValue(int32_t value) override { Record("SetInputValue", float(value), 0); }

  bool Has(const char* name, float a, float b) const {
    for (const Call& call : Calls)
      if (call == Call{name, a, b}) return true;
    return false;
  }
  int Count(const char* name) const {
    int n = 0;
    for (const Call& call : Calls) n += std::strcmp(call.Name, name) == 0;
    return n;
  }

  std::vector<Call> Calls;

 private:
  void Record(const char* name, float a, float b) { Calls.push_back({name, a, b}); }
};

inline void PrintTo(const RecordingControl::Call& call, std::ostream* out) {
  *out << call.Name << "(" << call.A << ", " << call.B << ")";
}

class RecordingPlayer : public CBaseCharacterObject {
 public:
  void Draw(int) override {}
  int ControlPlayerMovement(const Vector& movement, float turn, float reserved,
                            int flags) override {
    Movements.push_back(movement);
    return 0;
  }
  std::vector<Vector> Movements;
};

// The main window's input messages, without the rest of its procedure (its GL context, the
// activation and the quit on destruction belong to the program).
inline LRESULT InputWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_KEYDOWN:
    case WM_CHAR:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MOUSEWHEEL:
      return MainWindowProc(window, message, wParam, lParam);
    default:
      return Sys_DefWindowProc(window, message, wParam, lParam);
  }
}

class InputWindow {
 public:
  InputWindow() {
    static bool registered = false;
    if (!registered) {
      WNDCLASSEX windowClass{};
      windowClass.cbSize = sizeof windowClass;
      windowClass.lpfnWndProc = &InputWindowProc;
      windowClass.lpszClassName = "DunvarrowInputTest";
      registered = Sys_RegisterClassEx(windowClass);
    }
    Handle = Sys_CreateWindowEx(0, "DunvarrowInputTest", "input", WS_CAPTION, 0, 0, 320, 200,
                                nullptr, nullptr, nullptr);
    Pump();  // the window's own start-up events
  }
  ~InputWindow() {
    Sys_DestroyWindow(Handle);
    Pump();
  }

  // Delivers what is queued to the window's procedure.
  static void Pump() {
    MSG message;
    while (Sys_PeekMessage(&message)) Sys_DispatchMessage(&message);
  }

  // Events without a window go to the main window, as injected events do in the game.
  static void Key(SDL_Scancode scancode, bool down) {
    SDL_Event event = {};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = scancode;
    SDL_PushEvent(&event);
  }
  static void Button(uint8_t button, bool down) {
    SDL_Event event = {};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = button;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    event.button.x = 10;
    event.button.y = 10;
    SDL_PushEvent(&event);
  }

  HWND Handle = nullptr;
};

// A virtual game controller attached for the test's life.
class VirtualPad {
 public:
  VirtualPad() {
    // The test window never has the focus: controller events must still count.
    setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
    Sys_StartInput();
    Index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                      SDL_CONTROLLER_BUTTON_MAX, 0);
  }
  ~VirtualPad() {
    Sys_CloseController();
    if (Index >= 0) SDL_JoystickDetachVirtual(Index);
  }
  // The device as the game opened it.
  void Button(SDL_GameControllerButton button, bool down) {
    SDL_JoystickSetVirtualButton(Device(), button, down ? 1 : 0);
  }
  void Axis(SDL_GameControllerAxis axis, int16_t value) {
    SDL_JoystickSetVirtualAxis(Device(), axis, value);
  }
  SDL_Joystick* Device() const {
    return SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(Index));
  }

  int Index = -1;
};

}  // namespace test_support
