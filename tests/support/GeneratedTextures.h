// The demo's textures that the build draws beside the game program, for tests that draw with
// them: copied into a settings sandbox's textures folder, and read back pixel by pixel.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>

#include "platform/Platform.h"
#include "properties/MainFeel.h"
#include "render/Image.h"
#include "support/GLReadBack.h"

namespace test_support {

// The textures folder of the sandbox's settings, made when missing.
inline std::filesystem::path SandboxTextures() {
  const std::filesystem::path textures = Sys_ResolvePath(gMainFeel->GetTexturesDirectory());
  std::filesystem::create_directories(textures);
  return textures;
}

inline ::testing::AssertionResult CopyGeneratedTextures(std::initializer_list<const char*> names) {
  const char* game = std::getenv("DUNVARROW_GAME");
  if (!game) return ::testing::AssertionFailure() << "DUNVARROW_GAME is not set";
  const std::filesystem::path generated =
      std::filesystem::path(game).parent_path() / "data" / "textures";
  const std::filesystem::path textures = SandboxTextures();
  for (const char* name : names) {
    if (!std::filesystem::exists(generated / name))
      return ::testing::AssertionFailure() << "the build makes " << name;
    std::filesystem::copy_file(generated / name, textures / name,
                               std::filesystem::copy_options::overwrite_existing);
  }
  return ::testing::AssertionSuccess();
}

// The first pixel of a TGA picture as RGB; (-1, -1, -1) when it cannot be read.
inline Pixel FirstPixel(const std::filesystem::path& file) {
  CImage image;
  EXPECT_TRUE(image.LoadTGA(file.c_str())) << file;
  if (!image.Pixels) return {-1, -1, -1};
  if (image.BGROrder) return {image.Pixels[2], image.Pixels[1], image.Pixels[0]};
  return {image.Pixels[0], image.Pixels[1], image.Pixels[2]};
}

}  // namespace test_support
