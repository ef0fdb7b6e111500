// Fast vertex memory: one block the GL reads vertex data from directly, handed out in aligned
// sub-blocks in two regions: static data filled while a game is set up, and per-draw data above
// it, recycled after every render-queue flush.
//
// The block needs GL_NV_vertex_array_range, which no driver here offers: VarAllocate takes the
// path for its absence and every caller keeps its vertex data in ordinary memory. The
// allocator's arithmetic still stands on its own over any buffer attached to it. Main thread
// only.
#pragma once

#include <cstddef>

// The block, or null without the extension or when the allocation fails.
void* VarAllocate(size_t bytes, float readFrequency, float writeFrequency, float priority);
void VarFree();

// A sub-block, 32-byte aligned from the block's start, or null; 0 bytes gives the block itself,
// which is how callers ask whether fast memory exists.
void* VarAlloc(size_t bytes);
size_t VarGetUsed();

// Static data is filled between these two.
void VarBeginFrame();
void VarEndFrame();
bool VarIsLocked();

// Releases every per-draw block once the GL has finished reading them.
void VarFinish();

// The range client state off for client arrays in ordinary memory, and back on.
void VarSuspend();
void VarResume();

// Puts the allocator over a plain buffer (null detaches it), as an allocation would leave it
// (nothing used, locked) or at a given point of its use. The GL never reads the buffer; only
// tests attach one.
void VarAttachBuffer(void* buffer, size_t capacity, size_t used = 0, size_t mark = 0,
                     bool locked = true);
