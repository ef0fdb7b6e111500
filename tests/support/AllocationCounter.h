// Counts the heap allocations of the whole test program while gCountAllocations is set, through
// operator new, in every build.
#pragma once

#include <atomic>
#include <thread>

extern std::atomic<bool> gCountAllocations;
extern std::atomic<long> gAllocations;
// When set, only that thread's allocations are counted: a running game's other threads go on
// with their own work meanwhile. The default id counts every thread.
extern std::atomic<std::thread::id> gCountingThread;
