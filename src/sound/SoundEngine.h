// The sound engine: a worker thread of its own, "SoundEngine", that owns the sound device.
//
// Its waves, music and device come with the sound code; so far the thread runs and reports
// itself initialised as soon as it starts (there is no device to wait for yet), and the device
// and music calls say what they would do.
#pragma once

#include <atomic>

#include "core/WorkerThread.h"
#include "platform/Platform.h"

class CSoundStub;

class CSoundEngine : public CWorkerThread {
 public:
  CSoundEngine();

  bool Run() override;

  void InitializeDevice(HWND window);
  void ReleaseDevice();
  void SetListener(const float matrix[16], const float position[4]);
  void _Music_Play(const char* name, unsigned char flags);
  void _Music_Push();
  void _Music_SetLoopFile(int slot, const char* name);
  void _Music_SetVolume(int volume);  // 0 to 63; values outside are clamped
  // Ends the stub's sounds and frees it; a null stub is ignored.
  void ReleaseSoundStub(CSoundStub* stub);

  HWND Window = nullptr;
  std::atomic<bool> Initialized{false};        // set by the sound thread when its device is ready
  std::atomic<bool> MusicFadeFinished{false};  // set when a music fade ends
  int MusicVolume = 63;
  float ListenerMatrix[16] = {};
  float ListenerPosition[4] = {};
};

extern CSoundEngine gSoundEngine;
