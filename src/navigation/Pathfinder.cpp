#include "navigation/Pathfinder.h"

#include "core/Console.h"
#include "navigation/PathfinderStats.h"

// ---- The run's statistics (the record itself lives with the statistics record) ----

void CPathfinder::CountRemoved() { gPathfinderStats.CountRemoved(); }
int CPathfinder::GetRemovedCount() { return gPathfinderStats.removed.load(std::memory_order_relaxed); }

sPathfinderCounts CPathfinder::GetCounts() {
  constexpr auto relaxed = std::memory_order_relaxed;
  const sPathfinderRunStats& run = gPathfinderStats;
  return {run.found.load(relaxed),   run.unavailable.load(relaxed), run.timeout.load(relaxed),
          run.toolong.load(relaxed), run.error.load(relaxed),       run.aborted.load(relaxed),
          run.removed.load(relaxed), run.totalCalls.load(relaxed)};
}

void CPathfinder::ReportStatistics() { gPathfinderStats.Print(); }
