// Input from injected SDL events to the game: the virtual keys over the keyboard, the controller
// and the mouse, the release gate, the player controls' camera-control calls, dialog mode, input
// monitoring, and a frame without a key going down that allocates nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <cstdlib>
#include <new>

#include "app/Game.h"
#include "app/InputState.h"
#include "app/KeyBindings.h"
#include "app/UserInterfaceLayer.h"
#include "properties/GameFeel.h"
#include "properties/GlobalFeel.h"
#include "render/InGameConsole.h"
#include "support/FakeCounter.h"
#include "support/FeelSandbox.h"
#include "ui/LEUserInterfaceElement.h"
#include "ui/LEUserInterfaceScreen.h"
#include "app/InputTestSupport.h"
#include "world/manager/ObjectManager.h"

#include "support/AllocationCounter.h"

namespace {

using test_support::InputWindow;
using test_support::RecordingControl;
using test_support::RecordingPlayer;
using test_support::VirtualPad;

// Stands in for the state of the player that the controls ask for through gReadPlayerControlState.
// A test changes a field and the next ApplyPlayerControls sees it; SetUp puts the start values
// back, so no change reaches another test.
sPlayerControlState gPlayerState = {0, true, true, false};
sPlayerControlState ReadTestPlayer(const CBaseCharacterObject*) { return gPlayerState; }

// The game in play (control mode 0) with an empty world, its input devices open and a camera
// controller that records; keys arrive as SDL events through a window.
class PlayerInput : public test_support::FeelSandbox {
 protected:
  // The order matters: the world, the recorder and the state hook are in place before the first
  // Frame runs the controls, and the window exists before the input devices are opened.
  void SetUp() override {
    FeelSandbox::SetUp();
    gObjectManager = &World;
    SavedControl = gGame.Control;
    gGame.Control = &Control;
    gGame.displayWidth = 640;
    gGame.displayHeight = 480;
    gGame.StartRequested = false;
    gGame.Reset();
    gGame.ControllerState = gGame.PrevControllerState = sControllerState{};
    // Half a second per frame gives the look deltas round numbers: a sensitivity of 10 turns by 5.
    gGame.CurrentFrameElapsedTime = 0.5f;
    gUserInterfaceLayer.GameRunning = true;
    gPlayerState = {0, true, true, false};
    gReadPlayerControlState = ReadTestPlayer;
    Window = std::make_unique<InputWindow>();
    ASSERT_TRUE(gGame.InitDirectInput());
    Frame();  // every key is up: the release gate lets them all count
  }

  // Keys and button are let go and pumped while the window still exists. Then the window and the
  // devices go, and a last poll runs on cleared states so that the next test does not start with
  // this one's input.
  void TearDown() override {
    for (SDL_Scancode key : Held) InputWindow::Key(key, false);
    InputWindow::Button(SDL_BUTTON_LEFT, false);
    InputWindow::Pump();
    Window.reset();
    gGame.ReleaseDirectInput();
    gGame.Reset();
    gGame.ControllerState = gGame.PrevControllerState = sControllerState{};
    gGame.PollInput();
    gGame.Control = SavedControl;
    gReadPlayerControlState = Saved;
    gUserInterfaceLayer.GameRunning = false;
    gObjectManager = nullptr;
    FeelSandbox::TearDown();
  }

  // The key is noted in Held, so TearDown lets it go even when a failed assertion ends the test
  // early. The game sees the event only once a Frame has pumped and polled.
  void Press(SDL_Scancode key) {
    Held.push_back(key);
    InputWindow::Key(key, true);
  }
  void Release(SDL_Scancode key) { InputWindow::Key(key, false); }

  // One frame's input: the window's messages, the poll, the player controls.
  void Frame() {
    // Emptied first, so that after a Frame the recorder holds this frame's calls alone and a count
    // of 0 means that this frame made none.
    Control.Calls.clear();
    InputWindow::Pump();
    gGame.PollInput();
    gGame.ApplyPlayerControls();
  }

