#include "core/FileUtilities.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "FileTestSupport.h"
#include "support/FileSizeLimit.h"
#include "support/ScopedEnv.h"
#include "support/TestFolder.h"

namespace {

using namespace filetest;

class FileUtilitiesTest : public ScratchTest {
 protected:
  std::string P(const fs::path& path) { return path.string(); }
};

TEST_F(FileUtilitiesTest, CopyFileCopiesAndRefusesItself) {
  WriteText(Root / "a.txt", "contents");
  EXPECT_EQ(CopyFile(P(Root / "a.txt").c_str(), P(Root / "b.txt").c_str()), 0);
  EXPECT_EQ(ReadBytes(Root / "b.txt"), ReadBytes(Root / "a.txt"));
  EXPECT_EQ(CopyFile(P(Root / "a.txt").c_str(), P(Root / "a.txt").c_str()), 1);
  EXPECT_EQ(CopyFile(P(Root / "none").c_str(), P(Root / "c.txt").c_str()), 1);
  EXPECT_EQ(CopyStream(nullptr, nullptr), 1);
}

TEST_F(FileUtilitiesTest, DeleteTreeRemovesEverythingButFollowsNoLink) {
  WriteText(Root / "tree/sub/deep/file", "x");
  WriteText(Root / "tree/top", "x");
  WriteText(Root / "outside/keep", "keep");
  fs::create_directory_symlink(Root / "outside", Root / "tree/sub/link");
  EXPECT_EQ(DeleteTree(P(Root / "tree").c_str()), 0);
  EXPECT_FALSE(fs::exists(Root / "tree"));
  EXPECT_TRUE(fs::exists(Root / "outside/keep"));
}

// Only the folder's own regular files go: a link to a file outside is neither followed nor
// removed, and subfolders stay whole.
TEST_F(FileUtilitiesTest, DeleteFilesInFolderRemovesOnlyItsRegularFiles) {
  WriteText(Root / "maps/a.tga", "a");
  WriteText(Root / "maps/b.tga", "b");
  WriteText(Root / "maps/sub/deep.tga", "x");
  WriteText(Root / "outside/keep.tga", "keep");
  fs::create_symlink(Root / "outside/keep.tga", Root / "maps/link.tga");
  EXPECT_EQ(DeleteFilesInFolder(P(Root / "maps").c_str()), 2);
  EXPECT_EQ(FolderNames(Root / "maps"), (std::vector<std::string>{"link.tga", "sub"}));
  EXPECT_TRUE(fs::exists(Root / "maps/sub/deep.tga"));
  EXPECT_EQ(ReadBytes(Root / "outside/keep.tga").size(), 4u);

  // A folder reached through a link is refused, whatever it holds.
  fs::create_directory_symlink(Root / "outside", Root / "linked");
  testing::internal::CaptureStderr();
  EXPECT_EQ(DeleteFilesInFolder(P(Root / "linked").c_str()), -1);
  EXPECT_EQ(DeleteFilesInFolder(P(Root / "none").c_str()), -1);
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(fs::exists(Root / "outside/keep.tga"));
}

TEST_F(FileUtilitiesTest, DeleteTreeRefusesShortLinkedAndForeignTargets) {
  // Fewer than 6 characters: nothing at all, though the folder lies where trees may go.
  const fs::path working = fs::current_path();
  fs::current_path(Root);
  WriteText(Root / "short/keep", "keep");
  EXPECT_EQ(DeleteTree("short"), -1);
  EXPECT_EQ(DeleteTree("abcde"), -1);
  fs::current_path(working);
  EXPECT_TRUE(fs::exists(Root / "short/keep"));

  fs::path foreign = fs::temp_directory_path() / ("dunvarrow-foreign-" + std::to_string(getpid()));
  WriteText(foreign / "keep", "keep");
  fs::create_directory_symlink(foreign, Root / "link");
  testing::internal::CaptureStderr();
  EXPECT_EQ(DeleteTree(P(foreign).c_str()), -1);
  EXPECT_EQ(DeleteTree(P(Root / "link").c_str()), -1);
  EXPECT_EQ(DeleteTree(P(Root / "link/..").c_str()), -1);
  EXPECT_EQ(DeleteTree(Sys_GetUserFolder().c_str()), -1);
  EXPECT_EQ(DeleteTree(Data().c_str()), -1);
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("Refusing to delete"), std::string::npos);
  EXPECT_TRUE(fs::exists(foreign / "keep"));
  EXPECT_TRUE(fs::exists(Root / "data"));
  fs::remove_all(foreign);
}

