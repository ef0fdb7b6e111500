#include "app/SceneLoader.h"
#include "app/Game.h"
#include "app/Startup.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "core/ChunkFile.h"
#include "core/Console.h"
#include "core/ProgressScheme.h"
#include "core/DistReport.h"
#include "core/FileSystem.h"
#include "core/FileUtilities.h"
#include "core/TextReader.h"
#include "platform/Platform.h"
#include "properties/FeelManager.h"
#include "properties/MainFeel.h"
#include "render/Camera.h"
#include "render/SchematicCamera.h"
#include "render/Image.h"
#include "render/TextureManager.h"
#include "support/FileSizeLimit.h"
#include "support/FsmTestMaps.h"
#include "support/ScopedEnv.h"
#include "terrain/Terrain.h"
#include "world/objects/MeshObject.h"
#include "world/scene/SceneIterator.h"
#include "world/WallTemplate.h"
#include "world/WorldFixture.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The text without its date comment and scene identifier, the two lines that change per save.
std::string WithoutVaryingLines(const std::string& text) {
  std::istringstream in(text);
  std::string line, kept;
  while (std::getline(in, line))
    if (line.rfind("; date ", 0) != 0 && line.rfind("scene-id ", 0) != 0) kept += line + "\n";
  return kept;
}

class SceneLoaderTest : public test_support::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    SavedFeels = gFeelManager;
    gFeelManager = &Feels;
    Feels.Add(&Settings);
    ClearSceneCameras();
    // Scene folders on disk, as the editor reads them, not the game's archive.
    SavedGameMode = gFileSystem.IsGameMode();
    gFileSystem.SetGameMode(false);
    Folder = std::string(std::getenv("DUNVARROW_HOME")) + "/scene-tests/" +
             testing::UnitTest::GetInstance()->current_test_info()->name() + ".scene";
    DeleteTree(Folder.c_str());
  }
  void TearDown() override {
    ClearSceneCameras();
    gFileSystem.SetGameMode(SavedGameMode);
    Feels.Remove(&Settings);
    gFeelManager = SavedFeels;
    Manager = gObjectManager;  // a read replaces the world the fixture made
    WorldFixture::TearDown();
  }

  // Reads a scene text into the fixture's world; the console lines it printed go to *log.
  bool Read(const std::string& text, std::string* log = nullptr) {
    CTextReader reader(text);
    testing::internal::CaptureStderr();
    const bool ok = Loader.ReadSceneText(reader);
    const std::string printed = testing::internal::GetCapturedStderr();
    if (log) *log = printed;
    return ok;
  }

  int CountObjects() const {
    int count = 0;
    CSceneIterator walk(gObjectManager, GS_ALLNODES);
    while (walk.Next()) ++count;
    return count;
  }

  static int CountOccurrences(const std::string& text, const std::string& what) {
    int count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
      ++count;
    return count;
  }

  CSceneLoader Loader;
  CFeelManager Feels;
  std::string Folder;

 private:
  CFeelManager* SavedFeels = nullptr;
  bool SavedGameMode = false;
};

TEST_F(SceneLoaderTest, SavedSceneReadsBackWhole) {
  CBaseObject* hut = Make(Box);
  ASSERT_NE(hut, nullptr);
  snprintf(hut->Name, sizeof hut->Name, "hut");
  hut->Position = Vector(120, 5, 340, 1);
  CBaseObject* crate = Make(Crate, hut);
  ASSERT_NE(crate, nullptr);
  snprintf(crate->Name, sizeof crate->Name, "crate");
  crate->Hidden = 1;
  crate->Layer = 1;
  Manager->AddLayer("Rocks");
  Manager->SetLayerFrozen(1, true);
  CCamera* camera = CCamera::Create(4);
  ASSERT_NE(camera, nullptr);
  camera->camZoom = 42;
  gSceneCameras[1 * kSceneCameraColumns + 2] = camera;
  Settings.Water_alpha_scale = 7;
  Settings.Water_alpha_bias = 12;
  const uint32_t hutID = hut->id, crateID = crate->id;
  ASSERT_TRUE(Manager->Terrain->CreateBlock(2, 3));
  Manager->Terrain->GetBlock(2, 3)->Height(4, 4) = 6;

  testing::internal::CaptureStderr();
  ASSERT_TRUE(Loader.SaveScene(Folder.c_str(), 0));
  testing::internal::GetCapturedStderr();
  const std::string first = ReadFile(Folder + "/scene.sce");
  EXPECT_NE(ReadFile(Folder + "/_local.lua").find("-- scripts for scene"), std::string::npos);

  Settings.Water_alpha_scale = 0;
  Settings.Water_alpha_bias = 0;
  testing::internal::CaptureStderr();
  ASSERT_TRUE(Loader.ReadSceneFile(Folder.c_str(), 0));
  testing::internal::GetCapturedStderr();
  ASSERT_NE(gObjectManager, nullptr);
  EXPECT_EQ(CountObjects(), 3);
  ASSERT_NE(gObjectManager->Terrain->GetBlock(2, 3), nullptr) << "through terrain.data";
  EXPECT_EQ(gObjectManager->Terrain->GetBlock(2, 3)->Height(4, 4), 6);
  CBaseObject* hutRead = gObjectManager->FindObjectByName("hut");
  CBaseObject* crateRead = gObjectManager->FindObjectByName("crate");
  ASSERT_NE(hutRead, nullptr);
  ASSERT_NE(crateRead, nullptr);
  EXPECT_EQ(hutRead->id, hutID);
  EXPECT_EQ(crateRead->id, crateID);
  EXPECT_EQ(hutRead->belongsTo, gObjectManager->GetScene());
  EXPECT_EQ(crateRead->belongsTo, hutRead);
  EXPECT_EQ(hutRead->Template, &Box);
  EXPECT_EQ(crateRead->Template, &Crate);
  EXPECT_FLOAT_EQ(hutRead->Position.x, 120);
  EXPECT_FLOAT_EQ(hutRead->Position.z, 340);
  EXPECT_EQ(crateRead->Hidden, 1);
  EXPECT_EQ(crateRead->Layer, 1);
  ASSERT_EQ(gObjectManager->GetLayerCount(), 2);
  EXPECT_EQ(gObjectManager->Layers[1].name, "Rocks");
  EXPECT_EQ(gObjectManager->Layers[1].frozen, 1);
  EXPECT_EQ(gObjectManager->Layers[1].hidden, 0);
  CCamera* cameraRead = gSceneCameras[1 * kSceneCameraColumns + 2];
  ASSERT_NE(cameraRead, nullptr);
  EXPECT_EQ(cameraRead->cameraType, 4);
  EXPECT_FLOAT_EQ(cameraRead->camZoom, 42);
  EXPECT_FLOAT_EQ(Settings.Water_alpha_scale, 7);
  EXPECT_FLOAT_EQ(Settings.Water_alpha_bias, 12);
  EXPECT_EQ(gObjectManager->SceneID.size(), 24u);

  // A second save of what was read writes the same text but for the date and the identifier.
  testing::internal::CaptureStderr();
  ASSERT_TRUE(Loader.SaveScene(Folder.c_str(), 0));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(WithoutVaryingLines(ReadFile(Folder + "/scene.sce")), WithoutVaryingLines(first));
}

