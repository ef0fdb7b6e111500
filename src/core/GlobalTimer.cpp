#include "core/GlobalTimer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "core/Console.h"
#include "platform/Ascii.h"
#include "platform/Platform.h"

namespace {

// Constant-initialised, so objects built before the timer (the application object's stopwatches)
// already read the right counter. Atomic: a test may hand in its clock while the engine's threads
// (the path finder's slices) read the counter.
std::atomic<int64_t (*)()> CounterRead{nullptr};
std::atomic<int64_t> CounterFrequency{0};

// Float-to-tick conversions truncate toward zero; a rate or time from a script can make the
// product huge or not a number, which must not become undefined behaviour.
int64_t TruncateToTicks(double ticks) {
  if (std::isnan(ticks)) return 0;
  if (ticks >= 9.2233720368547758e18) return INT64_MAX;
  if (ticks <= -9.2233720368547758e18) return INT64_MIN;
  return int64_t(ticks);
}

}  // namespace

CGlobalTimer gGlobalTimer;

const CGameTime CGameTime::ZERO(0);
CGameTime CGameTime::MAX_TIME(0);

void SetPerformanceCounter(int64_t (*read)(), int64_t frequency) {
  CounterFrequency.store(frequency > 0 ? frequency : 0, std::memory_order_relaxed);
  CounterRead.store(read, std::memory_order_relaxed);
}

int64_t ReadPerformanceCounter() {
  const auto read = CounterRead.load(std::memory_order_relaxed);
  return read ? read() : Sys_QueryPerformanceCounter();
}

int64_t ReadIntervalCounter() {
  const auto read = CounterRead.load(std::memory_order_relaxed);
  return read ? read() : Sys_QueryIntervalCounter();
}

bool IsPlatformCounter() { return CounterRead.load(std::memory_order_relaxed) == nullptr; }

// ---------------------------------------------------------------------------------------------
// CGameTime

void CGameTime::Set(double seconds) {
  Value = TruncateToTicks(seconds * CGlobalTimer::GetFrequency());
}

double CGameTime::TimeDifference(const CGameTime& other) const {
  // Times read from a saved game may lie far apart: a difference past the tick range is taken
  // in floating point instead of overflowing.
  int64_t ticks = 0;
  if (__builtin_sub_overflow(Value, other.Value, &ticks))
    return (double(Value) - double(other.Value)) / CGlobalTimer::GetFrequency();
  return double(ticks) / CGlobalTimer::GetFrequency();
}

double Seconds(const CGameTime& time) { return time.TimeDifference(CGameTime::ZERO); }

const char* CGameTime::_GetValue() const {
  static char text[17];
  const uint64_t bits = uint64_t(Value);
  for (int i = 0; i < 8; ++i)
    std::snprintf(text + 2 * i, 3, "%02x", unsigned((bits >> (8 * i)) & 0xFF));
  return text;
}

void CGameTime::_SetValue(const char* text) {
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) {
    const int high = text ? HexDigitValue(text[2 * i]) : -1;
    const int low = high >= 0 ? HexDigitValue(text[2 * i + 1]) : -1;
    if (low < 0) {
      CConsole::print(1, "Bad game time text \"%s\": sixteen hexadecimal digits expected",
                      text ? text : "");
      return;
    }
    bits |= uint64_t(high * 16 + low) << (8 * i);
  }
  Value = int64_t(bits);
}

// ---------------------------------------------------------------------------------------------
// CGlobalTimer

double CGlobalTimer::GetFrequency() { return double(GetFrequencyTicks()); }

int64_t CGlobalTimer::GetFrequencyTicks() {
  const int64_t frequency = CounterFrequency.load(std::memory_order_relaxed);
  return frequency ? frequency : Sys_QueryPerformanceFrequency();
}

CGlobalTimer::CGlobalTimer()
    : Multiplier(1.0f),
      Mode(TIMER_RUNNING),
      FrozenTime(0),
      BaseTime(0),
      Origin(ReadPerformanceCounter()),
      LastReading(Origin),
      MaximumStep(TruncateToTicks(GetFrequency() * double(0.1f))),
      LastFrameTime(0),
      Clamp(true) {
  CGameTime::MAX_TIME = CGameTime(TruncateToTicks(GetFrequency() * 2147483648.0));
}

