// A scratch folder name no other test process can share: ctest runs tests in parallel processes,
// where heap addresses and the test library's seed repeat, so neither can tell runs apart.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

namespace test_support {

inline std::filesystem::path UniqueTestFolder(const std::string& prefix) {
  const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
  std::random_device random;
  return std::filesystem::temp_directory_path() /
         (prefix + "-" + (info ? std::string(info->test_suite_name()) + "." + info->name() : "") +
          "-" + std::to_string(random()));
}

}  // namespace test_support