// The console's progress panel says what is going on while the scene is written and counts the
// objects written, then closes.
TEST_F(SceneLoaderTest, SavingShowsItsOwnProgressTitleAndCountsTheObjects) {
  for (int i = 0; i < 3; ++i) ASSERT_NE(Make(Box), nullptr);
  CConsole console;
  console.LogFolder = std::string(std::getenv("DUNVARROW_HOME")) + "/scene-tests/log";
  std::filesystem::create_directories(console.LogFolder);
  console.Start(nullptr);
  CConsole* saved = gConsole;
  gConsole = &console;
  testing::internal::CaptureStderr();
  const bool written = Loader.SaveScene(Folder.c_str(), 2);
  console.SendCode(27);  // every message posted before it is handled
  testing::internal::GetCapturedStderr();
  gConsole = saved;
  EXPECT_TRUE(written);
  EXPECT_STREQ(console.GetProgressTitle(), "Saving scene");
  EXPECT_EQ(console.GetProgressPercentage(), 100);
  EXPECT_FALSE(console.IsProgressShown());
}

// The terrain's cells name their textures by their place in the scene text's list, which the
// saver builds in order of first use, not in the texture manager's order: the data file and the
// list written beside it must agree, or the river's water comes back as another texture.
TEST_F(SceneLoaderTest, ASavedSceneKeepsItsGroundsWaterAndTextures) {
  CTextureManager textures;
  CTextureManager* savedTextures = gTextureManager;
  gTextureManager = &textures;
  textures.Register("dummy.tga", TEXTURE_SYSTEM);  // slot 0, which a cell reads as no texture
  const int water = textures.Register("water.tga", TEXTURE_TERRAIN);
  const int bed = textures.Register("riverbed.tga", TEXTURE_TERRAIN);
  const int grass = textures.Register("grass.tga", TEXTURE_TERRAIN);
  ASSERT_TRUE(Manager->Terrain->CreateBlock(24, 25));
  CTerrainBlock& block = *Manager->Terrain->GetBlock(24, 25);
  block.Cell(0, 0).BaseTexture = int16_t(grass);
  block.Cell(9, 0).BaseTexture = int16_t(bed);
  block.Cell(9, 0).SecondTexture = int16_t(water);
  block.Cell(9, 0).WaterLevel = -40;

  testing::internal::CaptureStderr();
  const bool saved = Loader.SaveScene(Folder.c_str(), 0);
  const bool read = saved && Loader.ReadSceneFile(Folder.c_str(), 0);
  testing::internal::GetCapturedStderr();
  gTextureManager = savedTextures;
  ASSERT_TRUE(saved);
  ASSERT_TRUE(read);
  const CTerrainBlock* back = gObjectManager->Terrain->GetBlock(24, 25);
  ASSERT_NE(back, nullptr);
  auto name = [&](int slot) {
    return slot > 0 && slot < int(textures.Slots.size()) ? textures.Slots[size_t(slot)].FileName
                                                        : std::string("none");
  };
  EXPECT_EQ(name(back->Cell(0, 0).BaseTexture), "grass.tga");
  EXPECT_EQ(back->Cell(0, 0).SecondTexture, 0);
  EXPECT_EQ(name(back->Cell(9, 0).BaseTexture), "riverbed.tga");
  EXPECT_EQ(name(back->Cell(9, 0).SecondTexture), "water.tga");
  EXPECT_EQ(back->Cell(9, 0).WaterLevel, -40);
}

// A merged hierarchy lives on in the scene's "objlst_templates" folder: its generated template
// and model are written with the scene and registered again when it is read, so the result
// object comes back with its merged model, its sources still naming it.
TEST_F(SceneLoaderTest, AnOptimisedHierarchyComesBackWithItsTemplate) {
  auto* wall = new test_support::CWallTemplate("Wall");
  Templates.PutTemplate(wall, -1);
  auto* hut = static_cast<CMeshObject*>(Make(*wall));
  snprintf(hut->Name, sizeof hut->Name, "hut");
  hut->SetPosition(Vector(4000, 0, 0, 1));
  CBaseObject* side = Make(*wall, hut);
  snprintf(side->Name, sizeof side->Name, "hut_side");
  side->SetPosition(Vector(20, 0, 0, 1));
  testing::internal::CaptureStderr();
  Manager->OptimizeHierarchies(false);
  const bool saved = Loader.SaveScene(Folder.c_str(), 0);
  testing::internal::GetCapturedStderr();
  ASSERT_NE(Manager->FindObjectByName("~hut"), nullptr);
  ASSERT_TRUE(saved);
  const std::string file = Folder + "/objlst_templates/~hut.tmpdata";
  ASSERT_TRUE(FileExists(file.c_str()));
  EXPECT_TRUE(FileExists((Folder + "/objlst_templates/~hut.mesh").c_str())) << "its model";

  std::string log;
  testing::internal::CaptureStderr();
  const bool read = Loader.ReadSceneFile(Folder.c_str(), 0);
  log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(read) << log;
  auto* result = dynamic_cast<CMeshObject*>(gObjectManager->FindObjectByName("~hut"));
  ASSERT_NE(result, nullptr) << log;
  EXPECT_EQ(result->Optimized, 2);
  auto* merged = dynamic_cast<CMeshTemplate*>(result->Template);
  ASSERT_NE(merged, nullptr);
  EXPECT_EQ(merged->GetMainModel()->kind, uint32_t(MESH_OPTIMISED_LIST));
  EXPECT_EQ(merged->GetMainModel()->TriangleCount(), 4) << "both walls' triangles";
  for (const char* name : {"hut", "hut_side"}) {
    CBaseObject* source = gObjectManager->FindObjectByName(name);
    ASSERT_NE(source, nullptr) << name;
    EXPECT_EQ(source->Optimized, 1) << name;
    EXPECT_EQ(uint32_t(source->Optimized_source), result->id) << name;
  }

  // An update save (kind 1) leaves the unchanged template's file alone; a full save rewrites it.
  std::ofstream(file) << "kept";
  testing::internal::CaptureStderr();
  EXPECT_TRUE(Loader.SaveScene(Folder.c_str(), 1));
  const std::string afterUpdate = ReadFile(file);
  EXPECT_TRUE(Loader.SaveScene(Folder.c_str(), 0));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(afterUpdate, "kept");
  EXPECT_EQ(ReadFile(file).rfind("template", 0), 0u);
}

TEST_F(SceneLoaderTest, RootOnlySceneReadsBackWithoutObjects) {
  testing::internal::CaptureStderr();
  ASSERT_TRUE(Loader.SaveScene(Folder.c_str(), 2));
  const bool read = Loader.ReadSceneFile(Folder.c_str(), 0);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(read) << log;
  EXPECT_EQ(CountObjects(), 1);
  // "object-count 0": the root's block is read without a progress share of zero objects.
  EXPECT_NE(ReadFile(Folder + "/scene.sce").find("object-count 0\n"), std::string::npos);
  EXPECT_EQ(ReadFile(Folder + "/scene.sce").find("scene-id"), std::string::npos);
}

