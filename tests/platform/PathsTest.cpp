/*
 * Runs the platform's path functions against real files: case-blind lookup, drive letters, plain
 * file names, the user and program folders and the current directory. The fixture moves the
 * process into a scratch folder, so relative inputs are matched against what a test created there.
 * Log lines are collected in g_logLines, which tests clear between steps to show that a call was
 * silent or logged exactly once. Tests that depend on environment variables point them into the
 * same scratch folder.
 */
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "support/ScopedEnv.h"
#include "support/TestFolder.h"

namespace fs = std::filesystem;

namespace {

// Kind and text of each logged line, in order. The tests here expect kind 1 for a refused path or
// name and kind 2 for an ambiguous one.
std::vector<std::pair<int, std::string>> g_logLines;

void CaptureLog(int kind, const char* text) { g_logLines.emplace_back(kind, text); }

using test_support::ScopedEnv;

// A scratch tree of its own per test, entered as the current directory; the log is captured.
class PathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = test_support::UniqueTestFolder("dunvarrow-paths");
    fs::create_directories(root_);
    oldCurrent_ = fs::current_path();
    // A fatal failure here makes the test body be skipped, so no test works in the wrong
    // directory.
    ASSERT_TRUE(Sys_SetCurrentDirectory(root_.c_str()));
    g_logLines.clear();
    Sys_SetLogHandler(CaptureLog);
  }
  // The old directory is restored before the tree is removed; otherwise the process would stand in
  // a deleted folder and the next SetUp could not read its current path. The error code keeps a
  // failed removal from throwing.
  void TearDown() override {
    Sys_SetLogHandler(nullptr);
    fs::current_path(oldCurrent_);
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  void MakeFile(const std::string& relative) {
    fs::path path = root_ / relative;
    fs::create_directories(path.parent_path());
    // The temporary stream closes at the end of the statement, so the file is complete on return.
    std::ofstream(path) << "x";
  }

  std::string Root() const { return root_.string(); }

  fs::path root_;
  fs::path oldCurrent_;
};

TEST_F(PathsTest, ResolvesComponentsWithoutRegardToCase) {
  MakeFile("globals/MATERIAL.SET");
  MakeFile("Scenes/Level1/Terrain.Dat");
  struct Case {
    std::string input, expected;
  };
  // Components are matched one by one, and after the first missing one nothing more is looked up:
  // "Missing\Globals\Material.set" keeps its capital G although globals exists in the root.
  // Repeated separators and inner "." parts vanish, while ".." stays in the result.
  const std::vector<Case> cases = {
      {"Globals\\Material.set", "globals/MATERIAL.SET"},
      {"SCENES\\level1\\terrain.dat", "Scenes/Level1/Terrain.Dat"},
      // A missing tail stays as written, so a new file can be created there.
      {"scenes/LEVEL1/New\\File.txt", "Scenes/Level1/New/File.txt"},
      {"Missing\\Globals\\Material.set", "Missing/Globals/Material.set"},
      {"globals\\\\\\material.set", "globals/MATERIAL.SET"},
      {".\\globals\\.\\material.set", "globals/MATERIAL.SET"},
      {"Scenes\\..\\GLOBALS\\material.set", "Scenes/../globals/MATERIAL.SET"},
      {"Globals\\", "globals/"},
      {".", "."},
      {Root() + "/GLOBALS\\material.SET", Root() + "/globals/MATERIAL.SET"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Sys_ResolvePath(c.input), c.expected) << "input: " << c.input;
  }
  EXPECT_TRUE(g_logLines.empty());
}