  // True while the key is down; wasUp receives whether it was up in the frame before. Both
  // together mean a new press.
  static bool Down(int key, bool* wasUp) { return CInputState::GetKey(key, wasUp); }

  // gObjectManager points at this member, so TearDown clears that pointer before the fixture is
  // destroyed.
  CObjectManager World;
  RecordingControl Control;
  CGameControl* SavedControl = nullptr;
  // Read when the fixture is constructed, which is before SetUp installs ReadTestPlayer, so it
  // holds the reader to put back.
  sPlayerControlState (*Saved)(const CBaseCharacterObject*) = gReadPlayerControlState;
  std::unique_ptr<InputWindow> Window;
  std::vector<SDL_Scancode> Held;
};

TEST_F(PlayerInput, KeyboardAndMouseEventsReachTheVirtualKeys) {
  Press(SDL_SCANCODE_W);
  Press(SDL_SCANCODE_KP_0);
  InputWindow::Button(SDL_BUTTON_LEFT, true);
  Frame();
  EXPECT_EQ(gGame.Keys[0x11], 0x80) << "the scan-code byte of W";
  EXPECT_EQ(gGame.Keys[0x52], 0x80) << "the scan-code byte of numeric-pad 0";

  const struct {
    int key;
    bool down;
    bool wasUp;
  } pressed[] = {
      {23, true, true},    // "W"
      {42, true, true},    // "NUMPAD 0"
      {141, true, true},   // "MOUSE KEY 0"
      {142, false, true},  // "MOUSE KEY 1"
      {1, false, true},    // "A"
      {0, false, false},   // "(none)"
      {200, false, false},  // no such key
      {-1, false, false},
      {0x10000 + 23, true, true},  // only the low 16 bits count
  };
  for (const auto& c : pressed) {
    // Starts as the opposite of what is expected, so a GetKey that leaves wasUp unwritten fails
    // the check.
    bool wasUp = !c.wasUp;
    EXPECT_EQ(Down(c.key, &wasUp), c.down) << c.key;
    EXPECT_EQ(wasUp, c.wasUp) << c.key;
  }

  Frame();  // held: down, and no longer up before
  bool wasUp = true;
  EXPECT_TRUE(Down(23, &wasUp));
  EXPECT_FALSE(wasUp);
  Release(SDL_SCANCODE_W);
  InputWindow::Button(SDL_BUTTON_LEFT, false);
  Frame();
  EXPECT_FALSE(Down(23, &wasUp));
  // On the frame of the release the button is up but was down before, so both answers are false.
  EXPECT_FALSE(Down(141, &wasUp));
  EXPECT_FALSE(wasUp);
}

// The states are written straight into gGame and read without a Frame, so no poll comes between. A
// direction goes by the sign of its axis alone: a Y of -1 is already down.
TEST_F(PlayerInput, ControllerButtonsAndDirectionsComeFromItsState) {
  sControllerState& now = gGame.ControllerState;
  sControllerState& before = gGame.PrevControllerState;
  const struct {
    int key;
    int32_t x, y, previousX, previousY;
    uint8_t button3, previousButton3;
    bool down, wasUp;
  } cases[] = {
      {108, 0, 0, 0, 0, 0x80, 0, true, true},          // "JOYPAD KEY 3" pressed
      {108, 0, 0, 0, 0, 0x80, 0x80, true, false},      // held
      {108, 0, 0, 0, 0, 0, 0x80, false, false},        // released
      {137, 0, 5000, 0, 0, 0, 0, true, true},          // "JOYPAD UP" is a positive Y
      {138, 0, 5000, 0, 0, 0, 0, false, true},         // "JOYPAD DOWN"
      {138, 0, -1, 0, -300, 0, 0, true, false},        // held down
      {139, -10, 0, 0, 0, 0, 0, true, true},           // "JOYPAD LEFT"
      {140, -10, 0, 20, 0, 0, 0, false, false},        // "JOYPAD RIGHT", was right before
  };
  gGame.ControlMode = 2;  // outside play the release gate does not apply
  for (const auto& c : cases) {
    // Both states are cleared, so only the fields that the case names differ from rest.
    now = before = sControllerState{};
    now.X = c.x;
    now.Y = c.y;
    before.X = c.previousX;
    before.Y = c.previousY;
    now.Buttons[3] = c.button3;
    before.Buttons[3] = c.previousButton3;
    bool wasUp = !c.wasUp;
    EXPECT_EQ(Down(c.key, &wasUp), c.down) << c.key;
    EXPECT_EQ(wasUp, c.wasUp) << c.key;
  }
}

TEST_F(PlayerInput, AVirtualControllerDrivesTheVirtualKeys) {
  // SetUp opened the devices before the pad existed. They are closed and opened again once it is
  // attached, so that InitDirectInput can find it.
  gGame.ReleaseDirectInput();
  VirtualPad pad;
  ASSERT_GE(pad.Index, 0) << SDL_GetError();
  ASSERT_TRUE(gGame.InitDirectInput());
  ASSERT_TRUE(gGame.ControllerDevice);
  gGame.ControlMode = 2;
  pad.Button(SDL_CONTROLLER_BUTTON_A, true);
  pad.Axis(SDL_CONTROLLER_AXIS_LEFTY, 32767);
  Frame();
  bool wasUp = false;
  EXPECT_TRUE(Down(105, &wasUp)) << "JOYPAD KEY 0";
  EXPECT_TRUE(wasUp);
  EXPECT_TRUE(Down(137, &wasUp)) << "JOYPAD UP";
  EXPECT_FALSE(Down(106, &wasUp));
  pad.Axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
  Frame();
  EXPECT_FALSE(Down(137, &wasUp));
  EXPECT_FALSE(wasUp);
}

TEST_F(PlayerInput, AKeyHeldThroughADialogActsOnlyAfterItIsReleasedAndPressedAgain) {
  Press(SDL_SCANCODE_W);
  Frame();
  EXPECT_TRUE(Control.Has("AddWalkDirection", 0, -1));

  // From here W is still physically down, but the gate keeps it from counting until a poll has
  // seen it up.
  CInputState::ClearExtraKeys();  // the dialog camera switch
  for (int i = 0; i < 2; i++) {
    Frame();
    EXPECT_FALSE(Control.Has("AddWalkDirection", 0, -1)) << "still held from before the switch";
  }
  // The frame with the key up opens the gate and walks nowhere itself; only the press after it
  // walks.
  Release(SDL_SCANCODE_W);
  Frame();
  EXPECT_EQ(Control.Count("AddWalkDirection"), 0);
  Press(SDL_SCANCODE_W);
  Frame();
  EXPECT_TRUE(Control.Has("AddWalkDirection", 0, -1));
}

TEST_F(PlayerInput, WalkAndTurnKeysGiveWalkDirectionsAndLookDeltas) {
  gGameFeel->Camera_keys_sensitivity = 10;
  const struct {
    SDL_Scancode key;
    RecordingControl::Call call;
  } cases[] = {
      {SDL_SCANCODE_W, {"AddWalkDirection", 0, -1}},
      {SDL_SCANCODE_S, {"AddWalkDirection", 0, 1}},
      {SDL_SCANCODE_A, {"AddWalkDirection", -1, 0}},
      {SDL_SCANCODE_D, {"AddWalkDirection", 1, 0}},
      {SDL_SCANCODE_LEFT, {"AddLookDelta", 0, 5}},    // 0.5 s x 10
      {SDL_SCANCODE_RIGHT, {"AddLookDelta", 0, -5}},
  };
  for (const auto& c : cases) {
    Press(c.key);
    Frame();
    // Looks for the call among the frame's calls instead of comparing the whole list, since the
    // controls may make others in the same frame.
    EXPECT_THAT(Control.Calls, testing::Contains(c.call)) << c.call.Name;
    // The frame after the release lets the controls see the key up, so no key of one case is still
    // down in the next.
    Release(c.key);
    Frame();
  }
}

TEST_F(PlayerInput, WithTurnsOnTheStickTheStrafeModifierMakesTheXAxisStrafe) {
  gGameFeel->Analog_joystick = 1;  // "Fwd/bkwd + Turns"
  // Written before the Frame, whose poll has to leave it as it is for the controls to read it.
  // 10000 is full deflection.
  gGame.ControllerState.X = 10000;
  Frame();
  EXPECT_TRUE(Control.Has("AddLookDelta", -0.5f, 0)) << "X turns";
  EXPECT_TRUE(Control.Has("AddWalkDirection", 0, 0));

  Press(SDL_SCANCODE_KP_0);  // the default strafe modifier
  Frame();
  // The modifier moves the same deflection from turning to walking: 10000 becomes a sideways 1,
  // and the look delta disappears.
  EXPECT_TRUE(Control.Has("AddWalkDirection", 1, 0)) << "X strafes";
  EXPECT_EQ(Control.Count("AddLookDelta"), 0);
  EXPECT_TRUE(Control.Has("SetInputFlags", 0x200, 0)) << "full deflection runs";
}

// "Fwd/bkwd + Strafe": both axes walk; nothing below the sneak threshold (after the turn
// threshold), full deflection and running from the run threshold on.
TEST_F(PlayerInput, TheStickWalksBetweenTheSneakAndTheRunThreshold) {
  gGameFeel->Analog_joystick = 2;
  gGameFeel->Analog_sneak_threshold = 0.25f;
  gGameFeel->Analog_run_threshold = 0.75f;
  gGameFeel->Analog_turn_threshold = 0.3f;
  // Axis values are divided by 10000 before they meet the thresholds: -2000 is 0.2, under 0.25,
  // and -2800 is 0.28, under 0.3. Between the turn and run thresholds the value passes unscaled,
  // so 5000 walks at 0.5. From 0.75 on it jumps to full, so -8000 gives -1 and not -0.8.
  const struct {
    int32_t x, y;
    float walkX, walkZ;
    bool runs;
  } cases[] = {
      {0, -2000, 0, 0, false},         // below the sneak threshold
      {0, -2800, 0, 0, false},         // above it, but below the turn threshold
      {5000, -4000, 0.5f, -0.4f, false},
      {-8000, 0, -1, 0, true},
      {0, 7500, 0, 1, true},           // the run threshold itself runs
  };
  for (const auto& c : cases) {
    gGame.ControllerState.X = c.x;
    gGame.ControllerState.Y = c.y;
    Frame();
    EXPECT_TRUE(Control.Has("AddWalkDirection", c.walkX, c.walkZ)) << c.x << ", " << c.y;
    EXPECT_EQ(Control.Has("SetInputFlags", 0x200, 0), c.runs) << c.x << ", " << c.y;
    EXPECT_EQ(Control.Count("AddLookDelta"), 0);
  }
}

TEST_F(PlayerInput, AnAutorepeatingWeaponActsEveryFrameAndAnyOtherOnlyOnThePress) {
  RecordingPlayer player;
  // The world is given the address of a local, so the player has to be taken out again before the
  // test returns.
  World.AddObjectToPlayerCharactersList(&player);
  for (bool autorepeat : {true, false}) {
    gPlayerState.WeaponAutorepeat = autorepeat;
    InputWindow::Button(SDL_BUTTON_LEFT, true);  // the default action key
    Frame();
    EXPECT_TRUE(Control.Has("SetInputValue", 1, 0)) << autorepeat;
    // The button stays down through these frames, so only autorepeat can repeat the action.
    for (int i = 0; i < 3; i++) {
      Frame();
      EXPECT_EQ(Control.Has("SetInputValue", 1, 0), autorepeat) << autorepeat;
    }
    InputWindow::Button(SDL_BUTTON_LEFT, false);
    // A frame with the button up makes the click of the second round a new press.
    Frame();
  }
  World.RemoveObjectFromPlayerCharactersList(&player);
}

TEST_F(PlayerInput, TheScreenshotKeyAsksForOneScreenshot) {
  // A value left from earlier, to show that the key sets the counter back to 0.
  gGame.TgaSeriesCounter = 7;
  Press(SDL_SCANCODE_F4);
  Frame();
  EXPECT_EQ(gGame.ScreenshotsPending, 1);
  EXPECT_EQ(gGame.TgaSeriesCounter, 0);
  // Cleared by hand, so that a second request from the key still held would show.
  gGame.ScreenshotsPending = 0;
  Frame();
  EXPECT_EQ(gGame.ScreenshotsPending, 0) << "only when newly pressed";
}

TEST_F(PlayerInput, AControllerButtonBoundToJumpActsInPlay) {
  RecordingPlayer player;
  World.AddObjectToPlayerCharactersList(&player);
  gGameFeel->Jump = 105;  // "JOYPAD KEY 0"
  gGame.ControllerState.Buttons[0] = 0x80;
  gGame.PrevControllerState.Buttons[0] = 0;
  // Called without a Frame: a poll could replace the previous state set above, and with it the new
  // press.
  gGame.ApplyPlayerControls();
  EXPECT_TRUE(Control.Has("SetInputFlags", 0x40, 0));

  // Neither controller state has changed, so the button still counts as newly pressed and the
  // switch alone makes the difference.
  gPlayerState.Jump = false;
  Control.Calls.clear();
  gGame.ApplyPlayerControls();
  EXPECT_FALSE(Control.Has("SetInputFlags", 0x40, 0)) << "the player's jump switch is off";
  World.RemoveObjectFromPlayerCharactersList(&player);
}

TEST_F(PlayerInput, ThePlayersControlStateSelectsTheInputFlags) {
  RecordingPlayer player;
  World.AddObjectToPlayerCharactersList(&player);
  // Indexed by ControlState. The flags are compared as a whole, so an extra bit fails as well as a
  // missing one.
  const uint32_t flags[] = {0, 0x100, 0x110, 0x20};
  for (int state = 0; state < 4; state++) {
    gPlayerState.ControlState = state;
    gPlayerState.Run = false;
    // Cleared for each state, so that flags set for the one before cannot enter the comparison.
    Control.Input.Flags = 0;
    Frame();
    EXPECT_EQ(Control.Input.Flags, flags[state]) << state;
  }
  World.RemoveObjectFromPlayerCharactersList(&player);
}

TEST_F(PlayerInput, AScreenReadsAKeyHeldThroughItsResetAsUpUntilReleased) {
  constexpr int kKeyW = 23;
  CLEUserInterfaceScreen screen;
  screen.SetTag(nullptr);
  // Key 0 stands for no key and never reads as down.
  EXPECT_FALSE(screen.KeyPressed(0));
  Press(SDL_SCANCODE_W);
  Frame();
  EXPECT_TRUE(screen.KeyPressed(kKeyW));
  EXPECT_TRUE(screen.KeyPressedForTheFirstTime(kKeyW));
  Frame();
  EXPECT_FALSE(screen.KeyPressedForTheFirstTime(kKeyW));

  // The screen now hides W, though the game still has it as down. It reads as up until a frame has
  // seen it released.
  screen.ResetKeyboard();
  for (int i = 0; i < 2; i++) {
    Frame();
    EXPECT_FALSE(screen.KeyPressed(kKeyW)) << "held since the reset";
    EXPECT_FALSE(screen.KeyReleasedForTheFirstTime(kKeyW));
  }
  Release(SDL_SCANCODE_W);
  Frame();
  EXPECT_FALSE(screen.KeyPressed(kKeyW));
  // The release is still reported once, although the screen has read the key as up since the
  // reset.
  EXPECT_TRUE(screen.KeyReleasedForTheFirstTime(kKeyW));
  Frame();
  EXPECT_FALSE(screen.KeyReleasedForTheFirstTime(kKeyW));
  Press(SDL_SCANCODE_W);
  Frame();
  EXPECT_TRUE(screen.KeyPressed(kKeyW));
  EXPECT_TRUE(screen.KeyPressedForTheFirstTime(kKeyW));
}

TEST_F(PlayerInput, TheCurrentScreensMouseTakesTheMovementsAndButtons) {
  gGameFeel->Invert_mouse = 0;
  CLEUserInterfaceScreen screen;
  screen.SetTag(nullptr);
  // Covers the whole 1024 by 768 area of the screen, so the element is under the cursor wherever
  // it stands.
  CLEUserInterfaceElement element(0, 0, 1024, 768);
  element.SetTag(nullptr);
  screen.Add(&element);
  gGame.CurrentScreen = &screen;
  // Off, the movement turns the camera.
  gGame.OnMouseMove(0, 330, 230);
  // The vertical part of the move: 240 - 230 = 10.
  EXPECT_TRUE(Control.Has("AddMouseDelta", 10, 0));
  Control.Calls.clear();
  screen.EnableMouse(true);
  gGame.OnMouseMove(0, 160, 120);  // a quarter of 640 by 480
  EXPECT_TRUE(Control.Calls.empty());
  // Window pixels are scaled to the screen's own 1024 by 768: 160 / 640 * 1024 = 256 and 120 / 480
  // * 768 = 192.
  EXPECT_EQ(screen.GetCursorPosition().x, 256);
  EXPECT_EQ(screen.GetCursorPosition().y, 192);
  EXPECT_EQ(screen.HoveredElement, &element);
  gGame.OnLeftButtonDown(0, 160, 120);
  EXPECT_EQ(screen.PressedElement, &element);
  gGame.OnLeftButtonUp(0, 160, 120);
  EXPECT_EQ(screen.LeftDown, 0);
  gGame.CurrentScreen = nullptr;

  // A screen destroyed while current is current no more.
  auto* gone = new CLEUserInterfaceScreen;
  gone->SetTag(nullptr);
  gGame.AddInterfaceScreen(gone, true);
  delete gone;
  // The destructor has to clear the game's pointer, or this would return freed memory.
  EXPECT_EQ(gGame.GetCurrentScreen(), nullptr);
}

TEST_F(PlayerInput, MouseMovesTurnTheCameraFromTheCentre) {
  gGameFeel->Invert_mouse = 0;
  gGame.OnMouseMove(0, 330, 230);  // the centre is (320, 240)
  // The first argument is the vertical move and the second the horizontal, each in a call of its
  // own and both with the sign turned: 240 - 230 = 10 and 320 - 330 = -10.
  EXPECT_TRUE(Control.Has("AddMouseDelta", 10, 0));
  EXPECT_TRUE(Control.Has("AddMouseDelta", 0, -10));
  Control.Calls.clear();
  gGame.OnMouseMove(0, 320, 240);
  EXPECT_TRUE(Control.Calls.empty());
  gGameFeel->Invert_mouse = 1;
  gGame.OnMouseMove(0, 320, 250);
  // Inverting keeps the sign of the vertical move: 250 - 240 = 10, where the plain setting would
  // give -10.
  EXPECT_TRUE(Control.Has("AddMouseDelta", 10, 0));
}

TEST_F(PlayerInput, InDialogModeOnlyTheScreenshotKeyCountsAndThePlayerStands) {
  test_support::FakeCounter clock;
  RecordingPlayer player;
  World.AddObjectToPlayerCharactersList(&player);
  gGame.SetRunning(true);
  gGame.GLContextSlot = -1;
  gGame.ControlMode = 1;
  Press(SDL_SCANCODE_W);
  Press(SDL_SCANCODE_F4);
  // Only pumped, not polled: FrameStep below does the frame's polling itself.
  InputWindow::Pump();
  Control.Calls.clear();
  // The fake clock moves 20 ms on, so FrameStep has a known time step instead of the machine's.
  clock.Advance(0.02);
  gGame.FrameStep();
  EXPECT_EQ(gGame.ScreenshotsPending, 1);
  EXPECT_TRUE(Control.Calls.empty()) << "no player control in dialog mode";
  // The player is sent one movement of zero and not left without any, which is what makes him
  // stand.
  ASSERT_EQ(player.Movements.size(), 1u);
  EXPECT_EQ(player.Movements[0].x, 0);
  EXPECT_EQ(player.Movements[0].y, 0);
  EXPECT_EQ(player.Movements[0].z, 0);
  gGame.SetRunning(false);
  World.RemoveObjectFromPlayerCharactersList(&player);
}

// -1 means that no key has been reported; the callback overwrites it with the key's number.
int gMonitored = -1;
void MonitorKey(int32_t key) { gMonitored = key; }

TEST_F(PlayerInput, InputMonitoringReportsTheFirstNewKeyAndClearsTheTables) {
  gGame.ControlMode = 2;
  gGame.MonitorCallback = MonitorKey;
  gGame.StartMonitorInput("");
  Frame();
  EXPECT_TRUE(gGame.MonitorActive) << "no key yet: still armed";
  Press(SDL_SCANCODE_E);
  Press(SDL_SCANCODE_W);
  Frame();
  // Both keys are new in the same frame, and the lower number is reported: 5 for E before 23 for
  // W.
  EXPECT_EQ(gMonitored, 5) << "\"E\" comes before \"W\" in the scan";
  EXPECT_FALSE(gGame.MonitorActive);
  // W is still held, yet its byte is 0: the report empties the table, so the keys of the answer do
  // not act as game keys too.
  EXPECT_EQ(gGame.Keys[0x11], 0);

  // The click that armed it is not the answer. (Keys still held after the clear would count as
  // new: they are let go first.)
  Release(SDL_SCANCODE_E);
  Release(SDL_SCANCODE_W);
  Frame();
  gMonitored = -1;
  // Marks the coming click as already used. The frame clears the mark, reports nothing and stays
  // armed for the next key.
  gUserInterfaceLayer.ClickConsumed = true;
  gGame.StartMonitorInput("");
  InputWindow::Button(SDL_BUTTON_LEFT, true);
  Frame();
  EXPECT_TRUE(gGame.MonitorActive);
  EXPECT_FALSE(gUserInterfaceLayer.ClickConsumed);
  gGame.MonitorActive = false;
  gGame.MonitorCallback = nullptr;
}

TEST_F(PlayerInput, AMonitoringFunctionMustBeAName) {
  gGame.StartMonitorInput("gUI:OnKey");
  ASSERT_NE(gGame.MonitorFunction, nullptr);
  EXPECT_STREQ(gGame.MonitorFunction, "gUI:OnKey");
  for (const char* bad : {"os.exit() --", "f(1)", "a..b", "1abc", "name "}) {
    gGame.StartMonitorInput(bad);
    // A rejected text leaves no function to call, but the monitoring is armed all the same.
    EXPECT_EQ(gGame.MonitorFunction, nullptr) << bad;
    EXPECT_TRUE(gGame.MonitorActive);
  }
  gGame.MonitorActive = false;
}

TEST_F(PlayerInput, AFrameWithoutAKeyGoingDownAllocatesNothing) {
  gGame.Control = SavedControl;  // the recorder keeps a list
  CKeyBindings bindings;
  // W is bound and held but not newly pressed during the count, so ProcessKeys runs over a real
  // binding without having to carry it out.
  bindings.Bind("bind w x = 1");
  Press(SDL_SCANCODE_W);
  InputWindow::Button(SDL_BUTTON_LEFT, true);
  Frame();
  // Pumped before the count starts, so that allocations made while handling window messages are
  // not charged to the frame's own work.
  InputWindow::Pump();
  gAllocations = 0;
  gCountAllocations = true;
  for (int i = 0; i < 5; i++) {
    gGame.PollInput();
    gGame.ApplyPlayerControls();
    bindings.ProcessKeys(gGame.Keys, gGame.PrevKeys);
    // Empties what the frame's controls have gathered, so the deltas do not pile up over the five
    // rounds.
    gGame.Control->ClearDeltas();
  }
  // Switched off before the check, whose own allocations must not count.
  gCountAllocations = false;
  EXPECT_EQ(gAllocations.load(), 0);
}

}  // namespace
