// The game program end to end: started in a window on the offscreen driver, it shows an empty
// black frame, answers the single-instance query, and ends cleanly on SIGINT or when the game
// stops running.
#include <GL/gl.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/Debug.h"
#include "app/DemoGameFixture.h"
#include "app/Game.h"
#include "app/InputTestSupport.h"
#include "app/MainWindow.h"
#include "app/SceneLoader.h"
#include "app/Startup.h"
#include "app/UserInterfaceLayer.h"
#include "app/WaveRecording.h"
#include "characters/BaseCharacterObject.h"
#include "characters/BaseCharacterTemplate.h"
#include "core/Console.h"
#include "core/GlobalTimer.h"
#include "core/PakFile.h"
#include "mesh/animation/AnimationSet.h"
#include "navigation/PathCalculator.h"
#include "navigation/Pathfinder.h"
#include "properties/FeelManager.h"
#include "properties/GameDebugFeel.h"
#include "properties/GameFeel.h"
#include "properties/MainFeel.h"
#include "properties/RenderingFeel.h"
#include "properties/SceneMainFeel.h"
#include "render/Camera.h"
#include "render/DynamicLight.h"
#include "render/InGameConsole.h"
#include "render/LensFlare.h"
#include "render/NRAEffects.h"
#include "render/RenderState.h"
#include "render/ShaderLibrary.h"
#include "render/TextureManager.h"
#include "script/LuaSystem.h"
#include "sound/SoundEngine.h"
#include "support/GLReadBack.h"
#include "support/SingleInstanceClient.h"
#include "support/TestFolder.h"
#include "render/GameCamera.h"
#include "terrain/Terrain.h"
#include "render/RenderShader.h"
#include "visuals/BillboardObject.h"
#include "visuals/BillboardSystemObject.h"
#include "visuals/ParticleSystemObject.h"
#include "world/objects/ClothObject.h"
#include "world/objects/LensFlareObject.h"
#include "world/objects/MeshObject.h"
#include "world/templates/MeshTemplate.h"
#include "world/manager/ObjectManager.h"
#include "world/objects/PathObject.h"
#include "world/scene/Scene.h"
#include "world/scene/Sector.h"
#include "world/scene/SectorPortal.h"
#include "world/templates/TemplateManager.h"
#include "world/objects/TestBoxObject.h"

namespace {

// A user folder and a single-instance tag of the test's own for every game it starts, in this
// process or as the real program: it collides with no other game on the machine, with no game
// an earlier test left in this process, and can pass only by talking to its own game.
class GameProgram : public testing::Test {
 protected:
  void SetUp() override {
    const char* game = std::getenv("DUNVARROW_GAME");
    ASSERT_NE(game, nullptr);
    GameFolder = std::filesystem::path(game).parent_path();
    const char* home = std::getenv("DUNVARROW_HOME");
    SavedHome = home ? home : "";
    SavedWorkingFolder = std::filesystem::current_path();
    Home = test_support::UniqueTestFolder("dunvarrow-game");
    std::filesystem::remove_all(Home);
    std::filesystem::create_directories(Home);
    setenv("DUNVARROW_HOME", Home.c_str(), 1);
    test_support::UseUniqueInstanceTag();
  }

  void TearDown() override {
    if (gGameDebugFeel) gGameDebugFeel->Force_freelook = 0;
    test_support::ForgetTheEndedProgram();
    unsetenv("DUNVARROW_INSTANCE_TAG");
    setenv("DUNVARROW_HOME", SavedHome.c_str(), 1);
    std::filesystem::current_path(SavedWorkingFolder);
    std::filesystem::remove_all(Home);
  }

  // The game started inside this test program reads the demo's settings as the real program
  // does: its data folder from the program's working folder, and its standard settings file from
  // the user folder, which is read before the folder of the program (here the test program's).
  void UseTheDemoSettings() {
    std::filesystem::current_path(GameFolder);
    std::filesystem::copy_file(GameFolder / "standard_game.feel", Home / "standard_game.feel",
                               std::filesystem::copy_options::overwrite_existing);
  }

  // The drawing tests look from the level's scene view: the camera flies freely from there and
  // the player character is left standing.
  static void LookFromTheSceneView() {
    ASSERT_NE(gGameDebugFeel, nullptr);
    gGameDebugFeel->Force_freelook = 1;
    gSceneLoader.PlaceCameraAtSceneView();
  }

