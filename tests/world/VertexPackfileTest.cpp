// The vertex packfile: vertex colours sampled from mesh objects' lightmap images level by level,
// saved and read back (and read from damaged files without harm), and handed to the objects'
// lightmaps.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/ChunkFile.h"
#include "core/Console.h"
#include "core/LittleEndian.h"
#include "mesh/MeshModel.h"
#include "platform/Platform.h"
#include "properties/MainFeel.h"
#include "render/Image.h"
#include "support/CapturedStderr.h"
#include "world/lightmaps/MeshLightmap.h"
#include "world/objects/MeshObject.h"
#include "world/templates/MeshTemplate.h"
#include "world/lightmaps/VertexPackfile.h"
#include "world/WorldFixture.h"

namespace {

namespace fs = std::filesystem;

using test_support::Captured;

// The colour the test images hold at (x, y), y from the top: every pixel its own.
uint32_t ColourAt(int x, int y) { return 0xFF000000u | uint32_t(x * 40 + 10) | uint32_t(y * 40 + 20) << 8 | 0x5Au << 16; }

// A main mesh of four vertices with the lightmap coordinates given, and a level-of-detail mesh
// for level 2 only (level 1 has none).
class CCrateTemplate : public CMeshTemplate {
 public:
  // Loaded is set by hand because the mesh is built here in memory and no model file is read.
  CCrateTemplate() : CMeshTemplate(-1, "Crate", nullptr) {
    SetDefaults();
    Loaded = 1;
    for (int& n : model.namedNodes) n = -1;
    // The coordinates cover the inside and the edges of a 4 x 4 image. The column is u * 4 and the
    // row (1 - v) * 4, each held to 3 at most: (0.99, 0) gives column 3 and row 4, which becomes
    // 3, and (1, 0.75) gives column 4, which becomes 3, and row 1.
    const float uvs[4][2] = {{0, 1}, {0.5f, 0.5f}, {0.99f, 0}, {1, 0.75f}};
    for (const auto& uv : uvs) {
      sMeshVertex v;
      v.lightmapUV[0] = uv[0];
      v.lightmapUV[1] = uv[1];
      model.vertices.push_back(v);
    }
    auto far = std::make_unique<CMeshModel>();
    sMeshVertex v;
    v.lightmapUV[0] = 0.3f;
    v.lightmapUV[1] = 0.6f;
    far->vertices.push_back(v);
    // The index is the level less one, so this mesh is level 2. Slot 0 stays empty and level 1 has
    // no mesh. The template owns the mesh from here on.
    lodModels[1] = std::move(far);
  }
  // The model is a member, so the pointer holds only as long as the template lives and the caller
  // must not delete it.
  CMeshModel* GetMainModel() override { return &model; }
  CBaseObject* CreateObject() override {
    auto* object = new CMeshObject;
    object->BindTemplate(this);
    return object;
  }
  CMeshModel model;
};

class VertexPackfileTest : public test_support::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    // The process id keeps test processes that run side by side out of each other's folders.
    Root = fs::path(Sys_GetUserFolder()) / ("scratch-VertexPackfileTest-" + std::to_string(getpid()));
    fs::create_directories(Root / "yard.scene" / "Lightmaps");
    // AddObject finds its images through the scene folder, so this has to be set before a test
    // calls it. WriteImage writes below the same folder.
    SetCurrentSceneFolder((Root / "yard.scene").string().c_str());
    Templates.PutTemplate(Crates, -1);
  }
  void TearDown() override {
    // The pack goes first, while the world its objects came from still stands.
    Pack.reset();
    SetCurrentSceneFolder("");
    WorldFixture::TearDown();
    // With an error code, remove_all reports a failure instead of throwing, so a folder that
    // cannot be removed does not fail the test.
    std::error_code ignored;
    fs::remove_all(Root, ignored);
  }

  // The name matters beyond the label: AddObject builds the image names from it, "crate.tga" for
  // level 0 and "crate__2.tga" for level 2. The cast holds because CCrateTemplate::CreateObject
  // makes a CMeshObject.
  CMeshObject* MakeCrate(const char* name) {
    auto* crate = static_cast<CMeshObject*>(Make(*Crates));
    std::snprintf(crate->Name, sizeof crate->Name, "%s", name);
    return crate;
  }
  // A 4 x 4 lightmap image of the test colours, under the lightmaps folder.
  void WriteImage(const char* file) {
    CImage image;
    image.CreateBlank(4, 4, 32);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) image.SetPixel(x, y, ColourAt(x, y));
    // A failed ASSERT in a helper returns from the helper only; the test is marked as failed but
    // runs on.
    ASSERT_TRUE(image.SaveTGA((Root / "yard.scene" / "Lightmaps" / file).string().c_str()));
  }
  std::string PackPath(const char* name) const { return (Root / name).string(); }
  // Copies the raw array into a vector so that EXPECT_EQ compares the values and not the pointers.
  static std::vector<uint32_t> Colours(const sVertexPackEntry& entry) {
    return std::vector<uint32_t>(entry.colours, entry.colours + entry.vertexCount);
  }
  static void AddEntry(CVertexPackfile& pack, int32_t id, int32_t level,
                       std::vector<uint32_t> colours) {
    sVertexPackEntry entry;
    entry.objectId = id;
    entry.level = level;
    entry.vertexCount = int32_t(colours.size());
    // The extra element keeps the array from having zero length when the list is empty. It is left
    // unset, and vertexCount does not count it.
    entry.colours = new uint32_t[colours.size() + 1];
    std::copy(colours.begin(), colours.end(), entry.colours);
    // The raw array goes into the pack with the entry; this helper neither frees it nor keeps hold
    // of it.
    pack.entries.Add(entry);
  }

  // A file of the packfile's layout, written through the chunk file; each record gives its
  // items (id, count, colour bytes, and the level when the record has one).
  struct sRecord {
    int32_t id;
    // Kept apart from the size of bytes, so that a record can claim more or fewer vertices than it
    // has colours for.
    int32_t count;
    std::vector<uint8_t> bytes;
    // False leaves the level item out altogether, as in a version 0 file; level is then ignored.
    bool hasLevel = true;
    int32_t level = 0;
  };
  // The version and count are written as given and never checked against the records, which is how
  // the damaged files are made. The records are taken by value because the loop hands out
  // non-const pointers to their fields.
  void WriteFile(const std::string& path, int32_t version, int32_t count,
                 std::vector<sRecord> records) {
    CChunkFile file;
    ASSERT_TRUE(file.Open(CChunkFile::MODE_WRITE, path.c_str()));
    file.BeginChunk("pack");
    file.ItemI32("vers", &version).ItemI32("numb", &count);
    // "data" lies inside "pack", after the version and count, so the chunks are ended in the
    // reverse order.
    file.BeginChunk("data");
    for (sRecord& r : records) {
      file.ItemI32("xxxx", &r.id).ItemI32("xxxx", &r.count);
      file.Item("xxxx", r.bytes.data(), int(r.bytes.size()));
      if (r.hasLevel) file.ItemI32("xxxx", &r.level);
    }
    file.EndChunk("data");
    file.EndChunk("pack");
    ASSERT_TRUE(file.Close());
  }
  // Lays each colour out low byte first, whatever the machine's own order: 0x11223344 becomes 44
  // 33 22 11.
  static std::vector<uint8_t> Bytes(std::vector<uint32_t> colours) {
    std::vector<uint8_t> bytes(4 * colours.size());
    for (size_t i = 0; i < colours.size(); ++i) StoreU32(&bytes[4 * i], colours[i]);
    return bytes;
  }

  fs::path Root;
  // GoogleTest builds a new fixture object for each test, so neither the template nor the pack
  // carries anything over from one test to the next.
  CCrateTemplate* Crates = new CCrateTemplate;
  std::unique_ptr<CVertexPackfile> Pack = std::make_unique<CVertexPackfile>();
};