TEST_F(SceneLoaderTest, TheFreeSpaceMapIsSavedBesideTheSceneAndReadWithIt) {
  test_support::BuildFsmTestMap(*Manager->FreeSpaceMap, {{0, 1024, 0, 1, 1024, 0}});
  testing::internal::CaptureStderr();
  ASSERT_TRUE(Loader.SaveScene(Folder.c_str(), 2));
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("Saving freespace map"), std::string::npos) << log;
  EXPECT_NE(ReadFile(Folder + "/scene.sce").find("Freespace-map-defined\n"), std::string::npos);
  testing::internal::CaptureStderr();
  ASSERT_TRUE(Loader.ReadSceneFile(Folder.c_str(), 0));
  log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("FSM loaded = "), std::string::npos) << log;
  const CFreeSpaceMap* map = gObjectManager->FreeSpaceMap;
  EXPECT_EQ(map->TriangleList.Triangles.count, 12);
  ASSERT_NE(map->GetColumn(1, 0), nullptr);
  EXPECT_EQ(map->GetColumn(1, 0)->count, 1);
  EXPECT_EQ(map->FilePath, Folder + "\\freespacemap.data") << "what a saved game names";
}

TEST_F(SceneLoaderTest, MissingOrForeignFileLeavesAnEmptyWorld) {
  Make(Box);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(Loader.ReadSceneFile(Folder.c_str(), 0));
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("Error: scene " + Folder + " not found."), std::string::npos) << log;
  EXPECT_EQ(CountObjects(), 1);

  MakePathFolders((Folder + "/scene.sce").c_str());
  std::ofstream(Folder + "/scene.sce") << "scenery\nobject 3\n";
  snprintf(Loader.CurrentScene, sizeof Loader.CurrentScene, "somewhere");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(Loader.ReadSceneFile(Folder.c_str(), 0));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(CountObjects(), 1);
  EXPECT_STREQ(Loader.CurrentScene, "");
}

TEST_F(SceneLoaderTest, SavingElsewhereCarriesTheSideFilesAndDropsUnusedObjectLists) {
  auto put = [](const std::string& path, const char* text) {
    MakePathFolders(path.c_str());
    std::ofstream(path) << text;
  };
  testing::internal::CaptureStderr();
  ASSERT_TRUE(Loader.SaveScene(Folder.c_str(), 0));
  testing::internal::GetCapturedStderr();
  put(Folder + "/Lightmaps/hut.tga", "light");
  put(Folder + "/xs_files/hut.xs", "xs");
  put(Folder + "/village.lua", "-- village");
  put(Folder + "/notes.txt", "not a script");
  const std::string target = Folder + "-copy";
  DeleteTree(target.c_str());
  put(target + "/objlst_templates/Box.tmpdata", "in use");
  put(target + "/objlst_templates/stale.tmpdata", "no template");
  put(target + "/objlst_templates/Ghost.tmpdata", "registered, not loaded");
  put(target + "/xsi/old/part.tmpdata", "written anew");
  Templates.PutTemplate(new CTemplatePlug(OBJ_MESH, "Ghost", 1, "meshes\\Ghost.tmpdata"), -1);

  testing::internal::CaptureStderr();
  ASSERT_TRUE(Loader.SaveScene(target.c_str(), 0));
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(ReadFile(target + "/Lightmaps/hut.tga"), "light");
  EXPECT_EQ(ReadFile(target + "/xs_files/hut.xs"), "xs");
  EXPECT_EQ(ReadFile(target + "/village.lua"), "-- village");
  EXPECT_FALSE(FileExists((target + "/notes.txt").c_str()));
  EXPECT_FALSE(FileExists((target + "/xsi").c_str()));
  EXPECT_TRUE(FileExists((target + "/objlst_templates/Box.tmpdata").c_str()));
  EXPECT_FALSE(FileExists((target + "/objlst_templates/stale.tmpdata").c_str()));
  EXPECT_FALSE(FileExists((target + "/objlst_templates/Ghost.tmpdata").c_str()));
  EXPECT_EQ(Templates.FindTemplateByInternalName("Ghost"), -1);
  EXPECT_NE(log.find("Removing unused file "), std::string::npos) << log;
  EXPECT_STREQ(Loader.CurrentScene, target.c_str());

  // Kind 3 leaves the lightmaps behind.
  const std::string third = Folder + "-third";
  DeleteTree(third.c_str());
  testing::internal::CaptureStderr();
  ASSERT_TRUE(Loader.SaveScene(third.c_str(), 3));
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(FileExists((third + "/Lightmaps").c_str()));
  EXPECT_EQ(ReadFile(third + "/village.lua"), "-- village");
}

// The scene's own template folders are registered before its text is read, so its objects can
// be made of them.
TEST_F(SceneLoaderTest, TemplateFoldersOfTheSceneAreRegistered) {
  const std::string templateFile = Folder + "/xs_templates/Rock.tmpdata";
  MakePathFolders(templateFile.c_str());
  std::ofstream(templateFile) << "template\n    Type 2\n    Name Rock\n    Version 1\n"
                                 "    Format_version 3\nend-variables\n";
  std::ofstream(Folder + "/scene.sce") << "scene\nobject 3\n  based-on-template Rock\n"
                                          "  parent 0\n  variables\n    Name rock\n"
                                          "  end-variables\n";
  std::string log;
  testing::internal::CaptureStderr();
  const bool read = Loader.ReadSceneFile(Folder.c_str(), 0);
  log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(read) << log;
  EXPECT_GE(Templates.FindTemplateByInternalName("Rock"), 0);
  CBaseObject* rock = gObjectManager->FindObjectByName("rock");
  ASSERT_NE(rock, nullptr) << log;
  EXPECT_EQ(rock->id, 3u);
}

TEST_F(SceneLoaderTest, HeaderAloneIsAnEmptyScene) {
  std::string log;
  EXPECT_TRUE(Read("scene", &log));
  EXPECT_EQ(CountObjects(), 1);
  EXPECT_EQ(log.find("Loading objects..."), std::string::npos);
  EXPECT_FALSE(Read("Scene\n"));
  EXPECT_FALSE(Read(""));
}

