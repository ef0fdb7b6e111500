// A TGA picture of one colour written at a data path, for tests that load textures.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "render/Image.h"

namespace test_support {

// Colour as 0xRRGGBB; the folders on the way are made.
inline void WriteSolidTga(const std::string& dataPath, int width, int height, uint32_t colour) {
  const std::string real = Sys_ResolvePath(dataPath);
  std::filesystem::create_directories(std::filesystem::path(real).parent_path());
  std::vector<uint8_t> pixels(size_t(width) * height * 3);
  for (size_t i = 0; i < pixels.size(); i += 3) {
    pixels[i] = uint8_t(colour >> 16);
    pixels[i + 1] = uint8_t(colour >> 8);
    pixels[i + 2] = uint8_t(colour);
  }
  CImage image;
  image.CreateFromMemory(pixels.data(), width, height, 24);
  ASSERT_TRUE(image.SaveTGA(dataPath.c_str())) << real;
}

}  // namespace test_support
