// The window and its message queue under SDL's offscreen driver: creation, translation of
// injected SDL events into window messages, key state, and closing.
#include <SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/PlatformTestWindow.h"
#include "platform/SdlPlatform.h"

namespace {

using platform_test::TestWindow;

// One message a test expects. It holds no window, because ExpectMessages checks every message
// against the fixture's own window.
struct Expected {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// Turns a message list into failure text, one line per message in hex. A line needs at most 55
// characters (10 for a 32-bit message number, 20 for each 64-bit parameter with its label, 5 for
// spaces and newline), so the 96-byte buffer does not cut it.
std::string Describe(const std::vector<MSG>& messages) {
  std::string text;
  char line[96];
  for (const MSG& m : messages) {
    snprintf(line, sizeof line, "  0x%04X w=0x%llX l=0x%llX\n", m.message,
             (unsigned long long)m.wParam, (unsigned long long)m.lParam);
    text += line;
  }
  return text;
}

// Fixture for injected input. The helpers build SDL events addressed to the fixture's window,
// Deliver sends them through SDL's real queue, and ExpectMessages compares what comes out. The
// received log and the key state are static and outlive a test, so SetUp resets both.
class WindowEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before the handle is dereferenced below. A fatal failure here also keeps the test
    // body from running.
    ASSERT_NE(window_.handle, nullptr);
    sdlId_ = window_.handle->sdlId;
    // Draining comes before clearing: reading the queue also hands messages to the window
    // procedure, which adds them to the received log.
    TestWindow::PeekAll();
    TestWindow::Received().clear();
    // Without this, a key or button left down by an earlier test would show up in the flags of
    // this test's messages.
    platform::CInputState::Clear();
  }

  // Builds a key event whose pressed or released state follows from its type, so the two cannot
  // disagree. A keycode of 0 stands for a key known by its scan code alone. The modifiers are only
  // what the event claims; they press no modifier key.
  SDL_Event Key(Uint32 type, SDL_Scancode scancode, SDL_Keycode keycode, Uint16 mod = 0,
                bool repeat = false) const {
    SDL_Event event = {};
    event.type = type;
    event.key.windowID = sdlId_;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = keycode;
    event.key.keysym.mod = mod;
    return event;
  }
  // The position is relative to the window, as SDL reports it, and may be negative when the
  // pointer is left of or above it.
  SDL_Event Motion(int x, int y) const {
    SDL_Event event = {};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = sdlId_;
    event.motion.x = x;
    event.motion.y = y;
    return event;
  }
  // The click count is SDL's running count for the button: 1 for a single click, 2 for the second
  // of a double click, 3 for one more.
  SDL_Event Button(Uint32 type, Uint8 button, Uint8 clicks, int x, int y) const {
    SDL_Event event = {};
    event.type = type;
    event.button.windowID = sdlId_;
    event.button.button = button;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = clicks;
    event.button.x = x;
    event.button.y = y;
    return event;
  }
  // Takes whole steps and the fractional amount separately, so a test can send either one alone.
  // The mouse position is relative to the window, while the resulting message carries screen
  // coordinates.
  SDL_Event Wheel(int y, float preciseY, Uint32 direction, int mouseX, int mouseY) const {
    SDL_Event event = {};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.windowID = sdlId_;
    event.wheel.y = y;
    event.wheel.preciseY = preciseY;
    event.wheel.direction = direction;
    event.wheel.mouseX = mouseX;
    event.wheel.mouseY = mouseY;
    return event;
  }
  SDL_Event WindowEvent(Uint8 what) const {
    SDL_Event event = {};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = sdlId_;
    event.window.event = what;
    return event;
  }
  // Copies UTF-8 text into the event's fixed buffer. Text longer than the buffer would be cut,
  // still with its terminating zero.
  SDL_Event Text(const char* utf8) const {
    SDL_Event event = {};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = sdlId_;
    snprintf(event.text.text, sizeof event.text.text, "%s", utf8);
    return event;
  }

  // Pushes the whole batch before reading anything, so the events are translated in one go and in
  // order. The result is what the queue handed out; messages sent straight to the window procedure
  // appear only in TestWindow::Received().
  std::vector<MSG> Deliver(std::vector<SDL_Event> events) {
    for (SDL_Event& event : events) EXPECT_EQ(SDL_PushEvent(&event), 1);
    return TestWindow::PeekAll();
  }

