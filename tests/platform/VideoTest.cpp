#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/PlatformTestWindow.h"

namespace {

using platform_test::TestWindow;

constexpr UINT kNotify = 0x040D;

// The build's test video: 2 s at 25 frames a second of eight colour bars, 320 x 240, a 440 Hz
// tone.
std::string TestVideo() {
  const char* folder = std::getenv("DUNVARROW_TEST_VIDEOS");
  return folder ? std::string(folder) + "/commercial_video_01.avi" : std::string();
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

std::vector<std::string> gLog;
void CaptureLog(int kind, const char* text) { gLog.push_back(std::to_string(kind) + " " + text); }

class LogCapture {
 public:
  LogCapture() {
    gLog.clear();
    Sys_SetLogHandler(CaptureLog);
  }
  ~LogCapture() { Sys_SetLogHandler(nullptr); }
};

TEST(VideoOpen, RefusesWhatIsNoVideo) {
  const std::string text = Sys_MakeTempFile("not-a-video");
  std::FILE* file = std::fopen(text.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fputs("RIFF this is no video at all\n", file);
  std::fclose(file);
  LogCapture log;
  EXPECT_EQ(Sys_OpenVideo(text), nullptr);
  EXPECT_EQ(Sys_OpenVideo(text + ".missing"), nullptr);
  const uint8_t garbage[] = {'R', 'I', 'F', 'F', 0xff, 0xff, 0xff, 0x7f, 'A', 'V', 'I', ' '};
  EXPECT_EQ(Sys_OpenVideoMemory(garbage, sizeof garbage), nullptr);
  EXPECT_EQ(Sys_OpenVideoMemory(nullptr, 0), nullptr);
  ASSERT_EQ(gLog.size(), 4u);
  for (const std::string& line : gLog) EXPECT_EQ(line[0], '1') << line;
  std::remove(text.c_str());
}

TEST(VideoOpen, AFileThatNamesOtherFilesIsRefused) {
  // A playlist the library would read as a video made of the test video.
  const std::string list = Sys_MakeTempFile("list");
  std::FILE* file = std::fopen(list.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fprintf(file,
               "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\n%s\n#EXT-X-ENDLIST\n",
               TestVideo().c_str());
  std::fclose(file);
  LogCapture log;
  HVIDEO video = Sys_OpenVideo(list);
  EXPECT_EQ(video, nullptr);
  Sys_CloseVideo(video);
  std::remove(list.c_str());
}

TEST(VideoOpen, DecodesEveryFrameFromFileOrMemory) {
  HVIDEO video = Sys_OpenVideo(TestVideo());
  ASSERT_NE(video, nullptr) << TestVideo();
  EXPECT_EQ(Sys_VideoDecodeAll(video, 1 << 20), 50);
  Sys_CloseVideo(video);

  const std::vector<uint8_t> bytes = ReadBytes(TestVideo());
  video = Sys_OpenVideoMemory(bytes.data(), bytes.size());
  ASSERT_NE(video, nullptr);
  EXPECT_EQ(Sys_VideoDecodeAll(video, 1 << 20), 50);
  Sys_CloseVideo(video);

  // A file cut off midway decodes what it holds and ends there.
  video = Sys_OpenVideoMemory(bytes.data(), bytes.size() / 2);
  ASSERT_NE(video, nullptr);
  const int frames = Sys_VideoDecodeAll(video, 1 << 20);
  EXPECT_GT(frames, 10);
  EXPECT_LT(frames, 50);
  Sys_CloseVideo(video);
}

class VideoPlay : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(window_.handle, nullptr);
    video_ = Sys_OpenVideo(TestVideo());
    ASSERT_NE(video_, nullptr);
  }
  void TearDown() override {
    Sys_CloseVideo(video_);
    if (reader_) Sys_GLDeleteContext(reader_);
  }

  void Show() {
    EXPECT_TRUE(Sys_VideoPutOwner(video_, window_.handle));
    EXPECT_TRUE(Sys_VideoPutVisible(video_, true));
    EXPECT_TRUE(Sys_VideoPutWindowStyle(video_, WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN));
    EXPECT_TRUE(Sys_VideoNotifyWindow(video_, window_.handle, kNotify));
    ASSERT_TRUE(Sys_VideoRun(video_));
    start_ = Sys_QueryPerformanceCounter();
  }

  double Seconds() const { return double(Sys_QueryPerformanceCounter() - start_) / 1e9; }

  // Pumps the messages as a waiting caller does until the video reports an event or the time is
  // up; the event, 0 for none.
  long PumpUntilEvent(double seconds) {
    const double until = Seconds() + seconds;
    while (Seconds() < until) {
      Sys_VideoWait(100);
      for (const MSG& message : TestWindow::PeekAll()) {
        if (message.message != kNotify) continue;
        long code = 0;
        EXPECT_TRUE(Sys_VideoGetEvent(video_, &code));
        EXPECT_FALSE(Sys_VideoGetEvent(video_, &code));
        return code;
      }
    }
    return 0;
  }

  // The window's pixel at the middle height of bar n, read through a context of the test's own.
  std::vector<int> BarPixel(int bar) {
    if (!reader_) reader_ = Sys_GLCreateContext(window_.handle, 0, 0, 0, 0);
    EXPECT_TRUE(Sys_GLMakeCurrent(window_.handle, reader_));
    GLubyte rgba[4] = {};
    glReadPixels(320 * (2 * bar + 1) / 16, 160, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    Sys_GLMakeCurrent(nullptr, nullptr);
    return {rgba[0], rgba[1], rgba[2]};
  }

  TestWindow window_{320, 240};
  HVIDEO video_ = nullptr;
  HGLRC reader_ = nullptr;
  int64_t start_ = 0;
};

TEST_F(VideoPlay, PlaysToItsEndOverTheWindow) {
  EXPECT_FALSE(Sys_VideoPutWindowStyle(video_, WS_POPUP | WS_VISIBLE));
  Show();
  EXPECT_FALSE(Sys_VideoRun(video_));
  EXPECT_EQ(PumpUntilEvent(0.5), 0);
  // Colour bars, with the Motion-JPEG rounding.
  const int bars[8][3] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                          {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0}};
  for (int bar = 0; bar < 8; bar++) {
    const std::vector<int> pixel = BarPixel(bar);
    for (int c = 0; c < 3; c++) EXPECT_NEAR(pixel[c], bars[bar][c], 24) << "bar " << bar;
  }
  // It ends by the video's own clock, not sooner; the wait only bounds a stalled player and leaves
  // room for a loaded machine.
  EXPECT_EQ(PumpUntilEvent(10), SYS_VIDEO_COMPLETE);
  EXPECT_GT(Seconds(), 1.9);
  EXPECT_EQ(PumpUntilEvent(0.3), 0) << "one end, one event";
}

TEST_F(VideoPlay, EscapeOrClickBreaksItOffAtOnce) {
  // Events without a window go to the main window, the one the video is shown over.
  for (Uint32 type : {Uint32(SDL_KEYDOWN), Uint32(SDL_MOUSEBUTTONDOWN)}) {
    SCOPED_TRACE(type == SDL_KEYDOWN ? "Escape" : "click");
    if (type == SDL_MOUSEBUTTONDOWN) {
      Sys_CloseVideo(video_);
      video_ = Sys_OpenVideo(TestVideo());
      ASSERT_NE(video_, nullptr);
    }
    Show();
    EXPECT_EQ(PumpUntilEvent(0.3), 0);
    SDL_Event event = {};
    event.type = type;
    if (type == SDL_KEYDOWN) {
      event.key.state = SDL_PRESSED;
      event.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
      event.key.keysym.sym = SDLK_ESCAPE;
    } else {
      event.button.button = SDL_BUTTON_LEFT;
      event.button.state = SDL_PRESSED;
      event.button.clicks = 1;
    }
    ASSERT_EQ(SDL_PushEvent(&event), 1);
    TestWindow::Received().clear();
    const double pushed = Seconds();
    // Well before the 1.7 s the video still had to run: the break-off ended it, not its end.
    EXPECT_EQ(PumpUntilEvent(1.5), SYS_VIDEO_USER_ABORT);
    EXPECT_LT(Seconds() - pushed, 1.5);
    // The break-off was the video's: the window never saw the key or the click.
    for (const MSG& message : TestWindow::Received())
      EXPECT_TRUE(message.message != WM_KEYDOWN && message.message != WM_LBUTTONDOWN);
    EXPECT_EQ(PumpUntilEvent(0.2), 0);
  }
}

TEST_F(VideoPlay, ClosingWhileItDecodesJoinsTheWorker) {
  Show();
  Sys_VideoWait(50);
  Sys_CloseVideo(video_);  // the worker may be in the middle of a frame or waiting for room
  video_ = nullptr;
  for (const MSG& message : TestWindow::PeekAll()) EXPECT_NE(message.message, kNotify);
}

// Runs with the sound library's wave-file output (a ctest of its own): the soundtrack is heard.
TEST(VideoSound, ToneReachesTheSoundOutput) {
  const char* wave = std::getenv("DUNVARROW_VIDEO_WAVE");
  if (!wave) GTEST_SKIP() << "needs the wave-file output";
  int step = 0;
  uint32_t error = 0;
  ASSERT_TRUE(Sys_OpenSound(false, &step, &error)) << step << " " << error;
  HVIDEO video = Sys_OpenVideo(TestVideo());
  ASSERT_NE(video, nullptr);
  TestWindow window;
  ASSERT_TRUE(Sys_VideoNotifyWindow(video, window.handle, kNotify));
  ASSERT_TRUE(Sys_VideoRun(video));
  bool ended = false;
  const int64_t until = Sys_QueryPerformanceCounter() + 6 * int64_t(1000000000);
  while (!ended && Sys_QueryPerformanceCounter() < until) {
    Sys_VideoWait(100);
    for (const MSG& message : TestWindow::PeekAll()) ended |= message.message == kNotify;
  }
  EXPECT_TRUE(ended);
  Sys_CloseVideo(video);
  Sys_CloseSound();

  // The left channel alone: the stereo interleave would halve the measured frequency.
  std::FILE* sox = popen(("sox '" + std::string(wave) + "' -n remix 1 stat 2>&1").c_str(), "r");
  ASSERT_NE(sox, nullptr);
  std::string report;
  char line[256];
  while (std::fgets(line, sizeof line, sox)) report += line;
  pclose(sox);
  double frequency = 0;
  double rms = 0;
  const size_t f = report.find("Rough   frequency:");
  const size_t r = report.find("RMS     amplitude:");
  ASSERT_NE(f, std::string::npos) << report;
  ASSERT_NE(r, std::string::npos) << report;
  frequency = std::atof(report.c_str() + f + 18);
  rms = std::atof(report.c_str() + r + 18);
  EXPECT_NEAR(frequency, 440, 15) << report;
  EXPECT_GT(rms, 0.05) << report;
}

}  // namespace
