// The loudness of the speech that plays, per measuring interval, for the dialog player to move the
// speaker's mouth with. The sound thread fills it as it queues the speech's samples; the main
// thread reads it through GetSpeechLevel. Both go through one small lock.
#pragma once

#include <cstdint>
#include <mutex>

// The settings the analysis reads (the global settings' "Lips_" keys).
struct sLipSyncSettings {
  float multiplicator = 1.0f;        // Lips_amplitude_multiplicator
  float interval = 0.05f;            // Lips_amplitude_measuring_interval, seconds
  float falloffTime = 0.45f;         // Lips_amplitude_Falloff_time, seconds
};

class CLipSyncTable {
 public:
  // Entries of a speech; a longer one stops taking entries and keeps its last level.
  enum : int { kMaxEntries = 8000 };

  // Empties the table; its entries' times count from startSeconds (game time).
  void Reset(double startSeconds);
  // Looks at frames of 16-bit samples (the first of `channels` in each frame) at the rate.
  void Analyse(const int16_t* samples, int frames, int channels, int rate,
               const sLipSyncSettings& settings);
  // The smoothed level at game time t (seconds): it moves towards the entry whose interval holds
  // t by the part of smoothingTime that passed since the last query.
  float GetSpeechLevel(double t, float smoothingTime);
  int GetEntryCount();
  // An entry's level and time; false for an index out of range.
  bool GetEntry(int index, float* level, float* time);

 private:
  struct sEntry {
    float level;
    float time;
  };

  std::mutex Lock;
  int entryCount = 0;
  sEntry entries[kMaxEntries] = {};
  float sampleCounter = 0;
  int minSample = 65536;
  int maxSample = -65536;
  float amplitude = 0;
  double startTime = 0;  // seconds
  float outputLevel = 0;
  double lastQuery = 0;
};
