// The per-frame scratch arena: 2 MB, 16-byte aligned, emptied at the start of each world pass.
#pragma once

#include <cstddef>

void CreateFrameArena();
void DestroyFrameArena();
void ResetFrameArena();

// The arena's bytes (null while it does not exist) and its size.
void* GetFrameArena();
constexpr size_t kFrameArenaSize = 0x200000;