// A temporary tree of the test's own holds the user folder (in "outer/user") and the home
// folder ("home"), so that a data root may be pointed at a folder holding either: each target
// is a scratch folder made for the case, and a guard that failed would remove no more than it.
class TreeRootTest : public testing::Test {
 protected:
  void SetUp() override {
    Root = test_support::UniqueTestFolder("dunvarrow-roots");
    ProgramScratch = fs::path(Sys_GetProgramFolder()) /
                     ("dunvarrow-roots-" + std::to_string(getpid()));
    User.emplace("DUNVARROW_HOME", (Root / "outer/user").c_str());
    Home.emplace("HOME", (Root / "home").c_str());
    SavedRoot = gFileSystem.GetDataRoot();
  }
  void TearDown() override {
    gFileSystem.SetDataRoot(SavedRoot.c_str());
    User.reset();
    Home.reset();
    std::error_code ignored;
    fs::remove_all(Root, ignored);
    fs::remove_all(ProgramScratch, ignored);
  }

  fs::path Root;
  fs::path ProgramScratch;  // beside the test program: no temporary tree can hold the program
  std::optional<test_support::ScopedEnv> User, Home;
  std::string SavedRoot;
};

TEST_F(TreeRootTest, ADataRootHoldingTheGamesOwnFoldersTakesNoTrees) {
  const struct {
    const char* what;
    fs::path dataRoot;
    fs::path target;
    bool allowed;
  } cases[] = {
      {"a game's data folder", Root / "game/data", Root / "game/data/victim", true},
      {"the file-system root", "/", Root / "victim", false},
      {"the home folder", Root / "home", Root / "home/victim", false},
      {"a folder holding the user folder", Root / "outer", Root / "outer/victim", false},
      {"the program's folder", Sys_GetProgramFolder(), ProgramScratch, false},
  };
  const fs::path source = Root / "outer/user/source";
  WriteText(source / "copied", "copied");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    gFileSystem.SetDataRoot(c.dataRoot.c_str());
    WriteText(c.target / "keep", "keep");
    testing::internal::CaptureStderr();
    EXPECT_EQ(CopyTree(source.c_str(), c.target.c_str()), c.allowed);
    EXPECT_EQ(DeleteTree(c.target.c_str()), c.allowed ? 0 : -1);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(fs::exists(c.target), !c.allowed);
    EXPECT_EQ(fs::exists(c.target / "keep"), !c.allowed);
    EXPECT_FALSE(fs::exists(c.target / "copied"));
    if (!c.allowed) {
      EXPECT_NE(log.find("Refusing to replace the folder"), std::string::npos) << log;
      EXPECT_NE(log.find("Refusing to delete the folder"), std::string::npos) << log;
    }
  }
  // The user folder keeps taking trees whatever the data root.
  WriteText(Root / "outer/user/saves/keep", "keep");
  EXPECT_EQ(DeleteTree((Root / "outer/user/saves").c_str()), 0);
  EXPECT_FALSE(fs::exists(Root / "outer/user/saves"));
}

TEST_F(FileUtilitiesTest, CopyTreeReplacesTheTargetByAnExactCopy) {
  WriteText(Root / "src/a", "a");
  WriteText(Root / "src/sub/b", "bb");
  WriteText(Root / "dst/old", "old");
  EXPECT_TRUE(CopyTree(P(Root / "src").c_str(), P(Root / "dst").c_str()));
  EXPECT_FALSE(fs::exists(Root / "dst/old"));
  EXPECT_EQ(ReadBytes(Root / "dst/a"), ReadBytes(Root / "src/a"));
  EXPECT_EQ(ReadBytes(Root / "dst/sub/b"), ReadBytes(Root / "src/sub/b"));
  // A new target and its parents are created.
  EXPECT_TRUE(CopyTree(P(Root / "src").c_str(), P(Root / "new/deeper/dst").c_str()));
  EXPECT_TRUE(fs::exists(Root / "new/deeper/dst/sub/b"));
  // Onto itself: nothing happens.
  EXPECT_TRUE(CopyTree(P(Root / "src").c_str(), P(Root / "src").c_str()));
  EXPECT_TRUE(fs::exists(Root / "src/a"));
  // Into its own subfolder: refused, not copied without end.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(CopyTree(P(Root / "src").c_str(), P(Root / "src/inner").c_str()));
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(fs::exists(Root / "src/inner"));
}