  // Compares count, order and every field. The count is a fatal check so that the loop cannot
  // index past the expected list; it leaves only this function, and the calling test goes on.
  void ExpectMessages(const std::vector<MSG>& got, const std::vector<Expected>& expected) {
    ASSERT_EQ(got.size(), expected.size()) << Describe(got);
    for (size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE("message " + std::to_string(i) + "\n" + Describe(got));
      EXPECT_EQ(got[i].hwnd, window_.handle);
      EXPECT_EQ(got[i].message, expected[i].message);
      EXPECT_EQ(got[i].wParam, expected[i].wParam);
      EXPECT_EQ(got[i].lParam, expected[i].lParam);
    }
  }

  TestWindow window_{320, 200};
  // Filled in by SetUp. The event builders copy it into each event so that SDL's event is matched
  // to this window.
  Uint32 sdlId_ = 0;
};

TEST(WindowCreation, SendsCreateBeforeReturningAndKeepsSizeAndCaption) {
  TestWindow window(320, 200, "Dunvarrow test");
  ASSERT_NE(window.handle, nullptr);
  // The test has not read the queue yet, so whatever is logged here reached the procedure while
  // the window was being created.
  ASSERT_FALSE(TestWindow::Received().empty());
  EXPECT_EQ(TestWindow::Received().front().message, UINT(WM_CREATE));
  EXPECT_TRUE(TestWindow::createSawLiveWindow);
  // Starts at -1 so that the zeros checked below prove the call wrote them.
  RECT client = {-1, -1, -1, -1};
  ASSERT_TRUE(Sys_GetClientRect(window.handle, &client));
  EXPECT_EQ(client.left, 0);
  EXPECT_EQ(client.top, 0);
  EXPECT_EQ(client.right, 320);
  EXPECT_EQ(client.bottom, 200);
  EXPECT_EQ(Sys_GetWindowText(window.handle), "Dunvarrow test");
  EXPECT_TRUE(Sys_SetWindowText(window.handle, "Renamed"));
  EXPECT_EQ(Sys_GetWindowText(window.handle), "Renamed");

  // With SWP_NOMOVE the 0, 0 position is ignored and only the size changes. The call further down
  // is the reverse: SWP_NOSIZE makes it ignore 10 x 10, so the width stays 400.
  EXPECT_TRUE(Sys_SetWindowPos(window.handle, nullptr, 0, 0, 400, 300, SWP_NOMOVE | SWP_NOZORDER));
  ASSERT_TRUE(Sys_GetClientRect(window.handle, &client));
  EXPECT_EQ(client.right, 400);
  EXPECT_EQ(client.bottom, 300);
  EXPECT_TRUE(Sys_SetWindowPos(window.handle, nullptr, 0, 0, 10, 10, SWP_NOSIZE));
  ASSERT_TRUE(Sys_GetClientRect(window.handle, &client));
  EXPECT_EQ(client.right, 400);

  // The layer counts window sizes without a frame: even with a caption, a 640 x 480 client area
  // needs a 640 x 480 window.
  RECT adjusted = {0, 0, 640, 480};
  EXPECT_TRUE(Sys_AdjustWindowRect(&adjusted, WS_CAPTION | WS_SYSMENU, false));
  EXPECT_EQ(adjusted.right, 640);
  EXPECT_EQ(adjusted.bottom, 480);
}

TEST(WindowCreation, UnknownClassGivesNoWindow) {
  EXPECT_EQ(Sys_CreateWindowEx(0, "NoSuchClass", "x", WS_CAPTION, 0, 0, 10, 10, nullptr, nullptr,
                               nullptr),
            nullptr);
}

// Answering WM_CREATE with -1 refuses the window. The half-made window is still taken down in the
// usual way, so the procedure sees WM_DESTROY last and the creator gets null.
TEST(WindowCreation, ProcedureRefusingCreationGivesNoWindow) {
  // Set before the window is constructed, because WM_CREATE arrives during construction.
  TestWindow::onCreate = [](HWND) -> LRESULT { return -1; };
  TestWindow window;
  EXPECT_EQ(window.handle, nullptr);
  ASSERT_FALSE(TestWindow::Received().empty());
  EXPECT_EQ(TestWindow::Received().back().message, UINT(WM_DESTROY));
}

