// The share of each period that a piece of work runs: the path finder's thread brackets each of
// its working passes with BeginBusy and EndBusy, and the main thread reads the share of the last
// completed period without a lock (a torn read only disturbs one graph value).
#pragma once

#include <atomic>
#include <cstdint>

class CPeriodicTimer {
 public:
  explicit CPeriodicTimer(int64_t period);  // counter ticks

  void BeginBusy();
  void EndBusy();
  float GetRate() const;  // 0 to 1; 0 when disabled
  void SetEnabled(bool enabled) { Enabled = enabled; }
  bool IsEnabled() const { return Enabled; }

 private:
  // Moves the period forward by whole periods until now lies inside it; the number of moves.
  int64_t Advance(int64_t now);
  void CloseShare(int64_t busy);

  int64_t Period;
  int64_t PeriodStart;
  int64_t PeriodEnd;
  int64_t BusyTime;
  int64_t WorkStart;
  std::atomic<float> Share;
  std::atomic<bool> Enabled;
};