TEST_F(SceneLoaderTest, DuplicateIDsAreRenumberedOnce) {
  const char* block = "object 7\n  based-on-template Box\n  parent 0\n  variables\n"
                      "    Name %s\n  end-variables\n";
  char first[200], second[200];
  snprintf(first, sizeof first, block, "first");
  snprintf(second, sizeof second, block, "second");
  std::string log;
  ASSERT_TRUE(Read(std::string("scene\n") + first + second, &log));
  EXPECT_EQ(CountOccurrences(log, "Warning. Object with id= '7', already exist."), 1) << log;
  EXPECT_EQ(CountOccurrences(log, "with duplicated ID"), 1) << log;
  EXPECT_EQ(CountObjects(), 3);
  CBaseObject* a = gObjectManager->FindObjectByName("first");
  CBaseObject* b = gObjectManager->FindObjectByName("second");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a->id, b->id);
  EXPECT_TRUE(a->id == 7 || b->id == 7);
  EXPECT_NE(log.find("Found object " + std::string(a->id == 7 ? "second" : "first")),
            std::string::npos);

  // Two "parent" lines in one block make two objects of one id, renumbered all the same.
  ASSERT_TRUE(Read("scene\nobject 4\n  based-on-template Box\n  parent 0\n  parent 0\n"));
  std::set<uint32_t> ids;
  CSceneIterator walk(gObjectManager, GS_ALLNODES);
  while (CBaseObject* o = walk.Next()) EXPECT_TRUE(ids.insert(o->id).second) << o->id;
  EXPECT_EQ(ids.size(), 5u);  // the three of the first read, and both made here
}

