// The saved-game driver: the chunk order it writes, what a load restores and leaves alone, the
// two formats told apart by content, the scene path kept inside the scenes folder, and saves cut
// short or not saves at all refused before anything is replaced.
#include "app/SavedGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/Game.h"
#include "app/SceneLoader.h"
#include "app/Startup.h"
#include "core/ChunkFile.h"
#include "core/FileSystem.h"
#include "core/FileUtilities.h"
#include "core/LittleEndian.h"
#include "mesh/animation/AnimationDefinition.h"
#include "mesh/animation/AnimationSet.h"
#include "mesh/animation/EventNames.h"
#include "properties/GameDebugFeel.h"
#include "properties/MainFeel.h"
#include "properties/SceneMainFeel.h"
#include "support/FeelSandbox.h"
#include "ui/Dialog.h"
#include "ui/DialogManager.h"
#include "ui/DialogOwner.h"
#include "world/objects/MeshObject.h"
#include "world/templates/MeshTemplate.h"
#include "world/manager/ObjectManager.h"
#include "world/templates/TemplateManager.h"
#include "world/manager/TimedEventManager.h"
#include "world/WorldFixture.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The tags of the chunks and items directly inside the payload at [start, end).
std::vector<std::string> Children(const std::vector<uint8_t>& bytes, size_t start, size_t end) {
  std::vector<std::string> tags;
  for (size_t at = start; at + 8 <= end; at += 8 + LoadU32(bytes.data() + at + 4))
    tags.emplace_back(bytes.begin() + long(at), bytes.begin() + long(at) + 4);
  return tags;
}

class SavedGameTest : public test_support::FeelSandbox {
 protected:
  void SetUp() override {
    FeelSandbox::SetUp();
    SavedTemplates = gTemplateManager;
    SavedManager = gObjectManager;
    SavedFolder = gCurrentSaveFolder;
    SavedGameMode = gFileSystem.IsGameMode();
    gFileSystem.SetGameMode(false);
    gTemplateManager = &Templates;
    Templates.PutTemplate(new test_support::CFakeTemplate("Null"), -1);
    gObjectManager = nullptr;
    new CObjectManager;
    gObjectManager->Init();
    gCurrentSaveFolder = (Root / "home" / "current-save").string();
    std::snprintf(gMainFeel->Main_data_directory, sizeof gMainFeel->Main_data_directory, "%s",
                  "data");
    std::snprintf(gMainFeel->Scenes_directory, sizeof gMainFeel->Scenes_directory, "%s",
                  "scenes");
    Scenes = gMainFeel->GetScenesDirectory();
    gSceneLoader.CurrentScene[0] = '\0';
    gSceneLoader.Mode = 1;  // loading a saved game
    gTimedEventManager.Clear();
  }
  void TearDown() override {
    gSceneLoader.Mode = 0;
    gSceneLoader.CurrentScene[0] = '\0';
    gTimedEventManager.Clear();
    gGame.QuakeStart = gGame.QuakeEnd = CGameTime(0);
    gGame.QuakeAmplitudeX = gGame.QuakeFrequencyY = 0;
    delete gObjectManager;
    gObjectManager = SavedManager;
    gTemplateManager = SavedTemplates;
    gCurrentSaveFolder = SavedFolder;
    gFileSystem.SetGameMode(SavedGameMode);
    FeelSandbox::TearDown();
  }

  bool Save(const char* name = "game") { return SaveLoadGame(0, gGame.PauseTime, name); }
  bool Load(const char* name = "game") {
    testing::internal::CaptureStderr();
    const bool ok = SaveLoadGame(1, gGame.PauseTime, name);
    Log = testing::internal::GetCapturedStderr();
    return ok;
  }
  void Plain(bool plain) { gGameDebugFeel->Use_uncompressed_savegame_format = plain ? 1 : 0; }
  fs::path SavePath(const char* name = "game") const {
    return fs::path(gCurrentSaveFolder) / (std::string(name) + ".savegame");
  }

