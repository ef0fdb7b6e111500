// What one path search counted and timed, and the record of every search of this run.
#pragma once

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
  // Adds a finished search's record into this one (the run's record).
  void Accumulate(const sPathfinderStats& search);
  // The record's lines on the console.
  void Print() const;
};