// The scene text holds signed 32-bit ids: an id that would bring the counter to 2^31 (or was
// read as a negative number) takes a fresh one, and the text written back has no negative id.
TEST_F(SceneLoaderTest, IdsBeyondTheSceneTextsRangeAreRenumbered) {
  struct Case {
    const char* id;
    uint32_t kept;  // 0: renumbered
  } cases[] = {{"2147483646", 2147483646u}, {"2147483647", 0}, {"-5", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    delete gObjectManager;
    Manager = new CObjectManager;
    Manager->Init();
    std::string log;
    ASSERT_TRUE(Read(std::string("scene\nobject 12\n  based-on-template Box\n  parent 0\n"
                                 "  variables\n    Name low\n  end-variables\nobject ") +
                         c.id + "\n  based-on-template Box\n  parent 0\n  variables\n"
                                "    Name high\n  end-variables\n",
                     &log));
    CBaseObject* high = gObjectManager->FindObjectByName("high");
    ASSERT_NE(high, nullptr);
    EXPECT_EQ(high->id, c.kept ? c.kept : 13u);
    EXPECT_EQ(CountOccurrences(log, "beyond those a scene can hold"), c.kept ? 0 : 1) << log;
    EXPECT_LE(CObjectManager::GetNextObjectID(), 2147483647u);
    testing::internal::CaptureStderr();
    const std::string text = Loader.WriteSceneText((Folder + "/scene.sce").c_str(), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(text.find("object -"), std::string::npos);
    EXPECT_NE(text.find("object " + std::to_string(high->id) + "\n"), std::string::npos);
  }
}

// Lines that must create nothing, each with what is left in the world.
TEST_F(SceneLoaderTest, DamagedLinesCreateNothing) {
  struct Case {
    const char* text;
    int objects;
  } cases[] = {
      // The root's block cannot make a second object 0.
      {"scene\nobject 0\n  based-on-template Box\n  parent 0\n  variables\n  end-variables\n", 1},
      // Unreadable ids and parents skip their lines.
      {"scene\nobject seven\n  based-on-template Box\n  parent 0\n", 1},
      {"scene\nobject 5\n  based-on-template Box\n  parent x\n  variables\n  end-variables\n", 1},
      // An unknown template or parent makes nothing.
      {"scene\nobject 5\n  based-on-template Nothing\n  parent 0\n", 1},
      {"scene\nobject 5\n  based-on-template Box\n  parent 99\n", 1},
      // Object keywords outside a block are skipped.
      {"scene\nbased-on-template Box\nparent 0\n", 1},
      {"scene\nobject 5\n  based-on-template Box\n  parent 0\n", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    delete gObjectManager;
    Manager = new CObjectManager;
    Manager->Init();
    EXPECT_TRUE(Read(c.text));
    EXPECT_EQ(CountObjects(), c.objects);
    EXPECT_EQ(gObjectManager->FindObjectByID(0), gObjectManager->GetScene());
  }
}

TEST_F(SceneLoaderTest, CameraCellsAreCheckedOneByOne) {
  // Row 1, column -3 would be entry 2 of the table as row x 5 + column.
  ASSERT_TRUE(Read("scene\ncameras\n   camera 1 -3 4\n    camZoom 9\n  end-variables\n"
                   "   camera 0 5 4\n  end-variables\n   camera 3 4 9\n    camZoom 3\n"
                   "  end-variables\n   camera 2 1 nine\nend-cameras\n"));
  for (CCamera* camera : gSceneCameras) EXPECT_EQ(camera, nullptr);
  ASSERT_TRUE(Read("scene\ncameras\n   camera 3 4 5\n    camZoom 9\n  end-variables\n"));
  ASSERT_NE(gSceneCameras[19], nullptr);
  EXPECT_FLOAT_EQ(gSceneCameras[19]->camZoom, 9);
}

// A camera line's type names the kind made: 1 to 5; 0 and 6 make none.
TEST_F(SceneLoaderTest, CameraLinesMakeTheirKinds) {
  std::string text = "scene\ncameras\n";
  for (int type = 0; type <= 6; ++type)
    text += "   camera 1 " + std::to_string(type % 5) + " " + std::to_string(type) +
            "\n  end-variables\n";
  ClearSceneCameras();
  ASSERT_TRUE(Read(text));
  CCamera* const* row = &gSceneCameras[kSceneCameraColumns];
  EXPECT_NE(dynamic_cast<OrthoCamera*>(row[1]), nullptr);
  EXPECT_NE(dynamic_cast<AlignedCamera*>(row[2]), nullptr);
  EXPECT_NE(dynamic_cast<SchematicCamera*>(row[3]), nullptr);
  EXPECT_NE(dynamic_cast<PerspectiveCamera*>(row[4]), nullptr);
  EXPECT_NE(dynamic_cast<GameCamera*>(row[0]), nullptr) << "type 5 in column 0";
  for (int column = 0; column < kSceneCameraColumns; ++column) {
    ASSERT_NE(row[column], nullptr);
    EXPECT_EQ(row[column]->cameraType, column == 0 ? 5 : column);
  }
  EXPECT_EQ(CCamera::Create(0), nullptr);
  EXPECT_EQ(CCamera::Create(6), nullptr);
}

TEST_F(SceneLoaderTest, LayerLinesSetDefaultOrAppend) {
  ASSERT_TRUE(Read("scene\nlayer Default 1 0\nlayer Trees 0 1\nlayer Broken x 1\n"));
  ASSERT_EQ(Manager->GetLayerCount(), 2);
  EXPECT_EQ(Manager->Layers[0].hidden, 1);
  EXPECT_EQ(Manager->Layers[0].frozen, 0);
  EXPECT_EQ(Manager->Layers[1].name, "Trees");
  EXPECT_EQ(Manager->Layers[1].frozen, 1);
}

// The requests, with a current save and a user folder of the test's own.
class SceneRequestTest : public SceneLoaderTest {
 protected:
  void SetUp() override {
    SceneLoaderTest::SetUp();
    SavedCurrentSave = gCurrentSaveFolder;
    Home = std::string(std::getenv("DUNVARROW_HOME"));
    // Test programs run side by side on one user folder: each test has a current save of its own.
    gCurrentSaveFolder = Folder + "-current-save";
    DeleteTree(gCurrentSaveFolder.c_str());
    MakePathFolders((gCurrentSaveFolder + "/x").c_str());
    std::ofstream(gCurrentSaveFolder + "/level.savegame") << "kept";
  }
  void TearDown() override {
    gCurrentSaveFolder = SavedCurrentSave;
    SceneLoaderTest::TearDown();
  }
  std::string Home;

 private:
  std::string SavedCurrentSave;
};

TEST_F(SceneRequestTest, SaveNamesStayInsideTheSavesFolder) {
  DeleteTree((Home + "/saves").c_str());
  testing::internal::CaptureStderr();
  Loader.SaveGame("", false);
  Loader.LoadGame("nosuch");
  Loader.LoadGame("../scene-tests");
  Loader.SaveGame("../scene-tests", false);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Loader.Mode, 0);
  EXPECT_FALSE(Loader.RequestPending);
  EXPECT_EQ(ReadFile(gCurrentSaveFolder + "/level.savegame"), "kept");
  EXPECT_FALSE(FileExists((Home + "/saves").c_str())) << "the empty name copies nothing";
  EXPECT_NE(log.find("Error: no saved game 'nosuch'"), std::string::npos) << log;
  EXPECT_NE(log.find("is not a valid save name"), std::string::npos) << log;

  // A named save copies the current save into its own folder, and loads back from it.
  testing::internal::CaptureStderr();
  Loader.SaveGame("slot1", true);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(ReadFile(Home + "/saves/slot1/level.savegame"), "kept");
  EXPECT_EQ(ReadFile(gCurrentSaveFolder + "/saveparm.txt").rfind("Quicksave\n", 0), 0u);
  std::ofstream(Home + "/saves/slot1/-(MAIN)-.savegame") << "main";
  std::ofstream(gCurrentSaveFolder + "/level.savegame") << "changed";
  Loader.LoadGame("slot1");
  EXPECT_EQ(Loader.Mode, 1);
  EXPECT_STREQ(Loader.Target, "-(MAIN)-");
  EXPECT_TRUE(Loader.RequestPending);
  EXPECT_EQ(ReadFile(gCurrentSaveFolder + "/level.savegame"), "kept");
}

// Standard error into a pipe meanwhile: under a file size limit a captured file would be cut.
class PipedStderr {
 public:
  PipedStderr() {
    if (pipe(Ends) != 0) return;
    fcntl(Ends[1], F_SETPIPE_SZ, 1 << 20);
    std::fflush(stderr);
    Saved = dup(2);
    dup2(Ends[1], 2);
    close(Ends[1]);
  }
  std::string Take() {
    std::fflush(stderr);
    dup2(Saved, 2);
    close(Saved);
    std::string text;
    char block[4096];
    ssize_t got;
    while ((got = read(Ends[0], block, sizeof block)) > 0) text.append(block, size_t(got));
    close(Ends[0]);
    return text;
  }

 private:
  int Ends[2] = {-1, -1};
  int Saved = -1;
};

// The files of a save folder with their contents.
std::map<std::string, std::string> SaveFiles(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    files[entry.path().filename().string()] = ReadFile(entry.path().string());
  return files;
}

TEST_F(SceneRequestTest, ASaveThatCannotBeWrittenWholeKeepsTheEarlierSave) {
  // A user folder of this test's own: the tests of the saves folder run side by side.
  const std::string home = Folder + "-home";
  DeleteTree(home.c_str());
  test_support::ScopedEnv ownHome("DUNVARROW_HOME", home.c_str());
  const std::string name = "quick";
  testing::internal::CaptureStderr();
  Loader.SaveGame(name.c_str(), true);
  testing::internal::GetCapturedStderr();
  const std::string quick = home + "/saves/" + name;
  const auto kept = SaveFiles(quick);
  ASSERT_EQ(kept.count("-(MAIN)-.savegame"), 1u);
  std::ofstream(gCurrentSaveFolder + "/level.savegame") << "changed";
  std::string log;
  {
    // The disk is full for the new save, though each file of the current save would still
    // copy: only the failed save itself may stop the copy.
    test_support::FileSizeLimit full(std::filesystem::file_size(quick + "/-(MAIN)-.savegame"));
    ASSERT_TRUE(full.IsActive());
    PipedStderr piped;
    Loader.SaveGame(name.c_str(), true);
    log = piped.Take();
  }
  EXPECT_EQ(SaveFiles(quick), kept);
  EXPECT_EQ(CountOccurrences(log, "Error: the game could not be saved; the save '" + name +
                                      "' is kept as it was."), 1) << log;
  EXPECT_FALSE(Loader.SaveCopyPending);

  // Nor does a save that cannot be copied back load as the game it is not.
  {
    test_support::FileSizeLimit full(1);
    ASSERT_TRUE(full.IsActive());
    PipedStderr piped;
    Loader.LoadGame(name.c_str());
    log = piped.Take();
  }
  EXPECT_FALSE(Loader.RequestPending);
  EXPECT_EQ(Loader.Mode, 0);
  EXPECT_EQ(CountOccurrences(log, "Error: the saved game 'quick' could not be copied; nothing "
                                  "loaded."), 1) << log;

  // With room again the same save goes through.
  testing::internal::CaptureStderr();
  Loader.SaveGame(name.c_str(), true);
  log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(log.find("Error"), std::string::npos) << log;
  EXPECT_EQ(ReadFile(quick + "/level.savegame"), "changed");
}

// Names a folder cannot have are refused with a line once the current save is written; nothing
// is left in the saves folder.
TEST_F(SceneRequestTest, ASaveNameTooLongForTheFileSystemIsRefused) {
  const std::string home = Folder + "-home";
  DeleteTree(home.c_str());
  test_support::ScopedEnv ownHome("DUNVARROW_HOME", home.c_str());
  for (size_t length : {300u, 5000u}) {
    SCOPED_TRACE(length);
    const std::string name(length, 's');
    testing::internal::CaptureStderr();
    Loader.SaveGame(name.c_str(), false);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(CountOccurrences(log, "Error: the game could not be saved as '" +
                                        name.substr(0, 60) + "...'"), 1) << log;
    EXPECT_TRUE(std::filesystem::is_empty(home + "/saves"));
  }
}

// The request's scene field holds 259 characters: "<scenes folder>\<scene>.scene" beyond that
// is refused, not cut into the name of another scene.
TEST_F(SceneRequestTest, ALevelSwitchToANameTooLongForItsFieldIsRefused) {
  const std::string scenes = gMainFeel ? gMainFeel->GetScenesDirectory() : "";
  const size_t fits = sizeof Loader.Target - 1 - scenes.size() - std::strlen("\\.scene");
  struct Case {
    size_t sceneLength, entryLength;
    bool switches;
  } cases[] = {
      {fits, 4, true},
      {fits + 1, 4, false},
      {5000, 4, false},
      {5, sizeof Loader.EntryPoint - 1, true},
      {5, sizeof Loader.EntryPoint, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.sceneLength) + " " + std::to_string(c.entryLength));
    Loader.Mode = 0;
    Loader.RequestPending = false;
    Loader.Target[0] = '\0';
    const std::string scene(c.sceneLength, 'l'), entry(c.entryLength, 'e');
    testing::internal::CaptureStderr();
    Loader.SwitchLevel(scene.c_str(), entry.c_str(), false);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Loader.RequestPending, c.switches);
    EXPECT_EQ(CountOccurrences(log, "is too long a name; no level switch."), c.switches ? 0 : 1)
        << log;
    if (c.switches) { EXPECT_EQ(std::string(Loader.Target), scenes + "\\" + scene + ".scene"); }
    Loader.TransferList.Clear();
  }
  Loader.Mode = 0;
  Loader.RequestPending = false;
}

