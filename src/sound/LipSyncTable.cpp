/*
 * Turns 16-bit speech samples into a timed loudness curve and reads it back smoothed. Analyse
 * tracks the lowest and highest sample and closes one entry per full interval; an unfinished
 * interval carries over to the next call, so chunks may have any length. Reset comes before each
 * new speech, since entry times follow from its start time and the entry count. Every public
 * method takes the non-recursive lock, so none may call another.
 */
#include "sound/LipSyncTable.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

void CLipSyncTable::Reset(double startSeconds) {
  std::lock_guard<std::mutex> guard(Lock);
  // Both extremes start outside the 16-bit range, so the first sample replaces them.
  minSample = 65536;
  maxSample = -65536;
  sampleCounter = 0;
  amplitude = 0;
  for (int i = 0; i < entryCount; i++) entries[i] = {0, 0};
  entryCount = 0;
  outputLevel = 0;
  lastQuery = 0;
  startTime = startSeconds;
}

void CLipSyncTable::Analyse(const int16_t* samples, int frames, int channels, int rate,
                            const sLipSyncSettings& settings) {
  const float interval = settings.interval;
  const float n = float(rate) * interval;
  // An interval of no samples would close an entry with every frame.
  if (!(n >= 1.0f) || channels <= 0) return;
  std::lock_guard<std::mutex> guard(Lock);
  for (int i = 0; i < frames; i++) {
    const int sample = samples[size_t(i) * size_t(channels)];
    minSample = std::min(minSample, sample);
    maxSample = std::max(maxSample, sample);
    sampleCounter += 1;
    if (sampleCounter < n) continue;
    // Subtracting keeps the fraction: at 22050 Hz and 0.05 s, n is 1102.5, and entries close after
    // 1103 and then 1102 frames.
    sampleCounter -= n;
    const int peak = std::max(std::abs(minSample), std::abs(maxSample));
    const float v = float(peak) * settings.multiplicator / 65536.0f;
    if (amplitude > v) {
      // A rise counts at once, a fall is gradual: 0.05 s over 0.45 s takes off about 0.11 per
      // entry.
      const float fall = settings.falloffTime > 0 ? interval / settings.falloffTime : amplitude;
      amplitude = std::max(0.0f, amplitude - fall);
    } else {
      amplitude = v;
    }
    if (entryCount < kMaxEntries) {
      entries[entryCount] = {amplitude, float(startTime + double(entryCount) * interval)};
      entryCount++;
    }
    minSample = 65536;
    maxSample = -65536;
  }
}

float CLipSyncTable::GetSpeechLevel(double t, float smoothingTime) {
  std::lock_guard<std::mutex> guard(Lock);
  float target = outputLevel;
  if (entryCount > 0) {
    int found = -1;
    for (int i = 0; i < entryCount && found < 0; i++) {
      const double from = i > 0 ? entries[i - 1].time : 0.0;
      if (t > from && t < entries[i].time) found = i;
    }
    // A time past the last entry lies in no interval and takes the latest entry, which holds the
    // final level.
    if (found < 0) {
      found = 0;
      for (int i = 1; i < entryCount; i++)
        if (entries[i].time > entries[found].time) found = i;
    }
    target = entries[found].level;
  }
  // No smoothing time moves the level at once.
  double step = smoothingTime > 0 ? std::min(1.0, (t - lastQuery) / smoothingTime) : 1.0;
  step = std::max(step, 0.0);  // a query from before the last one does not move the level back
  // With 0.1 s of smoothing, a query 0.02 s after the last one covers a fifth of the distance to
  // the target.
  outputLevel = float(outputLevel + step * (target - outputLevel));
  lastQuery = t;
  return outputLevel;
}

int CLipSyncTable::GetEntryCount() {
  std::lock_guard<std::mutex> guard(Lock);
  return entryCount;
}

bool CLipSyncTable::GetEntry(int index, float* level, float* time) {
  std::lock_guard<std::mutex> guard(Lock);
  if (index < 0 || index >= entryCount) return false;
  *level = entries[index].level;
  *time = entries[index].time;
  return true;
}
