/*
 * Keeps one list for the whole program, reached through these functions alone.
 */
#include "world/LightmapUpdateList.h"

namespace {

Dynarray<sLightmapUpdate> gLightmapUpdates;

}  // namespace

void AddLightmapUpdate(const sLightmapUpdate& entry, bool growEarly) {
  gLightmapUpdates.Add(entry, growEarly);
}

// Refers to the live list, so later additions and clearing show through it.
const Dynarray<sLightmapUpdate>& GetLightmapUpdates() { return gLightmapUpdates; }

void ClearLightmapUpdates() { gLightmapUpdates.Clear(); }
