// Keyboard translation (SDL scan codes to virtual keys and DirectInput codes) and the key and
// button state kept from delivered events. SDL's own state arrays miss injected events, so the
// state here is what the message queue has seen.
#include <SDL.h>

#include <array>
#include <cstring>

#include "platform/SdlPlatform.h"

namespace {

// Keyboard knowledge sits in one table, which is expanded into two arrays indexed by scan code for
// the lookups. Key and button events enter through CInputState, which updates one array by virtual
// key and two by DirectInput code; the Sys_ functions and MouseKeyFlags read these arrays and not
// SDL. A press has to be recorded before flags are sampled for its message, or the message would
// miss it. Clear drops what is held, while toggles stay. Sys_GetKeyboardState changes state as
// well as reading it, because it uses up the remembered taps.
struct KeyCodes {
  SDL_Scancode scancode;
  int virtualKey;       // as WM_KEYDOWN carries it (generic for modifiers)
  int directInputCode;  // DIK_ numbering; extended keys have bit 7 set
};

// Virtual keys without a name in Platform.h.
enum : int {
  VK_CLEAR_ = 0x0C,
  VK_SLEEP_ = 0x5F,
  VK_SEPARATOR_ = 0x6C,
  // Also the base for F14 and F15, which the table writes as VK_F13_ + 1 and + 2.
  VK_F13_ = 0x7C,
  VK_OEM_NEC_EQUAL_ = 0x92,
  VK_BROWSER_BACK_ = 0xA6,
  VK_BROWSER_FORWARD_ = 0xA7,
  VK_BROWSER_REFRESH_ = 0xA8,
  VK_BROWSER_STOP_ = 0xA9,
  VK_BROWSER_SEARCH_ = 0xAA,
  VK_BROWSER_FAVORITES_ = 0xAB,
  VK_BROWSER_HOME_ = 0xAC,
  VK_VOLUME_MUTE_ = 0xAD,
  VK_VOLUME_DOWN_ = 0xAE,
  VK_VOLUME_UP_ = 0xAF,
  VK_MEDIA_NEXT_TRACK_ = 0xB0,
  VK_MEDIA_PREV_TRACK_ = 0xB1,
  VK_MEDIA_STOP_ = 0xB2,
  VK_MEDIA_PLAY_PAUSE_ = 0xB3,
  VK_LAUNCH_MAIL_ = 0xB4,
  VK_LAUNCH_MEDIA_SELECT_ = 0xB5,
  VK_LAUNCH_APP1_ = 0xB6,
  VK_LAUNCH_APP2_ = 0xB7,
};

// Row order does not matter, since the rows are spread into arrays by scan code; a second row for
// the same scan code would overwrite the first. A 0 in either column means the key has no code of
// that kind. Two scan codes may share a code, and one virtual key may have two DirectInput codes:
// both Enter keys are VK_RETURN, but 0x1C on the main block and 0x9C on the keypad.
const KeyCodes kKeyTable[] = {
    {SDL_SCANCODE_ESCAPE, VK_ESCAPE, 0x01},
    {SDL_SCANCODE_1, '1', 0x02},
    {SDL_SCANCODE_2, '2', 0x03},
    {SDL_SCANCODE_3, '3', 0x04},
    {SDL_SCANCODE_4, '4', 0x05},
    {SDL_SCANCODE_5, '5', 0x06},
    {SDL_SCANCODE_6, '6', 0x07},
    {SDL_SCANCODE_7, '7', 0x08},
    {SDL_SCANCODE_8, '8', 0x09},
    {SDL_SCANCODE_9, '9', 0x0A},
    {SDL_SCANCODE_0, '0', 0x0B},
    {SDL_SCANCODE_MINUS, VK_OEM_MINUS, 0x0C},
    {SDL_SCANCODE_EQUALS, VK_OEM_PLUS, 0x0D},
    {SDL_SCANCODE_BACKSPACE, VK_BACK, 0x0E},
    {SDL_SCANCODE_TAB, VK_TAB, 0x0F},
    {SDL_SCANCODE_Q, 'Q', 0x10},
    {SDL_SCANCODE_W, 'W', 0x11},
    {SDL_SCANCODE_E, 'E', 0x12},
    {SDL_SCANCODE_R, 'R', 0x13},
    {SDL_SCANCODE_T, 'T', 0x14},
    {SDL_SCANCODE_Y, 'Y', 0x15},
    {SDL_SCANCODE_U, 'U', 0x16},
    {SDL_SCANCODE_I, 'I', 0x17},
    {SDL_SCANCODE_O, 'O', 0x18},
    {SDL_SCANCODE_P, 'P', 0x19},
    {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6, 0x1B},
    {SDL_SCANCODE_RETURN, VK_RETURN, 0x1C},
    {SDL_SCANCODE_LCTRL, VK_CONTROL, 0x1D},
    {SDL_SCANCODE_A, 'A', 0x1E},
    {SDL_SCANCODE_S, 'S', 0x1F},
    {SDL_SCANCODE_D, 'D', 0x20},
    {SDL_SCANCODE_F, 'F', 0x21},
    {SDL_SCANCODE_G, 'G', 0x22},
    {SDL_SCANCODE_H, 'H', 0x23},
    {SDL_SCANCODE_J, 'J', 0x24},
    {SDL_SCANCODE_K, 'K', 0x25},
    {SDL_SCANCODE_L, 'L', 0x26},
    {SDL_SCANCODE_SEMICOLON, VK_OEM_1, 0x27},
    {SDL_SCANCODE_APOSTROPHE, VK_OEM_7, 0x28},
    {SDL_SCANCODE_GRAVE, VK_OEM_3, 0x29},
    {SDL_SCANCODE_LSHIFT, VK_SHIFT, 0x2A},
    {SDL_SCANCODE_BACKSLASH, VK_OEM_5, 0x2B},
    {SDL_SCANCODE_NONUSHASH, VK_OEM_5, 0x2B},  // the same physical position on ISO boards
    {SDL_SCANCODE_Z, 'Z', 0x2C},
    {SDL_SCANCODE_X, 'X', 0x2D},
    {SDL_SCANCODE_C, 'C', 0x2E},
    {SDL_SCANCODE_V, 'V', 0x2F},
    {SDL_SCANCODE_B, 'B', 0x30},
    {SDL_SCANCODE_N, 'N', 0x31},
    {SDL_SCANCODE_M, 'M', 0x32},
    {SDL_SCANCODE_COMMA, VK_OEM_COMMA, 0x33},
    {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD, 0x34},
    {SDL_SCANCODE_SLASH, VK_OEM_2, 0x35},
    {SDL_SCANCODE_RSHIFT, VK_SHIFT, 0x36},
    {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY, 0x37},
    {SDL_SCANCODE_LALT, VK_MENU, 0x38},
    {SDL_SCANCODE_SPACE, VK_SPACE, 0x39},
    {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL, 0x3A},
    {SDL_SCANCODE_F1, VK_F1 + 0, 0x3B},
    {SDL_SCANCODE_F2, VK_F1 + 1, 0x3C},
    {SDL_SCANCODE_F3, VK_F1 + 2, 0x3D},
    {SDL_SCANCODE_F4, VK_F1 + 3, 0x3E},
    {SDL_SCANCODE_F5, VK_F1 + 4, 0x3F},
    {SDL_SCANCODE_F6, VK_F1 + 5, 0x40},
    {SDL_SCANCODE_F7, VK_F1 + 6, 0x41},
    {SDL_SCANCODE_F8, VK_F1 + 7, 0x42},
    {SDL_SCANCODE_F9, VK_F1 + 8, 0x43},
    {SDL_SCANCODE_F10, VK_F1 + 9, 0x44},
    {SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK, 0x45},
    {SDL_SCANCODE_SCROLLLOCK, VK_SCROLL, 0x46},
    {SDL_SCANCODE_KP_7, VK_NUMPAD0 + 7, 0x47},
    {SDL_SCANCODE_KP_8, VK_NUMPAD0 + 8, 0x48},
    {SDL_SCANCODE_KP_9, VK_NUMPAD0 + 9, 0x49},
    {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT, 0x4A},
    {SDL_SCANCODE_KP_4, VK_NUMPAD0 + 4, 0x4B},
    {SDL_SCANCODE_KP_5, VK_NUMPAD0 + 5, 0x4C},
    {SDL_SCANCODE_KP_6, VK_NUMPAD0 + 6, 0x4D},
    {SDL_SCANCODE_KP_PLUS, VK_ADD, 0x4E},
    {SDL_SCANCODE_KP_1, VK_NUMPAD0 + 1, 0x4F},
    {SDL_SCANCODE_KP_2, VK_NUMPAD0 + 2, 0x50},
    {SDL_SCANCODE_KP_3, VK_NUMPAD0 + 3, 0x51},
    {SDL_SCANCODE_KP_0, VK_NUMPAD0 + 0, 0x52},
    {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL, 0x53},
    {SDL_SCANCODE_NONUSBACKSLASH, VK_OEM_102, 0x56},
    {SDL_SCANCODE_F11, VK_F1 + 10, 0x57},
    {SDL_SCANCODE_F12, VK_F1 + 11, 0x58},
    {SDL_SCANCODE_F13, VK_F13_ + 0, 0x64},
    {SDL_SCANCODE_F14, VK_F13_ + 1, 0x65},
    {SDL_SCANCODE_F15, VK_F13_ + 2, 0x66},
    {SDL_SCANCODE_INTERNATIONAL2, 0, 0x70},    // kana
    {SDL_SCANCODE_INTERNATIONAL1, 0, 0x73},    // ro (ABNT C1)
    {SDL_SCANCODE_INTERNATIONAL4, 0, 0x79},    // convert
    {SDL_SCANCODE_INTERNATIONAL5, 0, 0x7B},    // no convert
    {SDL_SCANCODE_INTERNATIONAL3, 0, 0x7D},    // yen
    {SDL_SCANCODE_KP_COMMA, VK_SEPARATOR_, 0xB3},
    {SDL_SCANCODE_KP_EQUALS, VK_OEM_NEC_EQUAL_, 0x8D},
    {SDL_SCANCODE_AUDIOPREV, VK_MEDIA_PREV_TRACK_, 0x90},
    {SDL_SCANCODE_AUDIONEXT, VK_MEDIA_NEXT_TRACK_, 0x99},
    {SDL_SCANCODE_KP_ENTER, VK_RETURN, 0x9C},
    {SDL_SCANCODE_RCTRL, VK_CONTROL, 0x9D},
    {SDL_SCANCODE_MUTE, VK_VOLUME_MUTE_, 0xA0},
    {SDL_SCANCODE_AUDIOMUTE, VK_VOLUME_MUTE_, 0xA0},
    {SDL_SCANCODE_CALCULATOR, VK_LAUNCH_APP2_, 0xA1},
    {SDL_SCANCODE_AUDIOPLAY, VK_MEDIA_PLAY_PAUSE_, 0xA2},
    {SDL_SCANCODE_AUDIOSTOP, VK_MEDIA_STOP_, 0xA4},
    {SDL_SCANCODE_VOLUMEDOWN, VK_VOLUME_DOWN_, 0xAE},
    {SDL_SCANCODE_VOLUMEUP, VK_VOLUME_UP_, 0xB0},
    {SDL_SCANCODE_AC_HOME, VK_BROWSER_HOME_, 0xB2},
    {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE, 0xB5},
    {SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT, 0xB7},
    {SDL_SCANCODE_RALT, VK_MENU, 0xB8},
    {SDL_SCANCODE_PAUSE, VK_PAUSE, 0xC5},
    {SDL_SCANCODE_HOME, VK_HOME, 0xC7},
    {SDL_SCANCODE_UP, VK_UP, 0xC8},
    {SDL_SCANCODE_PAGEUP, VK_PRIOR, 0xC9},
    {SDL_SCANCODE_LEFT, VK_LEFT, 0xCB},
    {SDL_SCANCODE_RIGHT, VK_RIGHT, 0xCD},
    {SDL_SCANCODE_END, VK_END, 0xCF},
    {SDL_SCANCODE_DOWN, VK_DOWN, 0xD0},
    {SDL_SCANCODE_PAGEDOWN, VK_NEXT, 0xD1},
    {SDL_SCANCODE_INSERT, VK_INSERT, 0xD2},
    {SDL_SCANCODE_DELETE, VK_DELETE, 0xD3},
    {SDL_SCANCODE_LGUI, VK_LWIN, 0xDB},
    {SDL_SCANCODE_RGUI, VK_RWIN, 0xDC},
    {SDL_SCANCODE_APPLICATION, VK_APPS, 0xDD},
    {SDL_SCANCODE_POWER, 0, 0xDE},
    {SDL_SCANCODE_SLEEP, VK_SLEEP_, 0xDF},
    {SDL_SCANCODE_AC_SEARCH, VK_BROWSER_SEARCH_, 0xE5},
    {SDL_SCANCODE_AC_BOOKMARKS, VK_BROWSER_FAVORITES_, 0xE6},
    {SDL_SCANCODE_AC_REFRESH, VK_BROWSER_REFRESH_, 0xE7},
    {SDL_SCANCODE_AC_STOP, VK_BROWSER_STOP_, 0xE8},
    {SDL_SCANCODE_AC_FORWARD, VK_BROWSER_FORWARD_, 0xE9},
    {SDL_SCANCODE_AC_BACK, VK_BROWSER_BACK_, 0xEA},
    {SDL_SCANCODE_COMPUTER, VK_LAUNCH_APP1_, 0xEB},
    {SDL_SCANCODE_MAIL, VK_LAUNCH_MAIL_, 0xEC},
    {SDL_SCANCODE_MEDIASELECT, VK_LAUNCH_MEDIA_SELECT_, 0xED},
    {SDL_SCANCODE_CLEAR, VK_CLEAR_, 0},
};

// Built once from the table on first use (no work at static construction).
struct ScancodeTables {
  // Zero-filled, so a scan code without a table row reads as 0, the same answer as for a key
  // without a code.
  std::array<uint8_t, SDL_NUM_SCANCODES> virtualKey{};
  std::array<uint8_t, SDL_NUM_SCANCODES> directInput{};
  ScancodeTables() {
    for (const KeyCodes& key : kKeyTable) {
      // Both codes are cut to a byte here, so a new row has to keep them within 0 to 255. The same
      // range indexes the 256-entry state arrays.
      virtualKey[key.scancode] = uint8_t(key.virtualKey);
      directInput[key.scancode] = uint8_t(key.directInputCode);
    }
  }
};

const ScancodeTables& Tables() {
  // A function-local static is constructed on the first call, and the language makes that happen
  // once even if two threads arrive together.
  static const ScancodeTables tables;
  return tables;
}

// Guards the array lookups. 0 is SDL_SCANCODE_UNKNOWN and is refused along with negative and too
// large values.
bool ValidScancode(int scancode) { return scancode > 0 && scancode < SDL_NUM_SCANCODES; }

// The left/right variant a modifier key also sets (GetKeyState knows both).
int SidedVirtualKey(int scancode) {
  switch (scancode) {
    case SDL_SCANCODE_LSHIFT: return VK_LSHIFT;
    case SDL_SCANCODE_RSHIFT: return VK_RSHIFT;
    case SDL_SCANCODE_LCTRL: return VK_LCONTROL;
    case SDL_SCANCODE_RCTRL: return VK_RCONTROL;
    case SDL_SCANCODE_LALT: return VK_LMENU;
    case SDL_SCANCODE_RALT: return VK_RMENU;
    // 0 tells SetKey that the key has no left and right variants.
    default: return 0;
  }
}

// State per virtual key: bit 15 down, bit 0 toggled on each press (as GetKeyState reports).
uint16_t gVirtualKeys[256];
// Indexed by DirectInput code and holding 0x80 for down or 0 for up, the form in which
// Sys_GetKeyboardState hands it out.
uint8_t gDirectInputKeys[256];
// Keys that went down since the game last read the keyboard: a tap that is over before the next
// read still reads as down once, or it would never reach the game.
uint8_t gPressedSinceRead[256];

// Derives the generic modifier from its two sides, so letting go of one Shift while the other is
// held leaves VK_SHIFT down. The toggle flips when the generic key goes from up to down; pressing
// the second Shift as well does not flip it again.
void UpdateGenericModifier(int generic, int left, int right) {
  bool down = (gVirtualKeys[left] | gVirtualKeys[right]) & 0x8000;
  bool wasDown = gVirtualKeys[generic] & 0x8000;
  uint16_t toggle = gVirtualKeys[generic] & 1;
  if (down && !wasDown) toggle ^= 1;
  gVirtualKeys[generic] = uint16_t((down ? 0x8000 : 0) | toggle);
}

// Auto-repeat is harmless, because the toggle flips on a change from up to down. From 0x0000, a
// press gives 0x8001, a repeat keeps 0x8001, the release gives 0x0001 and the next press 0x8000.
// Codes outside 1 to 255 are ignored, which lets callers pass 0 for a key without a virtual key.
void SetVirtualKey(int virtualKey, bool down) {
  if (virtualKey <= 0 || virtualKey > 255) return;
  uint16_t& state = gVirtualKeys[virtualKey];
  if (down && !(state & 0x8000)) state ^= 1;
  state = uint16_t((state & 1) | (down ? 0x8000 : 0));
}

}  // namespace

