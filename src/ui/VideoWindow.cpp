#include "ui/VideoWindow.h"

#include <string>

#include "core/Console.h"
#include "core/FileUtilities.h"
#include "properties/MainFeel.h"
#include "ui/LEUserInterfaceScreen.h"

std::atomic<bool> videoFinished{false};

namespace {

const char* const kClassName = "videoClassName_windowclassname";

// The one video's state: its event window and its player.
HWND gVideoWindow = nullptr;
HVIDEO gVideo = nullptr;
bool gClassRegistered = false;

const char* OkText(bool ok) { return ok ? "Ok" : "false!!!"; }

// Releases the player and destroys the event window, as the end of a video and a failed opening
// both do.
void Release() {
  if (gVideo) {
    Sys_VideoPutOwner(gVideo, nullptr);
    Sys_CloseVideo(gVideo);
    gVideo = nullptr;
  }
  if (gVideoWindow) {
    HWND window = gVideoWindow;
    gVideoWindow = nullptr;
    Sys_DestroyWindow(window);
  }
}

}  // namespace

bool CVideoWindow::Open(const char* path, HWND parent, int width, int height) {
  if (!gClassRegistered) {
    WNDCLASSEX windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.lpszClassName = kClassName;
    gClassRegistered = Sys_RegisterClassEx(windowClass);
  }
  // A video left over from an earlier call that nobody waited out.
  Release();
  gVideoWindow = Sys_CreateWindowEx(0, kClassName, "", WS_CHILD | WS_VISIBLE | WS_MAXIMIZE, 0, 0,
                                    width, height, parent, nullptr, nullptr);
  if (!gVideoWindow) {
    // Without its window nothing would hear of the video's end and the caller would wait for
    // ever: the opening fails instead.
    CConsole::print("Video window not opened!");
    return false;
  }

  gVideo = Sys_OpenVideo(Sys_ResolvePath(path));
  if (!gVideo) {
    Release();
    return false;
  }
  const bool owner = parent && Sys_VideoPutOwner(gVideo, parent);
  const bool visible = Sys_VideoPutVisible(gVideo, true);
  const bool style =
      Sys_VideoPutWindowStyle(gVideo, WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
  Sys_VideoNotifyWindow(gVideo, gVideoWindow, kEventMessage);
  CConsole::print("RenderFile Ok");
  CConsole::print("PutOwner: %s", OkText(owner));
  CConsole::print("PutVisible: %s", OkText(visible));
  CConsole::print("PutWindowStyle: %s", OkText(style));
  return true;
}

void CVideoWindow::Play() {
  if (gVideo) Sys_VideoRun(gVideo);
}

LRESULT CVideoWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kEventMessage && gVideo && window == gVideoWindow) {
    long code = 0;
    while (gVideo && Sys_VideoGetEvent(gVideo, &code)) {
      if (code == SYS_VIDEO_COMPLETE || code == SYS_VIDEO_USER_ABORT) {
        Release();
        videoFinished.store(true);
      }
    }
  } else if (message == WM_DESTROY && window == gVideoWindow) {
    // Destroyed from outside, with the game window: the video goes with it, and whoever waits
    // for it is let go.
    gVideoWindow = nullptr;
    Release();
    videoFinished.store(true);
  }
  return Sys_DefWindowProc(window, message, wParam, lParam);
}

void PlayVideo(const char* name) {
  videoFinished.store(false);
  // The name comes from the caller and is joined to the movies folder: it may not lead out of it.
  if (!name || !Sys_IsPlainName(name)) {
    CConsole::print(1, "Video name \"%s\" is not a plain name in the movies folder",
                    name ? name : "");
    videoFinished.store(true);
    return;
  }
  const std::string path =
      std::string(gMainFeel ? gMainFeel->GetMoviesDirectory() : "Video") + "\\" + name + ".avi";
  if (!FileExists(path.c_str())) {
    videoFinished.store(true);
    return;
  }
  const sUIHostHooks& host = CLEUserInterfaceScreen::Host;
  HWND parent = host.GetWindow ? host.GetWindow() : nullptr;
  int width = 0;
  int height = 0;
  if (host.GetClientSize) host.GetClientSize(&width, &height);
  if (CVideoWindow::Open(path.c_str(), parent, width, height)) {
    CVideoWindow::Play();
    return;
  }
  Sys_MessageBox(nullptr,
                 "AVI codec not found. Please install the latest Windows Media Player to see the "
                 "video.",
                 "", MB_SYSTEMMODAL);
  videoFinished.store(true);
}
