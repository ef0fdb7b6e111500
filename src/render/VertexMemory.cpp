#include "render/VertexMemory.h"

#include "render/GLContext.h"
#include "render/GLTable.h"

namespace {

// GL_NV_vertex_array_range's client state.
const GLenum kVertexArrayRange = 0x851D;

struct sVertexMemory {
  char* buffer = nullptr;
  size_t capacity = 0;
  size_t used = 0;
  size_t mark = 0;
  bool locked = true;
  bool suspended = false;
};

sVertexMemory gVar;

size_t RoundUp32(size_t bytes) { return (bytes + 31) & ~size_t(31); }

// A block that ends exactly at the capacity is refused. Rounding may have put the used count
// past a capacity that is not a multiple of 32; then nothing fits.
void* TakeBlock(size_t bytes) {
  if (gVar.used >= gVar.capacity || bytes >= gVar.capacity - gVar.used) return nullptr;
  char* block = gVar.buffer + gVar.used;
  gVar.used = RoundUp32(gVar.used + bytes);
  return block;
}

}  // namespace

void* VarAllocate(size_t bytes, float readFrequency, float writeFrequency, float priority) {
  // Without the extension there is nothing to allocate from: the block stays what it is.
  if (!gGLExtensions.vertexArrayRange) return gVar.buffer;
  // The extension flag is never set in this port (see GLContext.h), so the allocation call of
  // the extension's platform binding has nothing to reach.
  return nullptr;
}

void VarFree() {
  if (!gVar.buffer) return;
  gGL.Disable(kVertexArrayRange);
  gVar = sVertexMemory{};
}

void VarAttachBuffer(void* buffer, size_t capacity, size_t used, size_t mark, bool locked) {
  gVar = sVertexMemory{};
  if (!buffer) return;
  gVar.buffer = static_cast<char*>(buffer);
  gVar.capacity = capacity;
  gVar.used = used;
  gVar.mark = mark;
  gVar.locked = locked;
}

void* VarAlloc(size_t bytes) {
  if (bytes == 0 || gVar.capacity == 0) return gVar.buffer;
  if (void* block = TakeBlock(bytes)) return block;
  // Static data must stay where it was put: only per-draw blocks are recycled.
  if (gVar.locked) return nullptr;
  gVar.used = gVar.mark;
  return TakeBlock(bytes);
}

size_t VarGetUsed() { return gVar.used; }

void VarBeginFrame() {
  gVar.locked = true;
  gVar.used = 0;
  gVar.mark = 0;
}

void VarEndFrame() {
  gVar.locked = false;
  gVar.mark = RoundUp32(gVar.used);
}

bool VarIsLocked() { return gVar.locked; }

void VarFinish() {
  gVar.used = gVar.mark;
  // Without a block the GL reads nothing of ours asynchronously: there is nothing to wait for.
  if (gVar.buffer) gGL.Finish();
}

void VarSuspend() {
  if (gVar.suspended) return;
  gVar.suspended = true;
  if (gVar.buffer) gGL.Disable(kVertexArrayRange);
}

void VarResume() {
  if (!gVar.suspended) return;
  gVar.suspended = false;
  if (gVar.buffer) gGL.Enable(kVertexArrayRange);
}