  std::filesystem::path GameFolder;
  std::filesystem::path Home;
  std::filesystem::path SavedWorkingFolder;
  std::string SavedHome;
};

// Whether the texts appear in the log in the given order.
::testing::AssertionResult InOrder(const std::string& log, std::initializer_list<const char*> texts) {
  size_t at = 0;
  for (const char* text : texts) {
    size_t found = log.find(text, at);
    if (found == std::string::npos)
      return ::testing::AssertionFailure() << "\"" << text << "\" missing or out of order in:\n"
                                           << log;
    at = found + std::strlen(text);
  }
  return ::testing::AssertionSuccess();
}

// Runs main-loop passes until the loop ends or the pass budget is spent.
bool RunUntilEnd(int* exitCode, int passes = 200) {
  for (int i = 0; i < passes; i++)
    if (!RunMainLoopPass(exitCode)) return true;
  return false;
}

TEST_F(GameProgram, OpensTheGameWindowAndDrawsTheLevelsBackground) {
  UseTheDemoSettings();
  ASSERT_TRUE(StartProgram(nullptr, "window", SW_SHOW));
  ASSERT_NE(gGame.Window, nullptr);
  EXPECT_FALSE(gGame.FullScreen);
  RECT client;
  ASSERT_TRUE(Sys_GetClientRect(gGame.Window, &client));
  EXPECT_EQ(client.right - client.left, 640);
  EXPECT_EQ(client.bottom - client.top, 480);
  EXPECT_EQ(Sys_GetWindowText(gGame.Window), "The Ferryman's Toll");
  EXPECT_GE(gGame.GLContextSlot, 0);

  int exitCode = -1;
  ASSERT_TRUE(RunMainLoopPass(&exitCode));  // serves the start request
  EXPECT_TRUE(gUserInterfaceLayer.GameRunning);
  EXPECT_EQ(gGame.LoadingState, 0);
  // The level's manager was made after the game started: its terrain knows a game runs, so
  // its slot boxes grow with objects drawn in the game.
  ASSERT_NE(gObjectManager, nullptr);
  ASSERT_NE(gObjectManager->Terrain, nullptr);
  EXPECT_TRUE(gObjectManager->Terrain->GameRunning);

  // Paint the buffer red first, so the colour can only come from the frame itself: the game
  // camera clears to the scene root's background, the first level's fog colour (0.55, 0.7, 0.85).
  // The world's drawing is switched off so that only the clear shows.
  gObjectManager->DrawingEnabled = 0;
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  ASSERT_TRUE(RunMainLoopPass(&exitCode));
  EXPECT_EQ(gGame.CurrentFrame, 1u);
  unsigned char pixel[4] = {9, 9, 9, 9};
  glReadPixels(320, 240, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  EXPECT_NEAR(pixel[0], 140, 2);
  EXPECT_NEAR(pixel[1], 179, 2);
  EXPECT_NEAR(pixel[2], 217, 2);

  // SIGINT arrives as a window close: the window goes, WM_QUIT ends the loop with status 0.
  std::raise(SIGINT);
  ASSERT_TRUE(RunUntilEnd(&exitCode));
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(gMainCamera, nullptr);
  EXPECT_EQ(gGame.GLContextSlot, -1);
}

// The first frame the game presents logs one line of where the start-up's time went, phase by
// phase in their order; later frames log nothing more.
TEST_F(GameProgram, LogsTheStartUpPhasesOnceAtTheFirstFrame) {
  UseTheDemoSettings();
  testing::internal::CaptureStderr();
  ASSERT_TRUE(StartProgram(nullptr, "window", SW_SHOW));
  int exitCode = -1;
  ASSERT_TRUE(RunMainLoopPass(&exitCode));  // serves the start request: the level loads
  EXPECT_TRUE(gStartupPhases.IsRunning()) << "logged before any frame was presented";
  for (int i = 0; i < 3; i++) ASSERT_TRUE(RunMainLoopPass(&exitCode));
  EXPECT_EQ(gGame.CurrentFrame, 3u);
  EXPECT_FALSE(gStartupPhases.IsRunning());
  gDebug.Quit();
  const bool ended = RunUntilEnd(&exitCode);
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(ended);

  const std::regex line(
      "Start-up: settings (\\d+) ms, archives (\\d+) ms, engine (\\d+) ms, window (\\d+) ms, "
      "video (\\d+) ms, sound (\\d+) ms, splash (\\d+) ms, templates (\\d+) ms, fonts (\\d+) ms, "
      "interface (\\d+) ms, input (\\d+) ms, scene (\\d+) ms, game start (\\d+) ms, "
      "first frame (\\d+) ms; total (\\d+) ms");
  const auto first = std::sregex_iterator(log.begin(), log.end(), line);
  ASSERT_EQ(std::distance(first, std::sregex_iterator()), 1) << log;
  const std::smatch& match = *first;
  long sum = 0;
  for (size_t i = 1; i + 1 < match.size(); i++) sum += std::stol(match[i]);
  const long total = std::stol(match[match.size() - 1]);
  // Each phase is rounded on its own: the sum strays from the total by half a millisecond each.
  EXPECT_NEAR(double(sum), double(total), double(match.size() - 2) / 2) << match[0];
  EXPECT_GT(total, 0);
}

// The demo's first level comes from the scenes archive: its objects under their parents, its
// layers and its "Current scene" values.
TEST_F(GameProgram, LoadsTheFirstLevelFromTheScenesArchive) {
  UseTheDemoSettings();
  ASSERT_TRUE(StartProgram(nullptr, "window", SW_SHOW));
  int exitCode = -1;
  ASSERT_TRUE(RunMainLoopPass(&exitCode));
  ASSERT_NE(gObjectManager, nullptr);
  EXPECT_NE(std::strstr(gSceneLoader.CurrentScene, "scenes\\riverside.scene"), nullptr)
      << gSceneLoader.CurrentScene;
  EXPECT_NE(gObjectManager->FindObjectByName("ferry_raft"), nullptr);
  EXPECT_NE(gObjectManager->FindObjectByName("jetty_post"), nullptr);
  // Its ground: four blocks out of the archive, the river bed and water between its banks.
  const CTerrain* terrain = gObjectManager->Terrain;
  ASSERT_NE(terrain, nullptr);
  int blocks = 0;
  for (int x = 0; x < 64; ++x)
    for (int z = 0; z < 64; ++z) blocks += terrain->GetBlock(x, z) != nullptr;
  EXPECT_EQ(blocks, 4);
  for (float z = 3850; z < 4160; z += 37) {
    const float river = 3930 + 8 * std::sin((z - 3840) / 80);  // the generator's centre line
    EXPECT_NEAR(terrain->GetHeightAt(river, z), -6, 0.05) << z;
    EXPECT_NEAR(terrain->GetHeightAt(river + 26, z), -3, 0.5) << "half way up the bank " << z;
    EXPECT_EQ(terrain->GetWaterLevel(Vector(river, 0, z, 1)), -1.0f) << z;
    EXPECT_EQ(terrain->GetWaterLevel(Vector(river + 60, 0, z, 1)), -FLT_MAX) << z;
  }
  EXPECT_NEAR(terrain->GetHeightAt(4000, 4000), 0, 0.01) << "the village stands level";
  const sTerrainCell& bed = terrain->GetBlock(24, 25)->Cell(9, 0);  // (3935, 4005)
  ASSERT_NE(gTextureManager, nullptr);
  ASSERT_GT(bed.BaseTexture, 0);
  EXPECT_EQ(gTextureManager->Slots[size_t(bed.BaseTexture)].FileName, "riverbed.tga");
  EXPECT_EQ(gTextureManager->Slots[size_t(bed.SecondTexture)].FileName, "water.tga");
  CBaseObject* path = gObjectManager->FindObjectByName("ferry_path");
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(path->objCount, 4) << "three flags and the far bank's landing";
  CBaseObject* flag = gObjectManager->FindObjectByName("ferry_flag_2");
  ASSERT_NE(flag, nullptr);
  EXPECT_EQ(flag->belongsTo, path);
  ASSERT_EQ(gObjectManager->GetLayerCount(), 2);
  EXPECT_EQ(gObjectManager->Layers[1].name, "Village");
  ASSERT_NE(gSceneMainFeel, nullptr);
  EXPECT_FLOAT_EQ(gSceneMainFeel->Water_alpha_scale, 24);
  EXPECT_FLOAT_EQ(gSceneMainFeel->Water_alpha_bias, 96);

  std::raise(SIGINT);
  ASSERT_TRUE(RunUntilEnd(&exitCode));
  EXPECT_EQ(exitCode, 0);
}

// The demo's first level files each object into the terrain slots under its world box, and the
// game pass from the player's camera collects objects of the slots around it.
TEST_F(GameProgram, TheFirstLevelsObjectsStandInTheirTerrainSlots) {
  UseTheDemoSettings();
  ASSERT_TRUE(StartProgram(nullptr, "window", SW_SHOW));
  int exitCode = -1;
  ASSERT_TRUE(RunMainLoopPass(&exitCode));
  ASSERT_NE(gObjectManager, nullptr);
  CTerrain* terrain = gObjectManager->Terrain;
  ASSERT_NE(terrain, nullptr);
  Dynarray<CBaseObject*> all;
  gObjectManager->GetScene()->ListMeAndChildren(all, false);
  int filed = 0;
  for (CBaseObject* object : all) {
    // A moveable trigger (a character's perception sphere) follows its owner unfiled.
    auto* trigger = dynamic_cast<CTestBoxObject*>(object);
    if (trigger && trigger->Moveable) continue;
    CBoundingBox box;
    object->GetGlobalBB(box);
    int32_t range[4];
    CTerrain::GetBlockRange(box, range);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(object->BlockRange[i], range[i]) << object->Name;
    for (int x = range[0]; x <= range[1]; ++x) {
      for (int z = range[2]; z <= range[3]; ++z) {
        EXPECT_TRUE(terrain->GetBlockSlot(x, z)->HasObject(object)) << object->Name;
        ++filed;
      }
    }
  }
  EXPECT_GT(filed, 10);

  ASSERT_NE(gMainCamera, nullptr);
  const Vector eye = gMainCamera->GetPosition();
  const int cx = CTerrain::BlockIndex(eye.x), cz = CTerrain::BlockIndex(eye.z);
  const int r = gSceneMainFeel ? gSceneMainFeel->Visible_terrain_size : 1;
  gObjectManager->ClearVisibleList();
  terrain->CollectVisibleObjects(10, 0);
  int collected = 0;
  for (CBaseObject* object : all) {
    if (!gObjectManager->IsOnVisibleList(object)) continue;
    ++collected;
    const int32_t* b = object->BlockRange;
    const bool near = b[0] <= cx + r && b[1] >= cx - r && b[2] <= cz + r && b[3] >= cz - r;
    EXPECT_TRUE(near || object->Always_visible) << object->Name;
  }
  EXPECT_GT(collected, 0);

  std::raise(SIGINT);
  ASSERT_TRUE(RunUntilEnd(&exitCode));
  EXPECT_EQ(exitCode, 0);
}

// A player character that the test carries between the levels.
class CTraveller : public CBaseCharacterObject {
 public:
  void Draw(int) override {}
};

// Whether a console line since `from` holds the text.
bool ConsoleShows(uint64_t from, const char* text) {
  gConsole->SendCode(27);  // every line posted so far is in
  for (const sConsoleLine& line : gConsole->CopyLines(from))
    if (line.text.find(text) != std::string::npos) return true;
  return false;
}

// In the game's start mode the demo's mesh templates load out of the templates archive, and the
// first level's village stands as mesh objects of them under their parents: the cottages, the
// jetty, the raft's deck riding on the ferry and the chest; the house raised from walls and a
// roof stands as the one object the build merged them into, its template and model out of the
// scene's own folder in the archive. The models themselves fill in once the dotXSI models are
// read; the templates already hold their levels of detail, the raft its camera, and the Toll
// House's door and lift their animation slots.
TEST_F(GameProgram, TheFirstLevelsMeshObjectsComeFromTheDemosMeshTemplates) {
  UseTheDemoSettings();
  ASSERT_TRUE(StartProgram(nullptr, "window", SW_SHOW));
  int exitCode = -1;
  ASSERT_TRUE(RunMainLoopPass(&exitCode));
  // The checks return early on their own, and the game still closes down.
  [] {
    ASSERT_NE(gObjectManager, nullptr);
    ASSERT_NE(gTemplateManager, nullptr);
    EXPECT_TRUE(IsPakGameMode()) << "templates come from templates.pak";
    struct {
      const char* object;
      const char* templateName;
      const char* parent;  // the scene root for none
    } const village[] = {
        {"house_1_cottage", "Cottage", nullptr}, {"~house_2", "~house_2", nullptr},
        {"house_3", "Cottage", nullptr},         {"jetty", "Jetty", nullptr},
        {"ferry_raft_deck", "FerryRaft", "ferry_raft"}, {"supply_chest", "Chest", nullptr},
    };
    for (const auto& expected : village) {
      SCOPED_TRACE(expected.object);
      CBaseObject* object = gObjectManager->FindObjectByName(expected.object);
      ASSERT_NE(object, nullptr);
      EXPECT_NE(dynamic_cast<CMeshObject*>(object), nullptr);
      ASSERT_NE(object->Template, nullptr);
      EXPECT_STREQ(object->Template->Name, expected.templateName);
      EXPECT_TRUE(object->Template->Loaded);
      const CBaseObject* parent = expected.parent
                                      ? gObjectManager->FindObjectByName(expected.parent)
                                      : gObjectManager->GetScene();
      ASSERT_NE(parent, nullptr);
      EXPECT_EQ(object->belongsTo, parent);
    }

    // Every one of the eight loads, its model named beside its file in the archive.
    auto load = [](const char* name) {
      const int slot = gTemplateManager->FindTemplateByInternalName(name);
      return dynamic_cast<CMeshTemplate*>(slot < 0 ? nullptr
                                                   : gTemplateManager->GetTemplate(slot));
    };
    for (const char* name : {"HouseWall", "HouseRoof", "Cottage", "Jetty", "FerryRaft", "Chest",
                             "TollDoor", "TollLift"}) {
      SCOPED_TRACE(name);
      CMeshTemplate* t = load(name);
      ASSERT_NE(t, nullptr);
      EXPECT_NE(t->FilePath.find("templates\\objects\\"), std::string::npos) << t->FilePath;
      EXPECT_NE(t->meshFile.find("templates\\objects\\"), std::string::npos) << t->meshFile;
    }
    // The second house: its five pieces (its back wall the root) left with the game start, and
    // their models are one in the merged object's.
    for (const char* piece : {"house_2", "house_2_front", "house_2_roof"})
      EXPECT_EQ(gObjectManager->FindObjectByName(piece), nullptr) << piece;
    CBaseObject* house = gObjectManager->FindObjectByName("~house_2");
    ASSERT_NE(house, nullptr);
    EXPECT_EQ(house->Optimized, 2);
    CMeshTemplate* merged = load("~house_2");
    CMeshTemplate* wall = load("HouseWall");
    CMeshTemplate* roof = load("HouseRoof");
    ASSERT_TRUE(merged && wall && roof);
    EXPECT_NE(merged->FilePath.find("riverside.scene\\objlst_templates\\"), std::string::npos)
        << merged->FilePath;
    EXPECT_EQ(merged->GetMainModel()->kind, uint32_t(MESH_OPTIMISED_LIST));
    EXPECT_EQ(merged->GetMainModel()->TriangleCount(),
              4 * wall->GetMainModel()->TriangleCount() + roof->GetMainModel()->TriangleCount());
    // The jetty is a text model: the game reads the ".meshbin" its build wrote, the text itself
    // staying out of the archive.
    CMeshTemplate* jetty = load("Jetty");
    ASSERT_NE(jetty, nullptr);
    EXPECT_NE(jetty->meshFile.find("jetty.mesh"), std::string::npos) << jetty->meshFile;
    EXPECT_EQ(jetty->mainModel.kind, uint32_t(MESH_HIERARCHICAL));
    EXPECT_EQ(jetty->mainModel.TriangleCount(), 36);
    EXPECT_EQ(jetty->mainModel.VectorCount(), 24);
    EXPECT_TRUE(jetty->mainModel.hasLightmapUVs) << "the cache carries them";
    CMeshTemplate* cottage = load("Cottage");
    ASSERT_NE(cottage, nullptr);
    EXPECT_TRUE(cottage->HasLod(1));
    EXPECT_TRUE(cottage->HasLod(2));
    EXPECT_FALSE(cottage->HasLod(3));
    EXPECT_EQ(cottage->GetLodDistance(1), 60);
    EXPECT_EQ(cottage->GetLodDistance(2), 160);
    CMeshTemplate* raft = load("FerryRaft");
    ASSERT_NE(raft, nullptr);
    const CMeshTemplate::sAssociatedCamera* view = raft->FindAssociatedCamera("RAFT_VIEW");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->tag, 1);
    EXPECT_FLOAT_EQ(view->position.z, -7);
    EXPECT_FLOAT_EQ(view->size, 6);
    EXPECT_EQ(raft->Is_platform, 1);
    using sSlots = std::pair<const char*, std::vector<const char*>>;
    for (const sSlots& slots : {sSlots{"TollDoor", {"open", "close"}},
                                sSlots{"TollLift", {"rise", "lower"}}}) {
      CMeshTemplate* t = load(slots.first);
      ASSERT_NE(t, nullptr);
      for (int slot = 0; slot < 2; ++slot) {
        EXPECT_TRUE(t->HasAnimation(slot)) << slots.first;
        EXPECT_EQ(t->FindAnimationSlot(slots.second[size_t(slot)]), slot) << slots.first;
        // The ".xsi" names come from the animations folder.
        const CAnimationSet* set = t->GetAnimationSet(slot);
        ASSERT_NE(set, nullptr) << slots.first;
        EXPECT_EQ(std::string(set->file).rfind("animations\\", 0), 0u) << set->file;
      }
      EXPECT_FALSE(t->HasAnimation(2)) << slots.first;
    }
  }();
  EXPECT_FALSE(ConsoleShows(0, "Cannot load template file."));

  std::raise(SIGINT);
  ASSERT_TRUE(RunUntilEnd(&exitCode));
  EXPECT_EQ(exitCode, 0);
}

// The demo's material shaders come from the globals archive at the start, without an error, and
// the level load that asks for the library again finds them loaded.
TEST_F(GameProgram, LoadsTheDemosMaterialShadersFromTheGlobalsArchive) {
  UseTheDemoSettings();
  testing::internal::CaptureStdout();
  ASSERT_TRUE(StartProgram(nullptr, "window", SW_SHOW));
  int exitCode = -1;
  ASSERT_TRUE(RunMainLoopPass(&exitCode));
  EXPECT_EQ(testing::internal::GetCapturedStdout().find(".matsh("), std::string::npos);
  EXPECT_FALSE(ConsoleShows(0, "Error in shader definition"));
  for (const char* name : {"tshd_water", "stone_moss", "stone_detail", "tshd_rock"})
    EXPECT_NE(gShaderLibrary.FindShader(name), nullptr) << name;
  EXPECT_EQ(gShaderLibrary.GetShaderCount(), 4);
  std::raise(SIGINT);
  ASSERT_TRUE(RunUntilEnd(&exitCode));
  EXPECT_EQ(exitCode, 0);
}

// The level switch riverside -> toll house -> riverside as a script asks for it and the frame
// step serves it: the player character goes along to each level's arrival point, the toll house
// (never visited) comes from its scene folder and starts as a new game, and riverside comes back
// from the level save made when it was left, with its own objects.
TEST_F(GameProgram, APlayerCharacterTravelsToTheTollHouseAndBack) {
  UseTheDemoSettings();
  ASSERT_TRUE(StartProgram(nullptr, "window", SW_SHOW));
  int exitCode = -1;
  ASSERT_TRUE(RunMainLoopPass(&exitCode));
  ASSERT_NE(gObjectManager, nullptr);
  ASSERT_NE(gConsole, nullptr);
  EXPECT_TRUE(ConsoleShows(0, "Playing INIT scripts"));
  EXPECT_TRUE(ConsoleShows(0, "global.lua: the ferry crosses"));
  // The level's script walks the scene, asks the gate's trigger box and fades the torch.
  // The level's own 30 objects (its static sun leaves with the editor's objects), the three
  // perception spheres of its guard and ferryman, and the mesh objects of its village and its
  // characters (their count is the mesh templates' test's; the second house's pieces leave for
  // the one object the build merged them into).
  Dynarray<CBaseObject*> all;
  gObjectManager->GetScene()->ListMeAndChildren(all, false);
  int meshes = 0;
  for (CBaseObject* object : all) meshes += (object->kind & OBJ_MESH) != 0;
  const std::string count = "Riverside: " + std::to_string(33 + meshes) + " objects in the level";
  EXPECT_TRUE(ConsoleShows(0, count.c_str())) << count;
  EXPECT_TRUE(ConsoleShows(0, "Riverside: the gate holds its centre: yes, the jetty post: no"));
  EXPECT_TRUE(ConsoleShows(0, "Riverside: the torch turns down to a warm glow"));
  EXPECT_TRUE(ConsoleShows(0, "Done with initializing sound"));

  // The level's own player character goes along.
  CBaseObject* const player = gObjectManager->FindObjectByName("player");
  ASSERT_NE(player, nullptr);
  ASSERT_EQ(gObjectManager->PlayerCharacters.first, player);
  struct {
    const char* scene;
    const char* entry;
    float x, z;  // the entry point's world place
    const char* load;  // how the level is read
    const char* local;  // a line of the level's own script, or none
    const char* resident;  // an object of the level's own
  } const legs[] = {{"tollhouse", "arrival", 5020, 5010, "... loading scene",
                     "tollhouse: the toll collector is waiting behind the counter", "arrival"},
                    {"riverside", "ferry_flag_1", 3980, 4020, "... switching to savegame",
                     nullptr, "ferry_raft"}};
  for (const auto& leg : legs) {
    SCOPED_TRACE(leg.scene);
    gConsole->SendCode(27);  // every line posted so far is in
    const uint64_t from = gConsole->CountAddedLines();
    gSceneLoader.SwitchLevel(leg.scene, leg.entry, false);
    for (int pass = 0; pass < 20 && gSceneLoader.Mode != 0; ++pass)
      ASSERT_TRUE(RunMainLoopPass(&exitCode));
    ASSERT_EQ(gSceneLoader.Mode, 0);
    ASSERT_TRUE(RunMainLoopPass(&exitCode));
    // The sound thread reports the waves it released on its own time: a waiting call returns
    // once it has handled everything the load posted (the game goes on as it was), so no line
    // of it arrives while the console is read.
    gSoundEngine.Pause();
    gSoundEngine.Resume();

    ASSERT_TRUE(gObjectManager->IsObjectPointerValid(player));
    EXPECT_EQ(player->belongsTo, static_cast<CBaseObject*>(gObjectManager->GetScene()));
    EXPECT_EQ(gObjectManager->PlayerCharacters.first, player);
    EXPECT_NE(gObjectManager->FindObjectByName(leg.resident), nullptr);
    EXPECT_NEAR(player->renderMatrix[3].x, leg.x, 1e-2);
    EXPECT_NEAR(player->renderMatrix[3].z, leg.z, 1e-2);
    EXPECT_TRUE(ConsoleShows(from, "Scene loader mode: SWITCH LEVEL"));
    EXPECT_TRUE(ConsoleShows(from, "sounds marked"));
    EXPECT_TRUE(ConsoleShows(from, "sounds deleted,"));
    EXPECT_TRUE(ConsoleShows(from, leg.load));
    EXPECT_TRUE(ConsoleShows(from, "** -- player"));
    EXPECT_TRUE(ConsoleShows(from, "[single player]"));
    EXPECT_FALSE(ConsoleShows(from, "Destination Point does not exist"));
    EXPECT_FALSE(ConsoleShows(from, "Script state: cannot open")) << "the level save's scripts";
    if (leg.local) {
      EXPECT_TRUE(ConsoleShows(from, leg.local));
    }
  }
  // The demo's scripts answer every event the start, the switches and the level saves raise.
  EXPECT_FALSE(ConsoleShows(0, "LUA: error"));
  EXPECT_TRUE(ConsoleShows(0, "global.lua: leaving the level"));

  std::raise(SIGINT);
  ASSERT_TRUE(RunUntilEnd(&exitCode));
  EXPECT_EQ(exitCode, 0);
}

// The game's start mode reads every system texture from textures.pak and the texture-material
// table from globals.pak in memory: all fourteen system slots are uploaded from real pictures and
// no temporary copy of anything is left in the program's or the user's folder.
TEST_F(GameProgram, BindsTheSystemTexturesFromTheTexturesArchive) {
  UseTheDemoSettings();
  auto copies = [](const std::filesystem::path& folder) {
    int count = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
      std::string name = entry.path().filename().string();
      for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
      if (name.find("materialontextures") != std::string::npos &&
          name != "materialontextures.txt")
        ++count;
    }
    return count;
  };
  const int programCopies = copies(GameFolder);
  testing::internal::CaptureStderr();
  ASSERT_TRUE(StartProgram(nullptr, "window", SW_SHOW));
  int exitCode = -1;
  ASSERT_TRUE(RunMainLoopPass(&exitCode));
  ASSERT_NE(gTextureManager, nullptr);
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_GE(gTextureManager->Slots.size(), size_t(TEXTURE_SYSTEM_SLOT_COUNT));
  for (int slot = 0; slot < TEXTURE_SYSTEM_SLOT_COUNT; ++slot) {
    SCOPED_TRACE(slot);
    const CTextureSlot& texture = gTextureManager->Slots[size_t(slot)];
    EXPECT_EQ(texture.Failed, 0) << texture.FileName;
    EXPECT_GE(texture.State, TEXTURE_UPLOADED);
    EXPECT_GT(texture.Width, 0);
    EXPECT_NE(texture.GLName, 0u);
    EXPECT_TRUE(glIsTexture(texture.GLName));
  }
  EXPECT_EQ(gTextureManager->Slots[9].Width, 1024) << "the debug font's picture";
  EXPECT_EQ(gTextureManager->Materials.size(), 4u) << "the demo's texture-material table";
  for (const char* name : {"dummy.tga", "fonts.tga", "shadow.tga", "glow2.tga", "ls.tga"})
    EXPECT_EQ(log.find(std::string("Cannot load texture ") + name), std::string::npos) << log;
  EXPECT_EQ(copies(GameFolder), programCopies);
  EXPECT_EQ(copies(Home), 0);

