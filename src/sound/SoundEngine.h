// The sound engine: the one sound service, a worker thread of its own named "SoundEngine".
//
// Everything that touches the sound device happens on that thread: the device, the loaded waves,
// the playing sources, the stubs of objects, music and speech. Other threads call the public
// operations, which post a message to the thread's ring; four of them (InitializeDevice,
// ReleaseDevice, StopAllSources, Pause) wait until the thread has handled it. The wave registry
// is shared: any thread registers and looks up waves under its lock, and the sound thread loads
// them.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/WorkerThread.h"
#include "platform/Platform.h"
#include "sound/LipSyncTable.h"
#include "sound/SoundDevice.h"

class CSoundSource;
class CSoundStream;
class CSoundStub;

// The sound engine's message codes, each followed by its arguments in the order given.
enum eSoundEngineMessage : uint32_t {
  SEM_START = 18,              // none
  SEM_STOP_THREAD = 19,        // none
  SEM_INIT_DEVICE = 38,        // window
  SEM_RELEASE_DEVICE = 39,     // none
  SEM_ADD_STUB = 43,           // stub
  SEM_DELETE_STUB = 44,        // stub
  SEM_PLAY_WAVE = 45,          // stub, wave index, loop, non-positional, volume, play id
  SEM_STOP_SOUNDS = 46,        // stub, play id
  SEM_FADE_SOUNDS = 47,        // stub, volume, time, play id
  SEM_STORE_VOLUME = 48,       // stub, play id
  SEM_RESTORE_VOLUME = 49,     // stub, time, play id
  SEM_SET_LOOPING = 50,        // stub, loop, play id
  SEM_MUSIC_PLAY = 51,         // path, flag
  SEM_MUSIC_STOP = 52,
  SEM_MUSIC_PAUSE = 53,
  SEM_MUSIC_RESUME = 54,
  SEM_MUSIC_SET_VOLUME = 55,   // level
  SEM_MUSIC_FADE = 56,         // level, time
  SEM_MUSIC_PUSH = 57,
  SEM_MUSIC_POP = 58,
  SEM_MUSIC_GOTO = 59,         // slot, resume
  SEM_MUSIC_CLEAR = 60,
  SEM_MUSIC_SET_FILE = 61,     // slot, path
  SEM_MUSIC_SET_LOOP_FILE = 62,  // slot, path
  SEM_SPEECH_START = 63,       // path, "playing" flag, stub
  SEM_SPEECH_STOP = 64,
  SEM_STOP_ALL_SOURCES = 65,
  SEM_PAUSE = 66,
  SEM_RESUME = 67,
  SEM_DELETE_MARKED = 68,
  SEM_LOAD_WAVE = 69,          // wave index, 3D
};

// States of a registered wave.
enum eWaveState : int32_t {
  WAVE_NOT_LOADED = 0,
  WAVE_LOADING_OR_MISSING = 1,
  WAVE_LOADED = 2,
  WAVE_MARKED = 3,  // loaded, and released after the scene load unless asked for again
};

// One registered wave. The registry never shrinks: a released wave keeps its entry (state 0), so
// its index stays valid for the play messages and sound keys that name it.
struct sWaveRegistration {
  enum : int { kNameSize = 60 };
  char name[kNameSize];         // relative to the sounds folder, as the caller gave it
  CSoundSource* master;         // null until loaded
  int64_t time;                 // counter ticks: 2 s until loaded, then the master's duration
  int32_t state;                // eWaveState
  uint8_t is3D;                 // the same file as 3D and as non-positional: two entries
};

// Set once the sound thread has handled its start message, whether or not the device could be
// created; the staged start-up waits on it.
extern std::atomic<bool> gSoundEngineReady;

// Start-up's wait for the sound engine: looks at the flag, then sleeps 5 ms and looks again, at
// most 2,000 sleeps; after the last it warns "Sound engine not initialized after 10sec" without
// looking once more. The number of sleeps taken. The thread is usually ready within a few
// milliseconds of its start: a coarser step would keep the whole start waiting for nothing.
int WaitForSoundEngine(const std::atomic<bool>& initialized, void (*sleep)(uint32_t ms));

class CSoundEngine : public CWorkerThread {
 public:
  enum : int { kMusicSlots = 8, kMaxPathLength = 259 };
  // The debug draw-filter bit that mutes sound in scripts.
  enum : int32_t { kDrawFilterSound = 0x20 };

  CSoundEngine();
  ~CSoundEngine() override;

  bool Run() override;
  void OnMessage(uint32_t code, sThreadMessage& message) override;

  // The device the thread drives. Set before Start; a test puts a device of its own here. The
  // engine does not own a device given to it.
  void SetDevice(CSoundDevice* device) { Device = device ? device : &OwnDevice; }
  CSoundDevice* GetDevice() const { return Device; }

