#include "world/LightmapUpdateList.h"

// Filled in with the lightmap paks' generation; until then nothing is recorded.
void AddLightmapUpdate(const sLightmapUpdate&, bool) {}