TEST(WindowCreation, ScreenSaverFollowsTheProcedureAnswer) {
  {
    // Also set before construction: the question about the screen saver is put to the procedure
    // while the window is being created.
    TestWindow::refuseScreenSaver = true;
    TestWindow window;
    bool asked = false;
    for (const MSG& m : TestWindow::Received()) {
      // The low four bits of a system command are masked off before the comparison, since the
      // system keeps them for itself.
      asked |= m.message == WM_SYSCOMMAND && (m.wParam & 0xFFF0) == SC_SCREENSAVE;
    }
    EXPECT_TRUE(asked);
    EXPECT_FALSE(SDL_IsScreenSaverEnabled());
  }
  {
    TestWindow window;  // leaves the command to the default procedure
    EXPECT_TRUE(SDL_IsScreenSaverEnabled());
  }
}

// Every call on a destroyed handle must fail quietly with false, null or 0. Callers may hold a
// handle longer than the window lives, so none of these calls may treat it as live.
TEST(WindowLifetime, DestroyedHandlesAreIgnored) {
  HWND stale;
  {
    TestWindow window;
    stale = window.handle;
    ASSERT_TRUE(Sys_DestroyWindow(stale));
    ASSERT_FALSE(TestWindow::Received().empty());
    EXPECT_EQ(TestWindow::Received().back().message, UINT(WM_DESTROY));
  }
  // Emptied after the destruction, so that the last check covers only the calls made with the
  // stale handle: none of them may reach the procedure.
  TestWindow::Received().clear();
  EXPECT_FALSE(Sys_IsWindow(stale));
  EXPECT_EQ(Sys_SendMessage(stale, WM_USER, 1, 2), 0);
  EXPECT_FALSE(Sys_PostMessage(stale, WM_USER, 1, 2));
  EXPECT_FALSE(Sys_DestroyWindow(stale));
  RECT rect;
  EXPECT_FALSE(Sys_GetClientRect(stale, &rect));
  EXPECT_FALSE(Sys_ShowWindow(stale, SW_SHOW));
  EXPECT_EQ(Sys_GetDC(stale), nullptr);
  EXPECT_TRUE(TestWindow::Received().empty());
}

// Handles are pointers, so a later window could otherwise be given the address of a destroyed one,
// and an old handle would silently address the new window.
TEST(WindowLifetime, NewWindowNeverReusesAStaleHandle) {
  HWND first;
  {
    TestWindow window;
    first = window.handle;
  }
  TestWindow second;
  EXPECT_NE(second.handle, first);
  EXPECT_FALSE(Sys_IsWindow(first));
}

