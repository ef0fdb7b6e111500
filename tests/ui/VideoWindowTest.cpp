#include "ui/VideoWindow.h"

#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "properties/MainFeel.h"
#include "support/CapturedStderr.h"
#include "support/GLTestWindow.h"
#include "ui/LEUserInterfaceScreen.h"

namespace {

namespace fs = std::filesystem;
using test_support::Captured;
using test_support::Has;

const char* const kCodecMessage =
    "AVI codec not found. Please install the latest Windows Media Player to see the video.";

// The game window of the interface's host, a movies folder with the build's test video (colour
// bars, 2 s) and a file that is no video, and a wait for the video as its caller keeps it.
class VideoWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    const char* videos = std::getenv("DUNVARROW_TEST_VIDEOS");
    ASSERT_NE(videos, nullptr);
    // A folder of the test's own: the tests run side by side, each removing its folder at its end.
    root_ = fs::path(std::getenv("DUNVARROW_HOME")) /
            (std::string("video-window-test-") +
             testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "video");
    fs::copy_file(fs::path(videos) / "commercial_video_01.avi", root_ / "video/bars.avi");
    std::ofstream(root_ / "video/broken.avi") << "RIFF, but no video follows\n";

    savedFeel_ = gMainFeel;
    std::snprintf(feel_.Main_data_directory, sizeof feel_.Main_data_directory, "%s",
                  root_.c_str());
    std::snprintf(feel_.Movies_directory, sizeof feel_.Movies_directory, "video");
    gMainFeel = &feel_;

    test_support::RegisterGLTestWindowClass("VideoWindowTest");
    window_ = Sys_CreateWindowEx(0, "VideoWindowTest", "video", WS_CAPTION | WS_VISIBLE, 0, 0,
                                 320, 240, nullptr, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    savedHost_ = CLEUserInterfaceScreen::Host;
    CLEUserInterfaceScreen::Host.GetWindow = [] { return window_; };
    CLEUserInterfaceScreen::Host.GetClientSize = [](int* width, int* height) {
      *width = 320;
      *height = 240;
    };
  }

  void TearDown() override {
    // Whatever still plays ends with its window.
    if (Sys_IsWindow(window_)) Sys_DestroyWindow(window_);
    test_support::GLTestWindowSlots().erase(window_);
    window_ = nullptr;
    MSG message;
    while (Sys_PeekMessage(&message)) {
    }
    CLEUserInterfaceScreen::Host = savedHost_;
    gMainFeel = savedFeel_;
    fs::remove_all(root_);
  }

  static double Now() { return double(Sys_QueryPerformanceCounter()) / 1e9; }

  // Dispatches the messages as the video's caller does until the flag is set or the time is up;
  // whether it was set.
  static bool WaitForFinish(double seconds) {
    const double until = Now() + seconds;
    while (!videoFinished.load() && Now() < until) {
      Sys_VideoWait(100);
      MSG message;
      while (Sys_PeekMessage(&message)) Sys_DispatchMessage(&message);
    }
    return videoFinished.load();
  }

  static void PushEscape() {
    SDL_Event event = {};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    event.key.keysym.sym = SDLK_ESCAPE;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
  }

  static inline HWND window_ = nullptr;
  fs::path root_;
  CMainFeel feel_;
  CMainFeel* savedFeel_ = nullptr;
  sUIHostHooks savedHost_;
};

TEST_F(VideoWindowTest, NamesOutsideTheMoviesFolderAndMissingFilesFinishAtOnce) {
  for (const char* name : {"../video/bars", "video\\bars", "sub/bars", "c:bars", ".."}) {
    SCOPED_TRACE(name);
    const std::string log = Captured([&] { PlayVideo(name); });
    EXPECT_TRUE(videoFinished.load());
    EXPECT_TRUE(Has(log, "is not a plain name")) << log;
  }
  const std::string log = Captured([] { PlayVideo("no_such_video"); });
  EXPECT_TRUE(videoFinished.load());
  EXPECT_FALSE(Has(log, kCodecMessage)) << log;
}

TEST_F(VideoWindowTest, AFileThatIsNoVideoGivesTheCodecMessage) {
  const std::string log = Captured([] { PlayVideo("broken"); });
  EXPECT_TRUE(videoFinished.load());
  EXPECT_TRUE(Has(log, kCodecMessage)) << log;
  EXPECT_FALSE(Has(log, "RenderFile Ok")) << log;
}

TEST_F(VideoWindowTest, PlaysToItsEndOverTheGameWindow) {
  const double start = Now();
  const std::string log = Captured([] { PlayVideo("bars"); });
  for (const char* line :
       {"RenderFile Ok", "PutOwner: Ok", "PutVisible: Ok", "PutWindowStyle: Ok"})
    EXPECT_TRUE(Has(log, line)) << line << "\n" << log;
  EXPECT_FALSE(videoFinished.load());
  EXPECT_FALSE(WaitForFinish(0.6));

  // The yellow and the blue bar, read from the game window's own context.
  GLMakeCurrent(test_support::GLTestWindowSlots()[window_]);
  GLubyte yellow[4] = {}, blue[4] = {};
  glReadPixels(60, 120, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, yellow);
  glReadPixels(260, 120, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, blue);
  EXPECT_GT(yellow[0], 220);
  EXPECT_GT(yellow[1], 220);
  EXPECT_LT(yellow[2], 40);
  EXPECT_LT(blue[0], 40);
  EXPECT_LT(blue[1], 40);
  EXPECT_GT(blue[2], 220);

  // It ends by the video's own clock, not sooner; the upper bound only catches a stalled player
  // and leaves room for a loaded machine.
  EXPECT_TRUE(WaitForFinish(10));
  EXPECT_GT(Now() - start, 1.9);
}

TEST_F(VideoWindowTest, EscapeFinishesItAtOnceAndItPlaysAgain) {
  for (int round = 0; round < 2; round++) {
    SCOPED_TRACE(round);
    const std::string log = Captured([] { PlayVideo("bars"); });
    EXPECT_TRUE(Has(log, "RenderFile Ok")) << log;
    EXPECT_FALSE(WaitForFinish(0.3));
    PushEscape();
    const double pushed = Now();
    // Well before the 1.7 s the video still had to run: the break-off ended it, not its end.
    EXPECT_TRUE(WaitForFinish(1.5));
    EXPECT_LT(Now() - pushed, 1.5);
  }
}

TEST_F(VideoWindowTest, TheGameWindowGoingEndsTheVideo) {
  PlayVideo("bars");
  EXPECT_FALSE(WaitForFinish(0.2));
  Sys_DestroyWindow(window_);
  EXPECT_TRUE(videoFinished.load());
}

}  // namespace
