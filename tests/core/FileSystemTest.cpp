// The file-system front: where each kind of data file is looked for, in which order, and how
// much of it is read.
#include "core/FileSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "FileTestSupport.h"
#include "core/PakFile.h"
#include "support/PakArchiveBytes.h"
#include "support/TestFolder.h"

namespace {

using namespace filetest;

// A program folder standing in as the working folder, a user folder of its own, a data root
// inside the working folder and an archive of it whose entries differ from the plain files.
class FileSystemTest : public testing::Test {
 protected:
  void SetUp() override {
    Root = test_support::UniqueTestFolder("dunvarrow-files");
    fs::create_directories(Root / "home");
    fs::create_directories(Root / "work/data/globals");
    const char* home = std::getenv("DUNVARROW_HOME");
    SavedHome = home ? home : "";
    setenv("DUNVARROW_HOME", (Root / "home").c_str(), 1);
    SavedWorkingFolder = fs::current_path();
    fs::current_path(Root / "work");
    SavedRoot = gFileSystem.GetDataRoot();
    SavedMode = gFileSystem.IsGameMode();
    gFileSystem.SetDataRoot(Data().c_str());

    WriteText(Root / "work/data/globals/list.set", "plain file");
    WriteText(Root / "work/data/globals/tree-only.set", "only in the tree");
    WriteBytes(Root / "globals.pak",
               test_support::PakArchiveBytes({{"\\globals\\list.set", "archive entry"},
                                              {"\\globals\\next.set", "the next entry"}}));
    testing::internal::CaptureStderr();
    ASSERT_TRUE(Archive.Load((Root / "globals.pak").c_str()));
    testing::internal::GetCapturedStderr();
  }

  void TearDown() override {
    Archive.ClearEntries();
    gFileSystem.SetDataRoot(SavedRoot.c_str());
    gFileSystem.SetGameMode(SavedMode);
    fs::current_path(SavedWorkingFolder);
    if (SavedHome.empty())
      unsetenv("DUNVARROW_HOME");
    else
      setenv("DUNVARROW_HOME", SavedHome.c_str(), 1);
    std::error_code ignored;
    fs::remove_all(Root, ignored);
  }

  std::string Data() const { return (Root / "work/data").string(); }
  std::string Path(const char* relative) const { return Data() + relative; }

  // The whole file as the front reads it, or "<none>"; the console's lines are kept in Lines.
  std::string Read(CPakFile* archive, const std::string& path, unsigned flags = 0,
                   long maxSize = 1 << 20) {
    std::string text;
    testing::internal::CaptureStderr();
    const bool ok = gFileSystem.ReadWhole(archive, path.c_str(), maxSize, text, flags);
    Lines = testing::internal::GetCapturedStderr();
    return ok ? text : "<none>";
  }

