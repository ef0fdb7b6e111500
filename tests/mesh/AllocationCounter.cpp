// The heap allocation counter of the mesh test program.
#include "support/AllocationCounterDefinitions.h"