TEST_F(VertexPackfileTest, EachLevelWithAMeshTakesTheImagePixelsUnderItsVertices) {
  CMeshObject* crate = MakeCrate("crate");
  for (const char* file : {"crate.tga", "crate__1.tga", "crate__2.tga"}) WriteImage(file);
  // The result is the number of entries added. An image exists for level 1 too, but without a mesh
  // the level is passed over, and the walk goes on to level 2.
  EXPECT_EQ(Pack->AddObject(crate), 2);
  ASSERT_EQ(Pack->entries.count, 2);
  const sVertexPackEntry& main = Pack->entries[0];
  EXPECT_EQ(main.objectId, int32_t(crate->id));
  EXPECT_EQ(main.level, 0);
  // (0, 1) is the top left pixel; (0.5, 0.5) pixel (2, 2); v = 0 would be the row below the
  // image and u = 1 the column beside it: each reads the image's last row or column.
  EXPECT_EQ(Colours(main), (std::vector<uint32_t>{ColourAt(0, 0), ColourAt(2, 2), ColourAt(3, 3),
                                                  ColourAt(3, 1)}));
  const sVertexPackEntry& far = Pack->entries[1];
  EXPECT_EQ(far.level, 2) << "level 1 has no mesh";
  // The vertex (0.3, 0.6) gives column 0.3 * 4 = 1.2 and row 0.4 * 4 = 1.6; both are cut down to
  // 1, not rounded.
  EXPECT_EQ(Colours(far), std::vector<uint32_t>{ColourAt(1, 1)});
  // This compares addresses: lastColours points at the newest entry's own array, not at a copy.
  EXPECT_EQ(Pack->lastColours, far.colours);
  EXPECT_EQ(Pack->lastCount, 1);
}

