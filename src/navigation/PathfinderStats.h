// What one path search counted and timed, and the record of every search of this run.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/GlobalTimer.h"

struct sPathfinderStats {
  int32_t nodes_searched = 0;  // open-list nodes compared while looking for a cheaper one
  int32_t nodes_added = 0;
  int32_t nodes_removed = 0;
  int32_t nodes_visited = 0;
  int32_t nodes_left = 0;
  int32_t marks_searched = 0;  // never counted
  int32_t marks_added = 0;
  int32_t marks_removed = 0;   // never counted
  int32_t marks_search_calls = 0;
  int32_t open_search_calls = 0;
  int32_t fsmap_search_calls = 0;
  int32_t freeline_search_calls = 0;
  int32_t path_length = 0;
  int32_t smooth_path_length = 0;
  int32_t path_cost = 0;
  CGameTime marks_search_time;
  CGameTime fsmap_search_time;
  CGameTime max_marks_search_time;
  CGameTime max_fsmap_search_time;
  CGameTime freeline_search_time;
  CGameTime total_time;
  CGameTime smoothing_time;
  int32_t result = 0;  // ePathResult, 0 while the search runs
  uint8_t aborted = 0;  // set during a slice that ran out

  void Reset() { *this = sPathfinderStats(); }
  // Adds a finished search's counters and times into this one; the two longest single queries
  // keep the larger value. The result and the aborted byte are the run record's to count.
  void Accumulate(const sPathfinderStats& search);
  // The record's lines on the console: "Pathfinding statistics:", the counters, the times in
  // seconds and the result.
  void Print() const;
};

// The record of every finished search of this run, and its result counters. The path finder's
// thread adds to it while the main thread prints it (the game stop, the script command) and the
// statistics overlay reads the counters every frame: the summed record changes and is read only
// under the path finder's lock, and the counters are atomics the overlay may read at any time.
// Nothing clears it: it lives for the program's life.
struct sPathfinderRunStats {
  sPathfinderStats totals;
  std::atomic<int32_t> found{0}, unavailable{0}, timeout{0}, toolong{0}, error{0}, aborted{0},
      removed{0}, totalCalls{0};

  // A finished search: its record summed in, its result and aborted byte counted, one call.
  void Accumulate(const sPathfinderStats& search);
  // A slice that ran out, counted by the search at every yield.
  void CountAborted() { aborted.fetch_add(1, std::memory_order_relaxed); }
  // A listed request dropped before its search ended, counted by the path finder's thread.
  void CountRemoved() { removed.fetch_add(1, std::memory_order_relaxed); }
  // The summed record as it stands, taken under the lock.
  sPathfinderStats Totals() const;
  // The summed record's lines, then the eight counters.
  void Print() const;
};

extern sPathfinderRunStats gPathfinderStats;
