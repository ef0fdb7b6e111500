// The Directories, Game and Globals sections: the data path rule, the play modes, the fixed
// effect texture slots, and the demo's own settings files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/Platform.h"
#include "properties/GameFeel.h"
#include "properties/GlobalFeel.h"
#include "properties/MainFeel.h"
#include "properties/UserInterfaceFeel.h"
#include "support/FeelSandbox.h"

using test_support::FeelSandbox;

namespace {

using SettingsSectionsTest = FeelSandbox;

TEST_F(SettingsSectionsTest, DataPathRule) {
  struct Case {
    const char* dataFolder;
    const char* path;
    const char* expected;
  } cases[] = {
      {".", "Templates", ".\\Templates"},
      {"data", "scenes\\riverside", "data\\scenes\\riverside"},
      {"data", "\\x", "data\\\\x"},  // one backslash is no network path
      {"data", "c:\\temp", "c:\\temp"},
      {"data", "\\\\srv\\x", "\\\\srv\\x"},
      {"data", "", "data\\"},
      {"data", "c", "data\\c"},
  };
  for (const Case& c : cases) {
    std::snprintf(gMainFeel->Main_data_directory, sizeof gMainFeel->Main_data_directory, "%s",
                  c.dataFolder);
    EXPECT_STREQ(MakeAbsoluteDataPath(c.path), c.expected) << c.path;
  }
  // A text the rule leaves alone is handed back itself.
  const char* drive = "c:\\temp";
  EXPECT_EQ(MakeAbsoluteDataPath(drive), drive);
  // The resolver then keeps drive paths inside the user folder and refuses network paths.
  EXPECT_EQ(Sys_ResolvePath(MakeAbsoluteDataPath("c:\\temp")), Home().string() + "/drive_c/temp");
  EXPECT_EQ(Sys_ResolvePath(MakeAbsoluteDataPath("\\\\srv\\x")), "");
}

TEST_F(SettingsSectionsTest, FolderGettersShareTwoBuffers) {
  const char* textures = gMainFeel->GetTexturesDirectory();
  const char* compressed = gMainFeel->GetCompressedTexturesDirectory();
  EXPECT_STREQ(textures, ".\\Textures");
  EXPECT_STREQ(compressed, ".\\Compressed Textures");
  const char* scenes = gMainFeel->GetScenesDirectory();
  EXPECT_EQ(scenes, textures);
  EXPECT_STREQ(textures, ".\\Scenes");
  EXPECT_STREQ(compressed, ".\\Compressed Textures");
  EXPECT_STREQ(gMainFeel->GetCompressedTerrainTexturesDirectory(), ".\\Compressed Terrain Textures");
  EXPECT_STREQ(gMainFeel->GetGlobalsDirectory(), ".\\Globals");
  EXPECT_EQ(MakeAbsoluteDataPath("x", 1), compressed);

  std::snprintf(gMainFeel->Sounds_directory, sizeof gMainFeel->Sounds_directory, "%s", "d:\\snd");
  EXPECT_EQ(gMainFeel->GetSoundsDirectory(), gMainFeel->Sounds_directory);

  // A data folder and key too long for a buffer are cut, never overrun.
  std::memset(gMainFeel->Main_data_directory, 'm', 260);
  std::memset(gMainFeel->Dialogs_directory, 'd', 260);
  EXPECT_EQ(std::strlen(gMainFeel->GetDialogsDirectory()), 263u);
}

TEST_F(SettingsSectionsTest, SceneFolderPaths) {
  SetCurrentSceneFolder("");
  EXPECT_EQ(GetSceneLightmapsDirectory(), nullptr);
  EXPECT_STREQ(GetScenePakDirectory(), "");
  EXPECT_STREQ(GetSceneTgaPakPath(), "\\tga.pak");
  SetCurrentSceneFolder("data\\scenes\\riverside");
  EXPECT_STREQ(GetSceneLightmapsDirectory(), "data\\scenes\\riverside\\Lightmaps");
  EXPECT_STREQ(GetScenePakDirectory(), "data\\scenes\\riverside\\Pak-Files");
  EXPECT_STREQ(GetSceneTexturePakPath(), "data\\scenes\\riverside\\Pak-Files\\texture.pak");
  EXPECT_STREQ(GetSceneColorsPakPath(), "data\\scenes\\riverside\\Pak-Files\\colors.pak");
  SetCurrentSceneFolder("");
}

TEST_F(SettingsSectionsTest, PlayModeDecodesIntoTheRunSwitches) {
  struct Row {
    int mode, record;
    bool write, draw, fixed, paced, deterministic;
  } rows[] = {
      {0, 0, false, true, false, false, false},  {1, 0, false, false, false, false, false},
      {2, 1, false, true, true, true, true},      {3, 2, false, true, true, true, true},
      {4, 2, false, true, false, false, true},    {5, 0, true, true, true, false, true},
      {6, 0, true, false, true, false, true},     {7, 2, true, true, true, true, true},
      {8, 2, true, false, true, true, true},
  };
  for (const Row& row : rows) {
    gGameFeel->Play_mode = 2;  // something other than the row's and 0, to see each switch set
    gGameFeel->UpdateProperties();
    gGameFeel->Play_mode = row.mode;
    gGameFeel->UpdateProperties();
    EXPECT_EQ(gGameFeel->Play_mode, row.mode);
    EXPECT_EQ(gGameFeel->inputRecordMode, row.record) << row.mode;
    EXPECT_EQ(gGameFeel->writeFrameImages, row.write) << row.mode;
    EXPECT_EQ(gGameFeel->drawInterface, row.draw) << row.mode;
    EXPECT_EQ(gGameFeel->fixedFrameStep, row.fixed) << row.mode;
    EXPECT_EQ(gGameFeel->realTimePacing, row.paced) << row.mode;
    EXPECT_EQ(gGameFeel->deterministicRun, row.deterministic) << row.mode;
  }
  for (int unknown : {9, 12, -1}) {
    gGameFeel->Play_mode = 8;
    gGameFeel->UpdateProperties();
    gGameFeel->Play_mode = unknown;
    gGameFeel->UpdateProperties();
    EXPECT_EQ(gGameFeel->Play_mode, 0) << unknown;
    EXPECT_EQ(gGameFeel->inputRecordMode, 0);
    EXPECT_TRUE(gGameFeel->drawInterface);
    EXPECT_FALSE(gGameFeel->writeFrameImages || gGameFeel->fixedFrameStep ||
                 gGameFeel->realTimePacing || gGameFeel->deterministicRun);
  }
}

// The window code converts the display size to whole pixels: what a settings file gives is
// brought into the sizes a window can have, each side changed with a warning of its own.
TEST_F(SettingsSectionsTest, DisplaySizesComeIntoTheRangeOfAWindow) {
  const struct {
    const char* width;
    const char* height;
    float expectWidth, expectHeight;
    int expectWarnings;
  } cases[] = {
      {"800", "600", 800, 600, 0},
      {"16384", "1", 16384, 1, 0},
      {"16385", "0.5", 16384, 1, 2},
      {"inf", "-inf", 16384, 1, 2},
      {"nan", "1e30", 640, 16384, 2},
      {"-3000000000", "nan", 1, 480, 2},
      {"1024", "0", 1024, 1, 1},
  };
  for (const auto& c : cases) {
    FreshSections();
    WriteFile(Program() / "size.feel", std::string("settings\nName Game\n ScreenWidth ") +
                                           c.width + "\n ScreenHeight " + c.height +
                                           "\nend-variables\n");
    testing::internal::CaptureStderr();
    ASSERT_TRUE(gFeelManager->LoadSettings("size.feel", nullptr));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(gGameFeel->ScreenWidth, c.expectWidth) << c.width;
    EXPECT_EQ(gGameFeel->ScreenHeight, c.expectHeight) << c.height;
    int warnings = 0;
    for (size_t at = log.find("is not a window size"); at != std::string::npos;
         at = log.find("is not a window size", at + 1))
      warnings++;
    EXPECT_EQ(warnings, c.expectWarnings) << c.width << " " << c.height << "\n" << log;
  }
}

TEST_F(SettingsSectionsTest, KeySettingsNameTheVirtualKeys) {
  EXPECT_STREQ(kVirtualKeyNames[0], "(none)");
  EXPECT_STREQ(kVirtualKeyNames[gGameFeel->Move_forward], "W");
  EXPECT_STREQ(kVirtualKeyNames[gGameFeel->Crouch_modifier], "NUMPAD DEL");
  EXPECT_STREQ(kVirtualKeyNames[gGameFeel->Run_modifier], "LEFT SHIFT");
  EXPECT_STREQ(kVirtualKeyNames[gGameFeel->Camera_key], "TAB");
  EXPECT_STREQ(kVirtualKeyNames[gGameFeel->Inventory_key], "ENTER");
  EXPECT_STREQ(kVirtualKeyNames[gGameFeel->Quick_load], "F8");
  EXPECT_STREQ(kVirtualKeyNames[104], "NUMPAD MULTIPLY");
  EXPECT_STREQ(kVirtualKeyNames[105], "JOYPAD KEY 0");
  EXPECT_STREQ(kVirtualKeyNames[137], "JOYPAD UP");
  EXPECT_STREQ(kVirtualKeyNames[gGameFeel->Block], "MOUSE KEY 1");
  EXPECT_EQ(kVirtualKeyNames[144], nullptr);
}

// The demo's files hold every key of their sections in the order the program writes them, so a
// section that gains or loses a key, or a file that names a key no section reads, shows here.
TEST_F(SettingsSectionsTest, DemoSettingsFilesAreExactlyWhatTheProgramWrites) {
  const char* source = std::getenv("DUNVARROW_SOURCE");
  ASSERT_NE(source, nullptr);
  const std::filesystem::path data = std::filesystem::path(source) / "data";
  const std::string standard = ReadFile(data / "standard_game.feel");
  WriteFile(Program() / "standard_game.feel", standard);
  ASSERT_TRUE(gFeelManager->LoadSettings("standard_game.feel", nullptr));
  std::string written = "settings\n";
  gFeelManager->WriteSections(written, FEEL_STANDARD_FILE);
  EXPECT_EQ(written, standard);

  // The project file lies where the standard file's Directories keys say, beside the program
  // (read from the folder tree here; the archive's copy is checked with the pak archives).
  std::filesystem::copy(data, Program() / "data", std::filesystem::copy_options::recursive);
  char project[600];
  std::snprintf(project, sizeof project, "%s\\%s.feel", gMainFeel->GetGlobalsDirectory(),
                gMainFeel->Project_name);
  ASSERT_TRUE(gFeelManager->LoadSettings(project, nullptr));
  written = "settings\n";
  gFeelManager->WriteSections(written, FEEL_PROJECT_FILE);
  EXPECT_EQ(written, ReadFile(Sys_ResolvePath(project)));
  EXPECT_STREQ(gGlobalFeel->Game_name, "The Ferryman's Toll");
  EXPECT_STREQ(gGameFeel->First_level_scene, "riverside");
}

}  // namespace