  std::raise(SIGINT);
  ASSERT_TRUE(RunUntilEnd(&exitCode));
  EXPECT_EQ(exitCode, 0);
}

TEST_F(GameProgram, ClosesDownInOrderWhenTheGameStopsRunning) {
  UseTheDemoSettings();
  ASSERT_TRUE(StartProgram(nullptr, "window", SW_SHOW));
  EXPECT_TRUE(gPathCalculator.IsRunning());
  EXPECT_TRUE(gSoundEngine.IsRunning());
  int exitCode = -1;
  ASSERT_TRUE(RunMainLoopPass(&exitCode));
  EXPECT_TRUE(gGame.GameStarted);
  for (int i = 0; i < 5; i++) ASSERT_TRUE(RunMainLoopPass(&exitCode));
  EXPECT_EQ(gGame.CurrentFrame, 5u);
  EXPECT_GT(gObjectManager->GameUpdateCount, 0u) << "frames ran without a world update";
  EXPECT_TRUE(gNRAEffects.IsAllocated());
  EXPECT_TRUE(gNRAParticles.IsAllocated());

  testing::internal::CaptureStderr();
  gDebug.Quit();
  const bool ended = RunUntilEnd(&exitCode);
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(ended);
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(gGame.LoadingState, 0);
  EXPECT_FALSE(Sys_IsWindow(gGame.Window));
  EXPECT_FALSE(gNRAEffects.IsAllocated());
  EXPECT_FALSE(gNRAParticles.IsAllocated());
  EXPECT_TRUE(InOrder(log, {"releasing server", "Client SA_STOP in", "...done in",
                            "releasing glskc", "Closing game... (freeing video memory)",
                            "...done in", "releasing engine", "releasing sound engine",
                            "release sound thread", "...done in"}));
  EXPECT_FALSE(gSoundEngine.IsRunning());
  EXPECT_FALSE(gPathCalculator.IsRunning());
  EXPECT_EQ(gConsole, nullptr);
  EXPECT_EQ(gFeelManager, nullptr);
  EXPECT_EQ(gObjectManager, nullptr);
}

// A search that never ends: its character stays listed until it is withdrawn.
class CEndlessSearch : public CPathfinder {
 public:
  int Run(const CGameTime&) override { return PF_NOT_FINISHED; }
};

// The game's stop withdraws the requests still listed and waits for the path finder to go idle.
TEST_F(GameProgram, StoppingTheGameEmptiesThePathRequests) {
  UseTheDemoSettings();
  ASSERT_TRUE(StartProgram(nullptr, "window", SW_SHOW));
  int exitCode = -1;
  ASSERT_TRUE(RunMainLoopPass(&exitCode));
  ASSERT_TRUE(gGame.GameStarted);
  std::vector<CTraveller*> walkers;
  for (int i = 0; i < 3; i++) {
    auto* walker = new CTraveller;
    walker->Pathfinder = new CEndlessSearch;
    gObjectManager->AddObjectToScene(walker, nullptr);
    gPathCalculator.RequestPath(walker);
    walkers.push_back(walker);
  }
  for (int i = 0; i < 2000 && gPathCalculator.IsRequestListEmpty(); i++) Sys_Sleep(1);
  ASSERT_FALSE(gPathCalculator.IsRequestListEmpty());
  const int removed = CPathfinder::GetRemovedCount();
  gGame.StopGame();
  EXPECT_TRUE(gPathCalculator.IsRequestListEmpty());
  EXPECT_FALSE(gGame.PathfinderBusy.load());
  // Each request the stop dropped counts as removed, and the stop reports the run's record.
  EXPECT_EQ(CPathfinder::GetRemovedCount(), removed + 3);
  EXPECT_TRUE(ConsoleShows(0, "Pathfinding statistics:"));
  EXPECT_TRUE(ConsoleShows(0, ("* 'removed' = " + std::to_string(removed + 3)).c_str()));
  for (CTraveller* walker : walkers) {
    EXPECT_EQ(walker->PathState.load(), PATH_NONE);
    EXPECT_EQ(walker->PathRequestPending.load(), 0);
  }
  gDebug.Quit();
  EXPECT_TRUE(RunUntilEnd(&exitCode));
}

// Keys pressed in the game's window move the player: the injected W reaches the camera control
// as a walk forward, through the window's messages, the poll and the Game section's keys.
TEST_F(GameProgram, AKeyPressedInTheWindowWalksThePlayer) {
  UseTheDemoSettings();
  ASSERT_TRUE(StartProgram(nullptr, "window", SW_SHOW));
  int exitCode = -1;
  ASSERT_TRUE(RunMainLoopPass(&exitCode));  // serves the start request
  ASSERT_NE(gGame.KeyBindings, nullptr) << "the game start makes the key bindings";
  test_support::RecordingControl control;
  CGameControl* const ownControl = gGame.Control;
  gGame.Control = &control;
  ASSERT_TRUE(RunMainLoopPass(&exitCode));  // every key seen up
  EXPECT_EQ(control.Count("AddWalkDirection"), 0);

  test_support::InputWindow::Key(SDL_SCANCODE_W, true);
  ASSERT_TRUE(RunMainLoopPass(&exitCode));
  test_support::InputWindow::Key(SDL_SCANCODE_W, false);
  ASSERT_TRUE(RunMainLoopPass(&exitCode));
  gGame.Control = ownControl;
  EXPECT_TRUE(control.Has("AddWalkDirection", 0, -1));

  gGame.SetRunning(false);  // the orderly end, which stops the game
  ASSERT_NE(gObjectManager, nullptr);
  EXPECT_FALSE(gObjectManager->Terrain->GameRunning);
  ASSERT_TRUE(RunUntilEnd(&exitCode));
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(gGame.KeyBindings, nullptr);
  EXPECT_TRUE(std::filesystem::exists(Home / "keybinds.bin")) << "saved when the game stopped";
}

// The first level's player character walks: a held walk key moves him forward over the ground,
// each frame no further than his running speed takes him, and the camera follows behind him.
TEST_F(GameProgram, AHeldWalkKeyWalksThePlayerOverTheFirstLevel) {
  UseTheDemoSettings();
  ASSERT_TRUE(StartProgram(nullptr, "window", SW_SHOW));
  int exitCode = -1;
  ASSERT_TRUE(RunMainLoopPass(&exitCode));  // serves the start request
  ASSERT_TRUE(RunMainLoopPass(&exitCode));  // every key seen up
  ASSERT_NE(gObjectManager, nullptr);
  CBaseCharacterObject* player = AsCharacter(gObjectManager->PlayerCharacters.first);
  ASSERT_NE(player, nullptr);
  const auto* t = dynamic_cast<const CBaseCharacterTemplate*>(player->Template);
  ASSERT_NE(t, nullptr);
  const CVector3 from(player->Position);
  int walking = 0;
  double time = 0;
  for (int pass = 0; pass < 24; ++pass) {
    if (pass == 0) test_support::InputWindow::Key(SDL_SCANCODE_W, true);
    if (pass == 20) test_support::InputWindow::Key(SDL_SCANCODE_W, false);
    const CVector3 start(player->Position);
    ASSERT_TRUE(RunMainLoopPass(&exitCode));
    const float dx = player->Position.x - start.x, dz = player->Position.z - start.z;
    const bool moved = std::sqrt(dx * dx + dz * dz) > 1e-3;
    walking += moved;
    if (moved) time += gGame.CurrentFrameElapsedTime;
  }
  EXPECT_GE(walking, 10);
  // Over the ground's rises and falls he makes about his running speed.
  const float dx = player->Position.x - from.x, dz = player->Position.z - from.z;
  const double walked = std::sqrt(dx * dx + dz * dz);
  EXPECT_GT(walked, 0.5 * t->Run_F_speed * time);
  EXPECT_LT(walked, 1.5 * t->Run_F_speed * time);
  const float* eye = gGame.Control->GetCameraPosition();
  const float ex = eye[0] - player->Position.x, ez = eye[2] - player->Position.z;
  EXPECT_LT(std::sqrt(ex * ex + ez * ez), 150.0f) << "the camera follows him";

  gGame.SetRunning(false);
  ASSERT_TRUE(RunUntilEnd(&exitCode));
  EXPECT_EQ(exitCode, 0);
}

