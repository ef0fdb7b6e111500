// The sound device the sound thread owns: the output, its sources (the masters of the registered
// waves first, the playing instances after them), the stubs of objects and the listener.
//
// The output is the platform's sound buffers, each with a volume and a pan; distance gain and pan
// are computed here. The operations are virtual so that a test may put a device of its own under
// the engine.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/Platform.h"

class CSoundSource;
class CSoundStream;
class CSoundStub;

// Whether played waves and music are reported (the debug settings' switch), read safely from the
// sound thread.
bool ReportPlayedSounds();

class CSoundDevice {
 public:
  CSoundDevice() = default;
  virtual ~CSoundDevice();
  CSoundDevice(const CSoundDevice&) = delete;
  CSoundDevice& operator=(const CSoundDevice&) = delete;

  // Tests render the output themselves: a loopback device instead of the system's output.
  void SetLoopback(bool loopback) { Loopback = loopback; }
  // The clock of fades and expiry, in counter ticks (nanoseconds); tests set their own.
  void SetClock(int64_t (*clock)()) { Clock = clock; }
  double NowSeconds() const;

  // Opens the output; false, with the error logged, when it cannot.
  virtual bool Create(HWND window);
  // Every source, masters included, then the output.
  virtual void ReleaseAll();
  // Every playing instance (and the speech); the masters stay.
  virtual void ReleaseInstances();
  // Every playing instance; the masters stay.
  virtual void StopAllSources();
  // A new master at the end of the masters, or null while there is no output.
  virtual CSoundSource* CreateMaster(bool is3D);
  // Loads a sound file into a master: 0 on success, -1 when the file cannot be used.
  virtual int Load(CSoundSource& source, const char* path);
  // Stops, releases and deletes the source; nothing when it is not one of the device's.
  virtual void ReleaseSource(CSoundSource* source);
  // A playing instance of a master, appended to the sources; null when the master holds no sound.
  CSoundSource* CreateInstance(CSoundSource* master);
  // Plays a master on a new instance of the stub (which may be null).
  virtual void PlayWave(CSoundStub* stub, CSoundSource* master, bool loop, bool nonPositional,
                        float volume, int playId);
  // The requests on the sources of a stub whose play id matches (every source for a negative id).
  virtual void StopSounds(CSoundStub* stub, int playId);
  virtual void FadeSounds(CSoundStub* stub, float volume, float time, int playId);
  virtual void StoreVolume(CSoundStub* stub, int playId);
  virtual void RestoreVolume(CSoundStub* stub, float time, int playId);
  virtual void SetLooping(CSoundStub* stub, bool loop, int playId);
  // Once per sound-thread tick: releases the one-shots whose time is over and refills the
  // buffers of the Ogg instances that play.
  virtual void Pump();
  // A music or speech stream of an Ogg file (".ogg", any case) that the reader opens; null,
  // with nothing left behind, when the file is missing or cannot be played.
  virtual CSoundStream* CreateStream(const char* path);
  // Once per tick, after the animation sounds: moves the sources of the stubs that moved (all of
  // them when the listener moved or the sound volume changed; those with a fade always) and
  // updates them. Publishes the stubs walked and the sources updated.
  void UpdateStubSources(float soundsVolume);

  void AddStub(CSoundStub* stub);
  // Unlinks the stub, lets its one-shot sources play on without it, releases its looping ones and
  // deletes it.
  void DeleteStub(CSoundStub* stub);
  CSoundStub* GetStubs() const { return stubs; }

  // Any thread: the listener is written by the main thread and read by the sound thread.
  void SetListener(const float matrix[16], const float position[4]);
  void GetListener(float matrix[16], float position[4], int* changes);

  // Appends a master (made here, or by a test's device) after the masters.
  void AddMaster(CSoundSource* source);
  int GetMasterCount() const { return masterCount; }
  int GetSourceCount() const { return int(sources.size()); }
  CSoundSource* GetSource(int index) const { return sources[size_t(index)]; }
  bool HasOutput() const { return Output; }

  // The sound thread's copy of the listener, taken once a tick, and the Sounds_volume setting
  // (0 to 64) its sources are heard at.
  void TakeListener();
  float viewMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  float viewPosition[4] = {0, 0, 0, 1};
  float soundsVolume = 64.0f;

  int fadingCount = 0;
  CSoundStream* music = nullptr;   // the current music, also held by the engine
  CSoundStream* speech = nullptr;  // owned
  // Stops and deletes the speech stream, clearing its flag.
  void DeleteSpeech();
  // What the last tick walked and updated ("SE:Stubs", "SE:Sources"), for the statistics.
  std::atomic<int> stubsWalked{0};
  std::atomic<int> sourcesUpdated{0};

 protected:
  // Deletes the sources from position `from` on.
  void DeleteSourcesFrom(int from);


  std::vector<CSoundSource*> sources;
  int masterCount = 0;
  // The instances that decode Ogg data as they play: refilled every tick.
  std::vector<CSoundSource*> streamed;
  CSoundStub* stubs = nullptr;

 private:
  bool Loopback = false;
  bool Output = false;
  int64_t (*Clock)() = nullptr;
  int listenerSeen = 0;
  int listenerTaken = 0;  // the change count of the copy
  float lastSoundsVolume = -1.0f;
  std::mutex ListenerLock;  // a reading is whole: never half of one update and half of the next
  float listenerMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  float listenerPosition[4] = {0, 0, 0, 1};
  int listenerChanges = 0;
};
