#include "core/Stopwatch.h"

#include "core/GlobalTimer.h"

CStopwatch::CStopwatch()
    : LastReset(ReadPerformanceCounter()),
      StartTicks(0),
      Accumulated(0),
      Enabled(false),
      Started(false) {}

void CStopwatch::Start() {
  if (!Enabled) return;
  StartTicks = ReadPerformanceCounter();
  Started = true;
}

// A second Stop after one Start counts the time since that Start again: callers bracket work
// and a stray Stop shows up in the graph instead of hiding.
void CStopwatch::Stop() {
  if (!Enabled || !Started) return;
  Accumulated += ReadPerformanceCounter() - StartTicks;
}

void CStopwatch::SetEnabled(bool enabled) {
  if (enabled != Enabled) Started = false;
  Enabled = enabled;
}

double CStopwatch::GetSecondsAndReset() {
  if (!Enabled) return 0;
  const double seconds = double(Accumulated) / CGlobalTimer::GetFrequency();
  LastReset = ReadPerformanceCounter();
  Accumulated = 0;
  return seconds;
}

double CStopwatch::GetShareAndReset() {
  if (!Enabled) return 0;
  const int64_t now = ReadPerformanceCounter();
  const double frequency = CGlobalTimer::GetFrequency();
  const double elapsed = double(now - LastReset) / frequency;
  const double share = elapsed > 0 ? (double(Accumulated) / frequency) / elapsed : 0;
  LastReset = now;
  Accumulated = 0;
  return share;
}