// Started with "console", the grave key drops the console over the first level, showing its
// background and the level's greeting, and a command typed there runs through the key bindings'
// interpreter.
TEST_F(GameProgram, TheGraveKeyOpensTheConsoleAndATypedCommandRuns) {
  UseTheDemoSettings();
  ASSERT_TRUE(StartProgram(nullptr, "window console", SW_SHOW));
  int exitCode = -1;
  ASSERT_TRUE(RunMainLoopPass(&exitCode));  // serves the start request
  ASSERT_TRUE(RunMainLoopPass(&exitCode));
  CInGameConsole& console = gUserInterfaceLayer.InGameConsole;
  ASSERT_GE(console.GetBackgroundSlot(), 0);
  EXPECT_FALSE(console.IsOpen());
  // The level's script greeted the player there before the console was ever opened.
  ASSERT_FALSE(console.GetLines().empty());
  EXPECT_EQ(console.GetLines().back(), "Riverside: the ferryman waits at the jetty.");
  const int x = gGame.displayWidth - 4, y = gGame.displayHeight - 1 - 100;
  auto read = [&] {
    unsigned char pixel[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    return std::vector<int>{pixel[0], pixel[1], pixel[2]};
  };
  const std::vector<int> scene = read();

  test_support::InputWindow::Key(SDL_SCANCODE_GRAVE, true);
  ASSERT_TRUE(RunMainLoopPass(&exitCode));
  test_support::InputWindow::Key(SDL_SCANCODE_GRAVE, false);
  ASSERT_TRUE(RunMainLoopPass(&exitCode));
  ASSERT_TRUE(console.IsOpen());
  for (int i = 0; i < 500 && console.IsSliding(); i++) ASSERT_TRUE(RunMainLoopPass(&exitCode));
  ASSERT_FALSE(console.IsSliding());
  ASSERT_TRUE(RunMainLoopPass(&exitCode));
  // The background's dark slate, blue above red and green.
  const std::vector<int> shown = read();
  EXPECT_NE(shown, scene);
  EXPECT_NEAR(shown[0], 34, 8);
  EXPECT_NEAR(shown[1], 43, 8);
  EXPECT_NEAR(shown[2], 82, 10);

  ASSERT_EQ(gLua.Enabled, 1);
  SDL_Event text = {};
  text.type = SDL_TEXTINPUT;
  std::strcpy(text.text.text, "-");
  SDL_PushEvent(&text);
  ASSERT_TRUE(RunMainLoopPass(&exitCode));
  EXPECT_STREQ(console.GetEditLine(), "-");

  // Copy and paste from the keys, which the platform turns into the characters 3 and 22.
  auto hold = [&](SDL_Scancode key, bool down) {
    test_support::InputWindow::Key(key, down);
    return RunMainLoopPass(&exitCode);
  };
  auto press = [&](SDL_Scancode key) { return hold(key, true) && hold(key, false); };
  ASSERT_TRUE(hold(SDL_SCANCODE_LSHIFT, true) && press(SDL_SCANCODE_LEFT) &&
              hold(SDL_SCANCODE_LSHIFT, false));
  ASSERT_TRUE(hold(SDL_SCANCODE_LCTRL, true) && press(SDL_SCANCODE_C) &&
              hold(SDL_SCANCODE_LCTRL, false));
  ASSERT_TRUE(press(SDL_SCANCODE_RIGHT));
  ASSERT_TRUE(hold(SDL_SCANCODE_LCTRL, true) && press(SDL_SCANCODE_V) &&
              hold(SDL_SCANCODE_LCTRL, false));
  EXPECT_STREQ(console.GetEditLine(), "--");
  ASSERT_TRUE(press(SDL_SCANCODE_BACKSPACE));
  EXPECT_STREQ(console.GetEditLine(), "-");
  test_support::InputWindow::Key(SDL_SCANCODE_RETURN, true);
  ASSERT_TRUE(RunMainLoopPass(&exitCode));
  test_support::InputWindow::Key(SDL_SCANCODE_RETURN, false);
  ASSERT_TRUE(RunMainLoopPass(&exitCode));
  EXPECT_EQ(gLua.Enabled, 0) << "the console's \"-\" switched the scripts off";
  EXPECT_STREQ(console.GetEditLine(), "");
  gLua.Enabled = 1;

  std::raise(SIGINT);
  ASSERT_TRUE(RunUntilEnd(&exitCode));
  EXPECT_EQ(exitCode, 0);
}

// The demo heard through OpenAL's wave-file output, measured with sox.
class GameProgramHeard : public GameProgram {
 protected:
  // Starts the demo with its sound going into a wave file; `settingsEdit` replaces a line of the
  // standard settings file first (empty: none).
  bool StartRecorded(const std::string& from = "", const std::string& to = "") {
    UseTheDemoSettings();
    if (!from.empty()) {
      const std::filesystem::path feel = Home / "standard_game.feel";
      std::ifstream in(feel, std::ios::binary);
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      const size_t at = text.find(from);
      if (at == std::string::npos) return false;
      text.replace(at, from.size(), to);
      std::ofstream(feel, std::ios::binary) << text;
    }
    Sound.Recording = Home / "heard.wav";
    const std::filesystem::path config = Home / "alsoft.conf";
    std::ofstream(config) << "[general]\ndrivers = wave\nchannels = stereo\nsample-type = int16\n"
                             "frequency = 44100\nhrtf = false\n[wave]\nfile = "
                          << Sound.Recording.string() << "\n";
    // Read when the program's sound thread first opens the output.
    setenv("ALSOFT_CONF", config.c_str(), 1);
    setenv("ALSOFT_DRIVERS", "wave", 1);
    return StartProgram(nullptr, "window", SW_SHOW) && RunMainLoopPass(&ExitCode) &&
           gMainCamera != nullptr;
  }

  void StopRecorded() {
    std::raise(SIGINT);
    EXPECT_TRUE(RunUntilEnd(&ExitCode));
    unsetenv("ALSOFT_CONF");
    unsetenv("ALSOFT_DRIVERS");
  }

  // Where the recording stands now, in seconds: the output writes as it plays, at its own pace.
  double Recorded() const { return Sound.Recorded(); }

  // Frames for a while with the player standing at one place, put down on the ground or on the
  // jetty there, and the camera behind him; and on while the condition holds.
  bool StandAt(float x, float z, double seconds, const std::function<bool()>& more = nullptr) {
    CBaseCharacterObject* player =
        gObjectManager ? AsCharacter(gObjectManager->PlayerCharacters.first) : nullptr;
    if (!player || !gObjectManager->Terrain) return false;
    float y = gObjectManager->Terrain->GetHeightAt(x, z);
    for (CBaseObject* o = gObjectManager->FindObjectByName("jetty"); o;) {
      CBoundingBox box;
      o->GetGlobalBB(box);
      if (x >= box.min.x && x <= box.max.x && z >= box.min.z && z <= box.max.z)
        y = std::max(y, box.max.y);
      break;
    }
    player->TeleportV(Vector(x, y + 1, z, 1), Vector(player->CopyRotation()), 0);
    return Stay(seconds, more);
  }

  // Frames, nobody moved, until the game has played the seconds and the output has recorded as
  // many, and while the condition holds.
  bool Stay(double seconds, const std::function<bool()>& more = nullptr) {
    Sound.Play(seconds, &ExitCode, [&more] { return more && more(); });
    return !testing::Test::HasFatalFailure();
  }

  // The RMS level in decibels of a stretch of the recording, a little after it began.
  double Level(double from, double to) const {
    const std::string command = "sox \"" + Sound.Recording.string() + "\" -n trim " +
                                std::to_string(from + 0.3) + " " +
                                std::to_string(to - from - 0.4) + " stats 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return 0.0;
    char line[256];
    double rms = 0;
    while (std::fgets(line, sizeof line, pipe))
      if (std::strncmp(line, "RMS lev dB", 10) == 0) rms = std::atof(line + 10);
    pclose(pipe);
    return rms;
  }

  void HearTheDemo();
  static constexpr double kSettle = 1.5;
  void HearTheMusicAndTheFerryman();
  void HearTheGuardsHitFlash();

  // The end of a run in its own process: the child ran its own set-up, with a user folder of its
  // own, but ends before the tear-down would remove it.
  [[noreturn]] void EndChild() {
    std::error_code error;
    std::filesystem::remove_all(Home, error);
    std::exit(testing::Test::HasFailure() ? 1 : 0);
  }

  test_support::CWaveRecording Sound;  // its file in the user folder, which the run removes
  int ExitCode = -1;
};

// The camera stands on the jetty, where the river plays, and then by the houses, where it has
// faded. The music is turned off and the guard, whose round passes the houses, is stood down:
// his footsteps are heard there, and only the river is measured.
void GameProgramHeard::HearTheDemo() {
  ASSERT_TRUE(StartRecorded("Music_volume 63.000000", "Music_volume 0.000000"));
  // Put down at each place, the player lands and finds his feet: his steps (a cycle of his walk)
  // are heard beside the camera and would drown the distant river. He settles before the
  // measurement.
  ASSERT_TRUE(StandAt(3990, 4010, kSettle));
  const double arrived = Recorded();
  ASSERT_TRUE(Stay(2.0));
  const double leftJetty = Recorded();
  ASSERT_TRUE(StandAt(4030, 3980, kSettle));
  const double atHouses = Recorded();
  ASSERT_TRUE(Stay(2.0));
  const double leftHouses = Recorded();
  StopRecorded();
  ASSERT_GT(leftHouses - atHouses, 0.8) << "too little recorded";
  ASSERT_GT(leftJetty - arrived, 0.8) << "too little recorded";
  const double jetty = Level(arrived, leftJetty), houses = Level(atHouses, leftHouses);
  // The child's failure lines are not shown by the death test: its error output is.
  std::fprintf(stderr, "River: jetty %.1f dB, houses %.1f dB\n", jetty, houses);
  EXPECT_LT(jetty, 0.0) << "nothing heard on the jetty";
  EXPECT_GT(jetty - houses, 6.0) << "jetty " << jetty << " dB, houses " << houses << " dB";
}

// Away from the river: the title music gives way to the river's tune, which goes on with its
// loop; then, with the music turned down, the ferryman's cutscene is heard: his first line
// follows the camera's two-second turn to him.
void GameProgramHeard::HearTheMusicAndTheFerryman() {
  ASSERT_TRUE(StartRecorded("Report_all_played_sounds 0", "Report_all_played_sounds 1"));
  const double arrived = Recorded();
  ASSERT_TRUE(StandAt(4030, 3980, 2.5));
  const double tune = Recorded();
  // The tune lasts 8 s; its loop follows.
  ASSERT_TRUE(StandAt(4030, 3980, 8.5));
  const double loopFrom = Recorded();
  ASSERT_TRUE(StandAt(4030, 3980, 2.0));
  const double loopTo = Recorded();
  gSoundEngine._Music_SetVolume(0);
  ASSERT_TRUE(StandAt(4030, 3980, 1.5));
  const double quiet = Recorded();
  gLua.DoString("MeetTheFerryman()");
  ASSERT_TRUE(StandAt(4030, 3980, 5.0));
  const double spoken = Recorded();
  StopRecorded();
  ASSERT_GT(spoken - quiet, 1.5) << "too little recorded";
  const double tuneLevel = Level(arrived, tune), loopLevel = Level(loopFrom, loopTo);
  const double quietLevel = Level(quiet - 1.0, quiet), speechLevel = Level(quiet, spoken);
  EXPECT_GT(tuneLevel, -35.0) << "the river's tune is not heard";
  EXPECT_GT(loopLevel, -35.0) << "the loop is not heard";
  EXPECT_GT(speechLevel - quietLevel, 10.0)
      << "speech " << speechLevel << " dB, before it " << quietLevel << " dB";
}

// Beside the guard, with the music off, his special effect plays the "hit_flash" visualisation:
// its sound primitive rings the sword's hit, and its event reaches his script.
void GameProgramHeard::HearTheGuardsHitFlash() {
  ASSERT_TRUE(StartRecorded("Music_volume 63.000000", "Music_volume 0.000000"));
  ASSERT_TRUE(StandAt(4014, 3992, 2.0));
  const double before = Recorded();
  __atomic_store_n(&gGameDebugFeel->Report_all_played_sounds, 1, __ATOMIC_RELAXED);
  gConsole->SendCode(27);
  const uint64_t started = gConsole->CountAddedLines();
  gLua.DoString("gObjectManager:FindObjectByName(\"guard\"):StartSpecialEffect(\"hit-flash\")");
  // The ring goes into the recording where the output stood when the sound thread played it: 0.05
  // s of game time after the start, but a slow frame or a lagging output puts it later there. The
  // stretch measured runs from the start to past that point.
  double played = -1;
  ASSERT_TRUE(StandAt(4014, 3992, 1.5, [&] {
    if (played < 0 &&
        test_support::CWaveRecording::Reported("Play wave: data\\sounds\\sword_hit.wav", started))
      played = Recorded();
    return played < 0 || Recorded() < played + 1.0;
  }));
  StopRecorded();
  // Level() measures from 0.3 s after its start for its length less 0.4 s.
  const double quiet = Level(before - 1.3, before - 0.3),
               hit = Level(before - 0.3, std::max(before, played) + 0.7);
  EXPECT_GT(hit - quiet, 6.0) << "hit " << hit << " dB, before it " << quiet << " dB";
}

TEST_F(GameProgramHeard, TheGuardsHitFlashIsHeardAndReachesHisScript) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        HearTheGuardsHitFlash();
        EndChild();
      },
      testing::ExitedWithCode(0), "the guard's blow flashes \\(HIT-FLASH\\)");
}