TEST_F(VertexPackfileTest, AMissingImageEndsTheObjectAndABadNameReadsNone) {
  // Level 2 has both a mesh and an image here, so a result of 0 shows that the missing main image
  // stops the object before the later levels are tried.
  WriteImage("barrel__2.tga");
  EXPECT_EQ(Pack->AddObject(MakeCrate("barrel")), 0) << "its main image is missing";
  EXPECT_EQ(Pack->entries.count, 0);
  WriteImage("crate.tga");
  // If the backslashes were followed as folders, this name would lead back to the crate.tga just
  // written. The 0 therefore comes from the name being refused, not from a missing file.
  CMeshObject* sneaky = MakeCrate("..\\Lightmaps\\crate");
  std::string printed = Captured([&] { EXPECT_EQ(Pack->AddObject(sneaky), 0); });
  EXPECT_NE(printed.find("cannot name one"), std::string::npos) << printed;
}

// The three entries cover one object with two levels, a colour with every bit set and an empty
// list.
TEST_F(VertexPackfileTest, ASavedPackfileReadsBackWithEveryList) {
  AddEntry(*Pack, 7, 0, {1, 2, 3});
  AddEntry(*Pack, 7, 3, {0xFFFFFFFFu});
  AddEntry(*Pack, 9, 0, {});
  const std::string path = PackPath("colours.vpk");
  ASSERT_TRUE(Pack->Save(path.c_str()));
  CVertexPackfile again;
  ASSERT_TRUE(again.Load(path.c_str()));
  ASSERT_EQ(again.entries.count, 3);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(again.entries[i].objectId, Pack->entries[i].objectId);
    EXPECT_EQ(again.entries[i].level, Pack->entries[i].level);
    EXPECT_EQ(Colours(again.entries[i]), Colours(Pack->entries[i]));
  }
  // Without entries nothing is written.
  CVertexPackfile empty;
  EXPECT_FALSE(empty.Save(PackPath("empty.vpk").c_str()));
  EXPECT_FALSE(fs::exists(PackPath("empty.vpk")));
}

// These records have no level item, so the second record starts right after the first one's
// colours. A reader that expected a level there would take object id 6 for it and lose its place.
TEST_F(VertexPackfileTest, AVersionZeroFileReadsEveryEntryAsLevelZero) {
  const std::string path = PackPath("old.vpk");
  WriteFile(path, 0, 2,
            {{5, 1, Bytes({0x11223344u}), false}, {6, 2, Bytes({7, 8}), false}});
  ASSERT_TRUE(Pack->Load(path.c_str()));
  ASSERT_EQ(Pack->entries.count, 2);
  EXPECT_EQ(Pack->entries[0].objectId, 5);
  EXPECT_EQ(Colours(Pack->entries[0]), std::vector<uint32_t>{0x11223344u});
  EXPECT_EQ(Pack->entries[1].level, 0);
  EXPECT_EQ(Colours(Pack->entries[1]), (std::vector<uint32_t>{7, 8}));
}

// Load is all or nothing: on failure it returns false, prints a line and leaves the earlier
// entries alone.
TEST_F(VertexPackfileTest, AFileThatCannotBeReadLeavesTheEntriesAsTheyWere) {
  struct sCase {
    const char* what;
    int32_t version;
    int32_t count;
    std::vector<sRecord> records;
  };
  // Each case breaks one thing. INT32_MAX vertices at 4 bytes each need more bytes than 32 bits
  // can count, and 3 vertices need 12 bytes where only 8 are stored.
  const std::vector<sCase> cases = {
      {"a count past what the data holds", 1, INT32_MAX, {{5, 1, Bytes({1}), true, 0}}},
      {"a negative count", 1, -1, {}},
      {"a vertex count past the data", 1, 1, {{5, INT32_MAX, Bytes({1}), true, 0}}},
      {"a negative vertex count", 1, 1, {{5, -2, Bytes({}), true, 0}}},
      {"fewer colours than vertices", 1, 1, {{5, 3, Bytes({1, 2}), true, 0}}},
      {"a record missing", 1, 2, {{5, 1, Bytes({1}), true, 0}}},
      {"a record without its level", 1, 1, {{5, 1, Bytes({1}), false}}},
      {"a later version", 2, 1, {{5, 1, Bytes({1}), true, 0}}},
  };
  // Added once, before the loop, so this entry has to outlast every failed load in turn.
  AddEntry(*Pack, 42, 1, {9, 9});
  for (const sCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = PackPath("damaged.vpk");
    WriteFile(path, c.version, c.count, c.records);
    std::string printed = Captured([&] { EXPECT_FALSE(Pack->Load(path.c_str())); });
    EXPECT_NE(printed.find("Vertex packfile"), std::string::npos) << printed;
    ASSERT_EQ(Pack->entries.count, 1);
    EXPECT_EQ(Pack->entries[0].objectId, 42);
    EXPECT_EQ(Colours(Pack->entries[0]), (std::vector<uint32_t>{9, 9}));
  }
  EXPECT_FALSE(Pack->Load(PackPath("missing.vpk").c_str()));
  EXPECT_EQ(Pack->entries.count, 1);
}

