// Full-window video playback: one video at a time, shown over the game window by the platform's
// player, whose end or break-off reaches the video window as a window message.
#pragma once

#include <atomic>

#include "platform/Platform.h"

// Set when the video has ended, been broken off or could not be played; cleared by PlayVideo.
extern std::atomic<bool> videoFinished;

// Plays the video "<movies folder>\<name>.avi" over the game window. Returns at once: the caller
// keeps dispatching window messages until videoFinished is set. A name that is not a plain name
// inside the movies folder, or a missing file, sets the flag at once.
void PlayVideo(const char* name);

class CVideoWindow {
 public:
  // The message the player sends the video window when it has an event.
  static constexpr UINT kEventMessage = 0x040D;

  // Opens the video of a data path over the parent window's client area: a child window of its
  // own for the player's events, then the player. False when either cannot be made.
  static bool Open(const char* path, HWND parent, int width, int height);
  static void Play();
  static LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
};
