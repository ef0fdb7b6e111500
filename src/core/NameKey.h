// The hash key of a file name for the engine's name indexes (archive entries, textures).
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/Ascii.h"

// 64-bit FNV-1a of the name with ASCII case folded and either slash read as '\\', so the key
// does not depend on whether a lookup converts the requested name's slashes; the lookup then
// compares names by its own rule. Multiplication carries bits only upwards, so the high half is
// folded in: a small index masks off the low bits, which alone would see only the characters'
// low bits.
inline uint64_t NameKey(std::string_view name) {
  uint64_t hash = 14695981039346656037ull;
  for (char c : name) {
    hash ^= uint8_t(AsciiLower(c == '/' ? '\\' : c));
    hash *= 1099511628211ull;
  }
  return hash ^ (hash >> 32);
}
