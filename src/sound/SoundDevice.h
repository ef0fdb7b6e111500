// The sound device the sound thread owns: its sources (the masters of the registered waves first,
// the playing instances after them), the stubs of objects and the listener.
//
// So far the device has no back end: it is created without one, makes no masters (every wave
// load then ends in "no-original-source") and plays nothing. Its virtual operations are the seam
// where the back end goes, and where tests put a device of their own.
#pragma once

#include <mutex>
#include <vector>

#include "platform/Platform.h"

class CSoundSource;
class CSoundStub;

class CSoundDevice {
 public:
  CSoundDevice() = default;
  virtual ~CSoundDevice();
  CSoundDevice(const CSoundDevice&) = delete;
  CSoundDevice& operator=(const CSoundDevice&) = delete;

  // Opens the back end for the window; false, with the error logged, when it cannot.
  virtual bool Create(HWND window) { return true; }
  // Every source, masters included, then the back end.
  virtual void ReleaseAll();
  // Every playing instance (and the speech); the masters stay.
  virtual void ReleaseInstances();
  // Every playing instance; the masters stay.
  virtual void StopAllSources();
  // A new master at the end of the masters, or null when there is no back end to hold it.
  virtual CSoundSource* CreateMaster(bool is3D) { return nullptr; }
  // Loads a sound file into a master: 0 on success, -1 when the file cannot be used.
  virtual int Load(CSoundSource& source, const char* path) { return -1; }
  // Stops, releases and deletes the source; nothing when it is not one of the device's.
  virtual void ReleaseSource(CSoundSource* source);
  // Plays a master on a new instance of the stub (which may be null).
  virtual void PlayWave(CSoundStub* stub, CSoundSource* master, bool loop, bool nonPositional,
                        float volume, int playId) {}
  // The requests on the sources of a stub whose play id matches (every source for a negative id).
  virtual void StopSounds(CSoundStub* stub, int playId) {}
  virtual void FadeSounds(CSoundStub* stub, float volume, float time, int playId) {}
  virtual void StoreVolume(CSoundStub* stub, int playId) {}
  virtual void RestoreVolume(CSoundStub* stub, float time, int playId) {}
  virtual void SetLooping(CSoundStub* stub, bool loop, int playId) {}
  // Once per sound-thread tick: expires finished sources and feeds the streams.
  virtual void Pump() {}

  void AddStub(CSoundStub* stub);
  // Unlinks the stub, lets its one-shot sources play on without it, releases its looping ones and
  // deletes it.
  void DeleteStub(CSoundStub* stub);
  CSoundStub* GetStubs() const { return stubs; }

  // Any thread: the listener is written by the main thread and read by the sound thread.
  void SetListener(const float matrix[16], const float position[4]);
  void GetListener(float matrix[16], float position[4], int* changes);

  // Appends a master made by a back end (or a test's device) after the masters.
  void AddMaster(CSoundSource* source);
  int GetMasterCount() const { return masterCount; }
  int GetSourceCount() const { return int(sources.size()); }
  CSoundSource* GetSource(int index) const { return sources[index]; }

  int fadingCount = 0;

 protected:
  // Deletes the sources from position `from` on.
  void DeleteSourcesFrom(int from);

  std::vector<CSoundSource*> sources;
  int masterCount = 0;
  CSoundStub* stubs = nullptr;

 private:
  std::mutex ListenerLock;  // a reading is whole: never half of one update and half of the next
  float listenerMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  float listenerPosition[4] = {0, 0, 0, 1};
  int listenerChanges = 0;
};
