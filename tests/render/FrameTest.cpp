// The frame bracket and the screenshot writer on an 800 by 600 offscreen window.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/LittleEndian.h"
#include "platform/Platform.h"
#include "properties/PropertySchema.h"
#include "properties/RenderingFeel.h"
#include "render/Frame.h"
#include "render/GLContext.h"
#include "render/RenderState.h"
#include "render/RenderStatistics.h"
#include "support/GLTestWindow.h"
#include "support/TestFolder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A file that cannot be opened gives an empty result, so the size checks fail instead of the read.
Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class FrameTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test_support::RegisterGLTestWindowClass("FrameTest"); }

  void SetUp() override {
    window = Sys_CreateWindowEx(0, "FrameTest", "frame", WS_CAPTION | WS_SYSMENU, 0, 0, 800, 600,
                                nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    // The window procedure creates the GL context while the window is being created, so its slot
    // is known as soon as the call returns.
    ASSERT_GE(test_support::GLTestWindowSlots()[window], 0);
    folder = test_support::UniqueTestFolder("frame");
    std::filesystem::create_directories(folder);
  }
  void TearDown() override {
    std::filesystem::remove_all(folder);
    // TearDown also runs after a fatal failure in SetUp, when there may be no window to destroy.
    if (!window) return;
    Sys_DestroyWindow(window);
    test_support::GLTestWindowSlots().erase(window);
  }

  // Clears the back buffer to a colour and returns what the GL stored for it.
  static Bytes ClearTo(float r, float g, float b) {
    GLClearColor(r, g, b, 1);
    GLBeginFrame();
    uint8_t rgba[4] = {};
    // The stored colour is read back since 8 bits cannot hold each value exactly: 0.25 * 255 is
    // 63.75. Comparing with the read-back makes the tests independent of the rounding.
    glReadPixels(400, 300, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return {rgba[0], rgba[1], rgba[2]};
  }

  HWND window = nullptr;
  std::filesystem::path folder;
};

TEST_F(FrameTest, BeginFrameStartsTheStatisticsAndClears) {
  // Stale values from an imagined earlier frame; the frame start must clear these but count the
  // frame number on.
  gRenderStatistics.Binds = 5;
  gRenderStatistics.Counters[RENDER_COUNTER_TRIANGLES] = 7;
  const int frame = gRenderStatistics.FrameNumber;
  const Bytes clear = ClearTo(0.0f, 1.0f, 0.0f);
  EXPECT_EQ(clear, Bytes({0, 255, 0}));
  EXPECT_EQ(gRenderStatistics.Binds, 0);
  EXPECT_EQ(gRenderStatistics.Counters[RENDER_COUNTER_TRIANGLES], 0);
  EXPECT_EQ(gRenderStatistics.FrameNumber, frame + 1);
  EXPECT_TRUE(glIsEnabled(GL_NORMALIZE));

  BuildAllPropertySchemas();
  CRenderingFeel feel;
  feel.Normalize_normals = 0;
  gRenderingFeel = &feel;
  GLBeginFrame();
  // The global points to a local object, so it is cleared before that object goes out of scope.
  gRenderingFeel = nullptr;
  EXPECT_FALSE(glIsEnabled(GL_NORMALIZE));
}

TEST_F(FrameTest, ScaledScreenshotIsAHeaderAndBgrPixels) {
  const Bytes clear = ClearTo(0.25f, 0.5f, 0.75f);
  // Read before saving, because an unnamed screenshot uses the current number and then advances
  // it.
  const int number = GetScreenshotCounter();
  ASSERT_TRUE(SaveScreenshot(folder.c_str(), nullptr, 160, 120));
  char name[32];
  std::snprintf(name, sizeof name, "screen_%05d.tga", number);
  const Bytes file = ReadFile(folder / name);
  // An 18-byte header and 160 * 120 * 3 = 57600 bytes of pixels.
  ASSERT_EQ(file.size(), 18u + 57600u);
  // Type 2 is uncompressed true colour in the TGA format, here with 24 bits per pixel.
  EXPECT_EQ(file[2], 2);
  EXPECT_EQ(LoadU16(&file[12]), 160);
  EXPECT_EQ(LoadU16(&file[14]), 120);
  EXPECT_EQ(file[16], 24);
  EXPECT_EQ(file[17], 0);
  // The whole picture has one colour, so scaling cannot alter it and each pixel can be compared.
  // Blue comes first in the file, hence the swapped order.
  for (size_t i = 18; i < file.size(); i += 3) {
    ASSERT_EQ(Bytes(file.begin() + long(i), file.begin() + long(i) + 3),
              Bytes({clear[2], clear[1], clear[0]}))
        << "pixel " << (i - 18) / 3;
  }

  // The next unnamed one takes the next number, at the viewport's size.
  ASSERT_TRUE(SaveScreenshot(folder.c_str(), nullptr, 0, 0));
  // A size of zero falls back to the viewport, which fills the 800 by 600 window.
  std::snprintf(name, sizeof name, "screen_%05d.tga", number + 1);
  EXPECT_EQ(ReadFile(folder / name).size(), 18u + 800u * 600u * 3u);
  EXPECT_EQ(GetScreenshotCounter(), number + 2);
}

TEST_F(FrameTest, ScreenshotFailsWhenTheFileCannotBeWrittenWhole) {
  ClearTo(0, 0, 0);
  const std::string missing = (folder / "no such folder" / "picture.tga").string();
  // A given name is used as the full path, without a folder. The missing folder must not be
  // created on the way.
  EXPECT_FALSE(SaveScreenshot(nullptr, missing.c_str(), 160, 120));
  EXPECT_FALSE(std::filesystem::exists(folder / "no such folder"));
  // A full device takes the open and fails the write or the close.
  if (std::filesystem::exists("/dev/full")) {
    EXPECT_FALSE(SaveScreenshot(nullptr, "/dev/full", 0, 0));
  }
  const std::string named = (folder / "named.tga").string();
  EXPECT_TRUE(SaveScreenshot(nullptr, named.c_str(), 16, 12));
  // 16 * 12 * 3 = 576 bytes of pixels follow the header, 594 in all.
  EXPECT_EQ(ReadFile(named).size(), 18u + 16u * 12u * 3u);
}

}  // namespace
