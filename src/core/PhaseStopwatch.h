// A stopwatch of phases that follow one another: each mark ends the phase that has run since the
// previous mark (or the start) under the name it is given, and the summary names the phases in
// their order with their milliseconds. Start-up reports where its time goes through one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CPhaseStopwatch {
 public:
  // Forgets the phases of an earlier run and starts the first phase now.
  void Start();
  // Ends the running phase; a name marked before adds the time to that phase, where it first
  // came. Marks while the stopwatch does not run are ignored, so code that also runs outside the
  // timed stretch (a later level's load) may mark freely.
  void EndPhase(const char* name);
  // Ends the run: later marks are ignored until the next Start.
  void Stop() { Running = false; }
  bool IsRunning() const { return Running; }

  // "window 120 ms, archives 15 ms, ...; total 1250 ms": whole milliseconds, rounded; the total
  // runs from the start to the last mark.
  std::string Summary() const;
  // The phase's milliseconds, or -1 when no mark named it.
  double PhaseMilliseconds(const char* name) const;
  double TotalMilliseconds() const;

 private:
  struct sPhase {
    std::string Name;
    int64_t Ticks;
  };
  std::vector<sPhase> Phases;
  int64_t StartTicks = 0;
  int64_t LastMark = 0;
  bool Running = false;
};
