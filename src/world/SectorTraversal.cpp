#include "world/Sector.h"

#include "world/SectorPortal.h"

// Filled in with the sector traversal.
void CSector::CollectThroughPortals(int pass, int flags) {}
void CSector::DrawThroughPortals() {}
void CSector::DrawPortals() {}
