// A sandbox for settings tests: the nine sections freshly made in a feel manager of their own, a
// working folder standing in for the program's folder and a user folder, both empty temporary
// folders. Everything is put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "properties/FeelManager.h"
#include "properties/PropertySchema.h"
#include "support/TestFolder.h"

namespace test_support {

class FeelSandbox : public testing::Test {
 protected:
  void SetUp() override {
    BuildAllPropertySchemas();
    ASSERT_EQ(gFeelManager, nullptr) << "a test left its sections behind";
    const char* home = std::getenv("DUNVARROW_HOME");
    SavedHome = home ? home : "";
    SavedWorkingFolder = std::filesystem::current_path();
    Root = UniqueTestFolder("dunvarrow-feels");
    std::filesystem::remove_all(Root);
    std::filesystem::create_directories(Root / "program");
    std::filesystem::create_directories(Root / "home");
    setenv("DUNVARROW_HOME", (Root / "home").c_str(), 1);
    std::filesystem::current_path(Root / "program");
    CreateFeelSections();
  }

  void TearDown() override {
    DeleteFeelSections();
    std::filesystem::current_path(SavedWorkingFolder);
    if (SavedHome.empty()) {
      unsetenv("DUNVARROW_HOME");
    } else {
      setenv("DUNVARROW_HOME", SavedHome.c_str(), 1);
    }
    std::filesystem::remove_all(Root);
  }

  // Recreates the sections at their defaults.
  void FreshSections() {
    DeleteFeelSections();
    CreateFeelSections();
  }

  // Loads a settings file of the given blocks from the program folder.
  void Load(const std::string& blocks) {
    WriteFile(Program() / "test.feel", "settings\n" + blocks);
    ASSERT_TRUE(gFeelManager->LoadSettings("test.feel", nullptr));
  }

  static void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }

  static std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }

  std::filesystem::path Root;
  std::filesystem::path Program() const { return Root / "program"; }
  std::filesystem::path Home() const { return Root / "home"; }

 private:
  std::string SavedHome;
  std::filesystem::path SavedWorkingFolder;
};

}  // namespace test_support
