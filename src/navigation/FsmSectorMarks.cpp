// The terrain slots' view of their sector's reservation marks (sTerrainBlockSlot): zeroed with
// the slot, drawn by the marks overlay.
#include <algorithm>

#include "navigation/FsmSector.h"
#include "terrain/Terrain.h"

namespace {

void ClearMarks(sFsmSector* sector) {
  std::fill_n(sector->Marks, sFsmSector::kMarkBytes, uint8_t(0));
}

int Mark(const sFsmSector* sector, int cx, int cz) {
  return sector->Marks[sFsmSector::ColumnIndex(cx, cz)].load(std::memory_order_relaxed);
}

const bool kInstalled = [] {
  sTerrainBlockSlot::ClearSectorMarks = ClearMarks;
  sTerrainBlockSlot::SectorMark = Mark;
  return true;
}();

}  // namespace
