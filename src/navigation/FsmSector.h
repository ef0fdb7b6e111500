// The free-space map's sector of one terrain block. So far its cells and the column marks that
// a block slot clears; the map allocates, fills and reads them.
#pragma once

#include <cstdint>

struct sFsmSector {
  static constexpr int kCellBytes = 8192;
  static constexpr int kMarkBytes = 1024;
  uint8_t Cells[kCellBytes] = {};
  uint8_t Marks[kMarkBytes] = {};
};
