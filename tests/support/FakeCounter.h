// A performance counter the test moves by hand. While one lives, every counter reading of the
// engine (timers, stopwatches, periodic timers) comes from it; timers constructed afterwards
// take their step limit from its frequency.
#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>

#include "core/GlobalTimer.h"

namespace test_support {

class FakeCounter {
 public:
  explicit FakeCounter(int64_t frequency = 1000000000, int64_t start = 1000000) {
    Now = start;
    SetPerformanceCounter(&Read, frequency);
  }
  ~FakeCounter() { SetPerformanceCounter(nullptr, 0); }
  FakeCounter(const FakeCounter&) = delete;
  FakeCounter& operator=(const FakeCounter&) = delete;

  void Advance(double seconds) {
    Now += int64_t(std::llround(seconds * CGlobalTimer::GetFrequency()));
  }
  void AdvanceTicks(int64_t ticks) { Now += ticks; }

  // Atomic: the engine's threads may read the clock while the test moves it.
  static inline std::atomic<int64_t> Now{0};

 private:
  static int64_t Read() { return Now; }
};

// Whole seconds and fractions as ticks of the current counter.
inline CGameTime Seconds(double seconds) {
  return CGameTime(int64_t(std::llround(seconds * CGlobalTimer::GetFrequency())));
}

}  // namespace test_support
