// A settings sandbox whose sound files come from a "Sounds" folder of the folder tree, with the
// file system's start mode put back afterwards.
#pragma once

#include <filesystem>

#include "core/FileSystem.h"
#include "support/FeelSandbox.h"

namespace test_support {

class SoundFolderSandbox : public FeelSandbox {
 protected:
  void SetUp() override {
    FeelSandbox::SetUp();
    SavedGameMode = gFileSystem.IsGameMode();
    gFileSystem.SetGameMode(false);
    std::filesystem::create_directories("Sounds");
  }
  void TearDown() override {
    gFileSystem.SetGameMode(SavedGameMode);
    FeelSandbox::TearDown();
  }

 private:
  bool SavedGameMode = true;
};

}  // namespace test_support
