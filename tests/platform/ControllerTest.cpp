// The game controller as the platform reads it: a virtual SDL controller's sticks, buttons and
// pad, scaled to the joystick state record with the dead zone and the saturation.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/Platform.h"

namespace {

class VirtualController : public testing::Test {
 protected:
  void SetUp() override {
    // The test window never has the focus: controller events must still count.
    setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
    ASSERT_TRUE(Sys_StartInput());
    Index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                      SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(Index, 0) << SDL_GetError();
    SysControllerInfo info = {};
    ASSERT_TRUE(Sys_OpenController(&info));
    EXPECT_GT(info.buttons, 0);
    Device = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(Index));
    ASSERT_NE(Device, nullptr);
  }
  void TearDown() override {
    Sys_StopInput();
    if (Index >= 0) SDL_JoystickDetachVirtual(Index);
  }

  sControllerState Read() {
    sControllerState state;
    std::memset(&state, 0x55, sizeof state);
    EXPECT_TRUE(Sys_ReadController(&state));
    return state;
  }

  int Index = -1;
  SDL_Joystick* Device = nullptr;
};

TEST_F(VirtualController, SticksButtonsAndPadReachTheStateRecord) {
  SDL_JoystickSetVirtualAxis(Device, SDL_CONTROLLER_AXIS_LEFTY, 32767);
  SDL_JoystickSetVirtualAxis(Device, SDL_CONTROLLER_AXIS_LEFTX, -32768);
  SDL_JoystickSetVirtualAxis(Device, SDL_CONTROLLER_AXIS_RIGHTX, 16384);
  SDL_JoystickSetVirtualButton(Device, SDL_CONTROLLER_BUTTON_B, 1);
  SDL_JoystickSetVirtualButton(Device, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 1);
  const sControllerState state = Read();
  EXPECT_EQ(state.Y, 10000);
  EXPECT_EQ(state.X, -10000);
  EXPECT_EQ(state.Rx, 5000);
  EXPECT_EQ(state.Buttons[SDL_CONTROLLER_BUTTON_A], 0);
  EXPECT_EQ(state.Buttons[SDL_CONTROLLER_BUTTON_B], 0x80);
  EXPECT_EQ(state.POV[0], 9000u);
  EXPECT_EQ(state.POV[1], 0xFFFFFFFFu);
  for (uint8_t byte : state.Reserved) ASSERT_EQ(byte, 0);
}

// X and Y pass through the dead zone and the saturation; the other axes are read as they are.
TEST_F(VirtualController, DeadZoneAndSaturationShapeTheMainStick) {
  ASSERT_TRUE(Sys_SetControllerAxisResponse(1000, 9000));
  const struct {
    int16_t raw;
    int32_t x;   // through dead zone and saturation
    int32_t rx;  // only scaled
  } cases[] = {
      {0, 0, 0},           {3276, 0, 999},         // inside the dead zone (10 %)
      {16384, 5000, 5000}, {-16384, -5000, -5000},  // halfway between dead zone and saturation
      {29490, 10000, 8999}, {-32768, -10000, -10000},  // from the saturation (90 %) on
  };
  for (const auto& c : cases) {
    SDL_JoystickSetVirtualAxis(Device, SDL_CONTROLLER_AXIS_LEFTX, c.raw);
    SDL_JoystickSetVirtualAxis(Device, SDL_CONTROLLER_AXIS_RIGHTX, c.raw);
    const sControllerState state = Read();
    EXPECT_NEAR(state.X, c.x, 2) << c.raw;
    EXPECT_EQ(state.Rx, c.rx) << c.raw;
  }
}

TEST_F(VirtualController, ADetachedControllerIsNotReadAndLeavesTheRecordAlone) {
  SDL_JoystickDetachVirtual(Index);
  Index = -1;
  sControllerState state;
  std::memset(&state, 0x55, sizeof state);
  EXPECT_FALSE(Sys_ReadController(&state));
  EXPECT_EQ(state.X, 0x55555555);
}

}  // namespace
