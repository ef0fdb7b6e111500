/*
 * Measures consecutive phases with a single moving mark: the counter reading that ends one phase
 * also starts the next, so no time falls between them. Ticks are stored raw and become
 * milliseconds only when read out.
 */
#include "core/PhaseStopwatch.h"

#include <cmath>

#include "core/GlobalTimer.h"

namespace {

double Milliseconds(int64_t ticks) { return double(ticks) * 1000.0 / CGlobalTimer::GetFrequency(); }

}  // namespace

void CPhaseStopwatch::Start() {
  Phases.clear();
  StartTicks = ReadPerformanceCounter();
  LastMark = StartTicks;
  Running = true;
}

void CPhaseStopwatch::EndPhase(const char* name) {
  if (!Running) return;
  const int64_t now = ReadPerformanceCounter();
  const int64_t ticks = now - LastMark;
  LastMark = now;
  for (sPhase& phase : Phases) {
    if (phase.Name == name) {
      phase.Ticks += ticks;
      return;
    }
  }
  Phases.push_back({name, ticks});
}

std::string CPhaseStopwatch::Summary() const {
  std::string text;
  for (const sPhase& phase : Phases) {
    if (!text.empty()) text += ", ";
    text += phase.Name + " " + std::to_string(std::llround(Milliseconds(phase.Ticks))) + " ms";
  }
  // Every figure is rounded on its own, so the parts need not add up: two phases of 1.4 ms print
  // as 1 ms each, with a total of 3 ms.
  text += "; total " + std::to_string(std::llround(TotalMilliseconds())) + " ms";
  return text;
}

double CPhaseStopwatch::PhaseMilliseconds(const char* name) const {
  for (const sPhase& phase : Phases)
    if (phase.Name == name) return Milliseconds(phase.Ticks);
  return -1;
}

double CPhaseStopwatch::TotalMilliseconds() const { return Milliseconds(LastMark - StartTicks); }
