// The bytes of a whole file (none when it cannot be opened), for tests that look inside what a
// writer produced, and the way back.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace test_support {

inline std::vector<uint8_t> FileBytes(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (std::FILE* in = std::fopen(path.c_str(), "rb")) {
    int c;
    while ((c = std::fgetc(in)) != EOF) bytes.push_back(uint8_t(c));
    std::fclose(in);
  }
  return bytes;
}

inline void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  if (std::FILE* out = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
  }
}

}  // namespace test_support
