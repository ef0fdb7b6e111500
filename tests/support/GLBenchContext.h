// One offscreen window with a current GL context for every benchmark of a run that needs one.
#pragma once

#include <cstdlib>

#include "platform/Platform.h"
#include "support/GLTestWindow.h"

namespace test_support {

inline bool EnsureBenchGLContext() {
  static bool ready = [] {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("DUNVARROW_NO_DIALOGS", "1", 0);
    RegisterGLTestWindowClass("GLBench");
    HWND window = Sys_CreateWindowEx(0, "GLBench", "bench", WS_CAPTION | WS_SYSMENU, 0, 0, 64, 64,
                                     nullptr, nullptr, nullptr);
    return window && GLTestWindowSlots()[window] >= 0;
  }();
  return ready;
}

}  // namespace test_support
