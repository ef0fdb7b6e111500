// One character's path search, advanced in slices by the path finder's thread: set up on the
// main thread from the character's request, then run slice by slice until it finds a path, gives
// up or fails, and smoothed into the waypoints the thread hands over. A character owns one; it
// holds a walking and a flying searcher, and a request uses one of them.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/Dynarray.h"
#include "core/GlobalTimer.h"
#include "navigation/PathSearcher.h"
#include "world/math/MathTypes.h"
#include "world/math/OctBox.h"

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

class CFreeSpaceMap;

class CPathfinder {
 public:
  CPathfinder() = default;
  virtual ~CPathfinder() = default;
  CPathfinder(const CPathfinder&) = delete;
  CPathfinder& operator=(const CPathfinder&) = delete;

  // Empties the lists, the searchers' state and statistics before a new request (main thread);
  // reads the hiding margin of the Globals settings.
  void Reset();
  // Prepares the searcher the request's flying flag selects, on the map given (none: the object
  // manager's). Reads what the search needs of the character, the target and the settings now,
  // on the main thread, so that the search never reads them later.
  void Setup(const sPathRequest& request, const CFreeSpaceMap* map = nullptr);
  // Advances the search by about the budget (counter ticks) and answers its result.
  virtual int Run(const CGameTime& budget);
  // Whether the last Run took nodes from its open list: an error on a run that took none cannot
  // change on the next one.
  virtual bool TookNodesInLastRun() const { return TookNodes; }
  // The searcher of the current request.
  CPathSearcher& Searcher() { return Flying ? static_cast<CPathSearcher&>(FlyingSearcher)
                                            : static_cast<CPathSearcher&>(GroundSearcher); }

  Dynarray<CVector3> PathPoints;  // the path found (complete before the result is published)
  Dynarray<COctElement> Cells;    // the cells the search visited, for display

  sPathSearchParams GroundParams;
  sPathSearchParams FlyingParams;
  CGroundPathSearcher GroundSearcher{&GroundParams};
  CFlyingPathSearcher FlyingSearcher{&FlyingParams};
  int32_t Phase = 0;  // 0 searching, 1 smoothing, 2 done
  bool Flying = false;
  // The Game debug switches the search goes by, read at set-up.
  bool DisplayMarks = false;
  bool ReportInformation = false;
  bool Smoothing = true;

  // A finished search's record into the run's statistics; a slice that ran out.
  static void AddSearchStatistics(const sPathfinderStats& search);
  static void CountAborted();

  // A pending request withdrawn before its search ended.
  static void CountRemoved();
  static int GetRemovedCount();
  static sPathfinderCounts GetCounts();
  static void ReportStatistics();

 private:
  void Finish(CPathSearcher& searcher, int64_t sliceStart);
  void AppendMarkCells(const CPathSearcher& searcher);
  bool Started = false;
  bool TookNodes = false;
};