int64_t CGlobalTimer::ReadCounter() {
  LastReading = ReadPerformanceCounter();
  return LastReading;
}

CGameTime CGlobalTimer::GetUniversalTime() { return CGameTime(ReadCounter()); }

CGameTime CGlobalTimer::GetScaledUniversalTime() {
  const int64_t counter = ReadCounter();
  if (Multiplier == 1.0f) return CGameTime(BaseTime.Value + (counter - Origin));
  return CGameTime(
      TruncateToTicks(double(counter - Origin) * Multiplier + double(BaseTime.Value)));
}

CGameTime CGlobalTimer::GetTime() {
  switch (Mode) {
    case TIMER_RUNNING: {
      if (GamePaused) return GamePauseTime;
      const CGameTime scaled = GetScaledUniversalTime();
      const CGameTime limit = LastFrameTime + MaximumStep;
      return Clamp && scaled > limit ? limit : scaled;
    }
    case TIMER_PAUSED: return GamePaused ? GamePauseTime : FrozenTime;
    default: return CGameTime::ZERO;
  }
}

CGameTime CGlobalTimer::ClampToClockRange(const CGameTime& t) {
  // 2^31 seconds either way, and never more than a quarter of the tick range: a time, the origin
  // and the counter then add and subtract without overflow.
  const int64_t limit = std::min(TruncateToTicks(GetFrequency() * 2147483648.0), INT64_MAX / 4);
  if (t.Value >= -limit && t.Value <= limit) return t;
  const int64_t clamped = t.Value < 0 ? -limit : limit;
  CConsole::print(2, "The game time %lld lies beyond the clock's range; it is set to %lld",
                  static_cast<long long>(t.Value), static_cast<long long>(clamped));
  return CGameTime(clamped);
}

void CGlobalTimer::SetTime(const CGameTime& given) {
  const CGameTime t = ClampToClockRange(given);
  if (Mode == TIMER_PAUSED) {
    FrozenTime = t;
    return;
  }
  const int64_t counter = ReadCounter();
  if (Multiplier == 1.0f) {
    Origin = counter - (t.Value - BaseTime.Value);
  } else if (Multiplier == 0.0f || !std::isfinite(Multiplier)) {
    // A stopped clock cannot reach t by moving its origin: start it afresh from t instead.
    BaseTime = t;
    Origin = counter;
  } else {
    const double seconds = (double(t.Value) - double(BaseTime.Value)) / GetFrequency() / Multiplier;
    Origin = counter - TruncateToTicks(seconds * GetFrequency());
  }
  LastFrameTime = t;
}

void CGlobalTimer::Rebase(const CGameTime& given, float multiplier) {
  const CGameTime t = ClampToClockRange(given);
  BaseTime = t;
  Multiplier = multiplier;
  if (Mode != TIMER_RUNNING) return;  // takes effect when the time runs again
  Origin = ReadCounter();
  LastFrameTime = t;
}

void CGlobalTimer::SetTimeMultiplier(const CGameTime& t, float multiplier) {
  Rebase(t, multiplier);
}

void CGlobalTimer::ResetTimeMultiplier(const CGameTime& t) { Rebase(t, 1.0f); }

void CGlobalTimer::SetMode(int mode) {
  if (mode == Mode) return;
  if (mode == TIMER_PAUSED) FrozenTime = GetTime();
  Mode = mode;
}

CGameTime CGlobalTimer::GetFrameStep(const CGameTime& t) {
  const CGameTime step = t - LastFrameTime;
  if (step < CGameTime::ZERO) {
    LastFrameTime = t;
    return CGameTime::ZERO;
  }
  // Pull the clock back to the cap so the time beyond it is dropped, not carried into the next
  // frame.
  const CGameTime limit = LastFrameTime + MaximumStep;
  if (t >= limit) SetTime(limit);
  LastFrameTime = t;
  return step;
}