  // A plain save made by hand: SAVE { INFO { SCEN, MXID } } and, when asked, ADDS.
  void WriteHandSave(const char* scene, bool withSettings) {
    fs::create_directories(gCurrentSaveFolder);
    CChunkFile file;
    ASSERT_TRUE(file.Open(CChunkFile::MODE_WRITE, SavePath().c_str()));
    char text[256];
    std::snprintf(text, sizeof text, "%s", scene);
    int32_t limit = 1;
    file.BeginChunk("SAVE").BeginChunk("INFO").ItemString("SCEN", text).ItemI32("MXID", &limit);
    file.EndChunk("INFO");
    if (withSettings) {
      file.BeginChunk("ADDS");
      gSceneMainFeel->Transfer(file);
      file.EndChunk("ADDS");
    }
    file.EndChunk("SAVE");
    ASSERT_TRUE(file.Close());
  }

  CTemplateManager Templates;
  std::string Scenes;
  std::string Log;

 private:
  CTemplateManager* SavedTemplates = nullptr;
  CObjectManager* SavedManager = nullptr;
  std::string SavedFolder;
  bool SavedGameMode = true;
};

TEST_F(SavedGameTest, ASaveHoldsItsChunksInOrderAndLoadsIntoANewWorld) {
  Plain(true);
  gGame.QuakeStart = CGameTime(11);
  gGame.QuakeAmplitudeX = 0.5f;
  gGame.PauseTime = CGameTime(5000000000);
  gGame.PathfinderBusy = true;
  ASSERT_TRUE(Save());
  gGame.PathfinderBusy = false;

  const std::vector<uint8_t> bytes = ReadBytes(SavePath());
  ASSERT_GE(bytes.size(), 16u);
  EXPECT_EQ(Children(bytes, 0, bytes.size()), std::vector<std::string>{"SAVE"});
  EXPECT_EQ(LoadU32(bytes.data() + 4), bytes.size() - 8);
  EXPECT_EQ(Children(bytes, 8, bytes.size()),
            (std::vector<std::string>{"INFO", "GAME", "SCRT", "TPLM", "OBJM", "ADDS", "Fils",
                                      "DSta", "GlFl"}));
  EXPECT_EQ(Children(bytes, 16, 16 + LoadU32(bytes.data() + 12)),
            (std::vector<std::string>{"SCEN", "TIME", "PFTM", "MXID"}));
  EXPECT_EQ(LoadU32(bytes.data() + 20), 1u) << "no current scene: an empty text";

  gGame.QuakeStart = CGameTime(0);
  gGame.QuakeAmplitudeX = 0;
  gGame.PauseTime = CGameTime(0);
  // A mark on the world the load replaces (its address may well be reused by the new one).
  gObjectManager->SceneID = "the world before the load";
  ASSERT_TRUE(Load()) << Log;
  EXPECT_NE(gObjectManager->SceneID, "the world before the load");
  EXPECT_EQ(gObjectManager->GetScene()->objfirst, nullptr);
  EXPECT_STREQ(gSceneLoader.CurrentScene, "");
  EXPECT_EQ(gGame.QuakeStart, CGameTime(11));
  EXPECT_EQ(gGame.QuakeAmplitudeX, 0.5f);
  EXPECT_EQ(gGame.PauseTime, CGameTime(5000000000));
  EXPECT_FALSE(gGame.PathfinderBusy.load()) << "the path finder's flag is its thread's own";
  EXPECT_NE(Log.find("Loading from '"), std::string::npos) << Log;
}

TEST_F(SavedGameTest, PlainAndCompressedSavesLoadWhateverTheSetting) {
  for (bool savedPlain : {false, true}) {
    for (bool loadPlain : {false, true}) {
      Plain(savedPlain);
      gTimedEventManager.AddDelayedCall(nullptr, CGameTime(7), "late()", 0, 1);
      ASSERT_TRUE(Save());
      const std::vector<uint8_t> bytes = ReadBytes(SavePath());
      ASSERT_GE(bytes.size(), 12u);
      EXPECT_EQ(std::memcmp(bytes.data(), "SAVE", 4) == 0, savedPlain);
      gTimedEventManager.Clear();
      Plain(loadPlain);
      ASSERT_TRUE(Load()) << savedPlain << loadPlain << Log;
      ASSERT_EQ(gTimedEventManager.Ticks.count, 1);
      EXPECT_EQ(gTimedEventManager.Ticks[0]->script, "late()");
      gTimedEventManager.Clear();
    }
  }
}