  // --- Posting operations (any thread; in practice the main thread) ---
  void InitializeDevice(HWND window);
  void ReleaseDevice();
  void AddStub(CSoundStub* stub);
  void DeleteStub(CSoundStub* stub);
  // The play id, or -1 when sound is not active (nothing is posted then).
  int PlayWave(CSoundStub* stub, const char* fileName, bool loop, bool nonPositional,
               float volume);
  void StopSounds(CSoundStub* stub, int playId);
  void FadeSoundVolume(CSoundStub* stub, float volume, float time, int playId);
  void StoreSoundVolume(CSoundStub* stub, int playId);
  void RestoreSoundVolume(CSoundStub* stub, float time, int playId);
  void SetSoundLooping(CSoundStub* stub, bool loop, int playId);
  void StopAllSources();
  // Another name for StopAllSources, as some callers know it.
  void FreeAllWaves() { StopAllSources(); }
  void Pause();
  void Resume();
  void DeleteMarkedSounds();
  // Writes the listener from the calling thread.
  void SetListener(const float matrix[16], const float position[4]);

  void _Music_Play(const char* name, bool flag);
  void _Music_Stop();
  void _Music_Pause();
  void _Music_Resume();
  void _Music_Push();
  void _Music_Pop();
  void _Music_Clear();
  void _Music_SetVolume(int level);  // 0 to 63
  void _Music_FadeVolume(int level, float time);
  void _Music_GoTo(int slot, bool resume);
  void _Music_SetFile(int slot, const char* name);
  void _Music_SetLoopFile(int slot, const char* name);
  // `playing` is set to 1 when the speech starts, 0 when its file cannot be opened and when it
  // has ended or was stopped. The sound thread holds the flag until it has written its last
  // value, so a caller gone meanwhile (a dialog dropped by a scene load) leaves nothing to write
  // into. The path is a data path (through the sounds archive in the game's start mode).
  void PlaySpeech(const char* path, std::shared_ptr<std::atomic<int>> playing,
                  CSoundStub* speaker);
  void StopSpeech();
  // A speech file of the sounds folder played for a script, with no flag and no speaker: a
  // debug path beside the dialogs' spoken lines.
  void PlaySpeechLine(const char* name);
  // The smoothed loudness of the speech at game time t (seconds), for the speaker's mouth. Any
  // thread.
  float GetSpeechLevel(float t);

  // --- The wave registry ---
  // The wave's index, registering and loading it when new; -1 for a null or refused name.
  int FindWave(const char* name, bool is3D);
  void LoadWave(int index, bool is3D);
  void _PreloadFreeWave(const char* name, bool is3D);
  void MarkAllSounds();
  void UnmarkWave(int index);
  // A copy of the entry, taken under the registry's lock; false for an index out of range. A
  // copy, not the entry: the array moves when it grows.
  bool GetWaveRegistration(int index, sWaveRegistration& entry);
  int GetWaveCount();
  void ReportStatistics();

  // --- Handed down from above ---
  // The debug draw-filter word; bit 0x20 mutes sound.
  void SetDrawFilter(int32_t filter) { DrawFilter.store(filter); }
  int32_t GetDrawFilter() const { return DrawFilter.load(); }
  // The game time the sound thread works with (animation sounds, resume).
  void SetGameTime(int64_t ticks) { GameTime.store(ticks); }

  // Whether sound plays: the sound bit of the draw filter is clear and the device is initialised.
  bool IsActive() const;
  bool IsInitialised() const { return initialised.load(); }
  bool AnimationSoundsOn() const { return animationSoundsOn.load(); }
  // The thread priority message 38 or 39 asked for last (0 normal, 2 highest), -1 for none;
  // scheduling priority itself is left to the system.
  int GetRequestedPriority() const { return RequestedPriority.load(); }

  // Once per tick, after the device's sources: the current music's level and data, the speech's
  // data, end and place. Sound thread (or a test driving the engine without one).
  void PumpStreams();
  // Sound thread: the music that plays now and the stack's slots (null for a slot out of range).
  CSoundStream* GetCurrentMusic() const { return currentMusic; }
  CSoundStream* GetMusicSlot(int slot) const;
  CLipSyncTable& GetLipSync() { return lipSync; }

  // Sound thread, every tick: the waves of the sound keys that the animations of the stubs near
  // the listener passed since the last tick (`now` and the animation time are game-time ticks).
  void UpdateAnimationSounds(int64_t now);
  // The generator the sound keys choose their waves with (sound thread).
  void SetKeyRandomSeed(uint32_t seed) { keyRandom = seed; }

