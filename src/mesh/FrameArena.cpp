/*
 * Owns one scratch block and its used count; creating frees any earlier block first, and a failed
 * allocation leaves the arena null.
 */
#include "mesh/FrameArena.h"

#include <new>

namespace {
void* Arena = nullptr;
size_t Used = 0;
}  // namespace

void CreateFrameArena() {
  DestroyFrameArena();
  Arena = ::operator new(kFrameArenaSize, std::align_val_t(16), std::nothrow);
  Used = 0;
}

void DestroyFrameArena() {
  if (Arena) ::operator delete(Arena, std::align_val_t(16));
  Arena = nullptr;
  Used = 0;
}

void ResetFrameArena() { Used = 0; }

void* GetFrameArena() { return Arena; }
