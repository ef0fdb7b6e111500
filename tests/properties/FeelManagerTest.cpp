// The feel manager and the ".feel" files: the sections' order, reading and writing, and where
// files are read from and written to.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/TextReader.h"
#include "properties/EditFeel.h"
#include "properties/EngineFeel.h"
#include "properties/GameFeel.h"
#include "properties/GlobalFeel.h"
#include "properties/MainFeel.h"
#include "properties/RenderingFeel.h"
#include "support/FeelSandbox.h"
#include "support/ScopedEnv.h"

using test_support::FeelSandbox;

namespace {

// The names of the blocks of a settings text, in order, each checked to close properly.
std::vector<std::string> BlockNames(const std::string& text) {
  std::vector<std::string> names;
  size_t position = 0;
  while ((position = text.find("    Name ", position)) != std::string::npos) {
    const size_t end = text.find('\n', position);
    names.push_back(text.substr(position + 9, end - position - 9));
    const size_t close = text.find("end-variables\n", end);
    EXPECT_NE(close, std::string::npos);
    EXPECT_EQ(text.compare(close, 15, "end-variables\n\n"), 0) << names.back();
    position = end;
  }
  return names;
}

class FeelManagerTest : public FeelSandbox {
 protected:
  bool Load(const std::string& text) {
    WriteFile(Program() / "test.feel", text);
    return gFeelManager->LoadSettings("test.feel", nullptr);
  }
};

TEST_F(FeelManagerTest, SectionsAreListedInCreationOrderAndFoundWithoutCase) {
  std::vector<std::string> names;
  for (CFeel* feel = gFeelManager->Head; feel; feel = feel->NextFeel) names.push_back(feel->Name);
  EXPECT_EQ(names, (std::vector<std::string>{"Directories", "Editor", "Engine", "Game",
                                             "Game debug", "Globals", "Rendering",
                                             "User interface", "Current scene"}));
  EXPECT_EQ(gFeelManager->FindByName("GAME DEBUG")->GetClassName(), std::string("CGameDebugFeel"));
  EXPECT_EQ(gFeelManager->FindByName("game"), gGameFeel);
  EXPECT_EQ(gFeelManager->FindByName("Gam"), nullptr);

  // A section made for its defaults and gone again leaves the list as it was.
  { const CEngineFeel defaults; }
  EXPECT_EQ(gFeelManager->Tail->GetClassName(), std::string("CSceneMainFeel"));
  EXPECT_EQ(gFeelManager->Tail->NextFeel, nullptr);
}

// A second list (a tool's, a test's) keeps its sections to itself: neither list's sections can
// unlink or corrupt the other's.
TEST_F(FeelManagerTest, AnotherManagersSectionsStayInTheirOwnList) {
  CFeel* const globalTail = gFeelManager->Tail;
  {
    CFeelManager local;
    CFeel* mine = local.Add(new CGlobalFeel);  // made while gFeelManager exists: joins that list
    EXPECT_EQ(mine->Manager, gFeelManager);
    gFeelManager->Remove(mine);
    local.Add(mine);
    EXPECT_EQ(mine->Manager, &local);
    gFeelManager->Remove(mine);  // not in that list: nothing happens
    EXPECT_EQ(local.Head, mine);
    EXPECT_EQ(gFeelManager->Tail, globalTail);
    local.Add(new CEngineFeel);  // still the global list's
    delete gFeelManager->Tail;
  }  // the local manager deletes its section, which unlinks from it alone
  EXPECT_EQ(gFeelManager->Tail, globalTail);
  EXPECT_EQ(globalTail->NextFeel, nullptr);
}

TEST_F(FeelManagerTest, StandardFileHoldsTheSixStandardSectionsAndSavesStably) {
  std::snprintf(gMainFeel->Project_name, sizeof gMainFeel->Project_name, "%s", "two words");
  gGameFeel->ScreenWidth = 1024;
  gGameFeel->Play_mode = 3;
  gGameFeel->Game_options = "fast";
  gEngineFeel->Console_width = 0.5f;
  gRenderingFeel->Max_lights_per_object = 4;
  ASSERT_TRUE(gFeelManager->SaveSettings("standard.feel", FEEL_STANDARD_FILE));
  const std::string first = ReadFile(Home() / "standard.feel");
  EXPECT_FALSE(std::filesystem::exists(Program() / "standard.feel")) << "written beside the program";
  ASSERT_EQ(first.compare(0, 9, "settings\n"), 0);
  EXPECT_EQ(BlockNames(first), (std::vector<std::string>{"Directories", "Editor", "Engine", "Game",
                                                         "Game debug", "Rendering"}));
  EXPECT_NE(first.find("\n    ScreenWidth 1024.000000\n"), std::string::npos);
  EXPECT_EQ(first.find("Recorder"), first.find("Recorder_mode")) << "a section header was written";

  FreshSections();
  ASSERT_TRUE(gFeelManager->LoadSettings("standard.feel", nullptr));
  EXPECT_STREQ(gMainFeel->Project_name, "two words");
  EXPECT_EQ(gGameFeel->ScreenWidth, 1024);
  EXPECT_EQ(gGameFeel->Game_options, "fast");
  EXPECT_EQ(gEngineFeel->Console_width, 0.5f);
  EXPECT_EQ(gRenderingFeel->Max_lights_per_object, 4);
  EXPECT_EQ(gGameFeel->inputRecordMode, 2) << "UpdateProperties ran after the block";
  ASSERT_TRUE(gFeelManager->SaveSettings("standard.feel", FEEL_STANDARD_FILE));
  EXPECT_EQ(ReadFile(Home() / "standard.feel"), first);

  // The project's sections go to their own kind of file only.
  std::string project;
  gFeelManager->WriteSections(project, FEEL_PROJECT_FILE);
  EXPECT_EQ(BlockNames(project), (std::vector<std::string>{"Globals", "User interface"}));
}

TEST_F(FeelManagerTest, SectionNamesIgnoreCaseButKeysDoNot) {
  ASSERT_TRUE(Load("settings\n"
                   "    Name game\n"
                   "    ScreenWidth 800\n"
                   "end-variables\n\n"
                   "    Name Globals\n"
                   "    gravity 5\n"
                   "    Game_name   The  Ferryman's Toll \n"
                   "end-variables\n"));
  EXPECT_EQ(gGameFeel->ScreenWidth, 800);
  EXPECT_EQ(gGlobalFeel->Gravity, -500);
  EXPECT_STREQ(gGlobalFeel->Game_name, "The  Ferryman's Toll ");
  EXPECT_STREQ(gGameFeel->Name, "Game") << "the block's name line is no key";
}

TEST_F(FeelManagerTest, UnknownSectionsAndKeysAreSkippedAndTheLastValueWins) {
  ASSERT_TRUE(Load("settings\n"
                   "Name Nowhere\n"
                   "    ScreenWidth 1\n"
                   "end-variables\n"
                   "Name Game debug\n"
                   "    Anything 1\n"
                   "end-variables\n"
                   "Name Game\n"
                   "    Unknown_key 12 ScreenWidth 900\n"  // the value's words are read as keys
                   "    ScreenHeight 600\n"
                   "    ScreenHeight 700\n"
                   "end-variables\n"));
  EXPECT_EQ(gGameFeel->ScreenWidth, 900);
  EXPECT_EQ(gGameFeel->ScreenHeight, 700);
}

TEST_F(FeelManagerTest, ReadingStopsAtTheFirstWordThatIsNotName) {
  const std::string text = "Name Game\n ScreenWidth 320\nend-variables\nend-settings\nName Game\n"
                           " ScreenWidth 1\nend-variables\n";
  CTextReader reader(text);
  gFeelManager->ReadSections(reader);
  EXPECT_EQ(gGameFeel->ScreenWidth, 320);
  char word[32];
  ASSERT_TRUE(reader.ReadWord(word, sizeof word));
  EXPECT_STREQ(word, "Name") << "end-settings is consumed, nothing after it";
}

TEST_F(FeelManagerTest, FilesThatAreNoSettingsFilesChangeNothing) {
  EXPECT_FALSE(Load("setting\nName Game\n ScreenWidth 1\nend-variables\n"));
  EXPECT_FALSE(Load("Settings\nName Game\n ScreenWidth 1\nend-variables\n"));
  EXPECT_FALSE(Load(""));
  EXPECT_FALSE(gFeelManager->LoadSettings("missing.feel", nullptr));
  EXPECT_FALSE(gFeelManager->LoadSettings("\\\\server\\share\\x.feel", nullptr));
  EXPECT_EQ(gGameFeel->ScreenWidth, 640);
  EXPECT_TRUE(Load("settings"));
  EXPECT_TRUE(Load("settings\r\n"));
  EXPECT_EQ(gGameFeel->ScreenWidth, 640);
}

TEST_F(FeelManagerTest, AFileEndingInsideABlockKeepsItsKeysAndUpdatesTheSection) {
  ASSERT_TRUE(Load("settings\nName Game\n ScreenWidth 512\n Play_mode 1"));
  EXPECT_EQ(gGameFeel->ScreenWidth, 512);
  EXPECT_FALSE(gGameFeel->drawInterface);
}

TEST_F(FeelManagerTest, LaterFilesOverrideAndTheUserFoldersCopyIsReadFirst) {
  WriteFile(Program() / "Globals" / "project.feel",
            "settings\nName Game\n ScreenWidth 1280\nend-variables\n");
  ASSERT_TRUE(Load("settings\nName Game\n ScreenWidth 800\n ScreenHeight 600\nend-variables\n"));
  ASSERT_TRUE(gFeelManager->LoadSettings("globals\\PROJECT.feel", nullptr));
  EXPECT_EQ(gGameFeel->ScreenWidth, 1280);
  EXPECT_EQ(gGameFeel->ScreenHeight, 600);

  WriteFile(Home() / "test.feel", "settings\nName Game\n ScreenWidth 900\nend-variables\n");
  ASSERT_TRUE(gFeelManager->LoadSettings("test.feel", nullptr));
  EXPECT_EQ(gGameFeel->ScreenWidth, 900);
  // Saving replaces the user folder's copy and leaves the one beside the program alone.
  const std::string beside = ReadFile(Program() / "test.feel");
  ASSERT_TRUE(gFeelManager->SaveSettings("test.feel", FEEL_STANDARD_FILE));
  EXPECT_EQ(ReadFile(Program() / "test.feel"), beside);
  EXPECT_NE(ReadFile(Home() / "test.feel").find("ScreenWidth 900.000000"), std::string::npos);
}

// A user copy that does not read as settings is passed over, with a warning that names it, and
// the file as shipped is read in its place; a sound copy still wins without a word.
TEST_F(FeelManagerTest, AUserCopyThatIsNoSettingsFileGivesWayToTheShippedFile) {
  WriteFile(Program() / "test.feel", "settings\nName Game\n ScreenWidth 800\nend-variables\n");
  const struct {
    const char* copy;
    float expectWidth;
    bool expectWarning;
  } cases[] = {
      {"", 800, true},
      {"\n\n", 800, true},
      {"setting\nName Game\n ScreenWidth 900\nend-variables\n", 800, true},
      {"\x7f" "ELF\x02\x01\x01", 800, true},
      {"settings\nName Game\n ScreenWidth 900\nend-variables\n", 900, false},
  };
  const std::string copyPath = (Home() / "test.feel").string();
  for (const auto& c : cases) {
    FreshSections();
    WriteFile(Home() / "test.feel", c.copy);
    testing::internal::CaptureStderr();
    const bool loaded = gFeelManager->LoadSettings("test.feel", nullptr);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(loaded) << c.copy;
    EXPECT_EQ(gGameFeel->ScreenWidth, c.expectWidth) << c.copy;
    EXPECT_EQ(log.find("copy " + copyPath + " is no settings file") != std::string::npos,
              c.expectWarning)
        << c.copy << "\n" << log;
  }
}

TEST_F(FeelManagerTest, OnlyTheUserFolderIsWritten) {
  EXPECT_FALSE(gFeelManager->SaveSettings((Root / "elsewhere.feel").c_str(), FEEL_STANDARD_FILE));
  EXPECT_FALSE(std::filesystem::exists(Root / "elsewhere.feel"));
  EXPECT_FALSE(gFeelManager->SaveSettings("\\\\server\\x.feel", FEEL_STANDARD_FILE));
  // A drive path lands in the user folder, as the resolver maps it.
  ASSERT_TRUE(gFeelManager->SaveSettings("c:\\temp\\x.feel", FEEL_STANDARD_FILE));
  EXPECT_TRUE(std::filesystem::exists(Home() / "drive_c" / "temp" / "x.feel"));
  // A failed write keeps the old file whole: here the target is a folder.
  std::filesystem::create_directories(Home() / "folder.feel");
  EXPECT_FALSE(gFeelManager->SaveSettings("folder.feel", FEEL_STANDARD_FILE));
  EXPECT_TRUE(std::filesystem::is_directory(Home() / "folder.feel"));
  for (const auto& entry : std::filesystem::directory_iterator(Home()))
    EXPECT_EQ(entry.path().filename().string().find(".feel."), std::string::npos)
        << "a temporary file was left: " << entry.path();
}

// No spelling of a path carries the file out of the user folder. The user folder lies a level
// deeper here, so that a file which climbed out would still land inside the test's own folder.
TEST_F(FeelManagerTest, NoPathClimbsOutOfTheUserFolder) {
  const test_support::ScopedEnv inner("DUNVARROW_HOME", (Home() / "inner").c_str());
  for (const std::string& path : {(Home() / "inner/../climbed.feel").string(),
                                  std::string("../../climbed.feel"),
                                  std::string("c:\\..\\..\\climbed.feel")}) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(gFeelManager->SaveSettings(path.c_str(), FEEL_STANDARD_FILE)) << path;
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "not written: settings are written only into the user folder"),
              std::string::npos)
        << path;
  }
  for (const auto& entry : std::filesystem::recursive_directory_iterator(Root))
    EXPECT_NE(entry.path().filename(), "climbed.feel") << entry.path();
}

}  // namespace