  fs::path Root;
  CPakFile Archive;
  std::string Lines;
  std::string SavedHome;
  fs::path SavedWorkingFolder;
  std::string SavedRoot;
  bool SavedMode = true;
};

TEST_F(FileSystemTest, EachKindOfFileComesFromItsPlace) {
  const struct {
    bool gameMode;
    bool fromArchive;
    const char* relative;
    const char* expected;
  } cases[] = {
      {true, true, "\\globals\\list.set", "archive entry"},
      {true, true, "\\GLOBALS/List.SET", "archive entry"},
      {true, true, "\\globals\\next.set", "the next entry"},  // read to its end, not beyond
      {true, true, "\\globals\\tree-only.set", "<none>"},     // the game never reads the tree
      {true, false, "\\globals\\list.set", "plain file"},     // a kind never packed
      {false, true, "\\globals\\list.set", "plain file"},     // other modes read the tree
      {false, true, "\\globals\\next.set", "<none>"},
      {false, false, "\\Globals\\LIST.set", "plain file"},
  };
  for (const auto& c : cases) {
    gFileSystem.SetGameMode(c.gameMode);
    EXPECT_EQ(Read(c.fromArchive ? &Archive : nullptr, Path(c.relative), DATA_QUIET), c.expected)
        << c.relative << " game mode " << c.gameMode << " archive " << c.fromArchive;
  }
}

TEST_F(FileSystemTest, AnOpenEntryKnowsWhereItsDataLies) {
  gFileSystem.SetGameMode(true);
  CDataFile file;
  ASSERT_TRUE(gFileSystem.Open(file, &Archive, Path("\\globals\\next.set").c_str()));
  EXPECT_TRUE(file.IsArchiveEntry());
  EXPECT_EQ(file.GetSize(), 14);
  EXPECT_EQ(std::ftell(file.GetStream()), file.GetStart());
  file.Close();
  EXPECT_FALSE(file.IsOpen());

  gFileSystem.SetGameMode(false);
  ASSERT_TRUE(gFileSystem.Open(file, &Archive, Path("\\globals\\list.set").c_str()));
  EXPECT_FALSE(file.IsArchiveEntry());
  EXPECT_EQ(file.GetStart(), 0);
  EXPECT_EQ(file.GetSize(), 10);
}

TEST_F(FileSystemTest, ASettingsFilesUserCopyComesFirst) {
  WriteText(Root / "work/standard.feel", "as shipped");
  EXPECT_EQ(Read(nullptr, "standard.feel", DATA_USER_COPY_FIRST), "as shipped");

  WriteText(Root / "home/standard.feel", "saved by the program");
  for (bool gameMode : {true, false}) {
    gFileSystem.SetGameMode(gameMode);
    EXPECT_EQ(Read(nullptr, "standard.feel", DATA_USER_COPY_FIRST), "saved by the program");
    EXPECT_EQ(Read(nullptr, "standard.feel"), "as shipped");  // only settings look there
  }
  // The project's file: its user copy mirrors its place below the working folder, and wins over
  // the archive too.
  WriteText(Root / "home/data/globals/list.set", "the user's list");
  gFileSystem.SetGameMode(true);
  EXPECT_EQ(Read(&Archive, "data\\globals\\list.set", DATA_USER_COPY_FIRST), "the user's list");

  // A copy that cannot be read whole leaves the file as shipped.
  WriteText(Root / "home/standard.feel", std::string(100, 'x'));
  EXPECT_EQ(Read(nullptr, "standard.feel", DATA_USER_COPY_FIRST, 50), "as shipped");
}

TEST_F(FileSystemTest, WholeReadsAreCappedAndMissingFilesAreQuiet) {
  gFileSystem.SetGameMode(false);
  EXPECT_EQ(Read(nullptr, Path("\\globals\\list.set"), 0, 10), "plain file");
  EXPECT_EQ(Read(nullptr, Path("\\globals\\list.set"), 0, 9), "<none>");
  EXPECT_NE(Lines.find("larger than 9 bytes"), std::string::npos) << Lines;

  EXPECT_EQ(Read(nullptr, Path("\\globals\\none.set")), "<none>");
  EXPECT_EQ(Lines, "");
  gFileSystem.SetGameMode(true);
  EXPECT_EQ(Read(&Archive, Path("\\globals\\none.set"), DATA_QUIET), "<none>");
  EXPECT_EQ(Lines, "");
  EXPECT_EQ(Read(&Archive, Path("\\globals\\none.set")), "<none>");
  EXPECT_NE(Lines.find("Pakfile entry not found"), std::string::npos) << Lines;
}

// A settings file is written where its user copy lies, so no spelling of a path may place the
// copy outside the user folder: neither "..", nor a drive path climbing out of its drive
// folder, nor a link in the user folder leading elsewhere.
TEST_F(FileSystemTest, UserCopiesLieOnlyBelowTheUserFolder) {
  const std::string home = (Root / "home").string() + "/";
  const std::string program = Sys_GetProgramFolder();
  fs::create_directories(Root / "outside");
  fs::create_directory_symlink(Root / "outside", Root / "home/out");
  const struct {
    std::string path;
    std::string expected;
  } cases[] = {
      {"x.feel", home + "x.feel"},
      {home + "y.feel", home + "y.feel"},
      {program + "z.feel", home + "z.feel"},
      {"/etc/elsewhere.feel", ""},
      {"", ""},
      {home + "sub/../y.feel", home + "y.feel"},  // the place, not the spelling, counts
      {"c:\\temp\\..\\x.feel", home + "drive_c/x.feel"},
      {home + "../x.feel", ""},
      {"../../x.feel", ""},
      {program + "../z.feel", ""},
      {"c:\\..\\..\\x.feel", ""},  // its drive folder does not exist yet
      {"c:\\..", ""},
      {home + "out/x.feel", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(gFileSystem.GetUserCopyPath(c.path.c_str()), c.expected) << c.path;
}

TEST_F(FileSystemTest, AtomicWritesReplaceTheFileWhole) {
  const fs::path target = Root / "home/saved.txt";
  WriteText(target, "old contents");
  ASSERT_TRUE(gFileSystem.WriteAtomically(target.c_str(), "new", 3));
  EXPECT_EQ(ReadBytes(target), (std::vector<uint8_t>{'n', 'e', 'w'}));
  for (const auto& entry : fs::directory_iterator(Root / "home"))
    EXPECT_EQ(entry.path().filename(), "saved.txt") << "a temporary file was left behind";
}

}  // namespace
