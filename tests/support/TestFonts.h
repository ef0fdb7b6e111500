// The system's DejaVu faces, loaded into fonts as the game loads its own.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/Font.h"
#include "support/FileBytes.h"

namespace test_support {

inline std::string DejaVuPath(const char* file) {
  return std::string("/usr/share/fonts/truetype/dejavu/") + file;
}

// Loads the face into the font; false (with a test failure) when the file is missing.
inline bool LoadDejaVu(CFont& font, const char* file, int pixels) {
  const std::vector<uint8_t> bytes = FileBytes(DejaVuPath(file));
  EXPECT_FALSE(bytes.empty()) << file;
  return !bytes.empty() && font.LoadFromMemory(bytes.data(), bytes.size(), pixels);
}

}  // namespace test_support