// Only the content tells the formats apart: the first four bytes of a compressed save are its
// length, which may read "SAVE".
TEST_F(SavedGameTest, TheFormatIsKnownByContent) {
  struct Case {
    const char* head;
    eSavedGameFormat format;
  };
  const Case cases[] = {
      {"SAVE\x10\0\0\0INFO", SAVE_FORMAT_PLAIN},
      {"SAVE\x10\0\0\0\x1F\x8B\x08\0", SAVE_FORMAT_COMPRESSED},
      {"\x10\0\0\0\x10\0\0\0\x1F\x8B\x08\0", SAVE_FORMAT_COMPRESSED},
      {"SAVE\x10\0\0\0GAME", SAVE_FORMAT_NONE},
      {"INFOSAVEINFO", SAVE_FORMAT_NONE},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RecogniseSavedGame(reinterpret_cast<const unsigned char*>(c.head), 12), c.format)
        << c.head;
  EXPECT_EQ(RecogniseSavedGame(reinterpret_cast<const unsigned char*>("SAVE\x10\0\0\0INF"), 11),
            SAVE_FORMAT_NONE);
}

// A file that is no save, or whose expansion holds none, is refused before the world goes.
TEST_F(SavedGameTest, WhatIsNoSaveIsRefused) {
  fs::create_directories(gCurrentSaveFolder);
  const fs::path junk = fs::path(gCurrentSaveFolder) / "junk.txt";
  WriteBytes(junk, std::vector<uint8_t>(64, 'x'));
  CObjectManager* before = gObjectManager;
  EXPECT_FALSE(Load("missing"));
  fs::copy_file(junk, SavePath());
  EXPECT_FALSE(Load());
  ASSERT_EQ(GzipFile(junk.c_str(), SavePath().c_str()), 0);
  EXPECT_FALSE(Load());
  EXPECT_NE(Log.find("holds no saved game"), std::string::npos) << Log;
  EXPECT_FALSE(Load("../game"));
  EXPECT_EQ(gObjectManager, before);
}

TEST_F(SavedGameTest, TheScenePathStaysInsideTheScenesFolder) {
  Plain(true);
  const std::string scene = Scenes + "\\riverside.scene";
  std::snprintf(gSceneLoader.CurrentScene, sizeof gSceneLoader.CurrentScene, "%s", scene.c_str());
  ASSERT_TRUE(Save());
  gSceneLoader.CurrentScene[0] = '\0';
  ASSERT_TRUE(Load()) << Log;
  EXPECT_EQ(gSceneLoader.CurrentScene, scene);

  for (const char* stored : {"\\..\\..\\home", "\\sub\\..\\..\\x", "riverside.scene", "\\c:\\x"}) {
    WriteHandSave(stored, false);
    EXPECT_FALSE(Load()) << stored;
    EXPECT_STREQ(gSceneLoader.CurrentScene, "") << stored;
  }
}

TEST_F(SavedGameTest, ASaveWithoutItsSettingsChunkLeavesTheSettings) {
  gSceneMainFeel->Water_alpha_scale = 3;
  WriteHandSave("", true);
  gSceneMainFeel->Water_alpha_scale = 7;
  ASSERT_TRUE(Load()) << Log;
  EXPECT_EQ(gSceneMainFeel->Water_alpha_scale, 3);

  WriteHandSave("", false);
  ASSERT_TRUE(Load()) << Log;
  EXPECT_EQ(gSceneMainFeel->Water_alpha_scale, 3);
}

