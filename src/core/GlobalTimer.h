// The performance-counter timer. Only the raw readings exist so far; the game time with its
// multiplier, pause and step clamp comes with the timer's own code.
#pragma once

#include <cstdint>

typedef int64_t CGameTime;  // performance-counter ticks

class CGlobalTimer {
 public:
  CGlobalTimer();
  virtual ~CGlobalTimer() = default;

  CGameTime GetUniversalTime();        // the raw counter, kept as the last reading
  CGameTime GetScaledUniversalTime();  // the counter scaled by the multiplier (1.0 so far)
  double GetFrequency() const { return FrequencyDouble; }

 private:
  int64_t Frequency;
  double FrequencyDouble;
  CGameTime LastReading;
};

extern CGlobalTimer gGlobalTimer;
