// The definitions behind AllocationCounter.h: include this in exactly one source file of a test
// program that counts.
#pragma once

#include <cstdlib>
#include <new>

#include "support/AllocationCounter.h"

// Counts the heap allocations of the whole program while a test asks for it. Every unaligned
// form of operator new and delete is replaced, the non-throwing ones too, so a block always goes
// back through the replacement that handed it out: under the address sanitizer, whose own forms
// these take the place of, malloc's checks still see every block, and a block of the
// sanitizer's new freed by this delete would be reported as a mismatch.
std::atomic<bool> gCountAllocations{false};
std::atomic<long> gAllocations{0};
std::atomic<std::thread::id> gCountingThread{std::thread::id()};

namespace {
void* CountedAllocation(size_t size) noexcept {
  if (gCountAllocations.load(std::memory_order_relaxed)) {
    const std::thread::id only = gCountingThread.load(std::memory_order_relaxed);
    if (only == std::thread::id() || only == std::this_thread::get_id()) gAllocations++;
  }
  return std::malloc(size ? size : 1);
}
}  // namespace

// The replacements hand out and take back malloc's blocks, which GCC cannot see through.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size) {
  if (void* memory = CountedAllocation(size)) return memory;
  throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return CountedAllocation(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  return CountedAllocation(size);
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
#pragma GCC diagnostic pop