TEST_F(GameProgramHeard, TheRiverIsLouderOnTheJettyThanByTheHouses) {
  // The sound library reads its output driver once per process: the run goes in a fresh one.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        HearTheDemo();
        EndChild();
      },
      testing::ExitedWithCode(0), "");
}


TEST_F(GameProgramHeard, TheTitleMusicGivesWayToTheRiversTuneAndItsLoop) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        HearTheMusicAndTheFerryman();
        EndChild();
      },
      testing::ExitedWithCode(0),
      "Play music: [^\n]*tollhouse\\.ogg.*Play music: [^\n]*riverside\\.ogg.*"
      "loop file: [^\n]*riverside_loop\\.ogg");
}
// An input start that fails ends the program with an error status, not as a success.
// The screenshot key writes the frame, at its size, as the first numbered picture of the run in
// the screenshots folder of the user folder.
TEST_F(GameProgram, TheScreenshotKeyWritesTheFrame) {
  UseTheDemoSettings();
  ASSERT_TRUE(StartProgram(nullptr, "window", SW_SHOW));
  int exitCode = -1;
  ASSERT_TRUE(RunMainLoopPass(&exitCode));  // serves the start request
  ASSERT_TRUE(RunMainLoopPass(&exitCode));
  test_support::InputWindow::Key(SDL_SCANCODE_F4, true);
  ASSERT_TRUE(RunMainLoopPass(&exitCode));
  test_support::InputWindow::Key(SDL_SCANCODE_F4, false);
  ASSERT_TRUE(RunMainLoopPass(&exitCode));

  std::vector<std::filesystem::path> shots;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(Home))
    if (entry.path().filename() == "screen_00000.tga") shots.push_back(entry.path());
  ASSERT_EQ(shots.size(), 1u);
  std::ifstream file(shots[0], std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_GE(bytes.size(), 18u);
  const int width = uint8_t(bytes[12]) | uint8_t(bytes[13]) << 8;
  const int height = uint8_t(bytes[14]) | uint8_t(bytes[15]) << 8;
  EXPECT_EQ(width, gGame.displayWidth);
  EXPECT_EQ(height, gGame.displayHeight);
  EXPECT_EQ(bytes.size(), 18u + size_t(width) * size_t(height) * 3);

  std::raise(SIGINT);
  ASSERT_TRUE(RunUntilEnd(&exitCode));
  EXPECT_EQ(exitCode, 0);
}

TEST_F(GameProgram, AFailedInputStartEndsTheProgramWithAnErrorStatus) {
  UseTheDemoSettings();
  bool (*const ownStart)() = gStartInputSystem;
  gStartInputSystem = [] { return false; };
  ASSERT_TRUE(StartProgram(nullptr, "window", SW_SHOW));
  testing::internal::CaptureStderr();
  int exitCode = -1;
  const bool ended = RunUntilEnd(&exitCode);
  const std::string log = testing::internal::GetCapturedStderr();
  gStartInputSystem = ownStart;
  EXPECT_TRUE(ended);
  EXPECT_NE(exitCode, 0);
  EXPECT_NE(log.find("Cannot start game"), std::string::npos) << log;
  // The process would end here; what start-up made is put back for the tests that follow.
  gUserInterfaceLayer.Release();
  ReleaseEngine();
}

// The real program, as a separate process, in this process's environment.
class GameProcess {
 public:
  explicit GameProcess(const char* argument) {
    int pipeFds[2];
    // Close-on-exec: a second program started later must not hold this one's log open.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return;
    pid = fork();
    if (pid == 0) {
      dup2(pipeFds[1], 2);
      const char* game = std::getenv("DUNVARROW_GAME");
      execl(game, game, argument, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(pipeFds[1]);
    output = pipeFds[0];
  }
  ~GameProcess() {
    if (pid > 0 && !reaped) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (output >= 0) close(output);
  }

  // Reads the program's log until the text appears, the log ends or the time is up.
  bool WaitForLog(const char* text, int seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (log.find(text) == std::string::npos && !ended &&
           std::chrono::steady_clock::now() < end) {
      pollfd fd = {output, POLLIN, 0};
      if (poll(&fd, 1, 100) > 0) {
        char buffer[4096];
        ssize_t n = read(output, buffer, sizeof buffer);
        if (n <= 0) ended = true;
        if (n > 0) log.append(buffer, size_t(n));
      }
    }
    return log.find(text) != std::string::npos;
  }

  // The exit status once the program has ended and closed its log; -1 when it did not end in
  // time or did not exit normally.
  int WaitForExit(int seconds) {
    WaitForLog("\x01", seconds);  // reads to the end of the log, so the program never blocks on it
    if (!ended) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    reaped = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  pid_t pid = -1;
  int output = -1;
  bool ended = false;
  bool reaped = false;
  std::string log;
};

TEST_F(GameProgram, RunningGameAnswersTheSingleInstanceQueryAndEndsOnSigint) {
  GameProcess game("window");
  ASSERT_GT(game.pid, 0);
  ASSERT_TRUE(game.WaitForLog("Context\n", 60)) << game.log;
  ASSERT_TRUE(game.WaitForLog("Starting game...\n", 30)) << game.log;
  EXPECT_TRUE(InOrder(game.log, {"Starting game... (CGame init)", "Starting game... (CGame sReinit)",
                                 "Allocated memory for NRA effects: ",
                                 "Allocated memory for NRA effects: ",
                                 "Starting game... (creating savegame)",
                                 "Starting game... (setting time processing)",
                                 "Starting game... (initializing video memory)",
                                 "Unable to allocate 32MB of AGP memory, trying to allocate less",
                                 "No AGP memory available. Serious performance hit may occur.",
                                 "Renderer\nOpenGL ", "Context\nR8G8B8", "Starting game...\n"}));
  // The demo's forty-one template files (the Toll House's hall four of them, its toll collector,
  // its save point and the save point's stone one each, the toll collector's spells four, the
  // chest's items four, Riverside's dialog controller, torch glow and torch basin one each, the
  // bolt's flare one, the flying bolt's mesh, and the toll collector's banana, its throw and his
  // staff; the ferryman is his character's alone) and the thirteen built-in templates.
  EXPECT_NE(game.log.find("All registered templates: 56\n"), std::string::npos) << game.log;
  // There is no fast vertex memory here, and the start must not claim any.
  EXPECT_EQ(game.log.find("Successfully allocated"), std::string::npos);

  EXPECT_EQ(test_support::AskSingleInstance(kSingleInstanceMessageName), 0x424D5144);

  kill(game.pid, SIGINT);
  EXPECT_EQ(game.WaitForExit(30), 0) << game.log;
}

// A second game on the same user folder ends before it touches anything there: the first one's
// current save stays as it is.
TEST_F(GameProgram, ASecondGameOnTheSameUserFolderEndsAndLeavesTheFirstOnesSaveAlone) {
  GameProcess first("window");
  ASSERT_GT(first.pid, 0);
  ASSERT_TRUE(first.WaitForLog("Starting game...\n", 60)) << first.log;
  const std::filesystem::path save = Home / "current-save" / "-(MAIN)-.savegame";
  std::ofstream(save) << "the first game's";

  GameProcess second("window");
  ASSERT_GT(second.pid, 0);
  EXPECT_EQ(second.WaitForExit(30), 1) << second.log;
  EXPECT_NE(second.log.find("Another game is running on the user folder " + Home.string()),
            std::string::npos)
      << second.log;
  std::ifstream kept(save);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "the first game's");

  kill(first.pid, SIGINT);
  EXPECT_EQ(first.WaitForExit(30), 0) << first.log;
}

// Saves a crash cut short are put right by the next game as it starts: the old save comes back
// when the crash fell between its two renames, and copies being made go.
TEST_F(GameProgram, AStartPutsRightTheSavesACrashCutShort) {
  const std::filesystem::path saves = Home / "saves";
  std::filesystem::create_directories(saves / "quick.replaced~");
  std::ofstream(saves / "quick.replaced~" / "-(MAIN)-.savegame") << "the old save";
  std::filesystem::create_directories(saves / "quick.copying~");
  std::ofstream(saves / "quick.copying~" / "-(MAIN)-.savegame") << "the new sa";
  std::filesystem::create_directories(saves / "slot.copying~");

  GameProcess game("window");
  ASSERT_GT(game.pid, 0);
  ASSERT_TRUE(game.WaitForLog("Starting game...\n", 60)) << game.log;
  kill(game.pid, SIGINT);
  EXPECT_EQ(game.WaitForExit(30), 0) << game.log;
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(saves))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"quick"});
  std::ifstream kept(saves / "quick" / "-(MAIN)-.savegame");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "the old save");
}

}  // namespace

// The demo recorded and replayed: a session of keys played in the record mode (play mode 2) is
// replayed in play mode 3 with the same keyboard state in every frame, and the world ends where
// the recorded session left it.
class DemoReplay : public GameProgram {
 protected:
  void UsePlayMode(int mode) { UseSetting("Play_mode", std::to_string(mode)); }
  // The demo's standard settings with one key's value changed, in the user folder.
  void UseSetting(const std::string& key, const std::string& value) {
    std::ifstream in(GameFolder / "standard_game.feel");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t at = text.find(key + " ");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, text.find('\n', at) - at, key + " " + value);
    std::ofstream(Home / "standard_game.feel") << text;
  }

  static std::map<std::string, std::string> WorldState() {
    std::map<std::string, std::string> state;
    if (!gObjectManager) return state;
    CBaseObject* root = gObjectManager->GetScene();
    for (CBaseObject* o = root; o; o = NextObjectDowntree(o, root)) {
      char text[160];
      std::snprintf(text, sizeof text, "%.4f %.4f %.4f", o->Position.x, o->Position.y,
                    o->Position.z);
      state[std::string(o->Name) + "#" + std::to_string(o->id)] = text;
    }
    return state;
  }
};

TEST_F(DemoReplay, AReplayedSessionRepeatsTheKeysAndEndsInTheSameWorld) {
  std::filesystem::current_path(GameFolder);
  UsePlayMode(2);
  ASSERT_TRUE(StartProgram(nullptr, "window", SW_SHOW));
  int exitCode = -1;
  ASSERT_TRUE(RunMainLoopPass(&exitCode));  // serves the start request
  const SDL_Scancode script[] = {SDL_SCANCODE_W, SDL_SCANCODE_A, SDL_SCANCODE_D};
  std::vector<std::vector<uint8_t>> recordedKeys;
  std::vector<std::map<std::string, std::string>> recordedWorlds;
  for (int frame = 0; frame < 24; frame++) {
    if (frame % 4 == 0) test_support::InputWindow::Key(script[(frame / 4) % 3], true);
    if (frame % 4 == 2) test_support::InputWindow::Key(script[(frame / 4) % 3], false);
    ASSERT_TRUE(RunMainLoopPass(&exitCode));
    recordedKeys.emplace_back(gGame.Keys, gGame.Keys + 256);
    recordedWorlds.push_back(WorldState());
  }
  const uint32_t recordedFrames = gGame.CurrentFrame;
  gGame.SetRunning(false);
  ASSERT_TRUE(RunUntilEnd(&exitCode));
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(std::filesystem::file_size(Home / "userinput.rec"),
            kUserInputHeaderBytes + recordedFrames * kInputFrameBytes + 5 * 6 * 2)
      << "six presses and six releases";

  UsePlayMode(3);
  ASSERT_TRUE(StartProgram(nullptr, "window", SW_SHOW));
  ASSERT_TRUE(RunMainLoopPass(&exitCode));
  std::vector<std::vector<uint8_t>> replayedKeys;
  std::vector<std::map<std::string, std::string>> replayedWorlds;
  for (int pass = 0; pass < 100 && gGame.Running; pass++) {
    ASSERT_TRUE(RunMainLoopPass(&exitCode));
    replayedKeys.emplace_back(gGame.Keys, gGame.Keys + 256);
    // The pass whose frame runs out of the file also closes the game down.
    if (gGame.Running) replayedWorlds.push_back(WorldState());
  }
  EXPECT_FALSE(gGame.Running) << "the replay ends with its file";
  ASSERT_EQ(replayedKeys.size(), recordedKeys.size());
  for (size_t i = 0; i < recordedKeys.size(); i++)
    EXPECT_EQ(replayedKeys[i], recordedKeys[i]) << "frame " << i;
  ASSERT_EQ(replayedWorlds.size(), recordedWorlds.size() - 1);
  EXPECT_FALSE(replayedWorlds.back().empty());
  for (size_t i = 0; i < replayedWorlds.size(); i++)
    EXPECT_EQ(replayedWorlds[i], recordedWorlds[i]) << "frame " << i;
  ASSERT_TRUE(RunUntilEnd(&exitCode));
}