TEST(WindowLifetime, AChildWindowGetsItsMessagesAndGoesWithItsParent) {
  TestWindow parent;
  EXPECT_EQ(Sys_CreateWindowEx(0, "PlatformTestWindow", "", WS_CHILD, 0, 0, 10, 10, nullptr,
                               nullptr, nullptr),
            nullptr)
      << "a child needs a parent";
  HWND child = Sys_CreateWindowEx(0, "PlatformTestWindow", "", WS_CHILD | WS_VISIBLE, 0, 0, 10,
                                  10, parent.handle, nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  // The child asked for 10 x 10 yet reports 320 x 200: the size requested for a child is not the
  // size it has.
  RECT rect;
  ASSERT_TRUE(Sys_GetClientRect(child, &rect));
  EXPECT_EQ(rect.right, 320);
  EXPECT_EQ(rect.bottom, 200);
  // Drops the creation messages so that the posted message is the only one counted.
  TestWindow::Received().clear();
  ASSERT_TRUE(Sys_PostMessage(child, WM_USER + 13, 1, 2));
  TestWindow::PeekAll();
  ASSERT_EQ(TestWindow::Received().size(), 1u);
  EXPECT_EQ(TestWindow::Received()[0].hwnd, child);

  // The child is destroyed first.
  TestWindow::Received().clear();
  ASSERT_TRUE(Sys_DestroyWindow(parent.handle));
  EXPECT_FALSE(Sys_IsWindow(child));
  ASSERT_EQ(TestWindow::Received().size(), 2u);
  EXPECT_EQ(TestWindow::Received()[0].hwnd, child);
  EXPECT_EQ(TestWindow::Received()[1].hwnd, parent.handle);
}

// The expected lParam values pack the repeat count in the low 16 bits, the scan code in bits 16 to
// 23 and flags above. For A (scan code 0x1E) a press is 0x001E0001, and its release sets the two
// top bits, 0xC01E0001. Right Ctrl adds the extended bit, 0x011D0001; a held key sets bit 30,
// 0x400E0001 for Backspace; a key pressed with Alt down sets bit 29, 0x203E0001 for F4.
TEST_F(WindowEvents, KeysGiveVirtualKeysScanCodesAndControlCharacters) {
  // One row of the table: the events go in as a single batch and must give exactly the listed
  // messages.
  struct Case {
    const char* name;
    std::vector<SDL_Event> events;
    std::vector<Expected> expected;
  };
  // Characters come from two sources. Plain text comes from SDL's text events and carries an
  // lParam of 1. Control characters come from the key press itself and repeat its lParam: Ctrl+C
  // gives 'C' - 64 = 3, Ctrl+V 22. The row with scan codes alone has no modifiers in its events,
  // so Ctrl must be known from the key pressed earlier. In the last row U+1F600 exceeds 16 bits:
  // 0xF600 remains after subtracting 0x10000, which splits into 0xD83D and 0xDE00.
  const std::vector<Case> cases = {
      {"letter with text",
       {Key(SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a), Text("a"), Key(SDL_KEYUP, SDL_SCANCODE_A, SDLK_a)},
       {{WM_KEYDOWN, 'A', 0x001E0001}, {WM_CHAR, 'a', 1}, {WM_KEYUP, 'A', 0xC01E0001}}},
      {"ctrl+c",
       {Key(SDL_KEYDOWN, SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL),
        Key(SDL_KEYDOWN, SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL),
        Key(SDL_KEYUP, SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL),
        Key(SDL_KEYUP, SDL_SCANCODE_LCTRL, SDLK_LCTRL)},
       {{WM_KEYDOWN, VK_CONTROL, 0x001D0001},
        {WM_KEYDOWN, 'C', 0x002E0001},
        {WM_CHAR, 3, 0x002E0001},
        {WM_KEYUP, 'C', 0xC02E0001},
        {WM_KEYUP, VK_CONTROL, 0xC01D0001}}},
      {"ctrl+v and ctrl+x from scan codes alone",
       {Key(SDL_KEYDOWN, SDL_SCANCODE_RCTRL, 0), Key(SDL_KEYDOWN, SDL_SCANCODE_V, 0),
        Key(SDL_KEYDOWN, SDL_SCANCODE_X, 0), Key(SDL_KEYUP, SDL_SCANCODE_RCTRL, 0)},
       {{WM_KEYDOWN, VK_CONTROL, 0x011D0001},
        {WM_KEYDOWN, 'V', 0x002F0001},
        {WM_CHAR, 22, 0x002F0001},
        {WM_KEYDOWN, 'X', 0x002D0001},
        {WM_CHAR, 24, 0x002D0001},
        {WM_KEYUP, VK_CONTROL, 0xC11D0001}}},
      {"enter, keypad enter, escape, tab",
       {Key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN),
        Key(SDL_KEYDOWN, SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER),
        Key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE),
        Key(SDL_KEYDOWN, SDL_SCANCODE_TAB, SDLK_TAB)},
       {{WM_KEYDOWN, VK_RETURN, 0x001C0001},
        {WM_CHAR, 13, 0x001C0001},
        {WM_KEYDOWN, VK_RETURN, 0x011C0001},
        {WM_CHAR, 13, 0x011C0001},
        {WM_KEYDOWN, VK_ESCAPE, 0x00010001},
        {WM_CHAR, 27, 0x00010001},
        {WM_KEYDOWN, VK_TAB, 0x000F0001},
        {WM_CHAR, 9, 0x000F0001}}},
      {"held backspace repeats",
       {Key(SDL_KEYDOWN, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE),
        Key(SDL_KEYDOWN, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0, true)},
       {{WM_KEYDOWN, VK_BACK, 0x000E0001},
        {WM_CHAR, 8, 0x000E0001},
        {WM_KEYDOWN, VK_BACK, 0x400E0001},
        {WM_CHAR, 8, 0x400E0001}}},
      {"alt keys and F10 are system keys",
       {Key(SDL_KEYDOWN, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT),
        Key(SDL_KEYDOWN, SDL_SCANCODE_F4, SDLK_F4, KMOD_LALT),
        Key(SDL_KEYUP, SDL_SCANCODE_F4, SDLK_F4, KMOD_LALT),
        Key(SDL_KEYUP, SDL_SCANCODE_LALT, SDLK_LALT),
        Key(SDL_KEYDOWN, SDL_SCANCODE_F10, SDLK_F10)},
       {{WM_SYSKEYDOWN, VK_MENU, 0x20380001},
        {WM_SYSKEYDOWN, VK_F1 + 3, 0x203E0001},
        {WM_SYSKEYUP, VK_F1 + 3, 0xE03E0001},
        {WM_SYSKEYUP, VK_MENU, 0xE0380001},
        {WM_SYSKEYDOWN, VK_F1 + 9, 0x00440001}}},
      {"extended navigation and numpad",
       {Key(SDL_KEYDOWN, SDL_SCANCODE_LEFT, SDLK_LEFT), Key(SDL_KEYDOWN, SDL_SCANCODE_KP_4, SDLK_KP_4),
        Key(SDL_KEYDOWN, SDL_SCANCODE_KP_DIVIDE, SDLK_KP_DIVIDE)},
       {{WM_KEYDOWN, VK_LEFT, 0x014B0001},
        {WM_KEYDOWN, VK_NUMPAD0 + 4, 0x004B0001},
        {WM_KEYDOWN, VK_DIVIDE, 0x01350001}}},
      {"text beyond ASCII arrives as UTF-16 code units",
       {Text("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80")},
       {{WM_CHAR, 0xE9, 1}, {WM_CHAR, 0x20AC, 1}, {WM_CHAR, 0xD83D, 1}, {WM_CHAR, 0xDE00, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectMessages(Deliver(c.events), c.expected);
    // Several rows end with keys still down, such as Enter or Backspace. Forgetting them lets the
    // next row start with nothing held.
    platform::CInputState::Clear();
  }
}

TEST_F(WindowEvents, MouseGivesCursorQueryMovesClicksAndWheel) {
  // Each mouse move is preceded by a cursor query, whose lParam holds 1 for the client area and
  // the number of the message that caused it. Button messages bring no such query.
  const LPARAM moveQuery = MAKELPARAM(1, WM_MOUSEMOVE);
  ExpectMessages(Deliver({Motion(5, 7)}),
                 {{WM_SETCURSOR, WPARAM(window_.handle), moveQuery}, {WM_MOUSEMOVE, 0, MAKELPARAM(5, 7)}});

  // Click counts alternate: 1 is a plain press, 2 a double click, and 3 a plain press again, since
  // it begins a new pair. A press includes its own button in the key flags, while a release no
  // longer does.
  ExpectMessages(
      Deliver({Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 10, 20),
               Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 1, 10, 20),
               Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 2, 10, 20),
               Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 2, 10, 20),
               Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 3, 10, 20),
               Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 3, 10, 20)}),
      {{WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 20)},
       {WM_LBUTTONUP, 0, MAKELPARAM(10, 20)},
       {WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(10, 20)},
       {WM_LBUTTONUP, 0, MAKELPARAM(10, 20)},
       {WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 20)},
       {WM_LBUTTONUP, 0, MAKELPARAM(10, 20)}});

  // Buttons and modifiers held show in the key flags of later mouse messages; a position left
  // of the window wraps as an unsigned 16-bit value.
  ExpectMessages(
      Deliver({Key(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT),
               Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 1, 1, 2), Motion(-3, 4),
               Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 2, 1, 2)}),
      {{WM_KEYDOWN, VK_SHIFT, 0x002A0001},
       {WM_RBUTTONDOWN, MK_RBUTTON | MK_SHIFT, MAKELPARAM(1, 2)},
       {WM_SETCURSOR, WPARAM(window_.handle), moveQuery},
       {WM_MOUSEMOVE, MK_RBUTTON | MK_SHIFT, MAKELPARAM(0xFFFD, 4)},
       {WM_MBUTTONDBLCLK, MK_RBUTTON | MK_MBUTTON | MK_SHIFT, MAKELPARAM(1, 2)}});
  // Shift and two buttons are still held from the step above. They would otherwise appear in the
  // low word of the wheel messages, which is expected to be 0.
  platform::CInputState::Clear();

  int left = 0, top = 0;
  // Wheel messages carry screen coordinates, so the window's origin is added to the event's
  // position.
  SDL_GetWindowPosition(SDL_GetWindowFromID(sdlId_), &left, &top);
  // The signed distance goes into the high word. The casts keep it to 16 bits: -240 becomes
  // 0xFF10.
  auto wheel = [](int delta) { return MAKEWPARAM(0, uint16_t(int16_t(delta))); };
  // One step is 120 units: 1 gives 120, -2 gives -240, and a fractional 0.25 gives 30. Whole steps
  // count even when the fractional amount is 0. A flipped wheel reverses the sign, so 1 gives
  // -120.
  ExpectMessages(Deliver({Wheel(1, 0.0f, SDL_MOUSEWHEEL_NORMAL, 3, 4),
                          Wheel(-2, 0.0f, SDL_MOUSEWHEEL_NORMAL, 3, 4),
                          Wheel(0, 0.25f, SDL_MOUSEWHEEL_NORMAL, 3, 4),
                          Wheel(1, 1.0f, SDL_MOUSEWHEEL_FLIPPED, 3, 4)}),
                 {{WM_MOUSEWHEEL, wheel(120), MAKELPARAM(left + 3, top + 4)},
                  {WM_MOUSEWHEEL, wheel(-240), MAKELPARAM(left + 3, top + 4)},
                  {WM_MOUSEWHEEL, wheel(30), MAKELPARAM(left + 3, top + 4)},
                  {WM_MOUSEWHEEL, wheel(-120), MAKELPARAM(left + 3, top + 4)}});
}

