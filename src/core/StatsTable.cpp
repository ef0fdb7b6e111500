/*
 * Holds the fixed descriptions of the statistics rows and runs the timers behind them.
 * CreateStatRows gives each timed row a stopwatch, while the path-finding row uses the periodic
 * timer passed in by the caller. A row's Shown flag decides whether its timer is enabled, and
 * RefreshStatRows turns the timers' readings into displayed values. The visible rows are also kept
 * as a text with one character per row, in table order.
 */
#include "core/StatsTable.h"

#include <cstring>

// Most rows share the display switches 0, 1, 1.
#define GRAPH(name, max) {name, 0, 0, max, {0, 1, 1}, 0}
#define TIMED(name, max) {name, 1, 0, max, {0, 1, 1}, 0}

const sStatsTableRow gStatsTable[STAT_ROW_COUNT] = {
    {"FPS", 0, 0, 60, {1, 1, 1}, 0},
    {"SE:Stubs", 0, 0, 100, {1, 0, 1}, 0},
    {"SE:Sources", 0, 0, 1000, {1, 0, 1}, 0},
    TIMED("Client", 100),
    TIMED("Rendering", 100),
    {"Drawing", 1, 0, 100, {1, 1, 1}, 0},
    TIMED("Input", 100),
    TIMED("C:Activities", 100),
    TIMED("FSM", 100),
    GRAPH("Triangles", 50000),
    GRAPH("TerrainTrg", 50000),
    TIMED("CA:Updates", 100),
    TIMED("CA:Effects", 100),
    TIMED("CA:Animations", 100),
    GRAPH("Pathfinding", 1000),
    TIMED("Effects", 100),
    TIMED("LUA", 100),
    GRAPH("Shaders", 500),
    GRAPH("AnimBuf", 100),
    TIMED("Flush", 50),
    GRAPH("Textures", 65536),
    {"TexNo", 0, 0, 512, {1, 1, 1}, 0},
    GRAPH("MDMem", 16777216),
    GRAPH("MEMem", 16777216),
    TIMED("Test1", 100), TIMED("Test2", 100), TIMED("Test3", 100),
    TIMED("Test4", 100), TIMED("Test5", 100), TIMED("Test6", 100),
    TIMED("Test7", 100), TIMED("Test8", 100), TIMED("Test9", 100),
    TIMED("TestA", 100), TIMED("TestB", 100), TIMED("TestC", 100),
    TIMED("TestD", 100), TIMED("TestE", 100), TIMED("TestF", 100),
    TIMED("TestG", 100), TIMED("TestH", 100), TIMED("TestI", 100),
    TIMED("Lua1", 100), TIMED("Lua2", 100), TIMED("Lua3", 100),
    TIMED("Lua4", 100), TIMED("Lua5", 100), TIMED("Lua6", 100),
    TIMED("Lua7", 100), TIMED("Lua8", 100), TIMED("Lua9", 100),
    TIMED("Script1", 100), TIMED("Script2", 100), TIMED("Script3", 100),
    TIMED("Script4", 100), TIMED("Script5", 100), TIMED("Script6", 100),
    TIMED("Script7", 100), TIMED("Script8", 100), TIMED("Script9", 100),
};

#undef GRAPH
#undef TIMED

// Shown must be set beforehand, since it decides which timers start enabled. The rows must not own
// stopwatches yet: the old pointers are overwritten, not deleted.
void CreateStatRows(sStatRow rows[STAT_ROW_COUNT], CPeriodicTimer& pathfinderRate) {
  for (int i = 0; i < STAT_ROW_COUNT; ++i) {
    rows[i].Watch = nullptr;
    if (i == STAT_ROW_PATHFINDING) {
      pathfinderRate.SetEnabled(rows[i].Shown);
    } else if (gStatsTable[i].Timed) {
      rows[i].Watch = new CStopwatch;
      rows[i].Watch->SetEnabled(rows[i].Shown);
    }
  }
}

void DeleteStatRows(sStatRow rows[STAT_ROW_COUNT]) {
  for (int i = 0; i < STAT_ROW_COUNT; ++i) {
    delete rows[i].Watch;
    // Cleared so that a second call deletes nothing and the other functions skip the row.
    rows[i].Watch = nullptr;
  }
}

void ShowStatRow(sStatRow rows[STAT_ROW_COUNT], CPeriodicTimer& pathfinderRate, int row,
                 bool shown) {
  if (row < 0 || row >= STAT_ROW_COUNT) return;
  rows[row].Shown = shown;
  if (row == STAT_ROW_PATHFINDING)
    pathfinderRate.SetEnabled(shown);
  else if (rows[row].Watch)
    rows[row].Watch->SetEnabled(shown);
}

// Only '1' shows a row, so "101" shows rows 0 and 2 and hides the rest; a null text hides them
// all.
void ReadVisibleStatistics(sStatRow rows[STAT_ROW_COUNT], CPeriodicTimer& pathfinderRate,
                           const char* visible) {
  bool ended = visible == nullptr;
  for (int i = 0; i < STAT_ROW_COUNT; ++i) {
    // Once set, the flag stays set and is tested first, so nothing is read past the terminator.
    ended = ended || visible[i] == '\0';
    ShowStatRow(rows, pathfinderRate, i, !ended && visible[i] == '1');
  }
}

void WriteVisibleStatistic(char* visible, size_t size, int row, bool shown) {
  // The row's character and a terminator after it must both fit: a size of 8 accepts rows 0 to 6.
  if (!visible || row < 0 || size_t(row) + 1 >= size) return;
  // A text that ends before the row is padded with hidden rows, so the row's character lands at
  // its own place and the rows in between stay as they were read: hidden.
  const size_t length = std::strlen(visible);
  if (size_t(row) >= length) {
    for (size_t i = length; i < size_t(row); ++i) visible[i] = '0';
    // The old terminator has been overwritten by now, or is about to be. Showing row 3 in the text
    // "1" gives "1001".
    visible[row + 1] = '\0';
  }
  visible[row] = shown ? '1' : '0';
}

void RefreshStatRows(sStatRow rows[STAT_ROW_COUNT], CPeriodicTimer& pathfinderRate) {
  for (int i = 0; i < STAT_ROW_COUNT; ++i) {
    if (i == STAT_ROW_PATHFINDING) {
      pathfinderRate.SetEnabled(rows[i].Shown);
      if (rows[i].Shown) rows[i].Value = pathfinderRate.GetRate() * 1000.0f;
    } else if (rows[i].Watch) {
      rows[i].Watch->SetEnabled(rows[i].Shown);
      // Seconds become milliseconds, so 0.016 shows as 16. A hidden row is not read and keeps its
      // last value.
      if (rows[i].Shown) rows[i].Value = float(rows[i].Watch->GetSecondsAndReset() * 1000.0);
    }
  }
}
