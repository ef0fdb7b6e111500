/*
 * Sums the records of finished searches into one record for the run, counts their outcomes and
 * prints both. A finished search enters through the run record's Accumulate, which adds its
 * numbers to the totals under the path calculator's lock and then raises atomic counters outside
 * it. Printing works from a copy of the totals, so the lock is held only for the copying.
 */
#include "navigation/PathfinderStats.h"

#include <algorithm>
#include <mutex>

#include "core/Console.h"
#include "navigation/PathCalculator.h"

sPathfinderRunStats gPathfinderStats;

namespace {

CGameTime Longer(const CGameTime& a, const CGameTime& b) { return a < b ? b : a; }

}  // namespace

// Takes no lock itself; for the shared totals the caller must hold it. A field added to the record
// needs a line here to reach the totals.
void sPathfinderStats::Accumulate(const sPathfinderStats& search) {
  nodes_searched += search.nodes_searched;
  nodes_added += search.nodes_added;
  nodes_removed += search.nodes_removed;
  nodes_visited += search.nodes_visited;
  nodes_left += search.nodes_left;
  marks_searched += search.marks_searched;
  marks_added += search.marks_added;
  marks_removed += search.marks_removed;
  marks_search_calls += search.marks_search_calls;
  open_search_calls += search.open_search_calls;
  fsmap_search_calls += search.fsmap_search_calls;
  freeline_search_calls += search.freeline_search_calls;
  path_length += search.path_length;
  smooth_path_length += search.smooth_path_length;
  path_cost += search.path_cost;
  marks_search_time += search.marks_search_time;
  fsmap_search_time += search.fsmap_search_time;
  // The longest query is a maximum, not a sum: 2 ms and 5 ms leave 5 ms, while 7 ms would describe
  // no query that took place.
  max_marks_search_time = Longer(max_marks_search_time, search.max_marks_search_time);
  max_fsmap_search_time = Longer(max_fsmap_search_time, search.max_fsmap_search_time);
  freeline_search_time += search.freeline_search_time;
  total_time += search.total_time;
  smoothing_time += search.smoothing_time;
}

void sPathfinderStats::Print() const {
  CConsole::print(0, "Pathfinding statistics:");
  // Each format stands beside its value, so a line can be added or moved without the two drifting
  // apart. This table takes only 32-bit integers, to match %d.
  const struct {
    const char* format;
    int32_t value;
  } counters[] = {
      {"* nodes_searched = %d", nodes_searched},
      {"* nodes_added = %d", nodes_added},
      {"* nodes_removed = %d", nodes_removed},
      {"* nodes_visited = %d", nodes_visited},
      {"* nodes_left = %d", nodes_left},
      {"* marks_searched = %d", marks_searched},
      {"* marks_added = %d", marks_added},
      {"* marks_removed = %d", marks_removed},
      {"* marks_search_calls = %d", marks_search_calls},
      {"* open_search_calls = %d", open_search_calls},
      {"* fsmap_search_calls = %d", fsmap_search_calls},
      {"* freeline_search_calls = %d", freeline_search_calls},
      {"* path_length = %d", path_length},
      {"* smooth_path_length = %d", smooth_path_length},
      {"* path_cost = %d", path_cost},
  };
  for (const auto& line : counters) CConsole::print(0, line.format, line.value);
  const struct {
    const char* format;
    // A reference is enough, since the record outlives the loop that prints it.
    const CGameTime& value;
  } times[] = {
      {"* marks_search_time = %f", marks_search_time},
      {"* fsmap_search_time = %f", fsmap_search_time},
      {"* max_marks_search_time = %f", max_marks_search_time},
      {"* max_fsmap_search_time = %f", max_fsmap_search_time},
      {"* freeline_search_time = %f", freeline_search_time},
      {"* smoothing_time = %f", smoothing_time},
      {"* total_time = %f", total_time},
  };
  for (const auto& line : times) CConsole::print(0, line.format, Seconds(line.value));
  // The summing leaves result out, so the run's totals print 0 here; a single search prints its
  // own outcome.
  CConsole::print(0, "* goal_found = %d", result);
}

void sPathfinderRunStats::Accumulate(const sPathfinderStats& search) {
  {
    // The mutex is not recursive, so a thread already holding it must not finish a search or ask
    // for the totals. The block ends before the counters, which need no lock.
    std::lock_guard<std::mutex> guard(gPathCalculator.GetCellsLock());
    totals.Accumulate(search);
  }
  constexpr auto relaxed = std::memory_order_relaxed;
  // The numbers are the ePathResult values, and a new outcome needs its own case. A result without
  // one still adds to totalCalls, which can therefore exceed the sum of the outcomes.
  switch (search.result) {
    case 1: found.fetch_add(1, relaxed); break;
    case 2: unavailable.fetch_add(1, relaxed); break;
    case 3: timeout.fetch_add(1, relaxed); break;
    case 4: toolong.fetch_add(1, relaxed); break;
    case 6: error.fetch_add(1, relaxed); break;
    default: break;  // 5, a slice that ran out, is no outcome
  }
  // CPathfinder::Run counts a slice that ran out through CountAborted and returns without coming
  // here, so that slice is not counted twice.
  if (search.aborted) aborted.fetch_add(1, relaxed);
  // Counts finished searches, not slices: one that runs out twice and ends in its third slice adds
  // 2 to aborted and 1 here.
  totalCalls.fetch_add(1, relaxed);
}

sPathfinderStats sPathfinderRunStats::Totals() const {
  // The guard lasts until the returned copy is made, so no half-added search can be seen in it.
  std::lock_guard<std::mutex> guard(gPathCalculator.GetCellsLock());
  return totals;
}

void sPathfinderRunStats::Print() const {
  // A copy taken under the lock is printed, so the path finder's thread never waits on the
  // console while a report is written.
  Totals().Print();
  // The counters are read after the totals and without the lock, so a search ending in between can
  // appear in them and not in the lines above.
  constexpr auto relaxed = std::memory_order_relaxed;
  CConsole::print(0, "* 'found' = %d", found.load(relaxed));
  CConsole::print(0, "* 'unavailable' = %d", unavailable.load(relaxed));
  CConsole::print(0, "* 'timeout' = %d", timeout.load(relaxed));
  CConsole::print(0, "* 'toolong' = %d", toolong.load(relaxed));
  CConsole::print(0, "* 'error' = %d", error.load(relaxed));
  CConsole::print(0, "* 'aborted' = %d", aborted.load(relaxed));
  CConsole::print(0, "* 'removed' = %d", removed.load(relaxed));
  CConsole::print(0, "* total calls = %d", totalCalls.load(relaxed));
}
