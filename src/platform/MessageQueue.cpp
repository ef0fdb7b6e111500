// The message queue: posted messages, then close requests from signals, then SDL events
// translated into the window messages a Windows message loop would deliver.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>

#include "platform/SdlPlatform.h"

namespace {

using platform::CInputState;

// SDL events are turned into messages one at a time, as the game's loop asks for them.
// Sys_PeekMessage polls SDL when nothing else is waiting, and Translate hands the event to a
// helper that updates CInputState and queues zero or more messages. The loop gives each message to
// Sys_DispatchMessage, which calls the window's procedure through Sys_SendMessage;
// Sys_DefWindowProc supplies the default handling, closing included. Input state changes when an
// event is translated, which is before its message is dispatched.
enum : UINT { HTCLIENT = 1 };

// Filled by the two post functions and emptied ahead of gTranslated, so a posted message overtakes
// translated input that is already waiting.
std::deque<MSG> gPosted;
std::deque<MSG> gTranslated;  // one SDL event may give several messages

// SDL reports the close of the last window twice (the window's close, then SDL_QUIT): the
// second one must not close the next window.
bool gLastEventWasWindowClose = false;

void Queue(SysWindow* window, UINT message, WPARAM wParam, LPARAM lParam) {
  gTranslated.push_back(MSG{window, message, wParam, lParam});
}

// A nonzero id that matches no window gives null, and the callers then drop the event instead of
// sending it to another window.
SysWindow* EventWindow(uint32_t sdlWindowId) {
  if (SysWindow* window = platform::WindowFromSdlId(sdlWindowId)) return window;
  // Events without a window (no keyboard focus, or injected) go to the main window.
  return sdlWindowId == 0 ? platform::MainWindow() : nullptr;
}

// The 16-bit casts keep negative coordinates intact for a reader that takes each half as signed:
// -5 is stored as 0xFFFB. Without them the sign bits of x would not be confined to the low half.
LPARAM PointParam(int x, int y) { return MAKELPARAM(uint16_t(x), uint16_t(y)); }

bool IsKey(const SDL_Keysym& key, SDL_Keycode keycode, SDL_Scancode scancode) {
  // Letters follow the keyboard layout; an injected event may carry only the scan code.
  return key.sym == keycode || (key.sym == 0 && key.scancode == scancode);
}

// The control characters a Windows message loop makes from keys; SDL's text input never
// carries them.
int ControlCharacter(const SDL_Keysym& key, bool control, bool alt) {
  // These keys are matched by scan code before the modifiers are looked at, so Ctrl does not
  // change their character.
  switch (key.scancode) {
    case SDL_SCANCODE_BACKSPACE: return 8;
    case SDL_SCANCODE_TAB: return 9;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return 13;
    case SDL_SCANCODE_ESCAPE: return 27;
    default: break;
  }
  // The values are the letters' places in the alphabet: C is 3, V is 22, X is 24. With Alt held as
  // well, the combination may be AltGr typing a character, so no control code is made.
  if (control && !alt) {
    if (IsKey(key, SDLK_c, SDL_SCANCODE_C)) return 3;
    if (IsKey(key, SDLK_v, SDL_SCANCODE_V)) return 22;
    if (IsKey(key, SDLK_x, SDL_SCANCODE_X)) return 24;
  }
  return 0;
}

void TranslateKey(const SDL_KeyboardEvent& event) {
  SysWindow* window = EventWindow(event.windowID);
  if (!window) return;
  const SDL_Keysym& key = event.keysym;
  bool down = event.type == SDL_KEYDOWN;
  // Alt's own press is already a system key; its release still is one.
  if (down) CInputState::SetKey(key.scancode, true);
  bool alt = (key.mod & KMOD_ALT) || CInputState::IsVirtualKeyDown(VK_MENU);
  bool control = (key.mod & KMOD_CTRL) || CInputState::IsVirtualKeyDown(VK_CONTROL);
  // The release is recorded after the modifiers were sampled, so Alt and Ctrl still count as held
  // in their own key-up message.
  if (!down) CInputState::SetKey(key.scancode, false);

  int virtualKey = Sys_VirtualKeyFromScancode(key.scancode);
  // Keys with a DirectInput code alone, such as the kana key, have had their state recorded above
  // but produce no message.
  if (virtualKey == 0) return;
  // A repeat is not offered to the video. When the video takes the press, no key-down is queued,
  // yet the key state is already set and the later release still gives its key-up message.
  if (down && !event.repeat && virtualKey == VK_ESCAPE &&
      platform::VideoTakesInput(window, platform::kVideoEscape))
    return;
  // Ctrl+Alt is AltGr on many layouts: ordinary keys, as Windows treats it.
  bool system = (alt && !control) || virtualKey == VK_F1 + 9;
  int scanCode;
  bool extended;
  platform::PcScanCode(key.scancode, &scanCode, &extended);
  // This is the key message lParam: repeat count 1 in the low word, scan code from bit 16,
  // extended flag in bit 24, Alt in bit 29, previously down in bit 30, released in bit 31.
  // Pressing right Ctrl gives 0x011D0001 and releasing it gives 0xC11D0001.
  uint32_t bits = 1u | (uint32_t(scanCode) << 16);
  if (extended) bits |= 1u << 24;
  if (alt) bits |= 1u << 29;
  if (!down || event.repeat) bits |= 1u << 30;
  if (!down) bits |= 1u << 31;
  // F10, written as VK_F1 + 9, is a system key even without Alt.
  UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
  Queue(window, message, WPARAM(virtualKey), LPARAM(bits));

  // Queued directly behind the key-down, because Sys_TranslateMessage makes no characters. Repeats
  // pass too, so a held Backspace keeps deleting.
  if (down && !system) {
    if (int character = ControlCharacter(key, control, alt)) {
      Queue(window, WM_CHAR, WPARAM(character), LPARAM(bits));
    }
  }
}

// Decodes SDL's UTF-8 text and queues it as UTF-16 units, one WM_CHAR per unit.
void TranslateText(const SDL_TextInputEvent& event) {
  SysWindow* window = EventWindow(event.windowID);
  if (!window) return;
  const unsigned char* text = reinterpret_cast<const unsigned char*>(event.text);
  // The length is bounded by the buffer, so the loop stays inside it even if no terminator is
  // found.
  size_t length = strnlen(event.text, sizeof event.text);
  for (size_t i = 0; i < length;) {
    unsigned lead = text[i];
    int extra;
    uint32_t codePoint;
    // The high bits of the lead byte tell how many continuation bytes follow, and the remaining
    // bits start the code point.
    if (lead < 0x80) {
      extra = 0;
      codePoint = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1;
      codePoint = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2;
      codePoint = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3;
      codePoint = lead & 0x07;
    } else {
      ++i;  // a broken sequence is dropped, not guessed at
      continue;
    }
    bool valid = true;
    for (int k = 1; k <= extra; ++k) {
      // The bound is tested first, so a sequence cut off at the end of the text is rejected
      // without reading past it.
      if (i + size_t(k) >= length || (text[i + k] & 0xC0) != 0x80) {
        valid = false;
        break;
      }
      // Each continuation byte adds six bits: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
      codePoint = (codePoint << 6) | (text[i + k] & 0x3F);
    }
    // The smallest code point that needs each length. It rejects overlong forms: C0 AF decodes to
    // 0x2F, below the 0x80 required of two bytes.
    static const uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    if (!valid || codePoint < kSmallest[extra] || (codePoint >= 0xD800 && codePoint < 0xE000)) {
      // Steps over the lead byte alone, so a valid character right after a broken sequence is
      // still found; stray continuation bytes are then dropped one by one.
      ++i;
      continue;
    }
    i += size_t(extra) + 1;
    // Control characters come from ControlCharacter instead, and letting them through here could
    // deliver them twice. Values above 0x10FFFF have no UTF-16 form.
    if (codePoint < 0x20 || codePoint == 0x7F || codePoint > 0x10FFFF) continue;
    if (codePoint >= 0x10000) {
      // Splits the code point into a surrogate pair, high half first. For 0x1F600 the remainder is
      // 0xF600, which gives 0xD83D and 0xDE00.
      codePoint -= 0x10000;
      Queue(window, WM_CHAR, WPARAM(0xD800 + (codePoint >> 10)), 1);
      Queue(window, WM_CHAR, WPARAM(0xDC00 + (codePoint & 0x3FF)), 1);
    } else {
      Queue(window, WM_CHAR, WPARAM(codePoint), 1);
    }
  }
}

int ButtonVirtualKey(uint8_t button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return VK_LBUTTON;
    case SDL_BUTTON_RIGHT: return VK_RBUTTON;
    case SDL_BUTTON_MIDDLE: return VK_MBUTTON;
    // Other buttons, such as the side buttons, give 0, and TranslateButton drops them.
    default: return 0;
  }
}

