#include "render/VertexMemory.h"

#include <new>

namespace {
char* Memory = nullptr;
size_t Used = 0;
}  // namespace

int VarAllocate(size_t bytes, float readFrequency, float writeFrequency, float priority) {
  VarFree();
  Memory = new (std::nothrow) char[bytes];
  return Memory != nullptr;
}

void VarFree() {
  delete[] Memory;
  Memory = nullptr;
  Used = 0;
}

size_t VarGetUsed() { return Used; }
