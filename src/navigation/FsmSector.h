// The free-space map's sector of one terrain block: the 32 x 32 columns of the block, each with
// its run of leaves and its reservation count. The map allocates and frees sectors; the terrain
// block slot of the same block points at its sector.
#pragma once

#include <atomic>
#include <cstdint>

// One column: its leaves are first .. first + count - 1 of the map's leaf array; a count of 0 or
// less is an empty column.
struct sFsmCell {
  int32_t first;
  int32_t count;
};

struct sFsmSector {
  static constexpr int kColumns = 1024;
  static constexpr int kCellBytes = kColumns * 8;
  static constexpr int kMarkBytes = kColumns;
  // What the file and the memory estimate count for one sector: the cells and the marks.
  static constexpr int kBytes = kCellBytes + kMarkBytes;

  sFsmSector() {
    for (sFsmCell& cell : Cells) cell = {-1, -1};
    for (auto& mark : Marks) mark.store(0, std::memory_order_relaxed);
  }

  // The column's number inside its sector, from cell coordinates (x % 32) * 32 + (z % 32).
  static int ColumnIndex(int x, int z) { return (x & 31) * 32 + (z & 31); }

  sFsmCell Cells[kColumns];
  // The reservations on each column. The path finder's thread reads them while the main thread
  // changes them: each is a value of its own, so relaxed order is all they need.
  std::atomic<uint8_t> Marks[kMarkBytes];
};

static_assert(sizeof(sFsmCell) == 8, "a column is two 32-bit fields");
static_assert(sizeof(std::atomic<uint8_t>) == 1, "a mark is one byte");
static_assert(sizeof(sFsmSector) == sFsmSector::kBytes, "a sector is one block of 9,216 bytes");
