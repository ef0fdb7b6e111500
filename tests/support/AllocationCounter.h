// Counts the heap allocations of the whole test program while gCountAllocations is set. Under
// the address sanitizer, which keeps operator new for itself, nothing is counted.
#pragma once

#include <atomic>

extern std::atomic<bool> gCountAllocations;
extern std::atomic<long> gAllocations;