TEST_F(SceneRequestTest, SwitchToAnUnvisitedLevelLoadsItsScene) {
  Loader.Mode = 3;
  Loader.SwitchLevel("elsewhere", "", true);
  EXPECT_EQ(Loader.Mode, 3);
  EXPECT_STREQ(Loader.Target, "");
  EXPECT_EQ(ReadFile(gCurrentSaveFolder + "/level.savegame"), "kept");

  Loader.Mode = 0;
  Loader.SwitchLevel("elsewhere", "dock", false);
  EXPECT_EQ(Loader.Mode, 3);
  EXPECT_STREQ(Loader.EntryPoint, "dock");
  testing::internal::CaptureStderr();
  Loader.Step();
  const std::string log = testing::internal::GetCapturedStderr();
  // No level save yet: that is no error, the level's scene is loaded.
  const size_t switching = log.find("elsewhere.scene yet: the level starts afresh");
  const size_t loading = log.find("... loading scene ");
  ASSERT_NE(switching, std::string::npos) << log;
  EXPECT_EQ(log.find("cannot open the saved game"), std::string::npos) << log;
  ASSERT_NE(loading, std::string::npos) << log;
  EXPECT_LT(switching, loading);
  // The scene does not exist: the step ends on the empty scene.
  EXPECT_NE(log.find("Error in switching level to "), std::string::npos);
  EXPECT_EQ(Loader.Mode, 0);
  ASSERT_NE(gObjectManager, nullptr);
  EXPECT_EQ(CountObjects(), 1);
}

// Whether the texts appear in the log in the given order.
testing::AssertionResult InOrder(const std::string& log, const std::vector<std::string>& texts) {
  size_t at = 0;
  for (const std::string& text : texts) {
    const size_t found = log.find(text, at);
    if (found == std::string::npos)
      return testing::AssertionFailure() << "\"" << text << "\" missing or out of order in:\n"
                                         << log;
    at = found + text.size();
  }
  return testing::AssertionSuccess();
}

// What the game start of a step saw when it was called.
struct sGameStartSeen {
  int calls = 0;
  int mode = -1;
  Dynarray<CBaseObject*>* transferList = nullptr;
  Dynarray<sTimedScriptEvent*>* carried = nullptr;
  std::vector<CBaseObject*> carriedTargets;
  std::string entryPoint;
  bool useEntryPosition = true;
  CVector3 entryPosition;
  std::string currentScene;
  bool gamePlaying = true;
  std::vector<bool> registered;  // the transferred objects, in the new world's registry
  std::vector<CBaseObject*> transferred;
  bool result = true;
};
sGameStartSeen gSeen;

bool RecordGameStart(CObjectManager& manager, const CGameTime&, int mode) {
  gSeen.calls++;
  gSeen.mode = mode;
  gSeen.transferList = manager.TransferList;
  gSeen.carried = manager.CarriedTimedEvents;
  if (gSeen.carried)
    for (sTimedScriptEvent* tick : *gSeen.carried) gSeen.carriedTargets.push_back(tick->target);
  gSeen.entryPoint = manager.EntryPoint;
  gSeen.useEntryPosition = manager.UseEntryPosition;
  gSeen.entryPosition = manager.EntryPosition;
  gSeen.currentScene = manager.CurrentScene;
  gSeen.gamePlaying = gFileSystem.IsGamePlaying();
  for (CBaseObject* o : gSeen.transferred) gSeen.registered.push_back(manager.Registry.IsAlive(o));
  return gSeen.result;
}

// An object that tells when it is deleted.
class CWatchedObject : public test_support::CTestObject {
 public:
  explicit CWatchedObject(bool* gone) : Gone(gone) {}
  ~CWatchedObject() override { *Gone = true; }

 private:
  bool* Gone;
};

// A level switch served by the step, against a recording game start: the running game, a
// carried object with a child and a delayed call each, and an object that stays with its own.
class SceneStepTest : public SceneRequestTest {
 protected:
  void SetUp() override {
    SceneRequestTest::SetUp();
    gSeen = sGameStartSeen{};
    CSceneLoader::BeginGameCall = RecordGameStart;
    SavedCamera = gMainCamera;
    gMainCamera = nullptr;
    gGame.SetRunning(true);
    gGame.SetPauseState(false, gGame.CurrentFrameTime);
    gTimedEventManager.Clear();
    Carried = Manager->AddObjectToScene(new CWatchedObject(&CarriedGone), nullptr);
    snprintf(Carried->Name, sizeof Carried->Name, "carried");
    Child = Make(Crate, Carried);
    snprintf(Child->Name, sizeof Child->Name, "child");
    Staying = Make(Box);
    snprintf(Staying->Name, sizeof Staying->Name, "staying");
    const CGameTime due = gGlobalTimer.GetTime() + CGameTime(1000000000);
    for (CBaseObject* o : {Carried, Child, Staying})
      gTimedEventManager.AddDelayedCall(o, due, "Tick()", 0, 1.0f);
    snprintf(Loader.CurrentScene, sizeof Loader.CurrentScene, "old-level");
    gSeen.transferred = {Carried, Child};
  }
  void TearDown() override {
    CSceneLoader::BeginGameCall = nullptr;
    // The recording start places nothing: what it was handed is the test's to free.
    for (sTimedScriptEvent* tick : Loader.CarriedTimedEvents) delete tick;
    Loader.CarriedTimedEvents.Clear();
    if (!CarriedGone) delete Carried;
    Loader.TransferList.Clear();
    gTimedEventManager.Clear();
    delete gMainCamera;
    gMainCamera = SavedCamera;
    gGame.SetPauseState(true, gGame.CurrentFrameTime);
    gGame.SetRunning(false);
    gProgress.SetReporting(false);
    if (gProgress.IsActive()) gProgress.End();
    SceneRequestTest::TearDown();
  }

