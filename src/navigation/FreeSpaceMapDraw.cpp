// The free-space map's drawing: its debug views and the ground decal under characters.
#include "navigation/FreeSpaceMap.h"

void CFreeSpaceMap::DebugDraw(int pass) {}

void CFreeSpaceMap::DrawGroundDecal(CBaseObject* object) {}
