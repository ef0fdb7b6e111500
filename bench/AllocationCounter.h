// Every allocation of the benchmark program is counted, so a benchmark can tell whether its
// loop allocated: take the count before and after.
#pragma once

long BenchAllocations();
