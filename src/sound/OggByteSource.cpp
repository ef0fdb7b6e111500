/*
 * Serves reads from a caller's memory or from an open file through a single cached block, with
 * Size and Position common to both. A non-null Memory selects the direct copy. Seek only moves
 * Position; the next file Read sees that it lies outside the block and has FillBlock load the
 * right one.
 */
#include "sound/OggByteSource.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

bool COggByteSource::OpenFile(CPakFile* archive, const char* path) {
  Close();
  if (!gFileSystem.Open(File, archive, path)) return false;
  // No Ogg file is packed, but a packed form would open as its stored bytes.
  if (File.IsGzipMember() || File.GetSize() < 0) {
    File.Close();
    return false;
  }
  Size = File.GetSize();
  return true;
}

void COggByteSource::OpenMemory(const uint8_t* memory, size_t size) {
  Close();
  Memory = memory;
  Size = memory ? int64_t(size) : 0;
}

void COggByteSource::Close() {
  File.Close();
  Memory = nullptr;
  Size = Position = BlockStart = 0;
  // An empty block forces the next file to load its own bytes instead of reusing these.
  BlockBytes = 0;
}

bool COggByteSource::FillBlock() {
  // Blocks start at multiples of their size, so reading on after a seek back stays aligned.
  BlockStart = Position - Position % kBlockBytes;
  BlockBytes = 0;
  if (std::fseek(File.GetStream(), File.GetStart() + long(BlockStart), SEEK_SET) != 0) return false;
  const size_t want = size_t(std::min<int64_t>(kBlockBytes, Size - BlockStart));
  BlockBytes = std::fread(Block, 1, want, File.GetStream());
  return BlockBytes > 0;
}

size_t COggByteSource::Read(void* out, size_t size) {
  // Seek keeps Position within 0 to Size, so the remainder is never negative; at the end, or on a
  // closed source, Read returns 0.
  size = size_t(std::min<int64_t>(int64_t(size), Size - Position));
  if (Memory) {
    std::memcpy(out, Memory + Position, size);
    Position += int64_t(size);
    return size;
  }
  size_t copied = 0;
  while (copied < size) {
    if (Position < BlockStart || Position >= BlockStart + int64_t(BlockBytes)) {
      if (!FillBlock()) break;
    }
    // Position 5000 falls in the block that starts at 4096, at byte 904.
    const size_t at = size_t(Position - BlockStart);
    const size_t take = std::min(size - copied, BlockBytes - at);
    std::memcpy(static_cast<uint8_t*>(out) + copied, Block + at, take);
    copied += take;
    Position += int64_t(take);
  }
  return copied;
}

bool COggByteSource::Seek(int64_t offset, int origin) {
  const int64_t base = origin == SEEK_CUR ? Position : origin == SEEK_END ? Size : 0;
  const int64_t target = base + offset;
  // Seeking exactly to the end is allowed, and a refused seek leaves Position as it was.
  if (target < 0 || target > Size) return false;
  Position = target;
  return true;
}