TEST_F(PathsTest, NamesDifferingOnlyInCasePickTheFirstInByteOrder) {
  // The first in byte order is created in the middle, so directory order alone cannot give it.
  MakeFile("Dup.txt");
  MakeFile("DUP.txt");
  MakeFile("dup.TXT");
  // Capitals sort before small letters in ASCII, so DUP.txt precedes Dup.txt at the second byte,
  // and both precede dup.TXT at the first.
  EXPECT_EQ(Sys_ResolvePath("dUp.TxT"), "DUP.txt");
  ASSERT_EQ(g_logLines.size(), 1u);
  EXPECT_EQ(g_logLines[0].first, 2);
  EXPECT_NE(g_logLines[0].second.find("dUp.TxT"), std::string::npos) << g_logLines[0].second;
  EXPECT_NE(g_logLines[0].second.find("DUP.txt"), std::string::npos) << g_logLines[0].second;
  // The choice must be stable when asked again; whether this call warns too is left unchecked.
  EXPECT_EQ(Sys_ResolvePath("dUp.TxT"), "DUP.txt");

  // An exact name wins without a warning.
  g_logLines.clear();
  EXPECT_EQ(Sys_ResolvePath("dup.TXT"), "dup.TXT");
  EXPECT_TRUE(g_logLines.empty());
}

TEST_F(PathsTest, FoldsOnlyAsciiCase) {
  MakeFile("\xC3\x84rger.txt");  // "Ärger": the non-ASCII letter must match byte for byte
  // The two letters differ in their second byte, 0xA4 against 0x84, so nothing matches and the
  // input comes back as written. Below, those bytes are equal and only the ASCII rest is folded.
  EXPECT_EQ(Sys_ResolvePath("\xC3\xA4RGER.TXT"), "\xC3\xA4RGER.TXT");
  EXPECT_EQ(Sys_ResolvePath("\xC3\x84RGER.TXT"), "\xC3\x84rger.txt");
}

TEST_F(PathsTest, DrivePathsLandInTheUserFolder) {
  ScopedEnv home("DUNVARROW_HOME", (Root() + "/home").c_str());
  fs::create_directories(root_ / "home/drive_d/Temp");
  const std::string user = Root() + "/home/";
  struct Case {
    std::string input, expected;
  };
  // The drive letter is lowered and becomes a folder name. Only drive_d/Temp exists, so TEMP takes
  // its spelling there, while temp on drive c stays as typed. "c:x" without a separator counts
  // from the top of the drive.
  const std::vector<Case> cases = {
      {"c:\\temp\\x", user + "drive_c/temp/x"},
      {"C:/X", user + "drive_c/X"},
      {"c:x", user + "drive_c/x"},
      {"D:\\TEMP\\new.txt", user + "drive_d/Temp/new.txt"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Sys_ResolvePath(c.input), c.expected) << "input: " << c.input;
  }
  EXPECT_TRUE(g_logLines.empty());
}

TEST_F(PathsTest, RefusesEmptyNetworkAndNulPaths) {
  // Two leading separators of either kind mark a network path, even mixed. The explicit length 3
  // keeps the NUL inside the last string.
  const std::vector<std::string> refused = {
      "", "\\\\srv\\share\\x", "//srv/share", "\\/srv", std::string("a\0b", 3)};
  for (const std::string& path : refused) {
    g_logLines.clear();
    EXPECT_EQ(Sys_ResolvePath(path), "") << "input: " << path;
    ASSERT_EQ(g_logLines.size(), 1u) << "input: " << path;
    EXPECT_EQ(g_logLines[0].first, 1);
    // The log text ends at its first NUL, so only the part of the path before one is searched for.
    EXPECT_NE(g_logLines[0].second.find(path.c_str()), std::string::npos) << g_logLines[0].second;
  }
}

TEST_F(PathsTest, SurvivesOversizedInput) {
  std::string deep;
  // Each round adds two backslashes, which must shrink to one slash: 100000 bytes in, 80000 out,
  // far beyond what the system accepts as a path.
  for (int i = 0; i < 20000; ++i) deep += "Dir\\\\";
  std::string expected;
  for (int i = 0; i < 20000; ++i) expected += "Dir/";
  EXPECT_EQ(Sys_ResolvePath(deep), expected);

  const std::string longName(100000, 'A');
  EXPECT_EQ(Sys_ResolvePath("x\\" + longName), "x/" + longName);
  EXPECT_EQ(Sys_ResolvePath("/"), "/");
  EXPECT_EQ(Sys_ResolvePath("\\"), "/");
}