// Cut at every kilobyte, a save of either format is refused before the world is replaced.
TEST_F(SavedGameTest, ASaveCutShortFailsCleanly) {
  for (bool plain : {true, false}) {
    // Texts that do not compress away, so the compressed save too spans several kilobytes.
    uint32_t state = 1;
    for (int i = 0; i < 300; i++) {
      std::string script = "Say('";
      for (int c = 0; c < 40; c++) {
        state = state * 214013 + 2531011;
        script += char('a' + (state >> 16) % 26);
      }
      gTimedEventManager.AddDelayedCall(nullptr, CGameTime(i), (script + "')").c_str(), 0, 1);
    }
    Plain(plain);
    ASSERT_TRUE(Save());
    const std::vector<uint8_t> whole = ReadBytes(SavePath());
    ASSERT_GT(whole.size(), plain ? 8192u : 2048u);
    int cuts = 0;
    for (size_t cut = 0; cut < whole.size(); cut += 1024, ++cuts) {
      WriteBytes(SavePath(), std::vector<uint8_t>(whole.begin(), whole.begin() + long(cut)));
      gTimedEventManager.Clear();
      CObjectManager* before = gObjectManager;
      EXPECT_FALSE(Load()) << plain << " cut at " << cut;
      EXPECT_EQ(gTimedEventManager.Ticks.count, 0);
      EXPECT_EQ(gObjectManager, before) << "the world was replaced for a save that cannot load";
    }
    EXPECT_GT(cuts, 2);
    WriteBytes(SavePath(), whole);
    ASSERT_TRUE(Load()) << Log;
    EXPECT_EQ(gTimedEventManager.Ticks.count, 300);
    gTimedEventManager.Clear();
  }
}

TEST_F(SavedGameTest, LevelSaveNamesAreTheirPathBelowTheScenesFolder) {
  EXPECT_EQ(PathToFlatName(Scenes + "\\riverside.scene"), "riverside.scene");
  EXPECT_EQ(PathToFlatName(Scenes + "/Level2\\toll.scene"), "Level2_toll.scene");
  EXPECT_EQ(PathToFlatName("other\\x.scene"), "other_x.scene");
  EXPECT_EQ(SavedGamePath("a/b"), "");
}

