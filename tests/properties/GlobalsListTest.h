// Shared by the tests of the globals folder's lists: a scratch data folder of the test's own, named
// by a Directories section of the test's own, read as plain files (outside the game's start mode)
// unless a test switches to it.
#pragma once

#include <string>
#include <vector>

#include <cstdio>

#include "core/FileTestSupport.h"
#include "properties/MainFeel.h"

class GlobalsListTest : public filetest::ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    SavedMode = gFileSystem.IsGameMode();
    gFileSystem.SetGameMode(false);
    SavedFeel = gMainFeel;
    gMainFeel = &Feel;
    std::snprintf(Feel.Main_data_directory, sizeof Feel.Main_data_directory, "%s", Data().c_str());
    Feel.UpdateProperties();
  }
  void TearDown() override {
    gMainFeel = SavedFeel;
    gFileSystem.SetGameMode(SavedMode);
    ScratchTest::TearDown();
  }

  filetest::fs::path ListFile(const char* name) const { return Root / "data/Globals" / name; }
  std::string ListText(const char* name) const {
    const std::vector<uint8_t> bytes = filetest::ReadBytes(ListFile(name));
    return std::string(bytes.begin(), bytes.end());
  }

  CMainFeel Feel;
  CMainFeel* SavedFeel = nullptr;
  bool SavedMode = true;
};
