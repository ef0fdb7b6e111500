/*
 * Holds the program-wide list of recomputed lightmaps, fed by direct calls and by a terrain
 * callback that adds block entries.
 */
#include "world/lightmaps/LightmapUpdateList.h"

#include "terrain/Terrain.h"

namespace {

Dynarray<sLightmapUpdate> gLightmapUpdates;

// A terrain block whose lightmap a marked-only computation recomputes.
void AddMarkedTerrainBlock(int x, int z) {
  sLightmapUpdate update;
  update.kind = 0;
  update.x = x;
  update.z = z;
  AddLightmapUpdate(update, true);
}

// The comma expression stores the callback in CTerrain while this constant is initialised, so no
// explicit setup call is needed.
const bool kMarkedBlocksInstalled = (CTerrain::MarkedLightmapComputed = AddMarkedTerrainBlock, true);

}  // namespace

void AddLightmapUpdate(const sLightmapUpdate& entry, bool growEarly) {
  gLightmapUpdates.Add(entry, growEarly);
}

const Dynarray<sLightmapUpdate>& GetLightmapUpdates() { return gLightmapUpdates; }

void ClearLightmapUpdates() { gLightmapUpdates.Clear(); }