  // Asks for a switch to the folder, with the carried object and its child listed, and serves
  // it; the console lines come back.
  std::string SwitchTo(const std::string& folder) {
    Loader.SwitchLevel("ignored", "dock", false);
    snprintf(Loader.Target, sizeof Loader.Target, "%s", folder.c_str());
    Loader.TransferList.Add(Child, true);  // a child listed before its parent is still only
    Loader.TransferList.Add(Carried, true);  // carried along with it
    Loader.EntryPosition = Vector(1, 2, 3, 1);
    gProgress.SetReporting(true);
    testing::internal::CaptureStderr();
    Loader.StepRunning = true;
    Loader.RequestPending = false;
    Loader.Step();
    return testing::internal::GetCapturedStderr();
  }

  bool CarriedGone = false;
  CBaseObject* Carried = nullptr;
  CBaseObject* Child = nullptr;
  CBaseObject* Staying = nullptr;

 private:
  CCamera* SavedCamera = nullptr;
};

TEST_F(SceneStepTest, LevelSwitchRunsInOrderAndHandsTheCarriedObjectsDown) {
  testing::internal::CaptureStderr();
  ASSERT_TRUE(Loader.SaveScene(Folder.c_str(), 2));  // an empty level to switch to
  testing::internal::GetCapturedStderr();
  const std::string log = SwitchTo(Folder);
  EXPECT_TRUE(InOrder(
      log, {"Scene loader mode: SWITCH LEVEL", "block_id = GAME_REINIT",
            "block_id = SOUNDENGINE_MARK", "block_id = PLAY_SWITCHLEVEL",
            "Removing non-switching ticks - 2 left", "block_id = LUA_VALIDATE",
            "lua validation  = ", "** Switching scene - following objects will be transferred:",
            "** -- carried", "** -- child", "block_id = DEL_OBJMGR", "Switching scene to ",
            "... no savegame " + PathToFlatName(Folder) + " yet: the level starts afresh...",
            "... loading scene " + Folder + "...",
            "scheme_id = SWITCH_TO_SCENE", "block_id = UNLOAD_UNUSED_TPLS", "unload tpls = ",
            "om renum = ", "block_id = RESUME_SE", "Mark sfx sounds = ",
            "delete marked sounds = ", "sound engine resume = ", "block_id = GAME_CBEGINGAME",
            "cbegingame = ", "** END scheme = SWITCH_TO_SCENE"}));
  EXPECT_EQ(CountOccurrences(log, "** -- "), 2) << "a listed child is carried once";

  ASSERT_EQ(gSeen.calls, 1);
  EXPECT_EQ(gSeen.mode, 2) << "an unvisited level starts as a new game";
  EXPECT_FALSE(gSeen.gamePlaying) << "the new level is read while the game is paused";
  EXPECT_EQ(gSeen.transferList, &Loader.TransferList);
  EXPECT_EQ(gSeen.carried, &Loader.CarriedTimedEvents);
  EXPECT_EQ(gSeen.carriedTargets, (std::vector<CBaseObject*>{Carried, Child}));
  EXPECT_EQ(gSeen.entryPoint, "dock");
  EXPECT_FALSE(gSeen.useEntryPosition);
  EXPECT_FLOAT_EQ(gSeen.entryPosition.z, 3);
  EXPECT_EQ(gSeen.currentScene, Folder);
  EXPECT_EQ(gSeen.registered, (std::vector<bool>{true, true}));
  ASSERT_EQ(Loader.TransferList.count, 1);
  EXPECT_EQ(Loader.TransferList[0], Carried);
  EXPECT_EQ(Carried->belongsTo, nullptr);
  EXPECT_EQ(Child->belongsTo, Carried);
  EXPECT_FALSE(CarriedGone);

  EXPECT_EQ(Loader.Mode, 0);
  EXPECT_FALSE(Loader.StepRunning);
  EXPECT_TRUE(gGame.GameStarted);
  EXPECT_FALSE(gGame.Paused) << "the pause state before the request comes back";
  EXPECT_STREQ(Loader.CurrentScene, Folder.c_str());
  ASSERT_NE(gMainCamera, nullptr);
  EXPECT_NE(dynamic_cast<TPPGameCamera*>(gMainCamera), nullptr);
}

// A load without a save name keeps the current level: it is saved and comes back from its own
// level save, with nothing carried along.
TEST_F(SceneStepTest, LoadWithoutANameReturnsToTheCurrentLevel) {
  testing::internal::CaptureStderr();
  ASSERT_TRUE(Loader.SaveScene(Folder.c_str(), 0));
  testing::internal::GetCapturedStderr();
  Loader.TransferList.Add(Carried, true);
  Loader.LoadGame("");
  EXPECT_EQ(Loader.Mode, 3);
  EXPECT_STREQ(Loader.Target, Folder.c_str());
  EXPECT_EQ(Loader.TransferList.count, 0);
  EXPECT_EQ(gProgress.GetScheme(), PS_LOAD_SAVEGAME);
  testing::internal::CaptureStderr();
  Loader.StepRunning = true;
  Loader.Step();
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("... switching to savegame " + PathToFlatName(Folder) + "..."),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("** -- "), std::string::npos) << "nothing travels";
  EXPECT_EQ(gSeen.carriedTargets.size(), 0u) << "no tick travels";
  EXPECT_STREQ(Loader.CurrentScene, Folder.c_str());
  EXPECT_EQ(Loader.Mode, 0);
}

// Both ways a step can fail end on an empty scene, with the carried objects and their ticks
// gone and no request left.
TEST_F(SceneStepTest, FailuresEndOnAnEmptySceneWithoutTheCarriedObjects) {
  struct Case {
    bool sceneExists;
    bool startSucceeds;
    const char* message;
    bool keepsTarget;  // the empty scene started in place of the level takes its name
  } cases[] = {{false, true, "Error in switching level to ", true},
               {true, false, "Error in switching level (starting game failed)", false}};
  testing::internal::CaptureStderr();
  ASSERT_TRUE(Loader.SaveScene(Folder.c_str(), 2));
  testing::internal::GetCapturedStderr();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    if (&c != &cases[0]) {
      delete gMainCamera;
      gMainCamera = nullptr;
      Manager = gObjectManager;
      CarriedGone = false;
      Carried = Manager->AddObjectToScene(new CWatchedObject(&CarriedGone), nullptr);
      Child = Make(Crate, Carried);
      gTimedEventManager.AddDelayedCall(Child, gGlobalTimer.GetTime(), "Tick()", 0, 1.0f);
      gGame.SetPauseState(false, gGame.CurrentFrameTime);
      gSeen.transferred = {Carried, Child};
    }
    gSeen.result = c.startSucceeds;
    const std::string target = c.sceneExists ? Folder : Folder + ".missing";
    const std::string log = SwitchTo(target);
    EXPECT_NE(log.find(c.message), std::string::npos) << log;
    EXPECT_TRUE(CarriedGone);
    EXPECT_EQ(Loader.TransferList.count, 0);
    EXPECT_EQ(Loader.CarriedTimedEvents.count, 0);
    EXPECT_EQ(gTimedEventManager.Ticks.count, 0);
    EXPECT_EQ(CountObjects(), 1);
    EXPECT_EQ(Loader.CurrentScene, c.keepsTarget ? target : "");
    EXPECT_EQ(Loader.Mode, 0);
    EXPECT_TRUE(gGame.GameStarted);
    // A start that failed leaves the game paused.
    EXPECT_EQ(gGame.Paused, !c.startSucceeds);
  }
}

