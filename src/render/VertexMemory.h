// Fast vertex memory. There is no AGP memory here: the allocator keeps its behaviour on a plain
// memory buffer, so callers take the same paths as with the memory present.
#pragma once

#include <cstddef>

// Non-zero on success.
int VarAllocate(size_t bytes, float readFrequency, float writeFrequency, float priority);
void VarFree();
size_t VarGetUsed();