// Gives the generic code for modifiers, so left and right Shift both return VK_SHIFT. The result
// is 0 for an invalid scan code or a key without a virtual key, such as SDL_SCANCODE_POWER.
int Sys_VirtualKeyFromScancode(int sdlScancode) {
  return ValidScancode(sdlScancode) ? Tables().virtualKey[sdlScancode] : 0;
}

// Returns 0 both for an invalid scan code and for a key without a DirectInput code, such as
// SDL_SCANCODE_CLEAR.
int Sys_DirectInputCodeFromScancode(int sdlScancode) {
  return ValidScancode(sdlScancode) ? Tables().directInput[sdlScancode] : 0;
}

void platform::PcScanCode(int sdlScancode, int* scanCode, bool* extended) {
  // The DirectInput code already holds both results: the low seven bits are the scan code and bit
  // 7 is the extended flag. Right Ctrl, 0x9D, becomes 0x1D with the flag set, while left Ctrl,
  // 0x1D, gives the same scan code without it. Pause (0xC5) and Num Lock (0x45) both come out as
  // 0x45, so the flag alone tells them apart. Both pointers must be valid.
  int code = Sys_DirectInputCodeFromScancode(sdlScancode);
  *scanCode = code & 0x7F;
  *extended = (code & 0x80) != 0;
  // The two odd ones out: DirectInput numbers Pause as extended, while the keyboard messages
  // give Num Lock the extended flag and Pause none.
  if (sdlScancode == SDL_SCANCODE_PAUSE) {
    *extended = false;
  } else if (sdlScancode == SDL_SCANCODE_NUMLOCKCLEAR) {
    *extended = true;
  }
}

