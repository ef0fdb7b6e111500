/*
 * Checks three helpers of the main window against tables of cases: the command line's tokens, the
 * wheel's notches and the place of a centred window. The first two compare literal inputs with
 * literal results. The third works out its expectation from the screen it runs on, so it holds at
 * other resolutions too, and it changes gGame.FullScreen, which it leaves true.
 */
#include "app/MainWindow.h"

#include <gtest/gtest.h>

#include "app/Game.h"

namespace {

struct CommandLineCase {
  const char* commandLine;
  bool fullScreen;
  bool consoleAllowed;
};

TEST(CommandLine, TokensSelectWindowAndConsole) {
  const CommandLineCase cases[] = {
      {"/window/console", false, true},
      {"WINDOW", false, false},
      {"Console", true, true},
      {"\twindow  console\t", false, true},
      {"windowed consoles -window", true, false},  // only whole tokens count
      {"", true, false},
      {nullptr, true, false},
  };
  for (const CommandLineCase& c : cases) {
    // Both start at the values expected for an empty or null command line, so a row with another
    // value shows that a token was read.
    bool fullScreen = true, consoleAllowed = false;
    ReadCommandLine(c.commandLine, &fullScreen, &consoleAllowed);
    EXPECT_EQ(fullScreen, c.fullScreen) << (c.commandLine ? c.commandLine : "(null)");
    EXPECT_EQ(consoleAllowed, c.consoleAllowed) << (c.commandLine ? c.commandLine : "(null)");
  }
}

TEST(MouseWheel, WholeNotchesTruncateTowardZero) {
  const struct {
    int16_t delta;
    float notches;
  } cases[] = {{120, 1}, {119, 0}, {-119, 0}, {-240, -2}, {-359, -2}, {360, 3}, {0, 0}};
  for (const auto& c : cases) {
    // The signed delta travels as 16 bits in the high word: -119 becomes 0xFF89 and must be read
    // back as signed to give 0 notches.
    WPARAM wParam = MAKEWPARAM(MK_LBUTTON, uint16_t(c.delta));
    EXPECT_EQ(WheelNotches(wParam), c.notches) << c.delta;
  }
}

TEST(CenteredWindowRect, CentresOnThePrimaryScreenWithIntegerHalves) {
  const int screenWidth = Sys_GetScreenWidth();
  const int screenHeight = Sys_GetScreenHeight();
  const struct {
    // The third size is 977 wider than the screen: its left edge is -977 / 2 = -488, where
    // rounding down would give -489.
    int width, height;
  } sizes[] = {{640, 480}, {641, 481}, {screenWidth + 977, 10}, {1, 1}};
  for (bool fullScreen : {true, false}) {
    gGame.FullScreen = fullScreen;
    for (const auto& s : sizes) {
      uint32_t style = 0;
      RECT rect = CenteredWindowRect(s.width, s.height, &style);
      // C++ division truncates toward zero, as the placement rule asks, also for windows larger
      // than the screen.
      EXPECT_EQ(rect.left, (screenWidth - s.width) / 2);
      EXPECT_EQ(rect.top, (screenHeight - s.height) / 2);
      EXPECT_EQ(rect.right - rect.left, s.width);
      EXPECT_EQ(rect.bottom - rect.top, s.height);
      EXPECT_EQ(style, fullScreen ? 0x96000000u : 0x96C80000u);
    }
  }
  gGame.FullScreen = true;
}

}  // namespace
