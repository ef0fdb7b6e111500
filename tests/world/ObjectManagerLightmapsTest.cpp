// The object manager's lightmaps: which pak is loaded, the pak writing with and without the
// update list, and the generation of every object's or the missing lightmaps, in a scene folder
// of walls.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/Console.h"
#include "core/FileSystem.h"
#include "properties/FeelManager.h"
#include "properties/MainFeel.h"
#include "properties/RenderingFeel.h"
#include "render/GLContext.h"
#include "support/SolidTga.h"
#include "support/TestFolder.h"
#include "terrain/TerrainLightmap.h"
#include "world/lightmaps/LightmapPak.h"
#include "world/lightmaps/LightmapUpdateList.h"
#include "world/WallTemplate.h"
#include "world/WorldFixture.h"

namespace {

namespace fs = std::filesystem;
using test_support::CWallTemplate;

// Runs the step with stderr captured and returns the text. gtest allows one capture at a time, so
// calls cannot be nested. gConsole is tested first because it may be null.
std::string Printed(const std::function<void()>& step) {
  testing::internal::CaptureStderr();
  step();
  if (gConsole) gConsole->SendCode(27);
  return testing::internal::GetCapturedStderr();
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(LightmapUpdateListTest, DoublesFromTwoAndGrowsEarlyOnlyWhenAsked) {
  // The update list is global, so the test starts by emptying it and leaves it empty for the tests
  // that follow.
  ClearLightmapUpdates();
  AddLightmapUpdate(sLightmapUpdate{0, nullptr, 1, 2}, false);
  EXPECT_EQ(GetLightmapUpdates().capacity, 2);
  // Fourteen more make 15 entries; on the way the capacity doubles from 2 to 4, 8 and 16, each
  // time the list is full.
  for (int i = 1; i < 15; ++i) AddLightmapUpdate(sLightmapUpdate{0, nullptr, i, 0}, false);
  ASSERT_EQ(GetLightmapUpdates().capacity, 16);
  // 15 of 16 is more than 0.9 full: only the early growth takes more room now.
  AddLightmapUpdate(sLightmapUpdate{0, nullptr, 15, 0}, false);
  EXPECT_EQ(GetLightmapUpdates().capacity, 16);
  ClearLightmapUpdates();
  EXPECT_EQ(GetLightmapUpdates().count, 0);
  // Only the last call asks for the early growth. It meets 15 entries in 16 places, about 0.94 of
  // the room, so the capacity becomes 32 although one place was still free. Entry 1 then shows
  // that the contents survived.
  for (int i = 0; i < 16; ++i) AddLightmapUpdate(sLightmapUpdate{0, nullptr, i, 0}, i == 15);
  EXPECT_EQ(GetLightmapUpdates().capacity, 32);
  EXPECT_EQ(GetLightmapUpdates()[1].x, 1);
  ClearLightmapUpdates();
}

class ObjectManagerLightmapsTest : public test_support::WorldFixture {
 protected:
  void SetUp() override {
    // getenv returns null for an unset variable, and a std::string may not be built from null.
    SavedHome = std::getenv("DUNVARROW_HOME") ? std::getenv("DUNVARROW_HOME") : "";
    Folder = test_support::UniqueTestFolder("dunvarrow-lightmaps");
    fs::remove_all(Folder);
    fs::create_directories(Folder / "home");
    // The home, the data root and the scene folder all point into the test's own folder, so the
    // files the tests make land there.
    setenv("DUNVARROW_HOME", (Folder / "home").c_str(), 1);
    SavedGameMode = gFileSystem.IsGameMode();
    gFileSystem.SetGameMode(false);
    gFileSystem.SetDataRoot(Folder.c_str());
    BuildAllPropertySchemas();
    // The sections have to exist before gMainFeel is written to below.
    CreateFeelSections();
    WorldFixture::SetUp();
    std::snprintf(gMainFeel->Main_data_directory, sizeof gMainFeel->Main_data_directory, "%s",
                  Folder.c_str());
    Scene = (Folder / "Scenes" / "cave.scene").string();
    Lightmaps = Scene + "\\Lightmaps";
    fs::create_directories(fs::path(Scene) / "Lightmaps");
    SetCurrentSceneFolder(Scene.c_str());
    Templates.PutTemplate(Wall, -1);
    SavedS3TC = gGLExtensions.textureCompressionS3TC;
    // No window: the binding gives the dummy texture instead of uploading.
    SavedStartMode = CConsole::GetStartMode();
    CConsole::SetStartMode(1);
  }
  // Undoes the set-up roughly backwards: the fixture goes down while the feel sections still
  // exist, and the folder is removed last. The globals are put back because other tests in the
  // same process share them.
  void TearDown() override {
    gGLExtensions.textureCompressionS3TC = SavedS3TC;
    CConsole::SetStartMode(SavedStartMode);
    SetCurrentSceneFolder("");
    WorldFixture::TearDown();
    DeleteFeelSections();
    gFileSystem.SetGameMode(SavedGameMode);
    gFileSystem.SetDataRoot(".");
    setenv("DUNVARROW_HOME", SavedHome.c_str(), 1);
    fs::remove_all(Folder);
  }

  // The name doubles as the picture's file name, so the wall "first" gets first.tga. Tests with
  // several walls place them 100 apart. UpdateTileBox comes after SetPosition so that it works
  // from the new place.
  CMeshObject* MakeWall(const char* name, float x = 4000) {
    auto* wall = static_cast<CMeshObject*>(Make(*Wall));
    std::snprintf(wall->Name, sizeof wall->Name, "%s", name);
    wall->SetPosition(Vector(x, 0, 4000, 1));
    wall->UpdateTileBox();
    return wall;
  }
  // Two spellings of one folder: Real gives a std::filesystem path for checks on disk, Pak a
  // backslash path for the game's own file functions.
  fs::path Real(const std::string& name) const { return fs::path(Scene) / "Lightmaps" / name; }
  std::string Pak(const char* name) const { return Lightmaps + "\\" + name; }
  // The entries of a pak on disk, keyed by object id or block, with their bytes.
  static std::map<std::string, std::vector<uint8_t>> Entries(const std::string& path) {
    // A pak that does not load gives an empty map. An object id of -1 marks a terrain entry, keyed
    // by its block, such as "block 1,2"; others read like "object 5". The bytes are copied out
    // because the pak ends with the function.
    CLightmapPak pak;
    std::map<std::string, std::vector<uint8_t>> out;
    if (pak.Load(path.c_str(), false, false) <= 0) return out;
    for (const sLightmapPakEntry& e : pak.entries) {
      const std::string key = e.objectId == -1 ? "block " + std::to_string(e.blockX) + "," +
                                                     std::to_string(e.blockZ)
                                               : "object " + std::to_string(e.objectId);
      out[key].assign(pak.data + e.offset, pak.data + e.offset + e.size);
    }
    return out;
  }

  fs::path Folder;
  std::string Scene, Lightmaps, SavedHome;
  bool SavedGameMode = false;
  bool SavedS3TC = false;
  int SavedStartMode = 2;
  CWallTemplate* Wall = new CWallTemplate("Wall");
};

TEST_F(ObjectManagerLightmapsTest, TheTgaPakIsLoadedUnlessCompressionIsWantedAndOffered) {
  CMeshObject* wall = MakeWall("wall");
  for (const char* pakName : {"lightmaps_tga.pak", "lightmaps_texture.pak"}) {
    // Pictures of different sides tell the paks apart by their data size.
    const int side = std::strcmp(pakName, "lightmaps_tga.pak") == 0 ? 8 : 16;
    test_support::WriteSolidTga(Lightmaps + "\\wall.tga", side, side, 0x406080);
    CLightmapPak pak;
    ASSERT_EQ(pak.AddObjectLightmaps(wall, false, true), 1);
    ASSERT_TRUE(pak.Save(Pak(pakName).c_str(), false, pak.dataSize));
  }
  // The tga pak holds 8 x 8 x 4 = 256 bytes and the texture pak 16 x 16 x 4 = 1024, so the loaded
  // size tells which was taken. The texture pak needs both the setting and the driver; either
  // alone leaves the tga pak.
  struct Case {
    int setting;
    bool driver;
    int expected;
  } const cases[] = {{0, true, 8 * 8 * 4}, {1, false, 8 * 8 * 4}, {1, true, 16 * 16 * 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "setting " << c.setting << ", driver " << c.driver);
    gRenderingFeel->Use_texture_compression_extension_if_available = c.setting;
    gGLExtensions.textureCompressionS3TC = c.driver;
    Manager->LoadLightmapPaks();
    EXPECT_EQ(Manager->LightmapDataSize, c.expected);
  }
  // Setting and driver still ask for the texture pak from the last case. With it removed, the tga
  // pak that is still there is not taken in its place, and the earlier 1024 bytes do not stay.
  fs::remove(Real("lightmaps_texture.pak"));
  Manager->LoadLightmapPaks();
  EXPECT_EQ(Manager->LightmapDataSize, 0) << "a pak that does not load keeps nothing";
}

TEST_F(ObjectManagerLightmapsTest, AnUpdateListReplacesOnlyItsEntriesOfTheTexturePak) {
  CMeshObject* listed = MakeWall("listed");
  CMeshObject* kept = MakeWall("kept", 4100);
  auto paint = [&](uint32_t colour) {
    for (const char* name : {"listed.tga", "kept.tga", "terrain. 1. 2.tga", "terrain. 3. 4.tga"})
      test_support::WriteSolidTga(Lightmaps + "\\" + name, 8, 8, colour);
    // The compressed copies beside the pictures are made again from the new ones.
    for (const auto& entry : fs::directory_iterator(fs::path(Scene) / "Lightmaps"))
      if (entry.path().extension() == ".texture") fs::remove(entry.path());
  };
  paint(0x204060);
  {
    CLightmapPak pak;
    pak.AddObjectLightmaps(listed, true, true);
    pak.AddObjectLightmaps(kept, true, true);
    pak.AddTerrainLightmap(1, 2, true, true);
    pak.AddTerrainLightmap(3, 4, true, true);
    ASSERT_TRUE(pak.Save(Pak("lightmaps_texture.pak").c_str(), false, pak.dataSize));
  }
  const auto before = Entries(Pak("lightmaps_texture.pak"));
  ASSERT_EQ(before.size(), 4u);
  // All four pictures change colour, the unlisted ones included. Had the update rebuilt every
  // entry, kept and block 3,4 would differ from before; equal bytes show they were carried over
  // from the old pak.
  paint(0xE0C0A0);

  Dynarray<sLightmapUpdate> updates;
  // The first field tells the two kinds apart: 1 goes with an object pointer, 0 with the
  // coordinates of a terrain block.
  updates.Add(sLightmapUpdate{1, listed, 0, 0});
  updates.Add(sLightmapUpdate{0, nullptr, 1, 2});
  Printed([&] { Manager->GenerateLightmapPaks(&updates); });
  const auto after = Entries(Pak("lightmaps_texture.pak"));
  ASSERT_EQ(after.size(), 4u);
  const std::string listedKey = "object " + std::to_string(listed->id);
  const std::string keptKey = "object " + std::to_string(kept->id);
  EXPECT_NE(after.at(listedKey), before.at(listedKey));
  EXPECT_NE(after.at("block 1,2"), before.at("block 1,2"));
  EXPECT_EQ(after.at(keptKey), before.at(keptKey));
  EXPECT_EQ(after.at("block 3,4"), before.at("block 3,4"));
  EXPECT_FALSE(fs::exists(Real("lightmaps_tga.pak"))) << "only the compressed pak is updated";
  EXPECT_TRUE(fs::exists(Real("lightmaps_texture.pkz"))) << "the game's form beside it";
}

TEST_F(ObjectManagerLightmapsTest, GeneratingAllEmptiesTheFolderFirst) {
  MakeWall("first");
  MakeWall("second", 4100);
  // One picture belongs to no object, the other carries a suffix after the name of an existing
  // wall. The generation makes neither again, so both must be gone.
  test_support::WriteSolidTga(Lightmaps + "\\gone.tga", 8, 8, 0x808080);
  test_support::WriteSolidTga(Lightmaps + "\\first__3.tga", 8, 8, 0x808080);
  std::string printed;
  bool generated = false;
  printed = Printed([&] { generated = Manager->GenerateAllLightmaps(); });
  EXPECT_TRUE(generated) << printed;
  EXPECT_TRUE(Has(printed, "--- lightmap generation ---")) << printed;
  EXPECT_TRUE(Has(printed, "processing first (1 of 2)")) << printed;
  EXPECT_TRUE(Has(printed, "processing second (2 of 2)")) << printed;
  EXPECT_TRUE(Has(printed, "time: ")) << printed;
  EXPECT_FALSE(fs::exists(Real("gone.tga")));
  EXPECT_FALSE(fs::exists(Real("first__3.tga")));
  for (const char* name : {"first.tga", "second.tga", "lightmaps_tga.pak", "lightmaps_tga.pkz",
                           "lightmaps_texture.pak", "lightmaps_texture.pkz"})
    EXPECT_TRUE(fs::exists(Real(name))) << name;
  EXPECT_EQ(Entries(Pak("lightmaps_tga.pak")).size(), 2u);
  EXPECT_GT(Manager->LightmapDataSize, 0) << "the paks are loaded after writing";
}

TEST_F(ObjectManagerLightmapsTest, AGenerationOutsideTheScenesFolderDeletesNothing) {
  MakeWall("first");
  const fs::path outside = Folder / "elsewhere.scene" / "Lightmaps";
  fs::create_directories(outside);
  std::ofstream(outside / "keep.tga") << "x";
  // Both folders are refused: an empty one, and a scene folder that exists but does not lie under
  // Scenes.
  for (const std::string& folder : {std::string(), (Folder / "elsewhere.scene").string()}) {
    SCOPED_TRACE(folder);
    SetCurrentSceneFolder(folder.c_str());
    // Starts as true so that the false expected below can only come from the call.
    bool generated = true;
    const std::string printed = Printed([&] { generated = Manager->GenerateAllLightmaps(); });
    EXPECT_FALSE(generated);
    // Either wording is accepted, as the loop covers two different reasons for refusing.
    EXPECT_TRUE(Has(printed, "nothing is deleted") || Has(printed, "no lightmaps are deleted"))
        << printed;
    EXPECT_FALSE(Has(printed, "processing first")) << printed;
  }
  EXPECT_TRUE(fs::exists(outside / "keep.tga"));
}

TEST_F(ObjectManagerLightmapsTest, OnlyMissingSelectsExactlyTheObjectsWithoutAnImage) {
  CMeshObject* present = MakeWall("present");
  CMeshObject* missing = MakeWall("missing", 4100);
  CMeshObject* other = MakeWall("other", 4200);
  test_support::WriteSolidTga(Lightmaps + "\\present.tga", 8, 8, 0x808080);
  test_support::WriteSolidTga(Lightmaps + "\\other.tga", 8, 8, 0x808080);
  // Selecting present first shows that the call replaces the selection instead of adding to it: of
  // the three walls, just the one without a picture ends up selected and processed.
  present->Select(1);
  const std::string printed = Printed([&] { Manager->GenerateSelectedLightmaps(true); });
  EXPECT_FALSE(present->isSelected);
  EXPECT_TRUE(missing->isSelected);
  EXPECT_FALSE(other->isSelected);
  EXPECT_TRUE(Has(printed, "--- selected objects's lightmap generation ---")) << printed;
  EXPECT_TRUE(Has(printed, "processing missing (1 of 1)")) << printed;
  EXPECT_FALSE(Has(printed, "processing present")) << printed;
  EXPECT_TRUE(fs::exists(Real("missing.tga")));
  EXPECT_EQ(GetLightmapUpdates().count, 0) << "emptied after the pak writing";
  const auto entries = Entries(Pak("lightmaps_texture.pak"));
  EXPECT_EQ(entries.count("object " + std::to_string(missing->id)), 1u);
}

}  // namespace
