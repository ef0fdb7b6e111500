// The GL binding: a context made in WM_CREATE, as the game's window procedure makes it, with
// the depth and stencil buffers the renderer relies on, drawing into the window.
#include <gtest/gtest.h>

#include "platform/Platform.h"
#include "platform/PlatformTestWindow.h"

namespace {

using platform_test::TestWindow;

// The few GL entry points the test needs, fetched through the binding itself.
struct GLFunctions {
  void (*ClearColor)(float, float, float, float);
  void (*Clear)(uint32_t);
  void (*ReadPixels)(int, int, int, int, uint32_t, uint32_t, void*);
  void (*GetIntegerv)(uint32_t, int*);
  void (*Finish)();
  bool Load() {
    ClearColor = reinterpret_cast<decltype(ClearColor)>(Sys_GLGetProcAddress("glClearColor"));
    Clear = reinterpret_cast<decltype(Clear)>(Sys_GLGetProcAddress("glClear"));
    ReadPixels = reinterpret_cast<decltype(ReadPixels)>(Sys_GLGetProcAddress("glReadPixels"));
    GetIntegerv = reinterpret_cast<decltype(GetIntegerv)>(Sys_GLGetProcAddress("glGetIntegerv"));
    Finish = reinterpret_cast<decltype(Finish)>(Sys_GLGetProcAddress("glFinish"));
    return ClearColor && Clear && ReadPixels && GetIntegerv && Finish;
  }
};
enum : uint32_t {
  kColorBufferBit = 0x4000,
  kRgba = 0x1908,
  kUnsignedByte = 0x1401,
  kDepthBits = 0x0D56,
  kStencilBits = 0x0D57,
};

HGLRC gContext = nullptr;
bool gCurrentInCreate = false;

LRESULT CreateContext(HWND window) {
  gContext = Sys_GLCreateContext(Sys_GetDC(window), 0, 0, 0, 8);
  gCurrentInCreate = gContext && Sys_GLMakeCurrent(Sys_GetDC(window), gContext);
  return 0;
}

void DeleteContext(HWND) {
  Sys_GLMakeCurrent(nullptr, nullptr);
  Sys_GLDeleteContext(gContext);
  gContext = nullptr;
}

TEST(GLBinding, ContextFromCreateClearsAndReadsBack) {
  TestWindow::onCreate = &CreateContext;
  TestWindow::onDestroy = &DeleteContext;
  TestWindow window(64, 48);
  ASSERT_NE(window.handle, nullptr);
  ASSERT_NE(gContext, nullptr);
  EXPECT_TRUE(gCurrentInCreate);
  GLFunctions gl;
  ASSERT_TRUE(gl.Load());

  int depthBits = 0, stencilBits = 0;
  gl.GetIntegerv(kDepthBits, &depthBits);
  gl.GetIntegerv(kStencilBits, &stencilBits);
  EXPECT_GE(depthBits, 24);
  EXPECT_EQ(stencilBits, 8);

  for (float level : {0.0f, 0.6f}) {
    gl.ClearColor(level, 0.2f, 1.0f, 1.0f);
    gl.Clear(kColorBufferBit);
    gl.Finish();
    unsigned char pixel[4] = {};
    gl.ReadPixels(32, 24, 1, 1, kRgba, kUnsignedByte, pixel);
    EXPECT_NEAR(pixel[0], level * 255, 1);
    EXPECT_NEAR(pixel[1], 51, 1);
    EXPECT_EQ(pixel[2], 255);
    EXPECT_TRUE(Sys_GLSwapBuffers(Sys_GetDC(window.handle)));
  }

  // Releasing and taking the context again, as the game does around its frames.
  EXPECT_TRUE(Sys_GLMakeCurrent(nullptr, nullptr));
  EXPECT_TRUE(Sys_GLMakeCurrent(Sys_GetDC(window.handle), gContext));
}

TEST(GLBinding, ContextLeftAliveAtDestroyIsReleasedSafely) {
  TestWindow::onCreate = &CreateContext;
  HGLRC left = nullptr;
  {
    TestWindow window(32, 32);
    ASSERT_NE(gContext, nullptr);
    left = gContext;
    gContext = nullptr;
  }
  EXPECT_FALSE(Sys_GLMakeCurrent(nullptr, left));
  EXPECT_TRUE(Sys_GLDeleteContext(left));
  EXPECT_FALSE(Sys_GLDeleteContext(left));  // already gone: refused, not freed twice
}

TEST(GLBinding, NoWindowNoContext) {
  EXPECT_EQ(Sys_GLCreateContext(nullptr, 0, 0, 0, 8), nullptr);
  EXPECT_FALSE(Sys_GLSwapBuffers(nullptr));
  EXPECT_FALSE(Sys_GLDeleteContext(nullptr));
}

}  // namespace