TEST_F(WindowEvents, WindowEventsGiveActivationAndPaint) {
  ExpectMessages(Deliver({WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED),
                          WindowEvent(SDL_WINDOWEVENT_EXPOSED),
                          WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST)}),
                 {{WM_ACTIVATEAPP, 1, 0}, {WM_PAINT, 0, 0}, {WM_ACTIVATEAPP, 0, 0}});
}

TEST_F(WindowEvents, KeyStateFollowsDeliveredEventsAndClearsOnFocusLoss) {
  uint8_t keys[256];
  Deliver({Key(SDL_KEYDOWN, SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, KMOD_RSHIFT),
           Key(SDL_KEYDOWN, SDL_SCANCODE_UP, SDLK_UP, KMOD_RSHIFT)});
  // A key that is down gives a negative state, as its top bit is set. VK_SHIFT answers for either
  // Shift key, while the left and right codes tell them apart.
  EXPECT_LT(Sys_GetKeyState(VK_SHIFT), 0);
  EXPECT_LT(Sys_GetKeyState(VK_RSHIFT), 0);
  EXPECT_GE(Sys_GetKeyState(VK_LSHIFT), 0);
  EXPECT_LT(Sys_GetKeyState(VK_UP), 0);
  // This array is indexed by scan code, not by virtual key. Extended keys have 0x80 added, so the
  // up arrow, scan code 0x48, is found at 0xC8.
  Sys_GetKeyboardState(keys);
  EXPECT_EQ(keys[0x36], 0x80);  // right shift
  EXPECT_EQ(keys[0xC8], 0x80);  // up arrow
  EXPECT_EQ(keys[0x2A], 0);     // left shift

  Deliver({Key(SDL_KEYUP, SDL_SCANCODE_UP, SDLK_UP, KMOD_RSHIFT)});
  EXPECT_GE(Sys_GetKeyState(VK_UP), 0);
  EXPECT_LT(Sys_GetKeyState(VK_SHIFT), 0);

  Deliver({Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 0, 0)});
  EXPECT_LT(Sys_GetKeyState(VK_LBUTTON), 0);

  // No release events are sent here. Another program would receive those, so losing the focus
  // itself must let go of all keys and buttons, or they would stay down for good.
  Deliver({WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST)});
  EXPECT_GE(Sys_GetKeyState(VK_SHIFT), 0);
  EXPECT_GE(Sys_GetKeyState(VK_RSHIFT), 0);
  EXPECT_GE(Sys_GetKeyState(VK_LBUTTON), 0);
  Sys_GetKeyboardState(keys);
  EXPECT_EQ(keys[0x36], 0);
}

