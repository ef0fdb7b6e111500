// Shared by the file, archive and chunk tests: a scratch folder of the test's own inside the
// user folder (where trees may be deleted and replaced), byte helpers, and a Directories
// section whose main data folder the test chooses.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/FileSystem.h"
#include "platform/Platform.h"

namespace filetest {

namespace fs = std::filesystem;

inline std::vector<uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline void WriteText(const fs::path& path, const std::string& text) {
  WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// The names in a folder, sorted: what a write left behind beside its target.
inline std::vector<std::string> FolderNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

inline std::vector<uint8_t> RandomBytes(size_t count, uint32_t seed) {
  std::vector<uint8_t> bytes(count);
  for (uint8_t& b : bytes) {
    seed = seed * 214013u + 2531011u;
    b = uint8_t(seed >> 16);
  }
  return bytes;
}

// A folder below the user folder, removed afterwards, whose "data" subfolder the file system
// takes as its data root, with the backup folder a default Directories section gives it.
class ScratchTest : public testing::Test {
 protected:
  void SetUp() override {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    Root = fs::path(Sys_GetUserFolder()) /
           ("scratch-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" +
            std::to_string(getpid()));
    fs::remove_all(Root);
    fs::create_directories(Root / "data");
    SavedRoot = gFileSystem.GetDataRoot();
    SavedBackup = gFileSystem.GetBackupFolder();
    SetDataFolder(Root / "data");
  }
  void TearDown() override {
    gFileSystem.SetDataRoot(SavedRoot.c_str());
    gFileSystem.SetBackupFolder(SavedBackup.c_str());
    std::error_code ignored;
    fs::remove_all(Root, ignored);
  }

  void SetDataFolder(const fs::path& folder) {
    gFileSystem.SetDataRoot(folder.string().c_str());
    gFileSystem.SetBackupFolder((folder.string() + "\\Backup").c_str());
  }
  std::string Data() const { return gFileSystem.GetDataRoot(); }

  fs::path Root;
  std::string SavedRoot;
  std::string SavedBackup;
};

}  // namespace filetest