uint32_t ButtonFlagsFromSdl(uint32_t sdlState) {
  uint32_t flags = 0;
  if (sdlState & SDL_BUTTON_LMASK) flags |= MK_LBUTTON;
  if (sdlState & SDL_BUTTON_RMASK) flags |= MK_RBUTTON;
  if (sdlState & SDL_BUTTON_MMASK) flags |= MK_MBUTTON;
  return flags;
}

void TranslateMotion(const SDL_MouseMotionEvent& event) {
  SysWindow* window = EventWindow(event.windowID);
  if (!window) return;
  platform::NoteCursorClientPos(window, event.x, event.y);
  // Queued ahead of the move, as Windows does, so the procedure can set the cursor first.
  Queue(window, WM_SETCURSOR, WPARAM(window), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  // SDL's view is merged in because Clear forgets held buttons on focus loss; a drag that goes on
  // afterwards still reports its button.
  uint32_t flags = CInputState::MouseKeyFlags() | ButtonFlagsFromSdl(event.state);
  Queue(window, WM_MOUSEMOVE, flags, PointParam(event.x, event.y));
}

void TranslateButton(const SDL_MouseButtonEvent& event) {
  SysWindow* window = EventWindow(event.windowID);
  int virtualKey = ButtonVirtualKey(event.button);
  if (!window || !virtualKey) return;
  bool down = event.type == SDL_MOUSEBUTTONDOWN;
  // Recorded before the video is asked and before the flags are read. A click that the video takes
  // still counts as held until its release, and that release is queued as usual.
  CInputState::SetMouseButton(virtualKey, down);
  if (down && platform::VideoTakesInput(window, platform::kVideoClick)) return;
  // Every second click of a series is a double click, as with CS_DBLCLKS.
  bool doubleClick = down && event.clicks >= 2 && event.clicks % 2 == 0;
  UINT base = virtualKey == VK_LBUTTON ? WM_LBUTTONDOWN
              : virtualKey == VK_RBUTTON ? WM_RBUTTONDOWN
                                         : WM_MBUTTONDOWN;
  // The messages of each button are numbered down, up, double click, hence the offsets 1 and 2.
  // Four quick presses give down, double, down, double.
  UINT message = !down ? base + 1 : doubleClick ? base + 2 : base;
  Queue(window, message, CInputState::MouseKeyFlags(), PointParam(event.x, event.y));
}

void TranslateWheel(const SDL_MouseWheelEvent& event) {
  SysWindow* window = EventWindow(event.windowID);
  if (!window) return;
  // The precise value keeps part steps from smooth wheels and touchpads: 0.5 gives half of
  // WHEEL_DELTA. When it is zero, the whole-step field is used.
  long delta = event.preciseY != 0.0f ? std::lround(double(event.preciseY) * WHEEL_DELTA)
                                      : long(event.y) * WHEEL_DELTA;
  if (event.direction == SDL_MOUSEWHEEL_FLIPPED) delta = -delta;
  // The delta travels as a signed 16-bit half of wParam; a larger value would wrap and could
  // reverse the direction.
  delta = std::clamp(delta, -32768L, 32767L);
  if (delta == 0) return;  // horizontal scrolling has no message here
  int left = 0;
  int top = 0;
  // Wheel messages carry screen coordinates, unlike the other mouse messages, so the window's
  // position is added to the client position.
  SDL_GetWindowPosition(window->sdl, &left, &top);
  WPARAM wParam = MAKEWPARAM(uint16_t(CInputState::MouseKeyFlags()), uint16_t(int16_t(delta)));
  Queue(window, WM_MOUSEWHEEL, wParam, PointParam(left + event.mouseX, top + event.mouseY));
}

void TranslateWindowEvent(const SDL_WindowEvent& event) {
  // No fallback to the main window here: a focus or close event for an unknown window must not act
  // on another one.
  SysWindow* window = platform::WindowFromSdlId(event.windowID);
  if (!window) return;
  switch (event.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      Queue(window, WM_ACTIVATEAPP, 1, 0);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      // Keys released while another program has the focus never reach us.
      CInputState::Clear();
      Queue(window, WM_ACTIVATEAPP, 0, 0);
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      Queue(window, WM_PAINT, 0, 0);
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      Queue(window, WM_SIZE, 0, MAKELPARAM(uint16_t(event.data1), uint16_t(event.data2)));
      break;
    case SDL_WINDOWEVENT_CLOSE:
      // The answer is not used, so the close command is queued whether or not a video takes the
      // event.
      platform::VideoTakesInput(window, platform::kVideoClose);
      Queue(window, WM_SYSCOMMAND, SC_CLOSE, 0);
      break;
    default:
      break;
  }
}

void Translate(const SDL_Event& event) {
  // The flag holds for just the next event. It is read and reset before the switch, so any event
  // in between makes a later SDL_QUIT count again.
  bool wasWindowClose = gLastEventWasWindowClose;
  gLastEventWasWindowClose = false;
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      TranslateKey(event.key);
      break;
    case SDL_TEXTINPUT:
      TranslateText(event.text);
      break;
    case SDL_MOUSEMOTION:
      TranslateMotion(event.motion);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      TranslateButton(event.button);
      break;
    case SDL_MOUSEWHEEL:
      TranslateWheel(event.wheel);
      break;
    case SDL_WINDOWEVENT:
      TranslateWindowEvent(event.window);
      gLastEventWasWindowClose = event.window.event == SDL_WINDOWEVENT_CLOSE;
      break;
    case SDL_QUIT:
      if (wasWindowClose) break;
      if (SysWindow* main = platform::MainWindow()) {
        Queue(main, WM_CLOSE, 0, 0);
      } else {
        // With no main window there is nothing to close, so the loop itself is told to end.
        Queue(nullptr, WM_QUIT, 0, 0);
      }
      break;
    default:
      break;
  }
}

