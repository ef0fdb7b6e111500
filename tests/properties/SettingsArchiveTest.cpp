// The settings files go through the file system: in the game's start mode the project's file
// comes out of the globals archive.
#include <gtest/gtest.h>

#include "core/DistReport.h"
#include "core/FileTestSupport.h"
#include "core/PakFile.h"
#include "properties/FeelManager.h"
#include "properties/GlobalFeel.h"
#include "properties/PropertySchema.h"

namespace {

using namespace filetest;

class SettingsArchiveTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    SavedMode = gFileSystem.IsGameMode();
    gFileSystem.SetGameMode(true);
    gDistReport = true;  // the archive writer records entries only for the report
  }
  void TearDown() override {
    gDistReport = false;
    gFileSystem.SetGameMode(SavedMode);
    ScratchTest::TearDown();
  }

  std::string Entry(const char* relative) { return Data() + relative; }

  bool SavedMode = true;
};

// In the game's start mode the project's settings file comes out of the globals archive, not out
// of the folder tree.
TEST_F(SettingsArchiveTest, SettingsFileReadsThroughTheGlobalsArchive) {
  const fs::path plain = Root / "data/globals/demo.feel";
  WriteText(plain, "settings\n    Name Globals\n    Game_name From the archive\nend-variables\n\n");
  const fs::path archive = Root / "globals.pak";
  {
    CPakFile writer;
    ASSERT_TRUE(writer.CreateEmpty(archive.string().c_str()));
    ASSERT_TRUE(writer.AddFileToSession(plain.string().c_str(), false,
                                        Entry("\\globals\\demo.feel").c_str()));
    ASSERT_TRUE(writer.WriteDirectory());
  }
  fs::remove(plain);
  ASSERT_TRUE(gGlobalsPak.Load(archive.string().c_str()));

  BuildAllPropertySchemas();
  CFeelManager manager;
  CGlobalFeel* globals = new CGlobalFeel;  // the manager deletes it
  manager.Add(globals);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(manager.LoadSettings(Entry("\\globals\\demo.feel").c_str(), nullptr));
  EXPECT_TRUE(manager.LoadSettings(Entry("\\globals\\demo.feel").c_str(), &gGlobalsPak));
  testing::internal::GetCapturedStderr();
  EXPECT_STREQ(globals->Game_name, "From the archive");
  gGlobalsPak.ClearEntries();
}

}  // namespace
