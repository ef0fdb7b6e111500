/*
 * Makes a platform window whose procedure records every message and then answers it as the test
 * has arranged in static fields. Hooks and answers must be set before construction, because
 * WM_CREATE is handled while the window is still being created. The destructor destroys the
 * window, drains the queue and resets those settings for the next test.
 */
#include "platform/PlatformTestWindow.h"

namespace platform_test {

namespace {

std::vector<MSG> gReceived;

LRESULT RecordingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  gReceived.push_back(MSG{window, message, wParam, lParam});
  switch (message) {
    case WM_CREATE:
      TestWindow::createSawLiveWindow = Sys_IsWindow(window);
      return TestWindow::onCreate ? TestWindow::onCreate(window) : 0;
    case WM_DESTROY:
      if (TestWindow::onDestroy) TestWindow::onDestroy(window);
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits of a system command are reserved for Windows, so they are masked off
      // before comparing.
      if ((wParam & 0xFFF0) == SC_SCREENSAVE && TestWindow::refuseScreenSaver) return 0;
      return Sys_DefWindowProc(window, message, wParam, lParam);
    default:
      // Zero means no answer is arranged, so message 0 still gets the default handling.
      if (TestWindow::answeredMessage != 0 && message == TestWindow::answeredMessage) {
        return TestWindow::answer;
      }
      return Sys_DefWindowProc(window, message, wParam, lParam);
  }
}

}  // namespace

bool TestWindow::createSawLiveWindow = false;
UINT TestWindow::answeredMessage = 0;
LRESULT TestWindow::answer = 0;
bool TestWindow::refuseScreenSaver = false;
LRESULT (*TestWindow::onCreate)(HWND) = nullptr;
void (*TestWindow::onDestroy)(HWND) = nullptr;

TestWindow::TestWindow(int width, int height, const char* caption, uint32_t style) {
  static bool registered = false;
  if (!registered) {
    WNDCLASSEX windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_OWNDC | CS_DBLCLKS;
    windowClass.lpfnWndProc = &RecordingProcedure;
    windowClass.hCursor = 1;
    windowClass.lpszClassName = "PlatformTestWindow";
    // A failed registration leaves the flag false, and the next window tries again.
    registered = Sys_RegisterClassEx(windowClass);
  }
  // Cleared before creation, so WM_CREATE stays in the record.
  gReceived.clear();
  createSawLiveWindow = false;
  handle = Sys_CreateWindowEx(0, "PlatformTestWindow", caption, style | WS_VISIBLE, 10, 10, width,
                              height, nullptr, nullptr, nullptr);
}

TestWindow::~TestWindow() {
  // A test may have destroyed the window already. The hooks are still set here, so onDestroy runs.
  if (Sys_IsWindow(handle)) Sys_DestroyWindow(handle);
  PeekAll();  // nothing of this window may reach the next test
  gReceived.clear();
  answeredMessage = 0;
  answer = 0;
  refuseScreenSaver = false;
  onCreate = nullptr;
  onDestroy = nullptr;
}

std::vector<MSG>& TestWindow::Received() { return gReceived; }

std::vector<MSG> TestWindow::PeekAll() {
  std::vector<MSG> peeked;
  MSG message;
  while (Sys_PeekMessage(&message)) {
    peeked.push_back(message);
    Sys_TranslateMessage(&message);
    Sys_DispatchMessage(&message);
  }
  return peeked;
}

}  // namespace platform_test