void platform::CInputState::SetKey(int sdlScancode, bool down) {
  if (!ValidScancode(sdlScancode)) return;
  // Keys without a DirectInput code skip this block, so entry 0 of both arrays stays unused.
  if (int code = Sys_DirectInputCodeFromScancode(sdlScancode)) {
    gDirectInputKeys[code] = down ? 0x80 : 0;
    // The release leaves this mark in place; Sys_GetKeyboardState or Clear removes it.
    if (down) gPressedSinceRead[code] = 0x80;
  }
  int generic = Sys_VirtualKeyFromScancode(sdlScancode);
  // A modifier is stored under its sided code first, and the generic code is then worked out from
  // both sides. Writing the generic code directly would report it up as soon as either side was
  // released.
  if (int sided = SidedVirtualKey(sdlScancode)) {
    SetVirtualKey(sided, down);
    // Running this for the three pairs is harmless: a pair whose sides did not change keeps its
    // down bit and its toggle.
    UpdateGenericModifier(VK_SHIFT, VK_LSHIFT, VK_RSHIFT);
    UpdateGenericModifier(VK_CONTROL, VK_LCONTROL, VK_RCONTROL);
    UpdateGenericModifier(VK_MENU, VK_LMENU, VK_RMENU);
  } else {
    // A key without a virtual key arrives here as 0, which SetVirtualKey ignores.
    SetVirtualKey(generic, down);
  }
}

