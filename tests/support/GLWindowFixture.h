// A test fixture with an offscreen test window whose GL context is current for each test.
#pragma once

#include <gtest/gtest.h>

#include "platform/Platform.h"
#include "render/GLContext.h"
#include "support/GLTestWindow.h"

namespace test_support {

// Adds the window to any fixture: its own set-up runs first and its tear-down while the context
// is still current, so objects it frees can release their GL names.
template <class Base>
class GLWindowOn : public Base {
 protected:
  static constexpr int kWidth = 64;
  static constexpr int kHeight = 64;

  static void SetUpTestSuite() {
    Base::SetUpTestSuite();
    RegisterGLTestWindowClass("GLWindowFixture");
  }

  void SetUp() override {
    Base::SetUp();
    if (this->HasFatalFailure()) return;
    window = Sys_CreateWindowEx(0, "GLWindowFixture", "GL test", WS_CAPTION | WS_SYSMENU, 0, 0,
                                kWidth, kHeight, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    slot = GLTestWindowSlots()[window];
    ASSERT_GE(slot, 0) << "no context was created in WM_CREATE";
  }

  void TearDown() override {
    Base::TearDown();
    if (!window) return;
    Sys_DestroyWindow(window);
    GLTestWindowSlots().erase(window);
  }

  HWND window = nullptr;
  int slot = -1;
};

class GLWindowFixture : public GLWindowOn<::testing::Test> {};

}  // namespace test_support
