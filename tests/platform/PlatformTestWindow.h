// A window for platform tests: its procedure records every message it gets and leaves the
// rest to the default procedure.
#pragma once

#include <vector>

#include "platform/Platform.h"

namespace platform_test {

class TestWindow {
 public:
  TestWindow(int width = 320, int height = 200, const char* caption = "Dunvarrow test",
             uint32_t style = WS_CAPTION | WS_SYSMENU);
  ~TestWindow();
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;

  HWND handle = nullptr;

  // Messages the procedure received since the window was made (or Clear).
  static std::vector<MSG>& Received();
  // Peeks and dispatches until the queue is empty; returns what was peeked.
  static std::vector<MSG> PeekAll();

  static bool createSawLiveWindow;
  static UINT answeredMessage;     // a registered message the procedure answers
  static LRESULT answer;           // ... with this
  static bool refuseScreenSaver;
  static LRESULT (*onCreate)(HWND window);  // optional WM_CREATE work (GL set-up)
  static void (*onDestroy)(HWND window);
};

}  // namespace platform_test
