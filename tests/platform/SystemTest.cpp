// The small system services: the log sink, the performance counter, message boxes without a
// display, and display settings where the display cannot change.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/Platform.h"
#include "platform/PlatformTestWindow.h"

namespace {

using platform_test::TestWindow;

std::vector<std::pair<int, std::string>> gLogged;
void Capture(int kind, const char* text) { gLogged.emplace_back(kind, text); }

class CapturedLog : public ::testing::Test {
 protected:
  void SetUp() override {
    gLogged.clear();
    Sys_SetLogHandler(&Capture);
  }
  void TearDown() override { Sys_SetLogHandler(nullptr); }
};

TEST_F(CapturedLog, FormatsAnyLength) {
  Sys_Log(0, "%s %d", "plain", 7);
  std::string longText(3000, 'x');
  Sys_Log(1, "<%s>", longText.c_str());
  ASSERT_EQ(gLogged.size(), 2u);
  EXPECT_EQ(gLogged[0], std::make_pair(0, std::string("plain 7")));
  EXPECT_EQ(gLogged[1].first, 1);
  EXPECT_EQ(gLogged[1].second, "<" + longText + ">");
}

TEST_F(CapturedLog, MessageBoxWithoutDialogsLogsAndAnswersTheDefault) {
  // The test environment forbids dialogs; the answers must come back at once.
  ASSERT_FALSE(Sys_CanShowDialogs());
  struct Case {
    UINT flags;
    int kind;
    int answer;
  };
  const Case cases[] = {
      {MB_OK | MB_ICONERROR, 1, IDOK},
      {MB_OK | MB_ICONWARNING, 2, IDOK},
      {MB_OKCANCEL | MB_ICONINFORMATION, 1, IDOK},
      {MB_YESNO | MB_ICONQUESTION, 1, IDYES},
      {MB_YESNO | MB_ICONWARNING | MB_SYSTEMMODAL, 2, IDYES},
  };
  for (const Case& c : cases) {
    gLogged.clear();
    EXPECT_EQ(Sys_MessageBox(nullptr, "Cannot start game", "Warning", c.flags), c.answer);
    ASSERT_EQ(gLogged.size(), 1u);
    EXPECT_EQ(gLogged[0].first, c.kind) << "flags 0x" << std::hex << c.flags;
    EXPECT_EQ(gLogged[0].second, "Warning: Cannot start game");
  }
}

TEST(PerformanceCounter, CountsNanosecondsAcrossASleep) {
  EXPECT_EQ(Sys_QueryPerformanceFrequency(), 1000000000);
  int64_t before = Sys_QueryPerformanceCounter();
  Sys_Sleep(20);
  int64_t elapsed = Sys_QueryPerformanceCounter() - before;
  EXPECT_GE(elapsed, 20000000);
  EXPECT_LT(elapsed, 2000000000);
}

TEST(IntervalCounter, NeverGoesBackAndKeepsPaceWithThePerformanceCounter) {
  // Reads in a tight row: a reading converted with a wrong origin or a rate overflow would step
  // back somewhere in it.
  int64_t last = Sys_QueryIntervalCounter();
  for (int i = 0; i < 200000; ++i) {
    const int64_t now = Sys_QueryIntervalCounter();
    ASSERT_GE(now, last) << "reading " << i;
    last = now;
  }
  // Both counters bracket the same sleep; the interval counter's share of it must match within
  // what two readings on a loaded machine may differ (the brackets), not within its rate error.
  // A rate wrong by a factor (ticks taken for nanoseconds on a 3 GHz processor) is far outside.
  const int64_t outerStart = Sys_QueryPerformanceCounter();
  const int64_t start = Sys_QueryIntervalCounter();
  const int64_t innerStart = Sys_QueryPerformanceCounter();
  Sys_Sleep(50);
  const int64_t innerEnd = Sys_QueryPerformanceCounter();
  const int64_t end = Sys_QueryIntervalCounter();
  const int64_t outerEnd = Sys_QueryPerformanceCounter();
  const int64_t slack = 100000 + (outerEnd - outerStart) / 1000;  // 0.1 ms plus 0.1 %
  EXPECT_GE(end - start, innerEnd - innerStart - slack);
  EXPECT_LE(end - start, outerEnd - outerStart + slack);
  // Its readings start near the performance counter's, so a log of both stays readable: within
  // 50 ms of the bracket around its reading, not of one neighbour, as a loaded machine may stop
  // the thread for longer than that between two readings.
  EXPECT_GT(end, innerEnd - 50000000) << "the interval counter is far off";
  EXPECT_LT(end, outerEnd + 50000000) << "the interval counter is far off";
  std::printf("interval counter: %s\n",
              Sys_IntervalCounterIsTimeStamp() ? "time stamps" : "the performance counter");
}

TEST_F(CapturedLog, DisplaySettingsReportTheCurrentModeAndRefuseImpossibleOnes) {
  DEVMODE current = {};
  ASSERT_TRUE(Sys_EnumDisplaySettings(ENUM_CURRENT_SETTINGS, &current));
  EXPECT_EQ(current.dmSize, 148);
  EXPECT_GT(current.dmPelsWidth, 0u);
  EXPECT_GT(current.dmPelsHeight, 0u);
  EXPECT_TRUE(current.dmBitsPerPel == 16 || current.dmBitsPerPel == 32) << current.dmBitsPerPel;
  EXPECT_EQ(Sys_GetScreenWidth(), int(current.dmPelsWidth));
  EXPECT_EQ(Sys_GetScreenHeight(), int(current.dmPelsHeight));
  DEVMODE first = {};
  EXPECT_TRUE(Sys_EnumDisplaySettings(0, &first));
  DEVMODE none = {};
  EXPECT_FALSE(Sys_EnumDisplaySettings(100000, &none));

  // Some displays (offscreen) accept any size; none accepts an empty one.
  DEVMODE empty = current;
  empty.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
  empty.dmPelsWidth = 0;
  EXPECT_EQ(Sys_ChangeDisplaySettings(&empty, 0), DISP_CHANGE_FAILED);
  ASSERT_EQ(gLogged.size(), 1u);
  EXPECT_EQ(gLogged[0].first, 2);
  EXPECT_NE(gLogged[0].second.find("not supported"), std::string::npos);

  // The current mode is always possible, also for the full-screen window made after it.
  DEVMODE game = current;
  game.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
  EXPECT_EQ(Sys_ChangeDisplaySettings(&game, 0), DISP_CHANGE_SUCCESSFUL);
  {
    TestWindow fullScreen(int(current.dmPelsWidth), int(current.dmPelsHeight), "full screen",
                          WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    ASSERT_NE(fullScreen.handle, nullptr);
    EXPECT_EQ(TestWindow::Received().front().message, UINT(WM_CREATE));
    Sys_ChangeDisplaySettings(nullptr, 0);
    Sys_ChangeDisplaySettings(&game, 0);
  }
  EXPECT_EQ(Sys_ChangeDisplaySettings(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
}

TEST_F(CapturedLog, GammaWhereUnsupportedWarnsOnce) {
  TestWindow window;
  uint16_t ramp[3 * 256];
  for (int i = 0; i < 256; ++i) ramp[i] = ramp[256 + i] = ramp[512 + i] = uint16_t(i * 257);
  bool first = Sys_SetDeviceGammaRamp(Sys_GetDC(window.handle), ramp);
  bool second = Sys_SetDeviceGammaRamp(Sys_GetDC(window.handle), ramp);
  EXPECT_EQ(first, second);
  size_t warnings = 0;
  for (const auto& line : gLogged) warnings += line.first == 2;
  EXPECT_LE(warnings, 1u);
  if (!first) {
    EXPECT_EQ(warnings, 1u);
  }
  EXPECT_FALSE(Sys_SetDeviceGammaRamp(nullptr, ramp));
}

}  // namespace