// Mesh objects in a save: an animated door with its end-of-animation call and a platform carrying
// it as a rider come back as they were. The same save seeds the saved-game fuzz target (its
// templates carry the names the target registers): DUNVARROW_WRITE_FUZZ_SEEDS=1 writes it there,
// and the committed seed must still load into mesh objects.
TEST_F(SavedGameTest, MeshObjectsComeBackAndSeedTheSaveFuzzTarget) {
  auto mesh = [this](const char* name, bool platform) {
    auto* t = new CMeshTemplate(-1, name, nullptr);
    t->SetDefaults();
    t->Loaded = 1;
    t->Has_dynamic_collisions = platform ? 1 : 0;
    t->Is_platform = platform ? 1 : 0;
    Templates.PutTemplate(t, -1);
    return t;
  };
  CMeshTemplate* doorTemplate = mesh("FuzzMesh", false);
  mesh("FuzzPlatform", true);
  CAnimationSet swing;
  swing.length = 2;
  doorTemplate->animationSlots[0] = std::make_unique<CAnimationDefinition>(0);
  doorTemplate->animationSlots[0]->set = &swing;
  doorTemplate->animationSlots[0]->time = 2;
  auto place = [](const char* templateName, const char* name) {
    CBaseTemplate* t =
        gTemplateManager->GetTemplate(gTemplateManager->FindTemplateByInternalName(templateName));
    auto* o = static_cast<CMeshObject*>(t->CreateObject());
    std::snprintf(o->Name, sizeof o->Name, "%s", name);
    gObjectManager->AddObjectToScene(o, gObjectManager->GetScene());
    return o;
  };
  CMeshObject* door = place("FuzzMesh", "door");
  CMeshObject* lift = place("FuzzPlatform", "lift");
  door->PlayAnimation(0, CGameTime(1000), 0, GetEventCode("DOOR_SHUT"), 3, "Opened");
  lift->riders.push_back(door);
  // A dialog file (missing here), an owner with a played dialog and a flag: the seed reaches
  // the readers of the dialogs' section too.
  gDialogManager.DialogFiles.push_back(std::string(gMainFeel->GetDialogsDirectory()) +
                                       "\\fuzz.dialog");
  auto* owner = new CDialogOwner;
  std::snprintf(owner->name, sizeof owner->name, "door");
  owner->dialogs.push_back(new CDialog);
  std::snprintf(owner->dialogs[0]->name, sizeof owner->dialogs[0]->name, "creak");
  owner->dialogs[0]->played = 1;
  gDialogManager.Owners.push_back(owner);
  gDialogManager.AddFlag("Opened");
  Plain(true);
  ASSERT_TRUE(Save());
  gDialogManager.Clear();
  if (const char* write = std::getenv("DUNVARROW_WRITE_FUZZ_SEEDS"); write && *write == '1') {
    const fs::path seeds = fs::path(std::getenv("DUNVARROW_SOURCE")) / "fuzz/corpus/SavedGameFuzz";
    fs::create_directories(seeds);
    fs::copy_file(SavePath(), seeds / "mesh_objects.savegame", fs::copy_options::overwrite_existing);
  }

  // Codes are handed out in the order names are first met, so another run may give the door's
  // event another code than the one in its state block: the saved name decides. Here the block's
  // code is made that of another event, as a run that met the names in another order would read
  // it. The committed seed is of an older version that saved the code alone: its event is
  // dropped, with a line, rather than taken as whatever event has that code now.
  {
    std::vector<uint8_t> bytes = ReadBytes(SavePath());
    const uint8_t tag[] = {'m', 'o', '_', '1'};
    const auto at = std::search(bytes.begin(), bytes.end(), tag, tag + 4);
    ASSERT_NE(at, bytes.end());
    const size_t event = size_t(at - bytes.begin()) + 8 + 204;  // the item's header, the block
    ASSERT_LE(event + 4, bytes.size());
    ASSERT_EQ(int32_t(LoadU32(bytes.data() + event)), GetEventCode("DOOR_SHUT"));
    StoreU32(bytes.data() + event, uint32_t(gEventDeath));
    WriteBytes(SavePath(), bytes);
  }
  const auto loaded = [this](const char* name, bool named) {
    SCOPED_TRACE(name);
    CMeshObject* door = nullptr;
    CMeshObject* lift = nullptr;
    [&] {
      ASSERT_TRUE(Load(name)) << Log;
      door = dynamic_cast<CMeshObject*>(gObjectManager->FindObjectByName("door"));
      lift = dynamic_cast<CMeshObject*>(gObjectManager->FindObjectByName("lift"));
      ASSERT_TRUE(door && lift);
      EXPECT_EQ(door->channels[0].slot, 0);
      EXPECT_EQ(door->channels[0].start, CGameTime(1000));
      EXPECT_EQ(door->pendingScriptCall, "Opened");
      EXPECT_STREQ(gEventNames.GetName(door->eventCode), named ? "DOOR_SHUT" : "NONE");
      EXPECT_EQ(Log.find("its end-of-animation event has a code but no name") != std::string::npos,
                !named)
          << Log;
      EXPECT_EQ(lift->riders, std::vector<CBaseObject*>{door});
    }();
  };
  loaded("game", true);
  const char* source = std::getenv("DUNVARROW_SOURCE");
  ASSERT_NE(source, nullptr);
  std::error_code error;
  fs::copy_file(fs::path(source) / "fuzz/corpus/SavedGameFuzz/mesh_objects.savegame",
                SavePath("seed"), fs::copy_options::overwrite_existing, error);
  ASSERT_FALSE(error) << "the committed seed: " << error.message();
  loaded("seed", false);
  // The world goes before the set its door's template plays.
  delete gObjectManager;
  gObjectManager = nullptr;
  new CObjectManager;
  gObjectManager->Init();
  doorTemplate->animationSlots[0]->set = nullptr;
}

}  // namespace
