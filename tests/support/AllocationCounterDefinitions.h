// The definitions behind AllocationCounter.h: include this in exactly one source file of a test
// program that counts.
#pragma once

#include <cstdlib>
#include <new>

#include "support/AllocationCounter.h"

// Counts the heap allocations of the whole program while a test asks for it. The address
// sanitizer keeps operator new for itself (its blocks must come back through its own delete), so
// there the count is not taken.
std::atomic<bool> gCountAllocations{false};
std::atomic<long> gAllocations{0};
std::atomic<std::thread::id> gCountingThread{std::thread::id()};

#if !defined(__SANITIZE_ADDRESS__)
// The replacements hand out and take back malloc's blocks, which GCC cannot see through.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size) {
  if (gCountAllocations.load(std::memory_order_relaxed)) {
    const std::thread::id only = gCountingThread.load(std::memory_order_relaxed);
    if (only == std::thread::id() || only == std::this_thread::get_id()) gAllocations++;
  }
  if (void* memory = std::malloc(size ? size : 1)) return memory;
  throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, size_t) noexcept { std::free(memory); }
#pragma GCC diagnostic pop
#endif
