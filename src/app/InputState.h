// One space of 144 virtual keys over the keyboard, the controller and the mouse: 0 none, 1 to 104
// keyboard keys, 105 to 136 controller buttons, 137 to 140 controller directions, 141 to 143
// mouse buttons. Every key setting of the Game section names one of them.
#pragma once

#include <cstdint>

enum : int {
  VIRTUAL_KEY_COUNT = 144,
  FIRST_CONTROLLER_KEY = 105,
  KEY_JOYPAD_UP = 137,
  KEY_JOYPAD_DOWN = 138,
  KEY_JOYPAD_LEFT = 139,
  KEY_JOYPAD_RIGHT = 140,
  FIRST_MOUSE_KEY = 141,
};

// The DirectInput scan code of each keyboard key (1 to 104); 0 for key 0.
extern const uint8_t kVirtualKeyScanCodes[FIRST_CONTROLLER_KEY];

class CInputState {
 public:
  // Whether the key is down in the last poll, and (wasUp) whether it was up in the poll before.
  // Only the low 16 bits of the key count. A key outside the 144 is neither down nor was up. In
  // play (control mode 0) a key not seen released since the last clear is not down.
  static bool GetKey(int key, bool* wasUp);
  static bool IsNewlyPressed(int key) {
    bool wasUp = false;
    return GetKey(key, &wasUp) && wasUp;
  }
  // True for key 0 (out set true), else the inverse of GetKey.
  static bool IsKeyUpOrUnbound(int key, bool* out);
  // Every key counts in play only after it has been seen up again.
  static void ClearExtraKeys();
};
