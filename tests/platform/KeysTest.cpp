// The scan-code tables: virtual keys as WM_KEYDOWN carries them, DirectInput codes as the
// keyboard state array is indexed.
#include <SDL.h>
#include <gtest/gtest.h>

#include <map>

#include "platform/Platform.h"

namespace {

// Each row checks both tables for one key. Left and right Shift, Ctrl and Alt share a generic
// virtual key but keep separate DirectInput codes: both Ctrl keys give VK_CONTROL, yet 0x1D on the
// left and 0x9D on the right.
TEST(ScancodeTables, KnownKeysMapToTheirCodes) {
  struct Case {
    SDL_Scancode scancode;
    int virtualKey;
    int directInput;
  };
  // A key that doubles another on the extended part of the keyboard has the same DirectInput code
  // plus 0x80: Enter is 0x1C, keypad Enter 0x9C. The codes are not one even run either: F10 is
  // 0x44 but F11 is 0x57.
  const Case cases[] = {
      {SDL_SCANCODE_ESCAPE, VK_ESCAPE, 0x01},   {SDL_SCANCODE_1, '1', 0x02},
      {SDL_SCANCODE_0, '0', 0x0B},              {SDL_SCANCODE_A, 'A', 0x1E},
      {SDL_SCANCODE_Q, 'Q', 0x10},              {SDL_SCANCODE_M, 'M', 0x32},
      {SDL_SCANCODE_F1, VK_F1, 0x3B},           {SDL_SCANCODE_F10, VK_F1 + 9, 0x44},
      {SDL_SCANCODE_F11, VK_F1 + 10, 0x57},     {SDL_SCANCODE_F12, VK_F12, 0x58},
      {SDL_SCANCODE_SPACE, VK_SPACE, 0x39},     {SDL_SCANCODE_RETURN, VK_RETURN, 0x1C},
      {SDL_SCANCODE_KP_ENTER, VK_RETURN, 0x9C}, {SDL_SCANCODE_LSHIFT, VK_SHIFT, 0x2A},
      {SDL_SCANCODE_RSHIFT, VK_SHIFT, 0x36},    {SDL_SCANCODE_LCTRL, VK_CONTROL, 0x1D},
      {SDL_SCANCODE_RCTRL, VK_CONTROL, 0x9D},   {SDL_SCANCODE_LALT, VK_MENU, 0x38},
      {SDL_SCANCODE_RALT, VK_MENU, 0xB8},       {SDL_SCANCODE_UP, VK_UP, 0xC8},
      {SDL_SCANCODE_DOWN, VK_DOWN, 0xD0},       {SDL_SCANCODE_LEFT, VK_LEFT, 0xCB},
      {SDL_SCANCODE_RIGHT, VK_RIGHT, 0xCD},     {SDL_SCANCODE_HOME, VK_HOME, 0xC7},
      {SDL_SCANCODE_PAGEDOWN, VK_NEXT, 0xD1},   {SDL_SCANCODE_DELETE, VK_DELETE, 0xD3},
      {SDL_SCANCODE_PAUSE, VK_PAUSE, 0xC5},     {SDL_SCANCODE_KP_0, VK_NUMPAD0, 0x52},
      {SDL_SCANCODE_KP_9, VK_NUMPAD0 + 9, 0x49}, {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY, 0x37},
      {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT, 0x4A}, {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE, 0xB5},
      {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL, 0x53}, {SDL_SCANCODE_SEMICOLON, VK_OEM_1, 0x27},
      {SDL_SCANCODE_GRAVE, VK_OEM_3, 0x29},     {SDL_SCANCODE_APOSTROPHE, VK_OEM_7, 0x28},
      {SDL_SCANCODE_SLASH, VK_OEM_2, 0x35},     {SDL_SCANCODE_NONUSBACKSLASH, VK_OEM_102, 0x56},
      {SDL_SCANCODE_LGUI, VK_LWIN, 0xDB},       {SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT, 0xB7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(SDL_GetScancodeName(c.scancode));
    EXPECT_EQ(Sys_VirtualKeyFromScancode(c.scancode), c.virtualKey);
    EXPECT_EQ(Sys_DirectInputCodeFromScancode(c.scancode), c.directInput);
  }
}

TEST(ScancodeTables, OutOfRangeAndUnknownGiveZero) {
  // -1 and SDL_NUM_SCANCODES lie just outside the two ends of the scancode range; 0 is inside it
  // but is SDL's unknown key.
  for (int scancode : {-1, 0, int(SDL_NUM_SCANCODES), 100000}) {
    EXPECT_EQ(Sys_VirtualKeyFromScancode(scancode), 0);
    EXPECT_EQ(Sys_DirectInputCodeFromScancode(scancode), 0);
  }
}

// Two keys sharing a DirectInput code would be indistinguishable in the keyboard state.
TEST(ScancodeTables, DirectInputCodesAreUniqueApartFromTrueAliases) {
  // Maps each code to the first scancode that claimed it. A second claim leaves the entry alone,
  // so the failure text can name both keys.
  std::map<int, int> owner;
  for (int scancode = 1; scancode < SDL_NUM_SCANCODES; ++scancode) {
    int code = Sys_DirectInputCodeFromScancode(scancode);
    // Zero means the key has no code, which many scancodes may share.
    if (code == 0) continue;
    // These two may repeat another key's code. They are skipped before the map is filled, so they
    // cannot clash with a later key either.
    bool alias = scancode == SDL_SCANCODE_NONUSHASH || scancode == SDL_SCANCODE_AUDIOMUTE;
    if (alias) continue;
    auto [it, inserted] = owner.emplace(code, scancode);
    EXPECT_TRUE(inserted) << "DirectInput code 0x" << std::hex << code << " for both "
                          << SDL_GetScancodeName(SDL_Scancode(it->second)) << " and "
                          << SDL_GetScancodeName(SDL_Scancode(scancode));
  }
  // Every letter, digit and function key has a code.
  for (int scancode = SDL_SCANCODE_A; scancode <= SDL_SCANCODE_0; ++scancode) {
    // SDL numbers A to Z, then 1 to 9, then 0 without a gap, so this one range covers 36 keys.
    EXPECT_NE(Sys_DirectInputCodeFromScancode(scancode), 0) << SDL_GetScancodeName(SDL_Scancode(scancode));
  }
  // SDL and Windows both number F1 to F12 in sequence, so the offset carries over: F5 must give
  // VK_F1 + 4.
  for (int scancode = SDL_SCANCODE_F1; scancode <= SDL_SCANCODE_F12; ++scancode) {
    EXPECT_EQ(Sys_VirtualKeyFromScancode(scancode), VK_F1 + (scancode - SDL_SCANCODE_F1));
  }
}

}  // namespace
