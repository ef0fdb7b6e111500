/*
 * Checks that the state of the dialogs survives a save and a load: which dialog files are loaded,
 * which dialogs have been played and how the flags stand. The fixture writes two dialog files to
 * the scratch folder, and the tests read them, change marks and flags, save, and load again into a
 * manager that holds something else or nothing. Loading reads the dialog files again by their
 * saved paths and then puts marks and flags on top, so changed files, missing chunks and paths
 * that lead outside the folder each have a test.
 */
#include <gtest/gtest.h>

#include <string>

#include "DialogFixture.h"
#include "properties/MainFeel.h"
#include "support/CapturedStderr.h"

namespace {

using namespace dialog_test;
using test_support::Captured;
using test_support::Has;

// Saves travel in a chunk file of their own here, as the saved-game driver's file holds them.
class DialogStateTest : public DialogTest {
 protected:
  static std::string InFolder(const char* name) {
    return std::string(gMainFeel->GetDialogsDirectory()) + "\\" + name;
  }

  void SetUp() override {
    DialogTest::SetUp();
    // Two dialog files in the dialogs folder: the ferryman's and the guard's, each with a flag.
    AddDialog(AddOwner(Manager, "ferryman"), "greeting");
    AddDialog(Manager.Owners[0], "crossing");
    Manager.AddFlag("Paid");
    std::filesystem::create_directories(Program() / "Dialogs");
    // 0 writes and 1 reads. The folder must exist by now, and the manager is cleared after each
    // write so that the second file does not also hold the first one's owner and flag.
    ASSERT_TRUE(Manager.SerializeFile(0, InFolder("river.dialog").c_str()));
    Manager.Clear();
    AddDialog(AddOwner(Manager, "guard"), "watch");
    Manager.AddFlag("Alarm");
    Manager.AddFlag("Warned");
    ASSERT_TRUE(Manager.SerializeFile(0, InFolder("gate.dialog").c_str()));
    Manager.Clear();
  }

  // The path is listed by hand besides reading the file, because the saved state names the files
  // in DialogFiles. River comes first, so the flags stand in the order Paid, Alarm, Warned and the
  // ferryman is owner 0.
  void LoadBoth() {
    for (const std::string& path : {InFolder("river.dialog"), InFolder("gate.dialog")}) {
      Manager.DialogFiles.push_back(path);
      Manager.SerializeFile(1, path.c_str());
    }
  }

  void Save(const char* path) {
    CChunkFile file;
    ASSERT_TRUE(file.Open(CChunkFile::MODE_WRITE, path));
    Manager.SerializeState(file);
    ASSERT_TRUE(file.Close());
  }

  // Returns what was written to stderr during the load. The assertion leaves only the lambda, so a
  // file that does not open gives a failed test and the log up to there.
  std::string Load(const char* path) {
    return Captured([&] {
      CChunkFile file;
      ASSERT_TRUE(file.Open(CChunkFile::MODE_READ, path));
      Manager.SerializeState(file);
      file.Close();
    });
  }

