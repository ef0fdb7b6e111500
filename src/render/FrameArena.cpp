#include "render/FrameArena.h"

#include <cstdint>
#include <new>

namespace {

// The raw block is kept here rather than in the bytes before the base: those four bytes cannot
// hold a 64-bit address.
char* RawBlock = nullptr;
char* Base = nullptr;
size_t Used = 0;
float LastUse = 0;

float UsePercent() { return float(Used) * 100.0f / float(kFrameArenaSize); }

}  // namespace

void CreateFrameArena() {
  DestroyFrameArena();
  RawBlock = new (std::nothrow) char[kFrameArenaSize + 32];
  if (RawBlock) {
    // At least 16 bytes past the raw start, on a multiple of 16.
    const uintptr_t raw = reinterpret_cast<uintptr_t>(RawBlock);
    Base = RawBlock + (((raw + 31) & ~uintptr_t(15)) - raw);
  }
  LastUse = UsePercent();
  Used = 0;
}

void DestroyFrameArena() {
  delete[] RawBlock;
  RawBlock = nullptr;
  Base = nullptr;
  Used = 0;
}

void ResetFrameArena() {
  LastUse = UsePercent();
  Used = 0;
}

void* FrameArenaAlloc(size_t bytes) {
  if (!Base) return nullptr;
  // The first multiple of 16 that leaves a gap of 16 to 31 bytes after the previous buffer.
  const size_t offset = (Used + 31) & ~size_t(15);
  if (offset > kFrameArenaSize || bytes > kFrameArenaSize - offset) return nullptr;
  Used = offset + bytes;
  return Base + offset;
}

void* GetFrameArena() { return Base; }
size_t FrameArenaUsed() { return Used; }
float FrameArenaLastUse() { return LastUse; }