// The overlay of the demo: the statistics graphs and the recorder pictures in the frame, and the
// flare of the sun over the river in the first level's frame.
class DemoOverlay : public DemoReplay {
 protected:
  // The picture of the next frame as the main loop leaves it: its pixels as (r, g, b) by x and
  // y from the top left. (The screenshot key takes the frame before its 2D pass.)
  std::function<test_support::Pixel(int, int)> NextFrame(int* exitCode) {
    EXPECT_TRUE(RunMainLoopPass(exitCode));
    const int width = gGame.displayWidth, height = gGame.displayHeight;
    auto pixels = std::make_shared<std::vector<uint8_t>>(size_t(width) * size_t(height) * 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels->data());
    return [pixels, width, height](int x, int y) -> test_support::Pixel {
      if (x < 0 || y < 0 || x >= width || y >= height) return {-1, -1, -1};
      const uint8_t* p = &(*pixels)[(size_t(height - 1 - y) * size_t(width) + size_t(x)) * 4];
      return {p[0], p[1], p[2]};
    };
  }
  // The graphs' red outline, added to the level's sky (140, 179, 217): the red saturates.
  static bool IsOutline(const test_support::Pixel& p) {
    return p[0] == 255 && std::abs(p[1] - 179) <= 3 && std::abs(p[2] - 217) <= 3;
  }
};

TEST_F(DemoOverlay, VisibleStatisticsShowTheirGraphsInColumnsFromTheRightEdge) {
  std::filesystem::current_path(GameFolder);
  UseSetting("Visible_statistics", std::string(12, '1') + std::string(87, '0'));
  ASSERT_TRUE(StartProgram(nullptr, "window", SW_SHOW));
  int exitCode = -1;
  ASSERT_TRUE(RunMainLoopPass(&exitCode));  // serves the start request
  ASSERT_TRUE(RunMainLoopPass(&exitCode));
  ASSERT_EQ(gGame.displayWidth, 640);
  ASSERT_EQ(gGame.displayHeight, 480);
  gObjectManager->DrawingEnabled = 0;  // the graphs over the bare background
  const auto at = NextFrame(&exitCode);
  // Seven graphs of 64 pixels, 66 apart, fit the 480 pixels from x 640 - 132; five more start a
  // column 134 pixels further left.
  for (int i = 0; i < 7; i++) EXPECT_TRUE(IsOutline(at(508, 66 * i + 32))) << "graph " << i;
  for (int i = 0; i < 5; i++) EXPECT_TRUE(IsOutline(at(374, 66 * i + 32))) << "graph " << 7 + i;
  EXPECT_FALSE(IsOutline(at(374, 66 * 5 + 32))) << "no thirteenth graph";
  EXPECT_FALSE(IsOutline(at(240, 32)));
  gGame.SetRunning(false);
  ASSERT_TRUE(RunUntilEnd(&exitCode));
}

TEST_F(DemoOverlay, TheRecordingPlayModeShowsTheRecorderPictures) {
  std::filesystem::current_path(GameFolder);
  UsePlayMode(2);
  ASSERT_TRUE(StartProgram(nullptr, "window", SW_SHOW));
  int exitCode = -1;
  ASSERT_TRUE(RunMainLoopPass(&exitCode));
  ASSERT_TRUE(RunMainLoopPass(&exitCode));
  gObjectManager->DrawingEnabled = 0;  // the pictures over the bare background
  const auto at = NextFrame(&exitCode);
  // "Record2.tga" from (64, 0) to (192, 64): a dark plate with white letters, the R's upright
  // 11 pixels in; the background beside and below it.
  EXPECT_TRUE(test_support::PixelNear(at(68, 2), {32, 32, 32}, 4));
  EXPECT_TRUE(test_support::PixelNear(at(75, 30), {255, 255, 255}, 4));
  EXPECT_TRUE(test_support::PixelNear(at(188, 61), {32, 32, 32}, 4));
  EXPECT_TRUE(test_support::PixelNear(at(200, 30), {140, 179, 217}, 4));
  EXPECT_TRUE(test_support::PixelNear(at(128, 70), {140, 179, 217}, 4));
  gGame.SetRunning(false);
  ASSERT_TRUE(RunUntilEnd(&exitCode));
}

// The first level opens with the camera's eye over its ground, so the view shows the ground up
// to its horizon rather than the edge of the world with the sky's haze below it, and the sun in it.
TEST_F(GameProgram, TheSunOverTheRiverQueuesItsFlareAndTheFrameShowsIt) {
  UseTheDemoSettings();
  ASSERT_TRUE(StartProgram(nullptr, "window", SW_SHOW));
  int exitCode = -1;
  ASSERT_TRUE(RunMainLoopPass(&exitCode));
  ASSERT_TRUE(RunMainLoopPass(&exitCode));
  ASSERT_NE(gObjectManager, nullptr);
  const auto* camera = dynamic_cast<const GameCamera*>(gMainCamera);
  CTerrain* terrain = gObjectManager->Terrain;
  if (camera && terrain) {
    const Vector eye = camera->eyePosition;
    const int x = int(std::floor(eye.x / CTerrain::kBlockSize));
    const int z = int(std::floor(eye.z / CTerrain::kBlockSize));
    EXPECT_NE(terrain->GetBlock(x, z), nullptr)
        << "the eye over the ground: " << eye.x << " " << eye.z;
  } else {
    ADD_FAILURE() << "a game camera over the level's terrain";
  }
  auto* sun = dynamic_cast<CLensFlareObject*>(gObjectManager->FindObjectByName("sun_flare"));
  ASSERT_NE(sun, nullptr);
  for (int i = 0; i < kFlareElements; i++) EXPECT_GT(sun->flareTextures[i], 0) << i;
  ASSERT_NE(gMainCamera, nullptr);
  // The level opens on its village; the sun stands over the river seen from the game control's
  // built-in target, at the settings' camera distance.
  gGameDebugFeel->Force_freelook = 1;  // the player character stays where he stands
  gGame.Control->UseFreeCamera(CVector3(4000, 18, 4000), CVector3(0, 180, 0), 120);
  gGame.Control->ApplyCamera(0, 1);
  ASSERT_TRUE(RunMainLoopPass(&exitCode));

  // The frame as the frame step draws it, the flare's game pass run in the world pass (the
  // object manager's scene drawing does not call it yet).
  gMainCamera->BeginFrame();
  gFlareQuads.count = 0;
  sun->Render(10, false);
  ASSERT_EQ(gFlareQuads.count, kFlareElements) << "the sun is on screen";
  const sFlareQuad core = gFlareQuads.quads[0];
  const int x = int((core.left + core.right) / 2 * float(gGame.displayWidth));
  const int y = int((core.top + core.bottom) / 2 * float(gGame.displayHeight));
  const test_support::Pixel sky = test_support::ReadPixel(x, gGame.displayHeight - 1 - y);
  gGame.Render();
  const test_support::Pixel lit = test_support::ReadPixel(x, gGame.displayHeight - 1 - y);
  EXPECT_GT(lit[0], sky[0] + 60) << "the core glows at the sun";
  EXPECT_GT(lit[1], sky[1] + 40);
  gMainCamera->EndFrame();

  // Behind the camera it queues nothing.
  const Matrix placed = sun->renderMatrix;
  const Vector eye = gMainCamera->GetPosition();
  const Vector toSun = placed[3] - eye;
  sun->renderMatrix[3] = Vector(eye.x - toSun.x, eye.y - toSun.y, eye.z - toSun.z, 1);
  gFlareQuads.count = 0;
  sun->Render(10, false);
  EXPECT_EQ(gFlareQuads.count, 0);
  sun->renderMatrix = placed;
  gGame.SetRunning(false);
  ASSERT_TRUE(RunUntilEnd(&exitCode));
}

// Riverside's torch burns in play: the world pass steps its fire, which holds live particles in
// its ring. The Toll House's cloth banner: its texture is loaded, and the frames of play show it
// where the sheet hangs at the scene's view, the world pass swaying it between two frames.
TEST_F(GameProgram, TheTorchBurnsAndTheTollHouseBannerHangsInTheFrameAndSways) {
  UseTheDemoSettings();
  ASSERT_TRUE(StartProgram(nullptr, "window", SW_SHOW));
  int exitCode = -1;
  ASSERT_TRUE(RunMainLoopPass(&exitCode));
  ASSERT_NE(gObjectManager, nullptr);
  auto* fire = dynamic_cast<CParticleSystemObject*>(gObjectManager->FindObjectByName("torch_1_fire"));
  ASSERT_NE(fire, nullptr);
  EXPECT_TRUE(fire->particleSystem.Spawning) << "started with the level";
  EXPECT_GT(fire->particleSystem.TextureSlot, 0);
  const float started = fire->particleSystem.Time;
  for (int pass = 0; pass < 3; ++pass) ASSERT_TRUE(RunMainLoopPass(&exitCode));
  EXPECT_GT(fire->particleSystem.LiveCount(), 0) << "the world pass spawns the fire";
  EXPECT_GT(fire->particleSystem.Time, started) << "and steps it";

  gSceneLoader.SwitchLevel("tollhouse", "arrival", false);
  for (int pass = 0; pass < 20 && gSceneLoader.Mode != 0; ++pass)
    ASSERT_TRUE(RunMainLoopPass(&exitCode));
  ASSERT_TRUE(RunMainLoopPass(&exitCode));
  auto* banner = dynamic_cast<CClothObject*>(gObjectManager->FindObjectByName("toll_banner"));
  ASSERT_NE(banner, nullptr);
  ASSERT_GT(banner->grid.textureSlot, 0) << "toll_banner.tga";
  ASSERT_NE(gMainCamera, nullptr);

  // The sheet's gold band: pixels of the frame that are bright gold, which the hall's dim brown
  // wood never is.
  auto goldPixels = [] {
    const int width = gGame.displayWidth, height = gGame.displayHeight;
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    int gold = 0;
    for (size_t i = 0; i < pixels.size(); i += 4)
      gold += pixels[i] > 150 && pixels[i + 1] > 110 && pixels[i + 2] < 90;
    return gold;
  };
  std::vector<Vector> shapes[2];
  for (int frame = 0; frame < 2; ++frame) {
    ASSERT_TRUE(RunMainLoopPass(&exitCode));
    for (const sClothNode& node : banner->grid.nodes) shapes[frame].push_back(node.position);
    EXPECT_GT(goldPixels(), 200) << "the banner hangs in the scene's view, frame " << frame;
  }
  int moved = 0;
  for (size_t n = 0; n < shapes[0].size(); ++n)
    moved += shapes[0][n].y != shapes[1][n].y || shapes[0][n].x != shapes[1][n].x;
  EXPECT_EQ(moved, 14) << "every node but the two it hangs from";
  gGame.SetRunning(false);
  ASSERT_TRUE(RunUntilEnd(&exitCode));
}

// Riverside's torch glows in play: the world pass animates its glow's sine and queues the quad,
// which lights the frame around the flame, brighter half a cycle after its dim start. In the
// Toll House the window beam is built and the world pass drifts its dust.
TEST_F(GameProgram, TheTorchGlowsInPlayBrightenedHalfACycleOnAndTheWindowBeamIsDrawn) {
  UseTheDemoSettings();
  ASSERT_TRUE(StartProgram(nullptr, "window", SW_SHOW));
  int exitCode = -1;
  ASSERT_TRUE(RunMainLoopPass(&exitCode));
  ASSERT_NE(gObjectManager, nullptr);
  auto* glow = dynamic_cast<CBillboardSystemObject*>(gObjectManager->FindObjectByName("torch_1_glow"));
  ASSERT_NE(glow, nullptr);
  CBillboardSystem& s = glow->billboardSystem;
  ASSERT_GT(s.textureSlot, 0) << "torch_glow.tga";
  ASSERT_TRUE(s.HasMesh());
  EXPECT_TRUE(gObjectManager->IsOnAnimatedList(glow));
  // A view of the torch from beside it, beyond the near plane, the glow in the middle of the frame.
  const Vector at = glow->renderMatrix[3];
  gGame.Control->UseFreeCamera(CVector3(at.x, at.y, at.z), CVector3(-8, 90, 0), 25);
  gGame.Control->ApplyCamera(0, 1);
  ASSERT_TRUE(RunMainLoopPass(&exitCode));
  ASSERT_NE(gMainCamera, nullptr);

  // The light a frame shows 0.6 to either side of the glow's centre, beside the flame.
  const int width = gGame.displayWidth, height = gGame.displayHeight;
  auto light = [&] {
    int sum = 0;
    for (float side : {-1.0f, 1.0f}) {
      const Vector beside = at + Vector(gMainCamera->viewMatrix[0].x, gMainCamera->viewMatrix[1].x,
                                        gMainCamera->viewMatrix[2].x, 0) * (0.6f * side);
      CVector2 screen;
      EXPECT_TRUE(ProjectToScreen(beside, screen));
      const int x = int(screen.x * float(width)), y = height - 1 - int(screen.y * float(height));
      const test_support::Pixel p = test_support::ReadPixel(x, y);
      sum += p[0] + p[1] + p[2];
    }
    return sum;
  };
  // Frames at the start of a cycle and half a cycle later, and one without the glow.
  const auto frameAt = [&](double phase) {
    const int64_t now = gGlobalTimer.GetTime().Value;
    s.Restart(now - int64_t(phase * s.Flare_animation_cycle_time * CGlobalTimer::GetFrequency()));
    gMainCamera->BeginFrame();
    gGame.Render();
    const int seen = light();
    gMainCamera->EndFrame();
    return seen;
  };
  const int dim = frameAt(0);

  const Vector dimColour = s.currentColor;
  const int bright = frameAt(0.5);
  EXPECT_GT(s.currentColor.w, dimColour.w + 0.5f) << "the sine's colour half a cycle on";
  glow->Hidden = 1;
  const int unlit = frameAt(0.5);
  glow->Hidden = 0;
  EXPECT_GT(dim, unlit + 15) << "even dim the glow lights the frame";
  EXPECT_GT(bright, dim + 60) << "and brighter half a cycle on";

  gSceneLoader.SwitchLevel("tollhouse", "arrival", false);
  for (int pass = 0; pass < 20 && gSceneLoader.Mode != 0; ++pass)
    ASSERT_TRUE(RunMainLoopPass(&exitCode));
  ASSERT_TRUE(RunMainLoopPass(&exitCode));
  auto* beam = dynamic_cast<CBillboardObject*>(gObjectManager->FindObjectByName("window_light_beam"));
  ASSERT_NE(beam, nullptr);
  ASSERT_GT(beam->billboardSystem.textureSlot, 0) << "window_beam.tga";
  ASSERT_TRUE(beam->billboardSystem.HasMesh());
  EXPECT_FLOAT_EQ(beam->billboardSystem.Size, 5);
  EXPECT_TRUE(gObjectManager->IsOnAnimatedList(beam));
  const float drifted = beam->billboardSystem.currentU;
  ASSERT_TRUE(RunMainLoopPass(&exitCode));
  EXPECT_GT(beam->billboardSystem.currentU, drifted) << "the world pass drifts its dust";
  gGame.SetRunning(false);
  ASSERT_TRUE(RunUntilEnd(&exitCode));
}

