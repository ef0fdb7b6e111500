// Edits of the map's shared arrays that keep every run pointing at its own elements: a column's
// leaves are a run of the leaf array, a leaf's list a run of the index array, and an insertion
// or removal in the middle moves the first element of every run behind it.
#pragma once

#include <cstdint>
#include <vector>

#include "navigation/FreeSpaceMap.h"

namespace fsm_arrays {

// Calls f(cell) for every column of every present sector.
template <class F>
void ForEachColumn(CFreeSpaceMap& map, F f) {
  for (int sx = 0; sx < CFreeSpaceMap::kSectors; ++sx)
    for (int sz = 0; sz < CFreeSpaceMap::kSectors; ++sz)
      if (sFsmSector* sector = map.GetSector(sx, sz))
        for (sFsmCell& cell : sector->Cells) f(cell);
}

// Appends a leaf of the one cell y with an empty list at the end of the column's run (an empty
// column's run starts at the end of the leaf array).
void AppendLeaf(CFreeSpaceMap& map, sFsmCell& column, uint16_t y);
// Removes leaf n from the leaf array; the column whose run holds it loses it.
void RemoveLeaf(CFreeSpaceMap& map, int n);
// Appends entries at the end of leaf n's list.
void AppendEntries(CFreeSpaceMap& map, int n, const std::vector<int32_t>& values);
inline void AppendEntry(CFreeSpaceMap& map, int n, int32_t value) {
  AppendEntries(map, n, std::vector<int32_t>{value});
}
// Removes the entries at..at + k - 1 of the index array; every list that held them shrinks.
void EraseEntries(CFreeSpaceMap& map, int at, int k);

}  // namespace fsm_arrays
