// The objects and terrain blocks whose lightmaps a selected-objects generation recomputed: the
// pak writer replaces only their entries.
#pragma once

#include <cstdint>

class CBaseObject;

struct sLightmapUpdate {
  uint8_t kind = 0;  // 1 an object, 0 a terrain block
  CBaseObject* object = nullptr;
  int32_t x = 0;  // the block's coordinates
  int32_t z = 0;
};

// Appends an entry; with growEarly the list grows when it is more than 0.9 full.
void AddLightmapUpdate(const sLightmapUpdate& entry, bool growEarly);