bool TakeFrom(std::deque<MSG>& queue, MSG* message) {
  // The caller's message is left untouched when the queue is empty.
  if (queue.empty()) return false;
  *message = queue.front();
  queue.pop_front();
  return true;
}

}  // namespace

// Clears both queues, so nothing waiting is delivered for this handle later. Messages for other
// windows keep their order.
void platform::ForgetWindowMessages(SysWindow* window) {
  auto addressedTo = [window](const MSG& message) { return message.hwnd == window; };
  gPosted.erase(std::remove_if(gPosted.begin(), gPosted.end(), addressedTo), gPosted.end());
  gTranslated.erase(std::remove_if(gTranslated.begin(), gTranslated.end(), addressedTo),
                    gTranslated.end());
}

bool Sys_PeekMessage(MSG* message) {
  if (!message) return false;
  // These run on each call with a valid pointer, even when messages are waiting, so they depend on
  // the loop to keep peeking.
  platform::ServeSingleInstanceQueries();
  platform::ServeVideos();
  if (TakeFrom(gPosted, message)) return true;
  if (platform::TakePendingSignal() != 0) {
    SysWindow* main = platform::MainWindow();
    *message = main ? MSG{main, WM_CLOSE, 0, 0} : MSG{nullptr, WM_QUIT, 0, 0};
    return true;
  }
  // Polling goes on past events that give no message and stops at the first that does. Later
  // events stay with SDL, which keeps the input state from running ahead of the messages.
  if (gTranslated.empty() && platform::IsVideoReady()) {
    SDL_Event event;
    while (gTranslated.empty() && SDL_PollEvent(&event)) Translate(event);
  }
  return TakeFrom(gTranslated, message);
}