// Buttons share the virtual key array with the keyboard, so IsVirtualKeyDown answers for both and
// a button gets a toggle bit too.
void platform::CInputState::SetMouseButton(int virtualKey, bool down) {
  SetVirtualKey(virtualKey, down);
}

bool platform::CInputState::IsVirtualKeyDown(int virtualKey) {
  return virtualKey > 0 && virtualKey < 256 && (gVirtualKeys[virtualKey] & 0x8000);
}

void platform::CInputState::Clear() {
  for (uint16_t& state : gVirtualKeys) state &= 1;  // toggles survive, as lock keys do
  std::memset(gDirectInputKeys, 0, sizeof gDirectInputKeys);
  // Unread taps go as well, so a key pressed just before the reset does not show up in the next
  // keyboard read.
  std::memset(gPressedSinceRead, 0, sizeof gPressedSinceRead);
}

// Reflects the state at the moment of the call. TranslateButton records the button first, so a
// press carries its own flag and a release no longer does.
uint32_t platform::CInputState::MouseKeyFlags() {
  uint32_t flags = 0;
  if (IsVirtualKeyDown(VK_LBUTTON)) flags |= MK_LBUTTON;
  if (IsVirtualKeyDown(VK_RBUTTON)) flags |= MK_RBUTTON;
  if (IsVirtualKeyDown(VK_MBUTTON)) flags |= MK_MBUTTON;
  if (IsVirtualKeyDown(VK_SHIFT)) flags |= MK_SHIFT;
  if (IsVirtualKeyDown(VK_CONTROL)) flags |= MK_CONTROL;
  return flags;
}

