#include "core/PeriodicTimer.h"

#include "core/GlobalTimer.h"

// A period of no length could never be left behind.
CPeriodicTimer::CPeriodicTimer(int64_t period)
    : Period(period > 0 ? period : 1),
      PeriodStart(ReadPerformanceCounter()),
      PeriodEnd(PeriodStart + Period),
      BusyTime(0),
      WorkStart(PeriodStart),
      Share(0),
      Enabled(false) {}

int64_t CPeriodicTimer::Advance(int64_t now) {
  if (now < PeriodEnd) return 0;
  const int64_t moves = (now - PeriodEnd) / Period + 1;
  PeriodStart += moves * Period;
  PeriodEnd = PeriodStart + Period;
  return moves;
}

// Work that began before the timer was switched on has no start of its own and can add more
// than a period: the share still says at most "all of it".
void CPeriodicTimer::CloseShare(int64_t busy) {
  const float share = float(double(busy) / double(Period));
  Share = share > 1 ? 1.0f : share < 0 ? 0.0f : share;
}

void CPeriodicTimer::BeginBusy() {
  if (!Enabled) return;
  const int64_t now = ReadPerformanceCounter();
  WorkStart = now;
  if (now >= PeriodEnd) {
    CloseShare(BusyTime);
    Advance(now);
    BusyTime = 0;
  }
}

void CPeriodicTimer::EndBusy() {
  if (!Enabled) return;
  const int64_t now = ReadPerformanceCounter();
  if (now < PeriodEnd) {
    BusyTime += now - WorkStart;
    return;
  }
  // The work crossed the end of the period: its part up to the end closes that period, and the
  // rest begins the new one.
  CloseShare(BusyTime + (PeriodEnd - WorkStart));
  if (Advance(now) > 1) Share = 1.0f;  // the work filled at least one whole period
  BusyTime = now - PeriodStart;
}

float CPeriodicTimer::GetRate() const { return Enabled ? Share.load() : 0.0f; }
