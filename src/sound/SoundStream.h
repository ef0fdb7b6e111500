// A music or speech stream: an Ogg file decoded in small blocks into a streaming buffer of half a
// second that the sound thread refills every tick. Sound thread only.
#pragma once

#include <atomic>
#include <memory>

#include "sound/OggStreamFeed.h"

class CLipSyncTable;
class CSoundStub;

class CSoundStream : public COggStreamFeed {
 public:
  enum : int { kPathSize = 260, kMaxLevel = 63 };
  enum : int { kStopped = 2, kPlaying = 3 };

  // Opens the file and a silent buffer for it; false when it cannot be played.
  bool Open(const char* path);
  // Plays `file` from its start, looping the buffer.
  void Start();
  // The level 0 to 63 (64 and more count as 63) at the Music_volume or Speech_volume setting.
  void SetLevel(int level);
  // The device volume of a level at a volume setting (0 to 64).
  static int VolumeOfLevel(int level, float volumeSetting);
  // Opens `path` as the file being decoded now.
  bool OpenCurrent(const char* path);
  void Stop();
  void Play();

  char file[kPathSize] = {};
  char loopFile[kPathSize] = {};  // taken over when the current file ends; empty: none
  char currentFile[kPathSize] = {};
  bool isSpeech = false;
  int state = kStopped;
  int level = kMaxLevel;
  bool fading = false;
  int fadeTarget = 0;
  double fadeStart = 0, fadeEnd = 0;  // seconds of the device clock
  // Speech: the caller's "playing" flag, kept alive here until its last value is written.
  std::shared_ptr<std::atomic<int>> playingFlag;
  bool ending = false;
  double endTime = 0;              // seconds of the device clock
  CSoundStub* speaker = nullptr;   // speech placed at its speaker, or null
  CLipSyncTable* lipSync = nullptr;  // speech: the table its samples are measured into

 protected:
  bool ContinueAfterEnd() override;
  void Written(const uint8_t* bytes, uint32_t count) override;
};