// The ferryman's camera track and the ferry path of the first level: the track's splines pass its
// second camera a third of the way round, and the raft flown along the ferry path lands at the
// far bank, whose flag says so.
TEST_F(GameProgram, TheFerryRaftCrossesAndTheFerrymansTrackRunsThroughItsCameras) {
  UseTheDemoSettings();
  ASSERT_TRUE(StartProgram(nullptr, "window", SW_SHOW));
  int exitCode = -1;
  ASSERT_TRUE(RunMainLoopPass(&exitCode));
  ASSERT_NE(gObjectManager, nullptr);
  auto* track = dynamic_cast<CPathObject*>(gObjectManager->FindObjectByName("ferryman_track"));
  CBaseObject* second = gObjectManager->FindObjectByName("ferryman_view_2");
  ASSERT_TRUE(track && second);
  ASSERT_TRUE(track->PositionCurve && track->RotationCurve);
  const CNumVector3 p = track->PositionCurve->PositionAt(1.0f / 3);
  EXPECT_NEAR(p.x, second->renderMatrix[3].x, 1e-2);
  EXPECT_NEAR(p.y, second->renderMatrix[3].y, 1e-2);
  EXPECT_NEAR(p.z, second->renderMatrix[3].z, 1e-2);

  auto* path = dynamic_cast<CPathObject*>(gObjectManager->FindObjectByName("ferry_path"));
  CBaseObject* raft = gObjectManager->FindObjectByName("ferry_raft");
  ASSERT_TRUE(path && raft);
  raft->FlyOverPath(path, 400, false, nullptr);
  // About 64 units at 400 a second: a few frames of a tenth of a second.
  for (int i = 0; i < 100 && !ConsoleShows(0, "global.lua: ferry_raft lands at ferry_landing"); i++) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(RunMainLoopPass(&exitCode));
  }
  EXPECT_TRUE(ConsoleShows(0, "global.lua: ferry_raft lands at ferry_landing"));
  gGame.SetRunning(false);
  ASSERT_TRUE(RunUntilEnd(&exitCode));
}

// The Toll House's interior is four sector boxes: loading it compiles them (the begin-game's
// "build sectors" step) without a warning into the hall, the stairs beside it, the upper room
// over the hall, and the flat box on the upper room's west wall, which is a mirror there.
TEST_F(GameProgram, TheTollHouseCompilesItsFourSectorsWithTheMirrorInTheUpperRoom) {
  UseTheDemoSettings();
  ASSERT_TRUE(StartProgram(nullptr, "window", SW_SHOW));
  int exitCode = -1;
  ASSERT_TRUE(RunMainLoopPass(&exitCode));
  ASSERT_NE(gObjectManager, nullptr);
  EXPECT_EQ(gObjectManager->Sectors, nullptr) << "Riverside has no sectors";
  gConsole->SendCode(27);  // every line posted so far is in
  const uint64_t from = gConsole->CountAddedLines();
  gSceneLoader.SwitchLevel("tollhouse", "arrival", false);
  for (int pass = 0; pass < 20 && gSceneLoader.Mode != 0; ++pass)
    ASSERT_TRUE(RunMainLoopPass(&exitCode));
  ASSERT_TRUE(RunMainLoopPass(&exitCode));

  gConsole->SendCode(27);
  int timings = 0;
  for (const sConsoleLine& line : gConsole->CopyLines(from)) {
    timings += line.text.rfind("build sectors = ", 0) == 0;
    EXPECT_EQ(line.text.find("Detected overlapping sectors"), std::string::npos) << line.text;
  }
  EXPECT_GE(timings, 1);

  std::map<std::string, CSector*> sectors;
  for (CSector* s = gObjectManager->Sectors; s; s = s->Next) sectors[s->BoxObject->Name] = s;
  ASSERT_EQ(sectors.size(), 4u);
  CSector* hall = sectors["sector_hall"];
  CSector* stairs = sectors["sector_stairs"];
  CSector* upper = sectors["sector_upper_room"];
  ASSERT_TRUE(hall && stairs && upper && sectors["sector_mirror"]);
  // Where each sector's portals lead (itself for the mirror).
  auto leadsTo = [](const CSector* s) {
    std::multiset<const CSector*> targets;
    for (const CSectorPortal* p = s->Portals; p; p = p->next) targets.insert(p->to);
    return targets;
  };
  EXPECT_EQ(leadsTo(hall), (std::multiset<const CSector*>{stairs, upper}));
  EXPECT_EQ(leadsTo(stairs), (std::multiset<const CSector*>{hall, upper}));
  EXPECT_EQ(leadsTo(upper), (std::multiset<const CSector*>{hall, stairs, upper}));
  // The player arrives in the hall.
  CBaseObject* arrival = gObjectManager->FindObjectByName("arrival");
  ASSERT_NE(arrival, nullptr);
  EXPECT_EQ(gObjectManager->Sectors->FindContaining(CVector3(arrival->renderMatrix[3])), hall);
  gGame.SetRunning(false);
  ASSERT_TRUE(RunUntilEnd(&exitCode));
}

namespace {

// Switches to the Toll House and runs the passes its load takes.
void EnterTheTollHouse(int* exitCode) {
  gSceneLoader.SwitchLevel("tollhouse", "arrival", false);
  for (int pass = 0; pass < 20 && gSceneLoader.Mode != 0; ++pass)
    ASSERT_TRUE(RunMainLoopPass(exitCode));
  ASSERT_EQ(gSceneLoader.Mode, 0);
  ASSERT_TRUE(RunMainLoopPass(exitCode));
}

// The window pixel (y from the bottom) where a world point shows through the game camera; false
// when it is behind the camera or off the window.
bool OnScreen(const Vector& point, int& x, int& y) {
  const Vector clip = gMainCamera->projectionMatrix * (gMainCamera->viewMatrix * point);
  if (clip.w <= 0) return false;
  x = int((clip.x / clip.w + 1) / 2 * float(gGame.displayWidth));
  y = int((clip.y / clip.w + 1) / 2 * float(gGame.displayHeight));
  return x >= 0 && y >= 0 && x < gGame.displayWidth && y < gGame.displayHeight;
}

// The first level opens with the game camera behind its player character, who stands on screen
// near it; each level keeps its scene's view for the free camera: over Riverside's village, and
// in the Toll House's hall after a switch.
TEST_F(GameProgram, EachLevelOpensWithTheCameraBehindThePlayerAndKeepsItsSceneView) {
  UseTheDemoSettings();
  ASSERT_TRUE(StartProgram(nullptr, "window", SW_SHOW));
  int exitCode = -1;
  ASSERT_TRUE(RunMainLoopPass(&exitCode));
  ASSERT_NE(gMainCamera, nullptr);
  CBaseCharacterObject* player = AsCharacter(gObjectManager->PlayerCharacters.first);
  ASSERT_NE(player, nullptr) << "the level is played, not flown";
  int x = 0, y = 0;
  const Vector at = player->renderMatrix[3];
  {
    const Vector eye = gMainCamera->GetPosition(), toPlayer = at - eye;
    EXPECT_LT(std::sqrt(toPlayer.x * toPlayer.x + toPlayer.z * toPlayer.z), 150.0f)
        << "eye at " << eye.x << ", " << eye.y << ", " << eye.z;
    EXPECT_TRUE(OnScreen(Vector(at.x, at.y + 4, at.z, 1), x, y));
    // Behind him: he faces away from the eye.
    const float heading = player->CopyRotation().y * float(M_PI) / 180.0f;
    EXPECT_GT(std::sin(heading) * toPlayer.x + std::cos(heading) * toPlayer.z, 0.0f);
  }
  // The scene's view, over the village: the jetty near and on screen.
  ASSERT_NO_FATAL_FAILURE(LookFromTheSceneView());
  ASSERT_TRUE(RunMainLoopPass(&exitCode));
  CBaseObject* jetty = gObjectManager->FindObjectByName("jetty");
  ASSERT_NE(jetty, nullptr);
  const Vector start = gMainCamera->GetPosition(), toJetty = jetty->renderMatrix[3] - start;
  EXPECT_LT(std::sqrt(toJetty.x * toJetty.x + toJetty.z * toJetty.z), 60.0f)
      << "eye at " << start.x << ", " << start.y << ", " << start.z;
  EXPECT_TRUE(OnScreen(jetty->renderMatrix[3], x, y));
  gSceneLoader.SwitchLevel("tollhouse", "", false);
  for (int pass = 0; pass < 20 && gSceneLoader.Mode != 0; ++pass)
    ASSERT_TRUE(RunMainLoopPass(&exitCode));
  ASSERT_EQ(gSceneLoader.Mode, 0);
  ASSERT_NO_FATAL_FAILURE(LookFromTheSceneView());
  ASSERT_TRUE(RunMainLoopPass(&exitCode));
  ASSERT_TRUE(gObjectManager && gObjectManager->Sectors && gMainCamera);
  const Vector eye = gMainCamera->GetPosition();
  const CSector* room = gObjectManager->Sectors->FindContaining(CVector3(eye));
  ASSERT_NE(room, nullptr) << "eye at " << eye.x << ", " << eye.y << ", " << eye.z;
  EXPECT_STREQ(room->BoxObject->Name, "sector_hall");
  // It looks up the hall at the lamp-lit north wall.
  CBaseObject* wall = gObjectManager->FindObjectByName("hall_north_wall");
  ASSERT_NE(wall, nullptr);
  EXPECT_TRUE(OnScreen(wall->renderMatrix[3], x, y));
  gGame.SetRunning(false);
  ASSERT_TRUE(RunUntilEnd(&exitCode));
}

// The Toll House's hall at its scene's view after a switch is drawn lit, as its lightmaps have
// it: the floor, the walls and the counter fill the frame, so the view's centre and most of its
// lower two thirds (where the floor and the counter stand) are clearly brighter than black.
TEST_F(GameProgram, TheTollHousesHallIsDrawnLitAtItsSceneView) {
  UseTheDemoSettings();
  ASSERT_TRUE(StartProgram(nullptr, "window", SW_SHOW));
  int exitCode = -1;
  ASSERT_TRUE(RunMainLoopPass(&exitCode));
  ASSERT_NO_FATAL_FAILURE(EnterTheTollHouse(&exitCode));
  ASSERT_NO_FATAL_FAILURE(LookFromTheSceneView());
  ASSERT_TRUE(RunMainLoopPass(&exitCode));
  auto brightness = [](const test_support::Pixel& p) { return p[0] + p[1] + p[2]; };
  // A 5 by 5 patch about the centre, summed.
  const int cx = gGame.displayWidth / 2, cy = gGame.displayHeight / 2;
  int centre = 0;
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx)
      centre += brightness(test_support::ReadPixel(cx + dx, cy + dy));
  EXPECT_GT(centre / 25, 90) << "the centre's mean brightness (red, green and blue summed)";
  // A grid over the lower two thirds: the points that are not near black.
  int lit = 0, points = 0;
  for (int gy = 1; gy <= 8; ++gy)
    for (int gx = 1; gx <= 10; ++gx) {
      const int x = gx * gGame.displayWidth / 11, y = gy * gGame.displayHeight * 2 / 3 / 9;
      ++points;
      if (brightness(test_support::ReadPixel(x, y)) > 45) ++lit;
    }
  EXPECT_GT(lit * 4, points * 3) << lit << " of " << points << " points lit";
  gGame.SetRunning(false);
  ASSERT_TRUE(RunUntilEnd(&exitCode));
}

