#include "navigation/PathfinderStats.h"

// Filled in with the statistics report; until then a record adds nothing up and prints nothing.
void sPathfinderStats::Accumulate(const sPathfinderStats&) {}
void sPathfinderStats::Print() const {}
