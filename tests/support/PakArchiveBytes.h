// An archive's bytes laid out by hand as the builder writes them, for tables the builder would
// not make (names differing only in case) and for large archives made quickly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/LittleEndian.h"

namespace test_support {

struct PakArchiveEntry {
  std::string name;  // as stored, relative to the main data folder
  std::string bytes;
};

inline std::vector<uint8_t> PakArchiveBytes(const std::vector<PakArchiveEntry>& entries) {
  std::vector<uint8_t> out;
  auto put = [&out](uint32_t value) {
    out.resize(out.size() + 4);
    StoreU32(out.data() + out.size() - 4, value);
  };
  put(1);
  put(uint32_t(entries.size()));
  std::vector<uint32_t> offsets;
  for (const PakArchiveEntry& entry : entries) {
    offsets.push_back(uint32_t(out.size()));
    out.insert(out.end(), entry.bytes.begin(), entry.bytes.end());
    put(0x1A);
  }
  const uint32_t directory = uint32_t(out.size());
  for (size_t i = 0; i < entries.size(); i++) {
    put(offsets[i]);
    put(uint32_t(entries[i].bytes.size()));
  }
  for (const PakArchiveEntry& entry : entries) {
    put(uint32_t(entry.name.size() + 1));
    out.insert(out.end(), entry.name.begin(), entry.name.end());
    out.push_back(0);
  }
  put(directory);
  return out;
}

}  // namespace test_support
