#include "core/FileUtilities.h"

#include <gtest/gtest.h>

#include <cstring>

#include "FileTestSupport.h"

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

TEST_F(FileUtilitiesTest, DeleteTreeRefusesShortLinkedAndForeignTargets) {
  EXPECT_EQ(DeleteTree("abcde"), 0);  // fewer than 6 characters: nothing at all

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