int16_t Sys_GetKeyState(int virtualKey) {
  if (virtualKey <= 0 || virtualKey > 255) return 0;
  // The cast puts the down bit in the sign, so a held key is negative: 0x8001 becomes -32767. Bit
  // 0 still holds the toggle.
  return int16_t(gVirtualKeys[virtualKey]);
}

// The array is indexed by DirectInput code, not by virtual key. Reading uses up the taps: if A
// goes down and up between two reads, entry 0x1E is 0x80 in the first and 0 in the second. A
// second independent reader would therefore miss taps that the first one took.
void Sys_GetKeyboardState(uint8_t keys[256]) {
  if (!keys) return;
  for (int i = 0; i < 256; i++) keys[i] = gDirectInputKeys[i] | gPressedSinceRead[i];
  std::memset(gPressedSinceRead, 0, sizeof gPressedSinceRead);
}

void Sys_SetKeyToggle(int virtualKey, bool on) {
  if (virtualKey <= 0 || virtualKey > 255) return;
  // Changes bit 0 alone, so a key that is held stays held.
  gVirtualKeys[virtualKey] = uint16_t((gVirtualKeys[virtualKey] & ~1u) | (on ? 1u : 0u));
  SDL_Keymod lock = virtualKey == VK_NUMLOCK   ? KMOD_NUM
                    : virtualKey == VK_CAPITAL ? KMOD_CAPS
                    : virtualKey == VK_SCROLL  ? KMOD_SCROLL
                                               : KMOD_NONE;
  // Other keys have a toggle just in the array here; for the three lock keys SDL's modifier state
  // has to follow.
  if (lock == KMOD_NONE) return;
  // Starts from the current modifiers so that Shift, Ctrl and the other locks keep their bits when
  // one lock changes.
  const int state = SDL_GetModState();
  SDL_SetModState(SDL_Keymod(on ? (state | lock) : (state & ~lock)));
}
