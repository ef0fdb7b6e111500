// Packs a data folder with the real pak builder (the program the tests' environment names) into
// the seven archives in an output folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace test_support {

inline void RunPakBuilder(const std::filesystem::path& data, const std::filesystem::path& out) {
  const char* builder = std::getenv("DUNVARROW_PAK");
  ASSERT_NE(builder, nullptr) << "the tests' environment names the pak builder";
  std::filesystem::create_directories(out);
  const std::string command =
      std::string(builder) + " '" + data.string() + "' '" + out.string() + "' > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
}

}  // namespace test_support
