// The heap allocation counter of the application's test program.
#include "support/AllocationCounterDefinitions.h"