// A key pressed and let go between two reads of the keyboard counts once: down in the first read,
// up in the next.
TEST_F(WindowEvents, AKeyTappedBetweenTwoReadsReadsDownOnce) {
  uint8_t keys[256];
  // Marks the start of the interval: the tap below falls between this read and the next.
  Sys_GetKeyboardState(keys);
  Deliver({Key(SDL_KEYDOWN, SDL_SCANCODE_F9, SDLK_F9), Key(SDL_KEYUP, SDL_SCANCODE_F9, SDLK_F9)});
  // F9 is already up when this read happens. Its press is held over for one read, which uses it
  // up, so the read after it gives 0.
  Sys_GetKeyboardState(keys);
  EXPECT_EQ(keys[0x43], 0x80);
  Sys_GetKeyboardState(keys);
  EXPECT_EQ(keys[0x43], 0);

  // A key let go while another program has the focus is not a press.
  Deliver({Key(SDL_KEYDOWN, SDL_SCANCODE_F9, SDLK_F9), WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST)});
  // Losing the focus drops the held-over press as well, so not even the single read granted to a
  // tap shows the key as down.
  Sys_GetKeyboardState(keys);
  EXPECT_EQ(keys[0x43], 0);
}

TEST_F(WindowEvents, PostedMessagesComeBeforeEvents) {
  SDL_Event key = Key(SDL_KEYDOWN, SDL_SCANCODE_B, SDLK_b);
  // Pushed first but expected last: messages posted by the program are handed out before SDL's
  // events are translated.
  SDL_PushEvent(&key);
  Sys_PostMessage(window_.handle, WM_USER + 1, 11, 22);
  Sys_PostQuitMessage(3);
  MSG message;
  ASSERT_TRUE(Sys_PeekMessage(&message));
  EXPECT_EQ(message.message, UINT(WM_USER + 1));
  EXPECT_EQ(message.wParam, 11u);
  EXPECT_EQ(message.lParam, 22);
  ASSERT_TRUE(Sys_PeekMessage(&message));
  // The quit message keeps its place behind the message posted before it. It belongs to no window
  // and carries the exit code, 3, in wParam.
  EXPECT_EQ(message.message, UINT(WM_QUIT));
  EXPECT_EQ(message.hwnd, nullptr);
  EXPECT_EQ(message.wParam, 3u);
  ASSERT_TRUE(Sys_PeekMessage(&message));
  EXPECT_EQ(message.message, UINT(WM_KEYDOWN));
  // The key gives no WM_CHAR, because a plain letter's character comes from a separate text event
  // and none was pushed.
  EXPECT_FALSE(Sys_PeekMessage(&message));
}

