// A window that gets its GL context as the main window does: made and made current on
// WM_CREATE, deleted on WM_DESTROY. Tests register a class for it with RegisterGLTestWindowClass
// and find each window's context slot in GLTestWindowSlots().
#pragma once

#include <map>

#include "platform/Platform.h"
#include "render/GLContext.h"

namespace test_support {

inline std::map<HWND, int>& GLTestWindowSlots() {
  static std::map<HWND, int> slots;
  return slots;
}

inline LRESULT GLTestWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      const int slot = GLCreateContext(window, Sys_GetDC(window), 8, 0, 0, 0);
      GLTestWindowSlots()[window] = slot;
      GLMakeCurrent(slot);
      return 0;
    }
    case WM_DESTROY:
      GLMakeCurrent(-1);
      GLDeleteContext(GLTestWindowSlots()[window]);
      return 0;
    default:
      return Sys_DefWindowProc(window, message, wParam, lParam);
  }
}

inline void RegisterGLTestWindowClass(const char* className) {
  WNDCLASSEX windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_OWNDC;
  windowClass.lpfnWndProc = &GLTestWindowProc;
  windowClass.lpszClassName = className;
  Sys_RegisterClassEx(windowClass);
}

}  // namespace test_support
