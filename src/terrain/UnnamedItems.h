// The unnamed items of the lightmap files (the lightmap pak and the vertex packfile): values
// inside a chunk tagged "xxxx", read back in the order they were written. Each header is checked
// where it stands, so a run that ends is never taken up again from the chunk's first item.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/ChunkFile.h"
#include "core/LittleEndian.h"

constexpr char kUnnamedTag[] = "xxxx";

class CUnnamedItems {
 public:
  explicit CUnnamedItems(CChunkFile& file) : File(file) {}

  // The next item, which must hold exactly size bytes.
  bool ReadValue(void* value, long size) {
    return NextItem() && Left == size && File.ReadRaw(value, int(size)) == size && (Left = 0, true);
  }
  bool ReadI32(int32_t* value) {
    uint8_t bytes[4];
    if (!ReadValue(bytes, 4)) return false;
    *value = LoadI32(bytes);
    return true;
  }
  // The next count bytes of the items' contents taken as one run, whatever items they lie in;
  // passed over when out is null.
  bool ReadBytes(uint8_t* out, long count) {
    while (count > 0) {
      if (Left == 0 && !NextItem()) return false;
      const long take = count < Left ? count : Left;
      if (out) {
        if (File.ReadRaw(out, int(take)) != take) return false;
        out += take;
      } else if (!File.SeekTo(File.Tell() + take)) {
        return false;
      }
      Left -= take;
      count -= take;
    }
    return true;
  }
  // Whether every item of the chunk has been read to its end: bytes past a run that should
  // have been the last are a sign of damage, not a remainder to drop.
  bool AllRead() { return Left == 0 && File.BytesLeft() == 0; }

 private:
  bool NextItem() {
    if (File.BytesLeft() < 8) return false;
    uint8_t header[8];
    if (File.ReadRaw(header, 8) != 8 || std::memcmp(header, kUnnamedTag, 4) != 0) return false;
    const long size = long(LoadU32(header + 4));
    if (size > File.BytesLeft()) return false;
    Left = size;
    return true;
  }

  CChunkFile& File;
  long Left = 0;  // bytes of the current item not yet read
};
