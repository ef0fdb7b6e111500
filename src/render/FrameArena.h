// The per-frame scratch arena: one 2 MB block from which a frame's drawing takes short-lived
// buffers (the deformed positions and normals of skinned meshes above all). Taking a buffer only
// moves a use mark; nothing is freed one by one; the whole arena is emptied once per drawn
// frame, so a buffer is valid until the next reset. Main thread only.
#pragma once

#include <cstddef>

constexpr size_t kFrameArenaSize = 0x200000;

// Start-up creates the arena and shutdown destroys it; creating it again replaces the block.
void CreateFrameArena();
void DestroyFrameArena();
// At the start of every drawn frame: records the frame's use and empties the arena.
void ResetFrameArena();

// A 16-byte aligned buffer of that many bytes, or null when the arena cannot give it (or does
// not exist); a refusal leaves the use as it was.
void* FrameArenaAlloc(size_t bytes);

// The arena's base (null while it does not exist), the bytes handed out since the last reset,
// and the share of the arena the last frame used, in percent: the statistics row "AnimBuf".
void* GetFrameArena();
size_t FrameArenaUsed();
float FrameArenaLastUse();