TEST_F(WindowEvents, CloseButtonGoesThroughSystemCommandAndClosesOnce) {
  // SDL follows the close of its last window with SDL_QUIT; that must not close whatever
  // window is left.
  TestWindow other;
  TestWindow::Received().clear();
  SDL_Event quit = {};
  quit.type = SDL_QUIT;
  std::vector<MSG> peeked = Deliver({WindowEvent(SDL_WINDOWEVENT_CLOSE), quit});
  // The close button's messages are sent straight to the procedure, so they must not come out of
  // the queue. A WM_QUIT here would mean that the trailing SDL_QUIT ended the program while a
  // window was still open.
  for (const MSG& m : peeked) {
    EXPECT_NE(m.message, UINT(WM_CLOSE)) << Describe(peeked);
    EXPECT_NE(m.message, UINT(WM_QUIT)) << Describe(peeked);
  }
  std::vector<UINT> received;
  // Both windows write to the same log, so it is filtered by handle. The exact list then shows
  // that each step happened once and in this order.
  for (const MSG& m : TestWindow::Received()) {
    if (m.hwnd == window_.handle) received.push_back(m.message);
  }
  EXPECT_EQ(received, (std::vector<UINT>{WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY}));
  EXPECT_FALSE(Sys_IsWindow(window_.handle));
  EXPECT_TRUE(Sys_IsWindow(other.handle));
}

// Unlike the close button, a quit request puts WM_CLOSE in the queue, where the program's message
// loop sees it. Once dispatched, it destroys the window.
TEST_F(WindowEvents, QuitRequestClosesTheMainWindow) {
  SDL_Event quit = {};
  quit.type = SDL_QUIT;
  std::vector<MSG> peeked = Deliver({quit});
  ASSERT_EQ(peeked.size(), 1u);
  EXPECT_EQ(peeked[0].message, UINT(WM_CLOSE));
  EXPECT_FALSE(Sys_IsWindow(window_.handle));
}