  // The recording file, a data path through the path resolver; the records kept so far; and
  // the file's reader: false, with a kind-1 line, at a damaged record (those before it are
  // kept).
  static const char* const kRecordingFile;
  std::vector<std::vector<uint8_t>> GetRecording();
  static bool ParseRecording(const uint8_t* data, size_t size,
                             std::vector<std::vector<uint8_t>>& records);
  static std::vector<uint8_t> SerializeRecording(const std::vector<std::vector<uint8_t>>& records);

  HWND window = nullptr;
  std::atomic<bool> loopRan{false};
  std::atomic<bool> musicFadeDone{false};

 private:
  // Clears loopRan, sends the message and waits until the thread has gone round its loop, or
  // has stopped running.
  void SendAndWait(sThreadMessage& message);
  void PostAndWait(uint32_t code);
  void PostStubRequest(uint32_t code, CSoundStub* stub, int playId);
  // Posts a music or speech path, refusing names that leave the sounds folder or do not fit.
  bool BuildMusicPath(const char* name, char* path, size_t size);
  // Posts a speech path that fits a message, handing its flag over under a ticket.
  void PostSpeech(const char* path, std::shared_ptr<std::atomic<int>> playing,
                  CSoundStub* speaker);
  bool IsSoundThread() const;
  void HandleInitDevice();
  void HandleReleaseDevice();
  void HandleMusicMessage(uint32_t code, sThreadMessage& message);
  void HandleSpeechMessage(uint32_t code, sThreadMessage& message);
  void PlayMusic(const char* path, bool leaveStopped);
  // Stops and deletes the current music, which leaves every slot that holds it.
  void StopMusic();
  // The current music and every slot's stream, stopped and deleted.
  void ClearMusic();
  void PopMusic();
  void GoToMusic(int slot, bool resume);
  void FadeMusic(int level, float time);
  bool InSomeSlot(const CSoundStream* stream) const;
  void PumpMusic(double now);
  void PumpSpeech(double now);
  // The speech's pan from where its speaker stands relative to the listener.
  void PlaceSpeech();
  void HandlePlayWave(sThreadMessage& message);
  // Steps of loading a wave on the sound thread, under the registry's lock.
  void LoadWaveLocked(sWaveRegistration& entry, const char* path);
  // The load message: the wave registered as `index` is loaded here unless another request
  // loaded it first.
  void HandleLoadWave(int index, bool is3D);
  void HandleDeleteMarked();
  // The device releases every master: the registry forgets them, so a later start loads the
  // waves again instead of playing what is gone.
  void ForgetMasters();
  // Plays a registered wave that has loaded; nothing for one that has not.
  void PlayRegisteredWave(CSoundStub* stub, int index, bool loop, bool nonPositional, float volume,
                          int playId);

  // The recording of sound requests (Sound_recorder), kept apart from the sounds themselves.
  void AppendRecord(const uint8_t* data, size_t size);
  void RecordPlay(const CSoundStub* stub, const char* name, bool loop, float range,
                  float smallRangePercent, bool is3D);
  void RecordStopSounds(CSoundStub* stub);
  void RecordListener(const float matrix[16], const float position[4]);
  void RecordMusic(int code, const char* path, int level, float time);
  void ReadRecording();
  void WriteRecording();

  CSoundDevice OwnDevice;
  CSoundDevice* Device = &OwnDevice;
  std::atomic<bool> initialised{false};
  std::atomic<bool> animationSoundsOn{false};
  std::atomic<int32_t> DrawFilter{0};
  std::atomic<int64_t> GameTime{0};
  std::atomic<int> RequestedPriority{-1};
  std::atomic<std::thread::id> SoundThreadId{};
  int64_t animationTime = 0;
  uint32_t keyRandom = 1;
  std::atomic<int> nextPlayId{0};

  std::vector<sWaveRegistration> waves;  // grows by doubling; never shrinks
  // The index of each registered wave by its name and placement (under registryLock): a name
  // asked for again, missing or not, finds its entry without a walk over the registry.
  std::unordered_map<std::string, int> waveIndex;
  std::mutex registryLock;
  std::mutex recordingLock;
  std::vector<std::vector<uint8_t>> recording;  // under recordingLock

  // The music stack; the streams belong to it (the current one also when it is in no slot).
  CSoundStream* slots[kMusicSlots] = {};
  CSoundStream* currentMusic = nullptr;
  CLipSyncTable lipSync;
  // Speech flags on their way to the sound thread: a message carries only the ticket, so a
  // message that is never handled leaves no flag behind but this entry, dropped at the stop.
  std::mutex SpeechFlagLock;
  std::map<int, std::shared_ptr<std::atomic<int>>> PendingSpeechFlags;
  int NextSpeechTicket = 0;

  // Waiters for a round of the loop.
  std::mutex LoopLock;
  std::condition_variable LoopDone;
};

extern CSoundEngine gSoundEngine;