TEST_F(SceneRequestTest, TemplateUnloaderCountsThePreviousScene) {
  CBaseObject* hut = Make(Box);
  ASSERT_NE(hut, nullptr);
  testing::internal::CaptureStderr();
  ASSERT_TRUE(Loader.SaveScene(Folder.c_str(), 0));
  ASSERT_TRUE(Loader.LoadScene(Folder.c_str(), 0));
  ASSERT_TRUE(Loader.LoadScene(Folder.c_str(), 0));
  const std::string log = testing::internal::GetCapturedStderr();
  // The second load deletes a scene that named Null and Box, both still in use after it.
  EXPECT_NE(log.find("Template unloader: 2 used, 0 unloaded, 0 removed, "), std::string::npos)
      << log;
  EXPECT_STREQ(Loader.CurrentScene, Folder.c_str());
}

}  // namespace

namespace {

// The "Current scene" section's update, through the real texture manager's slots.
TEST_F(SceneLoaderTest, CurrentSceneSettingsReachTheWaterAndItsTexture) {
  CTextureManager textures;
  for (const char* name : {"dummy.tga", "kropka.tga", "dziubek.tga"})
    textures.Register(name, TEXTURE_SYSTEM);  // the system textures' slots
  // The water texture's picture is in memory already, and no GL is used: the agent's start mode.
  auto* picture = new CImage;
  picture->CreateBlank(4, 4, 24);
  textures.Slots[size_t(textures.Register("sfx/spec.tga", TEXTURE_OBJECT))].AttachImage(picture);
  const int savedStartMode = CConsole::GetStartMode();
  CConsole::SetStartMode(1);
  CTextureManager* savedTextures = gTextureManager;
  gTextureManager = &textures;
  Settings.Water_alpha_scale = 3;
  Settings.Water_alpha_bias = 20;
  snprintf(Settings.Water_pass2_texture, sizeof Settings.Water_pass2_texture, "sfx/spec.tga");
  Settings.UpdateProperties();
  EXPECT_FLOAT_EQ(gWaterDepthFadeScale, 3);
  EXPECT_FLOAT_EQ(gWaterDepthFadeBias, 20);
  const int slot = Manager->Terrain->WaterPassTexture;
  ASSERT_GT(slot, 0);
  ASSERT_LT(slot, int(textures.Slots.size()));
  EXPECT_EQ(textures.Slots[slot].FileName, "sfx/spec.tga");
  EXPECT_EQ(textures.Slots[slot].BindReferences, 1);
  Settings.UpdateProperties();  // the same texture again: still one bind
  EXPECT_EQ(textures.Slots[slot].BindReferences, 1);

  Settings.Water_pass2_texture[0] = '\0';
  Settings.UpdateProperties();
  EXPECT_EQ(textures.Slots[slot].BindReferences, 0);
  EXPECT_EQ(Manager->Terrain->WaterPassTexture, 0);
  gTextureManager = savedTextures;
  CConsole::SetStartMode(savedStartMode);
}

}  // namespace

namespace {

// The report's entries, with the report switched on in a user folder of the test's own.
TEST_F(SceneLoaderTest, DistributionReportNamesSoundsAndSettings) {
  const test_support::ScopedEnv home("DUNVARROW_HOME", (Folder + "-home").c_str());
  const std::string report = Sys_GetUserFolder() + "distreport.txt";
  std::remove(report.c_str());
  CTextureManager textures;
  for (int slot = 0; slot < 12; ++slot) {
    const std::string name = slot == 9    ? "ninth.tga"
                             : slot == 10 ? "tenth.tga"
                                          : std::to_string(slot) + ".tga";
    textures.Register(name.c_str(), TEXTURE_SYSTEM);
  }
  CTextureManager* savedTextures = gTextureManager;
  gTextureManager = &textures;
  const bool savedSwitch = gDistReport;
  gDistReport = true;
  DistReportAddSoundFile("\\speech\\line1.wav");
  DistReportAddSoundFile("music.ogg");
  DistReportAddSettingsFiles();
  gDistReport = false;
  DistReportAddSoundFile("off.wav");  // the switch is off: nothing
  gDistReport = savedSwitch;
  gTextureManager = savedTextures;

  const std::string text = ReadFile(report);
  const char* folder = gMainFeel ? gMainFeel->GetSoundsDirectory() : "";
  EXPECT_NE(text.find(std::string(folder) + "\\speech\\line1.wav\n"), std::string::npos) << text;
  EXPECT_NE(text.find(std::string(folder) + "\\music.ogg\n"), std::string::npos) << text;
  // System textures are shipped in their compressed form.
  EXPECT_NE(text.find("system\\ninth.texture\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("tenth"), std::string::npos) << "only slots 0 to 9";
  EXPECT_EQ(text.find("off.wav"), std::string::npos);
  std::remove(report.c_str());
}

}  // namespace

namespace {

// A scene load names the scene's lightmap archive and the interface's files in the report.
TEST_F(SceneLoaderTest, SceneLoadReportsItsLightmapsAndInterfaceFiles) {
  testing::internal::CaptureStderr();
  ASSERT_TRUE(Loader.SaveScene(Folder.c_str(), 2));
  testing::internal::GetCapturedStderr();
  const test_support::ScopedEnv home("DUNVARROW_HOME", (Folder + "-home").c_str());
  const std::string report = Sys_GetUserFolder() + "distreport.txt";
  std::remove(report.c_str());
  testing::internal::CaptureStderr();
  const bool savedSwitch = gDistReport;
  gDistReport = true;
  const bool loaded = Loader.LoadScene(Folder.c_str(), 0);
  gDistReport = savedSwitch;
  testing::internal::GetCapturedStderr();
  ASSERT_TRUE(loaded);
  const std::string text = ReadFile(report);
  EXPECT_NE(text.find("Lightmaps\\lightmaps_texture.pak\n"), std::string::npos) << text;
  EXPECT_NE(text.find(Folder), std::string::npos) << text;
  EXPECT_NE(text.find("uicodepage.bin\n"), std::string::npos) << text;
  EXPECT_NE(text.find("monsters.gamestr\n"), std::string::npos) << text;
  std::remove(report.c_str());
}

TEST_F(SceneLoaderTest, PauseToRestoreTravelsInSavedGames) {
  const std::string path = Folder + ".chunks";
  MakePathFolders(path.c_str());
  CChunkFile file;
  Loader.PauseToRestore = true;
  ASSERT_TRUE(file.Open(CChunkFile::MODE_WRITE, path.c_str()));
  Loader.SaveLoadState(file);
  ASSERT_TRUE(file.Close());
  CSceneLoader reader;
  ASSERT_TRUE(file.Open(CChunkFile::MODE_READ, path.c_str()));
  reader.SaveLoadState(file);
  EXPECT_TRUE(file.Close());
  EXPECT_TRUE(reader.PauseToRestore);
  std::remove(path.c_str());
}

}  // namespace
