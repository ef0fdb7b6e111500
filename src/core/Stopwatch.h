// A profiling stopwatch: the code whose cost a statistics row shows brackets its work with
// Start and Stop, any number of times a frame, and the frame step reads the sum once a frame.
// Raw counter ticks: profiling ignores the game time's rate, pause and step limit.
#pragma once

#include <cstdint>

class CStopwatch {
 public:
  CStopwatch();

  void Start();
  void Stop();
  double GetSecondsAndReset();  // seconds measured since the last read-out; 0 when disabled
  double GetShareAndReset();    // their share of the time since the last read-out
  // A stopwatch switched on or off mid-bracket has no start to count from until the next Start.
  void SetEnabled(bool enabled);
  bool IsEnabled() const { return Enabled; }

 private:
  int64_t LastReset;
  int64_t StartTicks;
  int64_t Accumulated;
  bool Enabled;
  bool Started;
};
