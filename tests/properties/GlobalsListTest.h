// Shared by the tests of the globals folder's lists: a scratch data folder of the test's own,
// read as plain files (outside the game's start mode) unless a test switches to it.
#pragma once

#include <string>
#include <vector>

#include "core/FileTestSupport.h"
#include "core/Startup.h"

class GlobalsListTest : public filetest::ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    SavedMode = gEngineMode;
    gEngineMode = 0;
  }
  void TearDown() override {
    gEngineMode = SavedMode;
    ScratchTest::TearDown();
  }

  filetest::fs::path ListFile(const char* name) const { return Root / "data/Globals" / name; }
  std::string ListText(const char* name) const {
    const std::vector<uint8_t> bytes = filetest::ReadBytes(ListFile(name));
    return std::string(bytes.begin(), bytes.end());
  }

  int SavedMode = 2;
};