// The first level's sky: the band at the top of the frame shows the dome's layers where the
// frame without the sky shows the background colour alone. The layers drift with the game time,
// and the clouds pass through colours within a few steps of the background's (the haze that
// meets the horizon is the fog's colour), so no single point tells and a point that did at one
// time did not at another. Both frames are drawn at one game time, three seconds in (where the
// middle point of the frame's top row is one of those), and the band is judged as a whole.
TEST_F(GameProgram, RiversidesSkyFillsTheTopOfTheFrame) {
  UseTheDemoSettings();
  ASSERT_TRUE(StartProgram(nullptr, "window", SW_SHOW));
  int exitCode = -1;
  ASSERT_TRUE(RunMainLoopPass(&exitCode));
  ASSERT_NE(gObjectManager, nullptr);
  CScene* scene = gObjectManager->GetScene();
  ASSERT_NE(scene, nullptr);
  ASSERT_NE(scene->SkyShader, nullptr) << "the level's sky is built";
  ASSERT_NO_FATAL_FAILURE(LookFromTheSceneView());
  CGameTime still;
  still.Set(3.0);
  gGlobalTimer.SetTime(still);
  gGlobalTimer.SetMode(TIMER_PAUSED);
  // A grid of 16 by 4 points over the top rows of the frame, open sky in the level's view.
  const int width = gGame.displayWidth, height = gGame.displayHeight;
  const auto band = [&] {
    std::vector<test_support::Pixel> points;
    for (int row = 0; row < 4; ++row)
      for (int column = 0; column < 16; ++column)
        points.push_back(
            test_support::ReadPixel((2 * column + 1) * width / 32, height - 4 - row * height / 40));
    return points;
  };
  scene->SkyEnabled = 0;
  ASSERT_TRUE(RunMainLoopPass(&exitCode));
  const std::vector<test_support::Pixel> bare = band();
  for (const test_support::Pixel& point : bare)
    EXPECT_TRUE(test_support::PixelNear(point, {140, 179, 217}, 4)) << "the background colour";
  scene->SkyEnabled = 1;
  ASSERT_TRUE(RunMainLoopPass(&exitCode));
  const std::vector<test_support::Pixel> sky = band();
  gGlobalTimer.SetMode(TIMER_RUNNING);
  int covered = 0, darkest = 3 * 255, brightest = 0;
  for (size_t i = 0; i < sky.size(); ++i) {
    covered += !test_support::PixelNear(sky[i], bare[i], 8);
    const int brightness = sky[i][0] + sky[i][1] + sky[i][2];
    darkest = std::min(darkest, brightness);
    brightest = std::max(brightest, brightness);
  }
  EXPECT_GE(covered, 8) << "points of the 64 where the dome shows over the background";
  EXPECT_GE(brightest - darkest, 20) << "the clouds stand out from the clear sky between them";
  gGame.SetRunning(false);
  ASSERT_TRUE(RunUntilEnd(&exitCode));
}

// With the debug labels of "All objects", the drawn objects' names are written in white in the
// row where the centre of their boxes shows; without them those pixels are not white.
TEST_F(GameProgram, RiversidesObjectsAreLabelledWithTheirNames) {
  UseTheDemoSettings();
  ASSERT_TRUE(StartProgram(nullptr, "window", SW_SHOW));
  int exitCode = -1;
  ASSERT_TRUE(RunMainLoopPass(&exitCode));
  ASSERT_TRUE(gObjectManager && gGameDebugFeel && gMainCamera);
  // The first of the village's pieces whose box centre is on the screen, well inside it.
  int x = 0, y = 0;
  CBaseObject* labelled = nullptr;
  for (const char* name : {"jetty", "house_1_cottage", "house_3", "supply_chest", "~house_2"}) {
    CBaseObject* o = gObjectManager->FindObjectByName(name);
    if (!o) continue;
    CBoundingBox box;
    o->GetMyBoundingBox(box);
    if (OnScreen(o->renderMatrix * Vector(box.GetCenter()), x, y) && x < gGame.displayWidth - 80 &&
        y > 16) {
      labelled = o;
      break;
    }
  }
  ASSERT_NE(labelled, nullptr) << "a piece of the village in view";
  // The pixels of the labels' row about the anchor that are white.
  const auto whites = [&] {
    std::vector<bool> white;
    for (int dy = -2; dy < 10; ++dy)
      for (int dx = -160; dx < 160; ++dx) {
        const test_support::Pixel p = test_support::ReadPixel(x + dx, y + dy);
        white.push_back(p[0] > 235 && p[1] > 235 && p[2] > 235);
      }
    return white;
  };
  const int saved = gGameDebugFeel->Display_description;
  gGameDebugFeel->Display_description = 0;
  ASSERT_TRUE(RunMainLoopPass(&exitCode));
  const std::vector<bool> without = whites();
  gGameDebugFeel->Display_description = 3;  // All objects
  ASSERT_TRUE(RunMainLoopPass(&exitCode));
  const std::vector<bool> with = whites();
  gGameDebugFeel->Display_description = saved;
  int written = 0;
  for (size_t i = 0; i < with.size(); ++i) written += with[i] && !without[i];
  EXPECT_GE(written, 40) << "the labels' letters by " << labelled->Name;
  gGame.SetRunning(false);
  ASSERT_TRUE(RunUntilEnd(&exitCode));
}

// Inside the Toll House's hall the frame is drawn through the sector walk, which reaches the
// neighbouring sectors through their portals; with Draw_compiled_sector_box the portal between
// the hall and the upper room shows as a translucent cyan quad.
TEST_F(GameProgram, TheTollHouseIsDrawnThroughItsPortalsAndShowsThemOnRequest) {
  UseTheDemoSettings();
  ASSERT_TRUE(StartProgram(nullptr, "window", SW_SHOW));
  int exitCode = -1;
  ASSERT_TRUE(RunMainLoopPass(&exitCode));
  ASSERT_NO_FATAL_FAILURE(EnterTheTollHouse(&exitCode));
  ASSERT_NO_FATAL_FAILURE(LookFromTheSceneView());
  ASSERT_TRUE(gObjectManager && gObjectManager->Sectors && gMainCamera && gRenderingFeel);
  CSector* hall = nullptr;
  for (CSector* s = gObjectManager->Sectors; s; s = s->Next)
    if (std::strcmp(s->BoxObject->Name, "sector_hall") == 0) hall = s;
  ASSERT_NE(hall, nullptr);
  // The eye moved into the hall, looking as the level's camera looks.
  const Vector eye = gMainCamera->GetPosition();
  const float into[3] = {5005 - eye.x, 9 - eye.y, 5008 - eye.z};
  for (int i = 0; i < 3; ++i) gMainCamera->camPosition[i] += into[i];
  ASSERT_TRUE(RunMainLoopPass(&exitCode));
  ASSERT_EQ(gObjectManager->Sectors->FindContaining(CVector3(gMainCamera->GetPosition())), hall);
  EXPECT_GE(CSector::VisitedCount, 2) << "the walk went on through a portal";

  // A point of the portal up into the upper room (the hall's ceiling), seen towards its far
  // end over the eye.
  const CSectorPortal* up = nullptr;
  for (const CSectorPortal* p = hall->Portals; p; p = p->next)
    if (p->to && std::strcmp(p->to->BoxObject->Name, "sector_upper_room") == 0) up = p;
  ASSERT_NE(up, nullptr);
  int x = 0, y = 0;
  ASSERT_TRUE(OnScreen(Vector(4999, 19, 5028, 1), x, y)) << "the ceiling's portal is in view";
  const int saved = gRenderingFeel->Draw_compiled_sector_box;
  gRenderingFeel->Draw_compiled_sector_box = 0;
  ASSERT_TRUE(RunMainLoopPass(&exitCode));
  const test_support::Pixel plain = test_support::ReadPixel(x, y);
  gRenderingFeel->Draw_compiled_sector_box = 1;
  ASSERT_TRUE(RunMainLoopPass(&exitCode));
  const test_support::Pixel shown = test_support::ReadPixel(x, y);
  gRenderingFeel->Draw_compiled_sector_box = saved;
  EXPECT_GT(shown[1], plain[1] + 3) << "green and blue rise";
  EXPECT_GT(shown[2], plain[2] + 3);
  EXPECT_LE(shown[0], plain[0]) << "red does not";
  gGame.SetRunning(false);
  ASSERT_TRUE(RunUntilEnd(&exitCode));
}

// The Toll House's front door shuts behind the player as the level starts, and its end-of-
// animation call reaches its class script, which sends the lift up its path: a stand-in
// standing on the lift is carried up to the upper room with it.
TEST_F(GameProgram, TheTollHouseDoorShutsAndTheLiftCarriesAStandInUp) {
  UseTheDemoSettings();
  ASSERT_TRUE(StartProgram(nullptr, "window", SW_SHOW));
  int exitCode = -1;
  ASSERT_TRUE(RunMainLoopPass(&exitCode));
  gConsole->SendCode(27);  // every line posted so far is in
  const uint64_t from = gConsole->CountAddedLines();
  ASSERT_NO_FATAL_FAILURE(EnterTheTollHouse(&exitCode));
  auto* door = dynamic_cast<CMeshObject*>(gObjectManager->FindObjectByName("front_door"));
  auto* lift = dynamic_cast<CMeshObject*>(gObjectManager->FindObjectByName("lift_platform"));
  ASSERT_TRUE(door && lift);
  EXPECT_EQ(door->channels[0].slot, 1) << "the door plays \"close\"";
  EXPECT_TRUE(lift->IsPlatform());

  auto* standIn = new CTraveller;
  std::snprintf(standIn->Name, sizeof standIn->Name, "stand_in");
  // Every character's frame asks its script class for "GameUpdate".
  gLua.DoString("StandIn = {} function StandIn:GameUpdate() end");
  gLua.RegisterClass("StandIn", "CBaseCharacterObject");
  standIn->LUA_class = "StandIn";
  gObjectManager->AddObjectToScene(standIn, nullptr);
  gObjectManager->AddObjectToCharactersList(standIn);
  const Vector floor = lift->renderMatrix[3];
  standIn->MoveToPosition(Vector(floor.x, floor.y + 0.3f, floor.z, 1), 0, lift);
  lift->AddRider(standIn);
  const float start = standIn->renderMatrix[3].y;

  const char* shut = "tollhouse: front_door has shut";
  const char* risen = "tollhouse: lift_platform is up at the upper room";
  for (int i = 0; i < 300 && !ConsoleShows(from, risen); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(RunMainLoopPass(&exitCode));
  }
  gConsole->SendCode(27);
  std::string log;
  for (const sConsoleLine& line : gConsole->CopyLines(from)) log += line.text + "\n";
  EXPECT_TRUE(InOrder(log, {shut, risen}));
  EXPECT_EQ(log.find("LUA: error"), std::string::npos) << log;
  ASSERT_TRUE(gObjectManager->IsObjectPointerValid(standIn));
  EXPECT_NEAR(lift->renderMatrix[3].y, floor.y + 12, 0.05f);
  EXPECT_NEAR(standIn->renderMatrix[3].y, start + 12, 0.1f) << "carried up with the lift";
  EXPECT_NEAR(standIn->renderMatrix[3].x, floor.x, 0.05f);
  gGame.SetRunning(false);
  ASSERT_TRUE(RunUntilEnd(&exitCode));
}

}  // namespace

// Half a minute of Riverside as it plays by itself, game time stepped a fifteenth of a second a
// frame: a warning that would come every frame for the same object and cause is given once, so
// no line of the log comes more than ten times.
TEST_F(GameProgram, HalfAMinuteOfRiversideRepeatsNoLogLineMoreThanTenTimes) {
  UseTheDemoSettings();
  ASSERT_TRUE(StartProgram(nullptr, "window", SW_SHOW));
  int exitCode = -1;
  testing::internal::CaptureStderr();
  ASSERT_TRUE(RunMainLoopPass(&exitCode));
  ASSERT_NE(gGameFeel, nullptr);
  gGameFeel->fixedFrameStep = true;
  gGameFeel->realTimePacing = false;
  gGameFeel->Replay_framerate = 15;
  gGlobalTimer.SetMode(TIMER_PAUSED);
  const CGameTime start = gGlobalTimer.GetTime();
  for (int frame = 0; frame < 30 * 15; frame++) ASSERT_TRUE(RunMainLoopPass(&exitCode));
  EXPECT_GE(gGlobalTimer.GetTime().TimeDifference(start), 29.0);
  gGame.SetRunning(false);
  ASSERT_TRUE(RunUntilEnd(&exitCode));
  const std::string log = testing::internal::GetCapturedStderr();
  std::map<std::string, int> counts;
  size_t begin = 0;
  while (begin < log.size()) {
    const size_t end = std::min(log.find('\n', begin), log.size());
    counts[log.substr(begin, end - begin)]++;
    begin = end + 1;
  }
  for (const auto& [line, count] : counts) EXPECT_LE(count, 10) << line;
}