// Levels name the main mesh (0) and its levels of detail (1 to 4): an entry of any other is
// dropped with a line, and the entries around it are kept.
TEST_F(VertexPackfileTest, EntriesOfLevelsOutsideTheMeshesAreDropped) {
  const std::string path = PackPath("levels.vpk");
  // Levels 0 and 4 are the two ends of the range and must be kept; 5 and -1 lie just outside it.
  WriteFile(path, 1, 5,
            {{1, 1, Bytes({1}), true, 0},
             {2, 1, Bytes({2}), true, 5},
             {3, 1, Bytes({3}), true, 4},
             {4, 1, Bytes({4}), true, -1},
             {5, 1, Bytes({5}), true, 2}});
  // Captured hands back the printed text, so the result of Load is carried out through this
  // variable and asserted outside the lambda, where a failure ends the test.
  bool loaded = false;
  const std::string printed = Captured([&] { loaded = Pack->Load(path.c_str()); });
  ASSERT_TRUE(loaded);
  // Entries are numbered from 0 by their place in the file, and a drop does not renumber the rest:
  // object 4 is still entry 3.
  EXPECT_NE(printed.find("entry 1 (object 2) has level 5, outside 0 to 4; dropped"),
            std::string::npos) << printed;
  EXPECT_NE(printed.find("entry 3 (object 4) has level -1"), std::string::npos) << printed;
  ASSERT_EQ(Pack->entries.count, 3);
  const int32_t ids[] = {1, 3, 5}, levels[] = {0, 4, 2};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Pack->entries[i].objectId, ids[i]);
    EXPECT_EQ(Pack->entries[i].level, levels[i]);
    // Each colour equals its object's id, so a list that slipped to a neighbouring entry would
    // show.
    EXPECT_EQ(Colours(Pack->entries[i]), std::vector<uint32_t>{uint32_t(ids[i])});
  }
}

// The lower level wins, not the earlier entry: level 2 is added before level 0, yet level 0 is the
// one applied.
TEST_F(VertexPackfileTest, AnObjectTakesItsFirstStoredLevelOnly) {
  CMeshObject* crate = MakeCrate("crate");
  const int32_t id = int32_t(crate->id);
  // Its level and its four colours would fit the crate, so only the id keeps it from being used.
  AddEntry(*Pack, id + 1, 0, {1, 1, 1, 1});  // another object's
  AddEntry(*Pack, id, 2, {0x01020304u});
  AddEntry(*Pack, id, 0, {0x0A0B0C0Du, 0, 0, 0xFFu});
  EXPECT_TRUE(Pack->ApplyToObject(crate));
  const CMeshLightmap& main = *crate->lightmaps[0];
  EXPECT_EQ(main.vertexCount, 4);
  // Each colour is unpacked low byte first: 0x0A0B0C0D becomes 0D 0C 0B 0A, and 0xFF becomes FF 0
  // 0 0.
  EXPECT_EQ(main.vertexColours,
            (std::vector<uint8_t>{0x0D, 0x0C, 0x0B, 0x0A, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0}))
      << "R, G, B, A bytes";
  EXPECT_EQ(crate->lightmaps[2]->vertexCount, 0) << "one level a call";

  // A list that does not fit the level's mesh is refused.
  CVertexPackfile other;
  // The level 2 mesh has one vertex and this list two colours, so nothing is written, not even the
  // one that would fit.
  AddEntry(other, id, 2, {1, 2});
  std::string printed = Captured([&] { EXPECT_FALSE(other.ApplyToObject(crate)); });
  EXPECT_NE(printed.find("not applied"), std::string::npos) << printed;
  EXPECT_EQ(crate->lightmaps[2]->vertexCount, 0);
}

TEST_F(VertexPackfileTest, DestructionSaysHowLongItTook) {
  AddEntry(*Pack, 1, 0, {1});
  // The reset runs the destructor inside the capture. Only the words around the time are checked,
  // as the time itself varies.
  const std::string printed = Captured([&] { Pack.reset(); });
  EXPECT_NE(printed.find("Removing vertex packfile = "), std::string::npos) << printed;
  EXPECT_NE(printed.find(" sec."), std::string::npos) << printed;
}

}  // namespace