// Every file of a tree by its path below the tree, with its bytes: two trees are the same when
// these are.
std::map<std::string, std::vector<uint8_t>> TreeFiles(const fs::path& tree) {
  std::map<std::string, std::vector<uint8_t>> files;
  std::error_code error;
  for (fs::recursive_directory_iterator walk(tree, error), end; !error && walk != end;
       walk.increment(error)) {
    if (walk->is_regular_file()) files[fs::relative(walk->path(), tree).string()] = ReadBytes(*walk);
  }
  return files;
}

// A tree of a save's size and shape whose every file depends on the seed.
void WriteSaveLikeTree(const fs::path& tree, uint32_t seed) {
  for (uint32_t i = 0; i < 24; ++i) {
    const fs::path folder = i % 3 == 0 ? tree / "objlst_templates" : tree;
    WriteBytes(folder / ("part" + std::to_string(i) + ".savegame"), RandomBytes(6000, seed + i));
  }
}

TEST_F(FileUtilitiesTest, ACopyThatCannotBeWrittenWholeLeavesTheTargetAsItWas) {
  WriteText(Root / "src/small", "small");
  WriteBytes(Root / "src/sub/large", RandomBytes(4096, 7));
  WriteText(Root / "dst/old", "old");
  std::string log;
  {
    // The disk fills up at the large file, after the small one was copied.
    test_support::FileSizeLimit full(1024);
    ASSERT_TRUE(full.IsActive());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(CopyTree(P(Root / "src").c_str(), P(Root / "dst").c_str()));
    log = testing::internal::GetCapturedStderr();
  }
  EXPECT_NE(log.find("Cannot write"), std::string::npos) << log;
  EXPECT_EQ(FolderNames(Root / "dst"), std::vector<std::string>{"old"});
  EXPECT_EQ(ReadBytes(Root / "dst/old").size(), 3u);
  EXPECT_EQ(FolderNames(Root), (std::vector<std::string>{"data", "dst", "src"}))
      << "the copy being made is removed";
}

// Names the file system cannot hold: nothing is written, and the caller hears of it.
TEST_F(FileUtilitiesTest, ATargetNameTooLongForTheFileSystemIsReported) {
  WriteText(Root / "src/a", "a");
  for (size_t length : {300u, 5000u}) {
    SCOPED_TRACE(length);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(CopyTree(P(Root / "src").c_str(), P(Root / std::string(length, 'n')).c_str()));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Cannot create the folder"), std::string::npos) << log;
    EXPECT_EQ(FolderNames(Root), (std::vector<std::string>{"data", "src"}));
  }
}

// What a crash at each step of a copy leaves beside its target, and what the next start makes of
// it: the old tree, or the new one when it was already in place; never a part of either.
TEST_F(FileUtilitiesTest, CopiesCutShortAreRemovedOrPutBack) {
  struct Case {
    const char* what;
    bool target, making, aside;
    const char* left;  // the content "quick" then holds, "" for none
  } cases[] = {
      {"killed while copying", true, true, false, "old"},
      {"killed after the old tree went aside", false, true, true, "old"},
      {"killed while removing the old tree", true, false, true, "new"},
      {"nothing cut short", true, false, false, "old"},
  };
  const fs::path saves = Root / "saves";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(saves);
    WriteText(saves / "other/file", "other");
    if (c.target) WriteText(saves / "quick/file", std::string(c.left));
    if (c.making) WriteText(saves / "quick.copying~/file", "ne");
    if (c.aside) WriteText(saves / "quick.replaced~/file", "old");
    testing::internal::CaptureStderr();
    RecoverTreeCopies(P(saves).c_str());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(FolderNames(saves), (std::vector<std::string>{"other", "quick"}));
    const std::vector<uint8_t> left = ReadBytes(saves / "quick/file");
    EXPECT_EQ(std::string(left.begin(), left.end()), c.left);
  }
}

