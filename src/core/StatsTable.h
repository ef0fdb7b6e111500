// The statistics rows: one small graph each in the statistics overlay. Timed rows show the
// milliseconds a frame spends in the code that brackets the row's stopwatch; the others carry
// counts that their subsystems set.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/PeriodicTimer.h"
#include "core/Stopwatch.h"

enum {
  STAT_ROW_COUNT = 60,
  STAT_ROW_FPS = 0,
  STAT_ROW_SE_STUBS = 1,    // "SE:Stubs": the sound stubs the sound thread's last tick walked
  STAT_ROW_SE_SOURCES = 2,  // "SE:Sources": the sources it updated
  STAT_ROW_CLIENT = 3,
  STAT_ROW_RENDERING = 4,
  STAT_ROW_DRAWING = 5,  // the world pass's render-queue flush
  STAT_ROW_INPUT = 6,
  STAT_ROW_ACTIVITIES = 7,  // "C:Activities": the world update's phases 4 to 8
  STAT_ROW_FSM = 8,         // the free-space map's queries on the main thread
  STAT_ROW_TRIANGLES = 9,
  STAT_ROW_TERRAIN_TRIANGLES = 10,
  STAT_ROW_CA_UPDATES = 11,  // "CA:Updates"
  STAT_ROW_CA_EFFECTS = 12,  // "CA:Effects"
  STAT_ROW_CA_ANIMATIONS = 13,  // the world pass's animation walk
  STAT_ROW_PATHFINDING = 14,  // measured by the path finder's periodic timer
  STAT_ROW_EFFECTS = 15,      // time spent inside the geometry pools' batches
  STAT_ROW_LUA = 16,          // time spent in scripts, outermost entries only
  STAT_ROW_SHADERS = 17,      // the render shaders of the last flush
  STAT_ROW_ANIMBUF = 18,      // the frame arena's use in the last frame, in percent
  STAT_ROW_FLUSH = 19,        // the render queue's flushes
  STAT_ROW_TEXTURES = 20,
  STAT_ROW_TEXTURE_COUNT = 21,
  STAT_ROW_TEST1 = 24,
  STAT_ROW_TEST2 = 25,  // the geometry pools' frame reset
  STAT_ROW_TEST3 = 26,
  STAT_ROW_PATH_FOLLOWING = 27,  // "Test4": the characters' TryToMoveTowardsPoint
  STAT_ROW_OVERLAY = 28,  // "Test5": the frame step times the 2D overlay and loading screen on it
  STAT_ROW_TEST7 = 30,
  STAT_ROW_TEST8 = 31,
  STAT_ROW_TEST9 = 32,
  STAT_ROW_LUA1 = 42,  // "Lua1" to "Lua9"
  STAT_ROW_LUA5 = 46,
  STAT_ROW_LUA6 = 47,
  STAT_ROW_LUA9 = 50,
  STAT_ROW_SCRIPT1 = 51,  // "Script1" to "Script9"
};

// One row of the constant table; the three display switches go unchanged to the overlay.
struct sStatsTableRow {
  const char* Name;
  uint8_t Timed;  // 1: the row has a stopwatch of its own
  int32_t GraphMinimum;
  int32_t GraphMaximum;
  uint8_t Switches[3];
  uint8_t Spare;
};

extern const sStatsTableRow gStatsTable[STAT_ROW_COUNT];

// The application object's record of one row.
struct sStatRow {
  CStopwatch* Watch;  // owned; only timed rows have one
  float Value;
  bool Shown;
};

// Stopwatches for the timed rows, each switched as its row is shown; the path-finding row's
// switch goes to its periodic timer.
void CreateStatRows(sStatRow rows[STAT_ROW_COUNT], CPeriodicTimer& pathfinderRate);
void DeleteStatRows(sStatRow rows[STAT_ROW_COUNT]);

// Row i is shown when character i of the text (the Game debug key Visible_statistics) is "1";
// a text shorter than the table hides the rest.
void ReadVisibleStatistics(sStatRow rows[STAT_ROW_COUNT], CPeriodicTimer& pathfinderRate,
                           const char* visible);

// Writes row i's character ("1" shown, "0" hidden) into such a text of `size` bytes.
void WriteVisibleStatistic(char* visible, size_t size, int row, bool shown);

// Shows or hides one row and passes the switch on to what measures it.
void ShowStatRow(sStatRow rows[STAT_ROW_COUNT], CPeriodicTimer& pathfinderRate, int row,
                 bool shown);

// Once a frame, before the frame's work: every shown timed row takes the milliseconds its
// stopwatch measured since the last refresh, the path-finding row the per mille of the last
// second its work took. The other rows are set by the code that owns their counts.
void RefreshStatRows(sStatRow rows[STAT_ROW_COUNT], CPeriodicTimer& pathfinderRate);
