// The sound engine. Its thread, device, waves and music come with the sound code; so far the
// device and music calls say what they would do, and the engine reports itself initialised so
// that start-up does not wait for a device that is not there yet.
#pragma once

#include <atomic>

#include "platform/Platform.h"

class CSoundEngine {
 public:
  void InitializeDevice(HWND window);
  void ReleaseDevice();
  void SetListener(const float matrix[16], const float position[4]);
  void _Music_Play(const char* name, unsigned char flags);
  void _Music_Push();
  void _Music_SetLoopFile(int slot, const char* name);

  HWND Window = nullptr;
  std::atomic<bool> Initialized{true};        // set by the sound thread when its device is ready
  std::atomic<bool> MusicFadeFinished{false};  // set when a music fade ends
  float ListenerMatrix[16] = {};
  float ListenerPosition[4] = {};
};

extern CSoundEngine gSoundEngine;