// Creates nothing, since the characters are queued during translation; it reports whether the
// message is a key-down.
bool Sys_TranslateMessage(const MSG* message) {
  return message && (message->message == WM_KEYDOWN || message->message == WM_SYSKEYDOWN);
}

LRESULT Sys_DispatchMessage(const MSG* message) {
  if (!message) return 0;
  return Sys_SendMessage(message->hwnd, message->message, message->wParam, message->lParam);
}

// Calls the procedure at once, bypassing both queues. A handle that is no longer live, or a window
// without a procedure, gives 0.
LRESULT Sys_SendMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  SysWindow* window = platform::LiveWindow(handle);
  if (!window || !window->procedure) return 0;
  return window->procedure(window, message, wParam, lParam);
}

bool Sys_PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // A null window is accepted as a message for no window in particular, while a handle that is no
  // longer live is refused.
  if (window && !platform::LiveWindow(window)) return false;
  gPosted.push_back(MSG{window, message, wParam, lParam});
  return true;
}

void Sys_PostQuitMessage(int exitCode) {
  // The exit code travels in wParam, widened through intptr_t so that a negative code keeps its
  // sign. It waits behind messages posted earlier.
  gPosted.push_back(MSG{nullptr, WM_QUIT, WPARAM(intptr_t(exitCode)), 0});
}

LRESULT Sys_DefWindowProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  SysWindow* window = platform::LiveWindow(handle);
  if (!window) return 0;
  switch (message) {
    case WM_CLOSE:
      Sys_DestroyWindow(window);
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits of a system command are reserved for Windows' own use, so they are
      // masked off before comparing.
      switch (wParam & 0xFFF0) {
        case SC_CLOSE:
          // Sent to the window's procedure instead of destroying the window here, so the procedure
          // can refuse. If it passes WM_CLOSE on to this function, the case above destroys the
          // window.
          Sys_SendMessage(window, WM_CLOSE, 0, 0);
          return 0;
        case SC_MINIMIZE:
          Sys_ShowWindow(window, SW_MINIMIZE);
          return 0;
        case SC_RESTORE:
          Sys_ShowWindow(window, SW_RESTORE);
          return 0;
        case SC_SCREENSAVE:
          return 1;  // a procedure that does not refuse the screen saver lets it run
        default:
          return 0;
      }
    default:
      return 0;
  }
}