TEST_F(PathsTest, PlainNamesOnlyJoinToAFolder) {
  const std::vector<std::string> notPlain = {
      "", ".", "..", "a/b", "a\\b", "c:x", "C:", "/abs", "..\\up", std::string("a\0b", 3)};
  for (const std::string& name : notPlain) {
    g_logLines.clear();
    EXPECT_FALSE(Sys_IsPlainName(name)) << "name: " << name;
    EXPECT_EQ(Sys_JoinPlainName("saves", name), "") << "name: " << name;
    // One line is counted over both calls above, so the check and the join must not each log the
    // refusal.
    ASSERT_EQ(g_logLines.size(), 1u) << "name: " << name;
    EXPECT_EQ(g_logLines[0].first, 1);
  }
  g_logLines.clear();
  // Dots are refused only when they are the whole name, as "." or "..".
  for (const std::string name : {"save1", "..hidden", ".profile", "my save"}) {
    EXPECT_TRUE(Sys_IsPlainName(name)) << "name: " << name;
  }
  EXPECT_EQ(Sys_JoinPlainName("saves", "save1"), "saves/save1");
  EXPECT_EQ(Sys_JoinPlainName("saves/", "save1"), "saves/save1");
  EXPECT_EQ(Sys_JoinPlainName("", "save1"), "save1");  // the current directory, not the root
  EXPECT_TRUE(g_logLines.empty());
}

TEST_F(PathsTest, UserFolderFollowsTheEnvironment) {
  const std::string own = Root() + "/own";
  const std::string xdg = Root() + "/xdg";
  const std::string home = Root() + "/home";
  struct Case {
    const char* dunvarrowHome;
    const char* xdgDataHome;
    const char* home;
    std::string expected;
  };
  // The first usable variable wins, from left to right. An empty value is passed over like a null
  // one, and so is a relative XDG_DATA_HOME.
  const std::vector<Case> cases = {
      {own.c_str(), xdg.c_str(), home.c_str(), own + "/"},
      {"", xdg.c_str(), home.c_str(), xdg + "/dunvarrow/"},
      {nullptr, xdg.c_str(), home.c_str(), xdg + "/dunvarrow/"},
      {nullptr, nullptr, home.c_str(), home + "/.local/share/dunvarrow/"},
      {nullptr, "", home.c_str(), home + "/.local/share/dunvarrow/"},
      {nullptr, "relative", home.c_str(), home + "/.local/share/dunvarrow/"},
  };
  for (const Case& c : cases) {
    std::error_code ignored;
    // All three folders go first, so the directory check below proves that this round's call
    // created its folder.
    fs::remove_all(own, ignored);
    fs::remove_all(xdg, ignored);
    fs::remove_all(home, ignored);
    ScopedEnv a("DUNVARROW_HOME", c.dunvarrowHome);
    ScopedEnv b("XDG_DATA_HOME", c.xdgDataHome);
    ScopedEnv d("HOME", c.home);
    EXPECT_EQ(Sys_GetUserFolder(), c.expected);
    EXPECT_TRUE(fs::is_directory(c.expected)) << c.expected;
  }
  EXPECT_TRUE(g_logLines.empty());
}

TEST_F(PathsTest, ProgramFolderHoldsTheRunningProgram) {
  const std::string folder = Sys_GetProgramFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.front(), '/');
  EXPECT_EQ(folder.back(), '/');
  // The link in /proc supplies only the file name; the folder comes from the function under test
  // and needs its closing slash for this join.
  EXPECT_TRUE(fs::exists(folder + fs::read_symlink("/proc/self/exe").filename().string()));
}

TEST_F(PathsTest, CurrentDirectoryChangesOnlyToExistingFolders) {
  fs::create_directories(root_ / "sub");
  EXPECT_TRUE(Sys_SetCurrentDirectory("sub"));
  // The system reports the current directory with symbolic links resolved, so the expected path is
  // made canonical too.
  EXPECT_EQ(fs::current_path(), fs::canonical(root_ / "sub"));
  EXPECT_FALSE(Sys_SetCurrentDirectory("no-such-folder"));
  EXPECT_FALSE(Sys_SetCurrentDirectory(""));
  EXPECT_FALSE(Sys_SetCurrentDirectory(nullptr));
  // The three failed calls must have left the directory unchanged.
  EXPECT_EQ(fs::current_path(), fs::canonical(root_ / "sub"));
}

}  // namespace
