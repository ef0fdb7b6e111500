#include "app/InputState.h"

#include <cstring>

#include "app/Game.h"

const uint8_t kVirtualKeyScanCodes[FIRST_CONTROLLER_KEY] = {
    0x00,
    // A to Z
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
    // 0 to 9
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,
    // arrows left, right, up, down; space
    0xCB, 0xCD, 0xC8, 0xD0, 0x39,
    // numeric pad 0 to 9
    0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49,
    // numeric-pad decimal, left shift, comma, period, slash, right shift, backslash
    0x53, 0x2A, 0x33, 0x34, 0x35, 0x36, 0x2B,
    // left ctrl, left windows, left alt, right alt, right windows, apps
    0x1D, 0xDB, 0x38, 0xB8, 0xDC, 0xDD,
    // right control, tab, brackets, enter, caps lock, semicolon
    0x9D, 0x0F, 0x1A, 0x1B, 0x1C, 0x3A, 0x27,
    // apostrophe, grave, minus, equals, backspace
    0x28, 0x29, 0x0C, 0x0D, 0x0E,
    // F1 to F12
    0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44, 0x57, 0x58,
    // numeric-pad minus, plus, enter; escape, system request, scroll lock
    0x4A, 0x4E, 0x9C, 0x01, 0xB7, 0x46,
    // pause, insert, home, page up, delete, end, page down, num lock
    0xC5, 0xD2, 0xC7, 0xC9, 0xD3, 0xCF, 0xD1, 0x45,
    // numeric-pad divide, multiply
    0xB5, 0x37,
};

bool CInputState::GetKey(int key, bool* wasUp) {
  *wasUp = false;
  const int k = key & 0xFFFF;
  // Key settings accept any number: only the 144 keys index the tables.
  if (k == 0 || k >= VIRTUAL_KEY_COUNT) return false;
  const CGame& game = gGame;
  if (game.ControlMode == 0 && !game.KeyReleaseSeen[k]) return false;
  if (k < FIRST_CONTROLLER_KEY) {
    const uint8_t scan = kVirtualKeyScanCodes[k];
    *wasUp = !(game.PrevKeys[scan] & 0x80);
    return (game.Keys[scan] & 0x80) != 0;
  }
  const sControllerState& now = game.ControllerState;
  const sControllerState& before = game.PrevControllerState;
  if (k < KEY_JOYPAD_UP) {
    const int b = k - FIRST_CONTROLLER_KEY;
    *wasUp = before.Buttons[b] == 0;
    return now.Buttons[b] != 0;
  }
  switch (k) {
    case KEY_JOYPAD_UP: *wasUp = before.Y <= 0; return now.Y > 0;
    case KEY_JOYPAD_DOWN: *wasUp = before.Y >= 0; return now.Y < 0;
    case KEY_JOYPAD_LEFT: *wasUp = before.X >= 0; return now.X < 0;
    case KEY_JOYPAD_RIGHT: *wasUp = before.X <= 0; return now.X > 0;
    default: break;
  }
  const int m = k - FIRST_MOUSE_KEY;
  *wasUp = game.PrevMouseButtons[m] == 0;
  return game.MouseButtons[m] != 0;
}

bool CInputState::IsKeyUpOrUnbound(int key, bool* out) {
  if (key == 0) {
    *out = true;
    return true;
  }
  return !GetKey(key, out);
}

void CInputState::ClearExtraKeys() {
  std::memset(gGame.KeyReleaseSeen, 0, sizeof gGame.KeyReleaseSeen);
}
