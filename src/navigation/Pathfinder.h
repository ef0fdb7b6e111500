// One character's path search, advanced in slices by the path finder's thread. So far the result
// codes, what the thread takes from a search (its path points and the cells it visited) and the
// statistics report that a stopped game prints; the search itself comes with the path-finding
// code, and until then a search finds nothing.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/Dynarray.h"
#include "core/GlobalTimer.h"
#include "world/MathTypes.h"
#include "world/OctBox.h"

enum ePathResult : int32_t {
  PF_FOUND = 1,
  PF_UNAVAILABLE = 2,
  PF_TIMEOUT = 3,
  PF_TOOLONG = 4,         // a path to the best cell reached: the node limit was hit
  PF_NOT_FINISHED = 5,    // the slice ran out
  PF_ERROR = 6,
};

// The searches' result counters of this run, as the statistics overlay prints them.
struct sPathfinderCounts {
  int32_t found, unavailable, timeout, tooLong, error, aborted, removed, totalCalls;
};

class CPathfinder {
 public:
  virtual ~CPathfinder() = default;

  // Advances the search by about the budget (counter ticks) and answers its result.
  virtual int Run(const CGameTime& budget) { return PF_UNAVAILABLE; }
  // Whether the last Run took nodes from its open list: an error on a run that took none cannot
  // change on the next one.
  virtual bool TookNodesInLastRun() const { return false; }

  Dynarray<CVector3> PathPoints;  // the path found (complete before the result is published)
  Dynarray<COctElement> Cells;    // the cells the search visited, for display

  // A pending request withdrawn before its search ended.
  static void CountRemoved();
  static int GetRemovedCount();
  static sPathfinderCounts GetCounts();
  static void ReportStatistics();
};
