// A test fixture with an offscreen test window whose GL context is current for each test.
#pragma once

#include <gtest/gtest.h>

#include "platform/Platform.h"
#include "render/GLContext.h"
#include "support/GLTestWindow.h"

namespace test_support {

class GLWindowFixture : public ::testing::Test {
 protected:
  static constexpr int kWidth = 64;
  static constexpr int kHeight = 64;

  static void SetUpTestSuite() { RegisterGLTestWindowClass("GLWindowFixture"); }

  void SetUp() override {
    window = Sys_CreateWindowEx(0, "GLWindowFixture", "GL test", WS_CAPTION | WS_SYSMENU, 0, 0,
                                kWidth, kHeight, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    slot = GLTestWindowSlots()[window];
    ASSERT_GE(slot, 0) << "no context was created in WM_CREATE";
  }

  void TearDown() override {
    if (!window) return;
    Sys_DestroyWindow(window);
    GLTestWindowSlots().erase(window);
  }

  HWND window = nullptr;
  int slot = -1;
};

}  // namespace test_support
