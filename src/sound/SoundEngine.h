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
  // An object's stub joins the engine's stubs. The waves of stubs come with the sound code: until
  // then no wave plays, PlayWave answers -1 as with sound off, and the operations on play ids
  // change nothing.
  void AddStub(CSoundStub* stub) {}
  int PlayWave(CSoundStub* stub, const char* fileName, bool loop, bool twoD, float volume) {
    return -1;
  }
  void StopSounds(CSoundStub* stub, int playID) {}
  void FadeSoundVolume(CSoundStub* stub, int playID, float volume, float time) {}
  void StoreSoundVolume(CSoundStub* stub, int playID) {}
  void RestoreSoundVolume(CSoundStub* stub, int playID, float time) {}
  void SetSoundLooping(CSoundStub* stub, int playID, bool loop) {}
  // A scene change: the animation sounds pause and every loaded wave is marked for deletion;
  // the new scene's templates take the waves they use off the marks, the rest are released,
  // and the sounds resume. Waves come with the sound code: until then there is nothing to mark.
  void Pause() {}
  void Resume() {}
  void FreeAllWaves() {}
  void MarkAllSounds() {}
  void DeleteMarkedSounds() {}

  HWND Window = nullptr;
  std::atomic<bool> Initialized{false};        // set by the sound thread when its device is ready
  std::atomic<bool> MusicFadeFinished{false};  // set when a music fade ends
  int MusicVolume = 63;
  float ListenerMatrix[16] = {};
  float ListenerPosition[4] = {};
};

extern CSoundEngine gSoundEngine;