TEST_F(WindowEvents, InterruptSignalClosesTheMainWindow) {
  Sys_InstallSignalHandlers();
  Sys_InstallSignalHandlers();  // a second call changes nothing
  // raise returns only after the handler has run, so the request is already pending when the queue
  // is read below.
  ASSERT_EQ(raise(SIGINT), 0);
  std::vector<MSG> peeked = TestWindow::PeekAll();
  ASSERT_EQ(peeked.size(), 1u);
  EXPECT_EQ(peeked[0].hwnd, window_.handle);
  EXPECT_EQ(peeked[0].message, UINT(WM_CLOSE));
  ASSERT_GE(TestWindow::Received().size(), 2u);
  EXPECT_EQ(TestWindow::Received().back().message, UINT(WM_DESTROY));
  EXPECT_FALSE(Sys_IsWindow(window_.handle));
}

// Does without the fixture because no window may exist: with nothing to close, the signal becomes
// WM_QUIT with exit code 0.
TEST(Signals, TerminationWithoutWindowQuits) {
  Sys_InstallSignalHandlers();
  ASSERT_EQ(raise(SIGTERM), 0);
  MSG message;
  ASSERT_TRUE(Sys_PeekMessage(&message));
  EXPECT_EQ(message.message, UINT(WM_QUIT));
  EXPECT_EQ(message.hwnd, nullptr);
  EXPECT_EQ(message.wParam, 0u);
}

// Sys_SendMessage returns only when the procedure is done, so the window can be checked at once
// without reading the queue. Only the close command may destroy it.
TEST_F(WindowEvents, DefaultProcedureHandlesSystemCommands) {
  EXPECT_EQ(Sys_SendMessage(window_.handle, WM_SYSCOMMAND, SC_MINIMIZE, 0), 0);
  EXPECT_EQ(Sys_SendMessage(window_.handle, WM_SYSCOMMAND, SC_RESTORE, 0), 0);
  EXPECT_EQ(Sys_SendMessage(window_.handle, WM_SYSCOMMAND, SC_MONITORPOWER, 2), 0);
  EXPECT_TRUE(Sys_IsWindow(window_.handle));
  // The low four bits of a system command are the system's own and do not change its meaning.
  Sys_SendMessage(window_.handle, WM_SYSCOMMAND, SC_CLOSE | 3, 0);
  EXPECT_FALSE(Sys_IsWindow(window_.handle));
}

TEST_F(WindowEvents, CursorAndCaptureAreRemembered) {
  // Each call returns the previous cursor: 1 at the start, then 0. Cursor 0 hides SDL's pointer
  // and 1 shows it again, which also leaves the shared state as the test found it.
  EXPECT_EQ(Sys_SetCursor(0), 1);
  EXPECT_EQ(Sys_GetCursor(), 0);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  EXPECT_EQ(Sys_SetCursor(1), 0);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);

  // Returns the window that held the capture before, here none. It is released again below, so no
  // later test inherits it.
  EXPECT_EQ(Sys_SetCapture(window_.handle), nullptr);
  EXPECT_EQ(Sys_GetCapture(), window_.handle);
  EXPECT_TRUE(Sys_ClipCursor(nullptr));
  EXPECT_TRUE(Sys_ReleaseCapture());
  EXPECT_EQ(Sys_GetCapture(), nullptr);
}

// The offscreen driver has no pointer: the layer answers where it last put the cursor or saw it.
TEST_F(WindowEvents, TheCursorPositionIsKeptWhereTheDriverHasNoPointer) {
  int left = 0, top = 0;
  SDL_GetWindowPosition(SDL_GetWindowFromID(sdlId_), &left, &top);
  int x = -1, y = -1;
  EXPECT_TRUE(Sys_SetCursorPos(300, 200));
  ASSERT_TRUE(Sys_GetCursorPos(&x, &y));
  EXPECT_EQ(x, 300);
  EXPECT_EQ(y, 200);

  // Client coordinates are converted with the window's origin, so reading the position back gives
  // screen coordinates.
  EXPECT_TRUE(Sys_SetCursorClientPos(window_.handle, 12, 34));
  ASSERT_TRUE(Sys_GetCursorPos(&x, &y));
  EXPECT_EQ(x, left + 12);
  EXPECT_EQ(y, top + 34);

  // A motion event also updates the remembered position, replacing the one set by the program.
  Deliver({Motion(40, 50)});
  ASSERT_TRUE(Sys_GetCursorPos(&x, &y));
  EXPECT_EQ(x, left + 40);
  EXPECT_EQ(y, top + 50);

  // A missing window or a missing output pointer makes the call fail.
  EXPECT_FALSE(Sys_SetCursorClientPos(nullptr, 1, 1));
  EXPECT_FALSE(Sys_GetCursorPos(nullptr, &y));
}

}  // namespace
