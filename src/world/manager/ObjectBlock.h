// The byte blocks of the saved game that lay out described fields one after the other: one
// description of a block's layout serves both directions, since the writer and the reader visit
// the same members in the same order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/LittleEndian.h"
#include "world/math/MathTypes.h"

// A vector of four floats at a fixed place in a block.
inline void StoreVector(uint8_t* p, const Vector& v) {
  for (int i = 0; i < 4; ++i) StoreF32(p + 4 * i, v[i]);
}

inline Vector LoadVector(const uint8_t* p) {
  return Vector(LoadF32(p), LoadF32(p + 4), LoadF32(p + 8), LoadF32(p + 12));
}

class CBlockWriter {
 public:
  CBlockWriter(uint8_t* bytes, size_t size) : Fields(bytes, size) {}
  void Int(const int32_t& value) { Fields.I32(value); }
  void Float(const float& value) { Fields.F32(value); }
  void Vector4(const Vector& value) {
    for (int i = 0; i < 4; ++i) Fields.F32(value[i]);
  }
  template <size_t N>
  void Text(const char (&text)[N]) {
    Fields.Text(text, N - 1);
  }
  CFieldWriter Fields;
};

class CBlockReader {
 public:
  CBlockReader(const uint8_t* bytes, size_t size) : Fields(bytes, size) {}
  void Int(int32_t& value) { Fields.I32(&value); }
  void Float(float& value) { Fields.F32(&value); }
  void Vector4(Vector& value) {
    for (int i = 0; i < 4; ++i) Fields.F32(&value[i]);
  }
  template <size_t N>
  void Text(char (&text)[N]) {
    Fields.Text(text, N - 1);
  }
  CFieldReader Fields;
};

// A described block of an object: `transfer(t)` visits its members with a writer or a reader. The
// blocks are all-or-nothing: a block of another size is refused before any member changes.
template <size_t Size, typename Transfer>
void WriteObjectBlock(uint8_t (&bytes)[Size], Transfer transfer) {
  CBlockWriter writer(bytes, Size);
  transfer(writer);
}

template <size_t Size, typename Transfer>
bool ReadObjectBlock(const uint8_t* bytes, size_t size, Transfer transfer) {
  if (!bytes || size != Size) return false;
  CBlockReader reader(bytes, size);
  transfer(reader);
  return true;
}
