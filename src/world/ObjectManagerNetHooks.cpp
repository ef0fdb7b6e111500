// What the end of a network lightmap computation asks of the object manager. Writing the paks
// comes with the lightmap generation; until then both calls leave the scene's files as they are.
#include "world/ObjectManager.h"

void CObjectManager::LightmapsComputedHook() {}

void CObjectManager::GenerateLightmapPaks() {}
