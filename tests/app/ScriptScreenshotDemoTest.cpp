// A script's screenshot in the running demo (`RenderToBackBufferAndMakeScreenshot`), taken outside
// the frame step: it begins its frame as the step does, so whatever the back buffer held before
// does not show, and the picture is the frame the step draws.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "DemoGameFixture.h"
#include "app/Game.h"

namespace {

std::vector<uint8_t> gTaken;

// In place of the file writer: the back buffer as the picture would be written from it.
bool TakeBackBuffer(const char*, const char*, int, int) {
  gTaken.assign(size_t(gGame.displayWidth) * size_t(gGame.displayHeight) * 4, 0);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, gGame.displayWidth, gGame.displayHeight, GL_RGBA, GL_UNSIGNED_BYTE,
               gTaken.data());
  return true;
}

class ScriptScreenshotDemo : public test_support::DemoGameFixture {
 protected:
  const char* FolderPrefix() const override { return "dunvarrow-script-screenshot"; }
  void SetUp() override {
    DemoGameFixture::SetUp();
    savedWriter = CGame::SaveScreenshotCall;
    CGame::SaveScreenshotCall = TakeBackBuffer;
  }
  void TearDown() override {
    CGame::SaveScreenshotCall = savedWriter;
    gTaken.clear();
    DemoGameFixture::TearDown();
  }
  bool (*savedWriter)(const char*, const char*, int, int) = nullptr;
};

TEST_F(ScriptScreenshotDemo, TheScriptsScreenshotDrawsAFrameOfItsOwn) {
  ASSERT_NO_FATAL_FAILURE(RunFor(0.5));
  // The frame the step draws, taken as the screenshot key takes it.
  gGame.ScreenshotsPending = 1;
  ASSERT_TRUE(RunMainLoopPass(&exitCode));
  ASSERT_FALSE(gTaken.empty());
  const std::vector<uint8_t> stepped = gTaken;

  // A back buffer left magenta and a depth buffer that no fragment passes.
  glClearColor(1, 0, 1, 1);
  glClearDepth(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glClearDepth(1);
  gTaken.clear();
  gGame.RenderToBackBufferAndMakeScreenshot("script-shot", 0, 0);
  ASSERT_EQ(gTaken.size(), stepped.size());
  int magenta = 0, apart = 0;
  for (size_t i = 0; i < gTaken.size(); i += 4) {
    magenta += gTaken[i] == 255 && gTaken[i + 1] == 0 && gTaken[i + 2] == 255;
    for (int c = 0; c < 3; ++c) apart += std::abs(int(gTaken[i + c]) - int(stepped[i + c])) > 24;
  }
  const int pixels = int(gTaken.size() / 4);
  EXPECT_EQ(magenta, 0) << "the old back buffer shows through";
  EXPECT_LT(apart, pixels / 50) << "the picture is not the frame the step draws";
}

}  // namespace
