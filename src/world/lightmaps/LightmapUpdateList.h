// The objects and terrain blocks whose lightmaps a selected-objects generation recomputed: the
// pak writer replaces only their entries. One list for the program, emptied after each pak
// writing.
#pragma once

#include <cstdint>

#include "core/Dynarray.h"

class CBaseObject;

struct sLightmapUpdate {
  uint8_t kind = 0;  // 1 an object, 0 a terrain block
  CBaseObject* object = nullptr;
  int32_t x = 0;  // the block's coordinates
  int32_t z = 0;
};

// Appends an entry. The list doubles its room (from 2) when full; with growEarly also when it is
// more than 0.9 full.
void AddLightmapUpdate(const sLightmapUpdate& entry, bool growEarly);
const Dynarray<sLightmapUpdate>& GetLightmapUpdates();
void ClearLightmapUpdates();
