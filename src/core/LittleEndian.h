// Field-by-field little-endian reading and writing: every binary format of the engine (gzip
// member prefixes, pak directories, chunk files, saves, caches) goes through these, never
// through a copied struct, so the layouts are the same on every machine and word size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

inline uint16_t LoadU16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t LoadU32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline int32_t LoadI32(const uint8_t* p) { return int32_t(LoadU32(p)); }
inline uint64_t LoadU64(const uint8_t* p) {
  return uint64_t(LoadU32(p)) | (uint64_t(LoadU32(p + 4)) << 32);
}
inline float LoadF32(const uint8_t* p) {
  uint32_t bits = LoadU32(p);
  float value;
  std::memcpy(&value, &bits, 4);
  return value;
}

inline void StoreU16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void StoreU32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}
inline void StoreI32(uint8_t* p, int32_t v) { StoreU32(p, uint32_t(v)); }
inline void StoreU64(uint8_t* p, uint64_t v) {
  StoreU32(p, uint32_t(v));
  StoreU32(p + 4, uint32_t(v >> 32));
}
inline void StoreF32(uint8_t* p, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  StoreU32(p, bits);
}

// One 32- or 64-bit field to or from a C stream; false when the stream could not give or take it.
inline bool ReadU32(std::FILE* file, uint32_t* value) {
  uint8_t bytes[4];
  if (std::fread(bytes, 1, 4, file) != 4) return false;
  *value = LoadU32(bytes);
  return true;
}
inline bool ReadU64(std::FILE* file, uint64_t* value) {
  uint8_t bytes[8];
  if (std::fread(bytes, 1, 8, file) != 8) return false;
  *value = LoadU64(bytes);
  return true;
}
inline bool WriteU32(std::FILE* file, uint32_t value) {
  uint8_t bytes[4];
  StoreU32(bytes, value);
  return std::fwrite(bytes, 1, 4, file) == 4;
}

// The position of a reader or writer in a buffer of known size: a step that would pass the end
// fails and makes every later step fail too, so a caller may check once at the end.
class CFieldCursor {
 public:
  bool Ok() const { return Good; }
  size_t Tell() const { return Position; }

 protected:
  explicit CFieldCursor(size_t size) : Size(size) {}
  bool Take(size_t n) {
    if (!Good || n > Size - Position) {
      Good = false;
      return false;
    }
    Position += n;
    return true;
  }

  size_t Size;
  size_t Position = 0;
  bool Good = true;
};

// Reads fields from a buffer without ever passing its end: a read that does not fit fails,
// leaves its destination alone and makes every later read fail too, so a parser can read a
// whole record and check once.
class CFieldReader : public CFieldCursor {
 public:
  CFieldReader(const void* data, size_t size)
      : CFieldCursor(size), Data(static_cast<const uint8_t*>(data)) {}

  bool U32(uint32_t* value) {
    if (!Take(4)) return false;
    *value = LoadU32(Data + Position - 4);
    return true;
  }
  bool I32(int32_t* value) {
    if (!Take(4)) return false;
    *value = LoadI32(Data + Position - 4);
    return true;
  }
  bool F32(float* value) {
    if (!Take(4)) return false;
    *value = LoadF32(Data + Position - 4);
    return true;
  }
  // A text of n bytes into a buffer of at least n + 1: the characters up to the first zero, the
  // rest of the buffer zeros, so the result is always terminated.
  bool Text(char* text, size_t n) {
    if (!Take(n)) return false;
    const uint8_t* p = Data + Position - n;
    size_t length = 0;
    while (length < n && p[length] != 0) ++length;
    std::memcpy(text, p, length);
    std::memset(text + length, 0, n + 1 - length);
    return true;
  }
  // Hands out a view of the next n bytes (null when they are not all there).
  const uint8_t* Bytes(size_t n) { return Take(n) ? Data + Position - n : nullptr; }

  size_t Remaining() const { return Size - Position; }

 private:
  const uint8_t* Data;
};

// Writes fields into a buffer without ever passing its end, the counterpart of CFieldReader: a
// write that does not fit fails and makes every later write fail too.
class CFieldWriter : public CFieldCursor {
 public:
  CFieldWriter(void* data, size_t size) : CFieldCursor(size), Data(static_cast<uint8_t*>(data)) {}

  bool U32(uint32_t value) {
    if (!Take(4)) return false;
    StoreU32(Data + Position - 4, value);
    return true;
  }
  bool I32(int32_t value) { return U32(uint32_t(value)); }
  bool U8(uint8_t value) {
    if (!Take(1)) return false;
    Data[Position - 1] = value;
    return true;
  }
  bool U64(uint64_t value) {
    if (!Take(8)) return false;
    StoreU64(Data + Position - 8, value);
    return true;
  }
  bool F32(float value) {
    if (!Take(4)) return false;
    StoreF32(Data + Position - 4, value);
    return true;
  }
  // A text in n bytes: its characters up to the first zero (at most n), then zeros, so nothing
  // that lay behind the terminator in memory reaches the file.
  bool Text(const char* text, size_t n) {
    if (!Take(n)) return false;
    uint8_t* p = Data + Position - n;
    size_t length = 0;
    while (length < n && text[length] != 0) ++length;
    std::memcpy(p, text, length);
    std::memset(p + length, 0, n - length);
    return true;
  }


 private:
  uint8_t* Data;
};