// A save's copy killed at points spread over its whole length: afterwards, once the next start
// has put right what the kill left, the target is the old tree or the new one, whole.
TEST_F(FileUtilitiesTest, ACopyKilledAtAnyPointLeavesTheOldTreeOrTheNewOneWhole) {
  const fs::path older = Root / "older", newer = Root / "newer";
  const fs::path saves = Root / "saves", target = saves / "quick";
  WriteSaveLikeTree(older, 1);
  WriteSaveLikeTree(newer, 100);
  const auto oldFiles = TreeFiles(older), newFiles = TreeFiles(newer);
  ASSERT_TRUE(CopyTree(P(older).c_str(), P(target).c_str()));
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(CopyTree(P(newer).c_str(), P(target).c_str()));
  const auto length = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(CopyTree(P(older).c_str(), P(target).c_str()));

  const int kPoints = 24;
  int oldKept = 0;
  for (int point = 0; point < kPoints; ++point) {
    SCOPED_TRACE(point);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(ready[0]);
      const char go = 'g';
      if (write(ready[1], &go, 1) != 1) _exit(2);
      _exit(CopyTree(P(newer).c_str(), P(target).c_str()) ? 0 : 1);
    }
    close(ready[1]);
    char go = 0;
    EXPECT_EQ(read(ready[0], &go, 1), 1);
    close(ready[0]);
    // The last points fall after the copy's usual length: a slow run is killed late too.
    std::this_thread::sleep_for(length * point / (kPoints - 4));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);

    testing::internal::CaptureStderr();
    RecoverTreeCopies(P(saves).c_str());
    testing::internal::GetCapturedStderr();
    const auto files = TreeFiles(target);
    const bool isOld = files == oldFiles, isNew = files == newFiles;
    EXPECT_TRUE(isOld || isNew) << files.size() << " files";
    EXPECT_EQ(FolderNames(saves), std::vector<std::string>{"quick"});
    oldKept += isOld;
    if (!isOld) { ASSERT_TRUE(CopyTree(P(older).c_str(), P(target).c_str())); }
  }
  EXPECT_GT(oldKept, 0) << "no kill fell inside a copy";
}

TEST_F(FileUtilitiesTest, BackupGoesBelowTheBackupFolderOrBesideTheFile) {
  WriteText(Root / "data/scenes/level.sce", "scene");
  std::string file = Data() + "\\scenes\\level.sce";
  BackupFile(Data().c_str(), file.c_str());
  EXPECT_EQ(ReadBytes(Root / "data/Backup/scenes/level.sce"), ReadBytes(Root / "data/scenes/level.sce"));

  WriteText(Root / "elsewhere.txt", "x");
  BackupFile(Data().c_str(), P(Root / "elsewhere.txt").c_str());
  EXPECT_TRUE(fs::exists(Root / "elsewhere.txt.bak"));
}

TEST_F(FileUtilitiesTest, SmallQueries) {
  WriteText(Root / "empty", "");
  long size = -1;
  char* buffer = ReadWholeFile(P(Root / "empty").c_str(), "rb", &size);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(buffer[0], '\0');
  delete[] buffer;
  EXPECT_EQ(ReadWholeFile(P(Root / "none").c_str(), "rb"), nullptr);

  WriteText(Root / "Folder/Settings.FEEL", "x");
  EXPECT_TRUE(FileExists(P(Root / "folder/*.feel").c_str()));
  EXPECT_TRUE(FileExists(P(Root / "Folder").c_str()));
  EXPECT_FALSE(FileExists(P(Root / "folder/*.txt").c_str()));

  EXPECT_TRUE(IsFileOlder(P(Root / "none").c_str(), P(Root / "empty").c_str()));
  fs::last_write_time(Root / "empty", fs::last_write_time(Root / "Folder/Settings.FEEL") -
                                          std::chrono::seconds(10));
  EXPECT_TRUE(IsFileOlder(P(Root / "empty").c_str(), P(Root / "Folder/Settings.FEEL").c_str()));
  EXPECT_FALSE(IsFileOlder(P(Root / "Folder/Settings.FEEL").c_str(), P(Root / "empty").c_str()));

  MakePathFolders((P(Root) + "\\made\\here\\file.txt").c_str());
  EXPECT_TRUE(fs::is_directory(Root / "made/here"));
  EXPECT_FALSE(fs::exists(Root / "made/here/file.txt"));
}

}  // namespace
