#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/CommercialScreens.h"
#include "properties/MainFeel.h"
#include "support/CapturedStderr.h"
#include "support/GLTestWindow.h"
#include "ui/LEUserInterfaceScreen.h"
#include "ui/VideoWindow.h"

namespace {

namespace fs = std::filesystem;

HWND gWindow = nullptr;

// The commercial video of a number plays from the movies folder over the game window, the
// cursor hidden while it plays, and the call returns once it has ended.
TEST(CommercialVideo, PlaysNumberOneToItsEndAndAnswersTheFlag) {
  const char* videos = std::getenv("DUNVARROW_TEST_VIDEOS");
  ASSERT_NE(videos, nullptr);
  const fs::path folder(videos);
  CMainFeel feel;
  std::snprintf(feel.Main_data_directory, sizeof feel.Main_data_directory, "%s",
                folder.parent_path().c_str());
  std::snprintf(feel.Movies_directory, sizeof feel.Movies_directory, "%s",
                folder.filename().c_str());
  CMainFeel* savedFeel = gMainFeel;
  gMainFeel = &feel;
  test_support::RegisterGLTestWindowClass("CommercialVideo");
  gWindow = Sys_CreateWindowEx(0, "CommercialVideo", "video", WS_CAPTION | WS_VISIBLE, 0, 0, 320,
                               240, nullptr, nullptr, nullptr);
  ASSERT_NE(gWindow, nullptr);
  const sUIHostHooks savedHost = CLEUserInterfaceScreen::Host;
  CLEUserInterfaceScreen::Host.GetWindow = [] { return gWindow; };
  CLEUserInterfaceScreen::Host.GetClientSize = [](int* width, int* height) {
    *width = 320;
    *height = 240;
  };
  const int cursor = Sys_SetCursor(1);

  const double start = double(Sys_QueryPerformanceCounter()) / 1e9;
  bool played = false;
  const std::string log = test_support::Captured([&] { played = PlayCommercialVideo(1); });
  const double seconds = double(Sys_QueryPerformanceCounter()) / 1e9 - start;
  EXPECT_TRUE(played);
  EXPECT_TRUE(test_support::Has(log, "RenderFile Ok")) << log;
  // The video's own length, and no stall (with room for a loaded machine).
  EXPECT_GT(seconds, 1.9);
  EXPECT_LT(seconds, 10.0);
  EXPECT_EQ(Sys_GetCursor(), 1) << "the cursor comes back";
  // The missing number two finishes at once.
  EXPECT_TRUE(PlayCommercialVideo(2));

  Sys_SetCursor(cursor);
  CLEUserInterfaceScreen::Host = savedHost;
  Sys_DestroyWindow(gWindow);
  test_support::GLTestWindowSlots().erase(gWindow);
  gMainFeel = savedFeel;
}

}  // namespace