  // 255 means that the owner or the dialog is missing, so it cannot be taken for a mark of 0 or 1.
  uint8_t Played(const char* owner, const char* dialog) const {
    const int o = Manager.FindOwner(owner);
    if (o < 0) return 255;
    const int d = Manager.Owners[size_t(o)]->FindDialog(dialog);
    return d < 0 ? 255 : Manager.Owners[size_t(o)]->dialogs[size_t(d)]->played;
  }
};

TEST_F(DialogStateTest, FilesMarksAndFlagsComeBack) {
  LoadBoth();
  Manager.Owners[0]->dialogs[1]->played = 1;
  Manager.Owners[1]->dialogs[0]->played = 1;
  Manager.SetFlagState("Warned", true);
  Save("game.sav");
  Manager.Clear();
  // An owner that is not in the save: the load has to remove it, which the count of two owners
  // shows.
  AddDialog(AddOwner(Manager, "stranger"), "greeting");

  const std::string log = Load("game.sav");
  EXPECT_EQ(Manager.DialogFiles,
            (std::vector<std::string>{InFolder("river.dialog"), InFolder("gate.dialog")}));
  ASSERT_EQ(Manager.Owners.size(), 2u) << log;
  EXPECT_EQ(Played("ferryman", "greeting"), 0);
  EXPECT_EQ(Played("ferryman", "crossing"), 1);
  EXPECT_EQ(Played("guard", "watch"), 1);
  EXPECT_EQ(Manager.GetFlagState("Warned"), 1);
  EXPECT_EQ(Manager.GetFlagState("Paid"), 0);

  // The save keeps the paths relative to the dialogs folder.
  const std::string bytes = ReadFile(Program() / "game.sav");
  // The item's name, its length as four bytes, then the text: 4 + 4 + 13 = 21 bytes, where 13
  // (0x0d) is "river.dialog" and its terminator. The length is passed because the bytes hold
  // zeros.
  EXPECT_NE(bytes.find(std::string("file\x0d\0\0\0river.dialog\0", 21)), std::string::npos);
}

TEST_F(DialogStateTest, ChangedFilesKeepWhatStillMatches) {
  LoadBoth();
  for (CDialogOwner* owner : Manager.Owners)
    for (CDialog* dialog : owner->dialogs) dialog->played = 1;
  for (sDialogFlag& flag : Manager.Flags) flag.Value = true;
  Save("game.sav");

  // A newer gate file: the dialog renamed, a flag fewer.
  Manager.Clear();
  AddDialog(AddOwner(Manager, "guard"), "night watch");
  Manager.AddFlag("Alarm");
  ASSERT_TRUE(Manager.SerializeFile(0, InFolder("gate.dialog").c_str()));
  Manager.Clear();

  // The save has three flag values, the files now give two flags, Paid and Alarm. The values are
  // dealt out in order and the third is dropped.
  Load("game.sav");
  EXPECT_EQ(Played("ferryman", "crossing"), 1);
  EXPECT_EQ(Played("guard", "night watch"), 0) << "a renamed dialog loses its mark";
  ASSERT_EQ(Manager.Flags.size(), 2u);
  EXPECT_TRUE(Manager.Flags[0].Value && Manager.Flags[1].Value) << "by position, two of three";
}

TEST_F(DialogStateTest, ASaveWithoutDialogStateRestoresFilesAndFlags) {
  {
    CChunkFile file;
    ASSERT_TRUE(file.Open(CChunkFile::MODE_WRITE, "old.sav"));
    // The count goes in when the chunk begins, so it has to equal the number of items that follow.
    // The text length 12 is "gate.dialog", 11 characters, with its terminator.
    uint32_t count = 1;
    file.BeginCountedChunk("Fils", &count);
    file.ItemString("file", const_cast<char*>("gate.dialog"), 12);
    file.EndChunk("Fils");
    count = 3;
    file.BeginCountedChunk("GlFl", &count);
    // The gate file has two flags, so 0 goes to Alarm, the first 1 to Warned, and the last value
    // finds no flag.
    for (uint8_t state : {0, 1, 1}) file.Item("flag", &state, 1);
    file.EndChunk("GlFl");
    ASSERT_TRUE(file.Close());
  }
  Load("old.sav");
  EXPECT_EQ(Manager.DialogFiles, std::vector<std::string>{InFolder("gate.dialog")});
  EXPECT_EQ(Played("guard", "watch"), 0);
  EXPECT_EQ(Manager.GetFlagState("Alarm"), 0);
  EXPECT_EQ(Manager.GetFlagState("Warned"), 1);
}

TEST_F(DialogStateTest, SavedPathsStayInsideTheDialogsFolder) {
  // A file just outside the dialogs folder, which ".." would reach.
  std::filesystem::copy_file(Program() / "Dialogs" / "gate.dialog", Program() / "x");
  for (const char* stored : {"..\\x", "..\\..\\x", "/etc/x", "c:\\x"}) {
    {
      CChunkFile file;
      ASSERT_TRUE(file.Open(CChunkFile::MODE_WRITE, "bad.sav"));
      uint32_t count = 1;
      file.BeginCountedChunk("Fils", &count);
      file.ItemString("file", const_cast<char*>(stored), int(std::strlen(stored) + 1));
      file.EndChunk("Fils");
      ASSERT_TRUE(file.Close());
    }
    const std::string log = Load("bad.sav");
    EXPECT_TRUE(Manager.DialogFiles.empty()) << stored;
    EXPECT_TRUE(Manager.Owners.empty()) << stored;
    EXPECT_TRUE(Has(log, "is not inside the dialogs folder")) << stored << ": " << log;
  }
}

}  // namespace

namespace {

// Saves of earlier builds held the section's three chunks empty: they load as no dialog state,
// not as a damaged save.
TEST_F(DialogStateTest, EmptyChunksOfEarlierSavesReadAsNone) {
  {
    CChunkFile file;
    ASSERT_TRUE(file.Open(CChunkFile::MODE_WRITE, "early.sav"));
    for (const char* tag : {"Fils", "DSta", "GlFl"}) file.BeginChunk(tag).EndChunk(tag);
    ASSERT_TRUE(file.Close());
  }
  // Loaded beforehand, so that the empty lists at the end come from the load and not from an empty
  // start.
  LoadBoth();
  // Starts as true, so the test fails if the lambda leaves before asking the file.
  bool damaged = true;
  const std::string log = Captured([&] {
    CChunkFile file;
    ASSERT_TRUE(file.Open(CChunkFile::MODE_READ, "early.sav"));
    Manager.SerializeState(file);
    damaged = file.IsDamaged();
  });
  EXPECT_FALSE(damaged) << log;
  EXPECT_TRUE(Manager.DialogFiles.empty());
  EXPECT_TRUE(Manager.Owners.empty());
}

}  // namespace
