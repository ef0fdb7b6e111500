// The lightmap image: the shadow test of the lightmap computation against lightmapped meshes and
// the ground, and saving a computed image.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "mesh/MeshModel.h"
#include "properties/MainFeel.h"
#include "support/TestFolder.h"
#include "terrain/LightmapImage.h"
#include "terrain/TerrainLightmap.h"
#include "world/objects/LightObject.h"
#include "world/lightmaps/LightmapLights.h"
#include "world/objects/MeshObject.h"
#include "world/WorldFixture.h"

namespace {

namespace fs = std::filesystem;

// A lightmapped mesh of one square, 20 x 20 in its own x and z at height 5, centred on its own
// origin. It counts how often the shadow test asks whether it takes part.
class CCountingMesh : public CMeshObject {
 public:
  // Four corners and two triangles that share the diagonal from the first corner to the third.
  // With the origin at (20, 0, 20) the square covers x 10 to 30 and z 10 to 30 at height 5.
  CCountingMesh() {
    const float corners[4][2] = {{-10, -10}, {10, -10}, {10, 10}, {-10, 10}};
    for (const auto& c : corners) {
      sMeshVertex vertex;
      vertex.position[0] = c[0];
      vertex.position[1] = 5;
      vertex.position[2] = c[1];
      Model.vertices.push_back(vertex);
    }
    Model.triangles = {0, 1, 2, 0, 2, 3};
    Model.ComputeBounds(nullptr, Model.bounds);
    // Both boxes come from the same still corners, so a test against either of them gives the same
    // answer.
    Model.animatedBounds = Model.bounds;
  }
  void Draw(int pass) override {}
  CMeshModel* GetCurrentMesh() const override { return &Model; }
  bool UsesLightmap() const override {
    ++Asked;
    return true;
  }

  // Both members are mutable because the const overrides above hand out a writable model and raise
  // the count.
  mutable CMeshModel Model;
  mutable int Asked = 0;
};

// Makes the world's object factory produce CCountingMesh. The cast in Occluder rests on this, so
// CreateObject must keep returning that type, bound to its template.
class CCountingMeshTemplate : public test_support::CFakeTemplate {
 public:
  CCountingMeshTemplate() : CFakeTemplate("Occluder") {}
  CBaseObject* CreateObject() override {
    auto* object = new CCountingMesh;
    object->BindTemplate(this);
    return object;
  }
};

class CTestLightmap : public CLightmapImage {
 public:
  std::string GetFileName() const override { return Name; }
  std::string Name;
};

class LightmapShadowTest : public test_support::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    Templates.PutTemplate(Occluders, -1);
    // Mesh shadows on and ground shadows off is the starting point. A test about the ground has to
    // switch the second on itself.
    Settings.Lightmap_shadowing = 1;
    Settings.Lightmap_terrain_shadowing = 0;
  }
  void TearDown() override {
    // The light is a member of the fixture and outlives the base class's TearDown, so its list
    // lets go of the meshes before the world is taken down.
    Light.LightmapOccluders.Clear();
    WorldFixture::TearDown();
  }

  // An occluder placed with its origin at the position.
  CCountingMesh* Occluder(const Vector& position) {
    auto* mesh = static_cast<CCountingMesh*>(Make(*Occluders));
    // A function that returns a value cannot use ASSERT_NE, so a null mesh is reported here, left
    // unplaced and returned to the caller.
    EXPECT_NE(mesh, nullptr);
    if (mesh) mesh->SetPosition(position);
    return mesh;
  }

  // The ground of block (0, 0): flat at 0 with a ridge 50 high from x 70 to 90.
  void Ridge() {
    ASSERT_TRUE(Manager->Terrain->CreateBlock(0, 0));
    CTerrainBlock& block = *Manager->Terrain->GetBlock(0, 0);
    // Lattice points lie 2.5 apart: index 28 is x 70 and index 36 is x 90. The ground climbs from
    // 0 to 50 between indices 27 and 28, that is from x 67.5 to 70.
    for (int lx = 0; lx < CTerrainBlock::kLattice; ++lx)
      for (int lz = 0; lz < CTerrainBlock::kLattice; ++lz)
        block.Height(lx, lz) = lx >= 28 && lx <= 36 ? 50.0f : 0.0f;
    for (sTerrainCell& cell : block.Cells) cell.Flags = 2 << 3;  // every vertex holds a height
  }

  CCountingMeshTemplate* Occluders = new CCountingMeshTemplate;
  CPointLightObject Light;
  CTestLightmap Image;
};

// Each segment is first shown to be blocked with its switch on. Without that, the two false
// results at the end could come from badly chosen segments.
TEST_F(LightmapShadowTest, WithBothSceneSwitchesOffNothingShadows) {
  Ridge();
  CCountingMesh* roof = Occluder(Vector(20, 0, 20, 1));
  Light.LightmapOccluders.Add(roof);
  // Straight up through the middle of the roof, which it meets at height 5.
  const Vector under(20, 0, 20, 1), above(20, 100, 20, 1);
  // Runs along z 80, clear of the roof. At x 70 it is about 4.8 high and at x 90 about 6.3, far
  // below the ridge's 50.
  const Vector valley(20, 1, 80, 1), beyond(140, 10, 80, 1);
  EXPECT_TRUE(IsSegmentOccluded(Image, under, above, &Light, nullptr, 0)) << "the roof";
  // Forgets the roof as last occluder, so the next answer starts from the light's list.
  Image.DetachObject();
  Settings.Lightmap_terrain_shadowing = 1;
  EXPECT_TRUE(IsSegmentOccluded(Image, valley, beyond, &Light, nullptr, 0)) << "the ridge";
  Settings.Lightmap_shadowing = 0;
  Settings.Lightmap_terrain_shadowing = 0;
  EXPECT_FALSE(IsSegmentOccluded(Image, under, above, &Light, nullptr, 0));
  EXPECT_FALSE(IsSegmentOccluded(Image, valley, beyond, &Light, nullptr, 0));
  // One question for each of the two calls made while Lightmap_shadowing was 1, and none for the
  // last two.
  EXPECT_EQ(roof->Asked, 2) << "not asked with mesh shadows off";
}

TEST_F(LightmapShadowTest, TheGroundShadowsWhatLiesBehindAHill) {
  Ridge();
  Settings.Lightmap_shadowing = 0;
  Settings.Lightmap_terrain_shadowing = 1;
  const Vector valley(20, 1, 80, 1);
  EXPECT_TRUE(IsSegmentOccluded(Image, valley, Vector(140, 10, 80, 1), &Light, nullptr, 0));
  // This segment is already about 84 high at x 70, so it clears the ridge.
  EXPECT_FALSE(IsSegmentOccluded(Image, valley, Vector(140, 200, 80, 1), &Light, nullptr, 0))
      << "a light high enough to shine over the ridge";
  // A light lying exactly on the ground: the segment meets the ground at its end alone.
  const Vector raised(10, 20, 20, 1);
  EXPECT_FALSE(IsSegmentOccluded(Image, raised, Vector(50, 0, 20, 1), &Light, nullptr, 0));
  // Dropping from 20 to -1 over 40 units, the segment goes through the ground near x 48, before
  // its end.
  EXPECT_TRUE(IsSegmentOccluded(Image, raised, Vector(50, -1, 20, 1), &Light, nullptr, 0))
      << "one below it is shadowed";
}

TEST_F(LightmapShadowTest, TheLastOccluderIsTriedBeforeTheLightsList) {
  CCountingMesh* aside = Occluder(Vector(500, 0, 500, 1));
  CCountingMesh* roof = Occluder(Vector(20, 0, 20, 1));
  // The far mesh goes in first, so a scan of the list has to ask it before it reaches the roof.
  // Its count therefore tells how often the list was scanned.
  Light.LightmapOccluders.Add(aside);
  Light.LightmapOccluders.Add(roof);
  const Vector above(20, 100, 20, 1);
  EXPECT_TRUE(IsSegmentOccluded(Image, Vector(20, 0, 20, 1), above, &Light, nullptr, 0));
  EXPECT_EQ(Image.LastOccluder, roof);
  EXPECT_EQ(aside->Asked, 1);
  // A different start that still passes under the roof: at height 5 it is near (24.75, 21.9),
  // inside the square. The remembered roof answers without the list.
  EXPECT_TRUE(IsSegmentOccluded(Image, Vector(25, 0, 22, 1), above, &Light, nullptr, 0));
  EXPECT_EQ(aside->Asked, 1) << "the list was not scanned again";
  EXPECT_EQ(roof->Asked, 2);
  // A segment the last occluder misses goes on to the list.
  EXPECT_FALSE(IsSegmentOccluded(Image, Vector(200, 0, 20, 1), Vector(200, 100, 20, 1), &Light,
                                       nullptr, 0));
  EXPECT_EQ(aside->Asked, 2);
  Image.DetachObject();
  EXPECT_EQ(Image.LastOccluder, nullptr);
}

TEST_F(LightmapShadowTest, EachOccluderIsTestedInItsOwnSpace) {
  // The same square moved 100 to the side: a segment through its own-space position misses.
  CCountingMesh* moved = Occluder(Vector(120, 0, 20, 1));
  // The square now covers x 110 to 130. In its own space the first segment runs at x -100 and the
  // second at x 0.
  Light.LightmapOccluders.Add(moved);
  EXPECT_FALSE(IsSegmentOccluded(Image, Vector(20, 0, 20, 1), Vector(20, 100, 20, 1), &Light,
                                       nullptr, 0));
  // Without the move into own space x 120 would lie outside the square's -10 to 10, so this hit
  // depends on the mesh's position.
  EXPECT_TRUE(IsSegmentOccluded(Image, Vector(120, 0, 20, 1), Vector(120, 100, 20, 1), &Light,
                                      nullptr, 0));
}

TEST_F(LightmapShadowTest, ADeletedLastOccluderIsPassedOver) {
  CCountingMesh* roof = Occluder(Vector(20, 0, 20, 1));
  Light.LightmapOccluders.Add(roof);
  ASSERT_TRUE(IsSegmentOccluded(Image, Vector(20, 0, 20, 1), Vector(20, 100, 20, 1), &Light,
                                      nullptr, 0));
  // The test means something only if the image still remembers the roof when it is deleted.
  ASSERT_EQ(Image.LastOccluder, roof);
  // With the list emptied first, the remembered occluder is the one way left to reach the deleted
  // mesh. The segment below is the one that was blocked before.
  Light.LightmapOccluders.Clear();
  Manager->DeleteObject(roof);
  // Reading the freed object would be caught by the address checker.
  EXPECT_FALSE(IsSegmentOccluded(Image, Vector(20, 0, 20, 1), Vector(20, 100, 20, 1), &Light,
                                       nullptr, 0));
}

// ---------------------------------------------------------------------------------------------
// Saving

class LightmapBakeTest : public testing::Test {
 protected:
  // Each test writes into a folder of its own, which TearDown removes with everything in it.
  void SetUp() override {
    Folder = test_support::UniqueTestFolder("dunvarrow-lightmaps");
    fs::create_directories(Folder);
    Image.Name = (Folder / "baked.tga").string();
  }
  void TearDown() override { fs::remove_all(Folder); }

  fs::path Folder;
  CTestLightmap Image;
};

TEST_F(LightmapBakeTest, AComputedImageIsSavedAsA32BitTgaOfClampedValues) {
  std::vector<float> pixels(4 * 4 * 4);
  // The 64 values rise from -0.3 to 1.275. Those before index 12 are below 0 and those after index
  // 52 above 1, so both ends of the clamp are reached.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = float(i) / 40.0f - 0.3f;
  ASSERT_TRUE(Image.Bake(pixels.data(), 4));
  std::ifstream in(Image.Name, std::ios::binary);
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  // The TGA header takes 18 bytes and the 4 x 4 pixels of four bytes take 64. The checks below
  // index the vector directly and need this length.
  ASSERT_GE(file.size(), 18u + 64u);
  EXPECT_EQ(file[2], 2) << "true colour";
  // Width and height are stored low byte first.
  EXPECT_EQ(file[12] | file[13] << 8, 4);
  EXPECT_EQ(file[14] | file[15] << 8, 4);
  EXPECT_EQ(file[16], 32);
  // Byte 0 is the length of an identification field that stands between the header and the pixels.
  const size_t start = 18 + file[0];
  // TGA keeps B G R A; every value clamped to 0..1 and scaled to 255.
  for (int p = 0; p < 16; ++p) {
    // Maps the file's channel to the input's. For pixel 5 and channel 0 (blue) the input index is
    // 22, the value 0.25 and the expected byte 63; the tolerance of 1 admits rounding as well as
    // cutting off. Pixel p of the file is pixel p of the input, so the rows must keep their order.
    const int order[4] = {2, 1, 0, 3};
    for (int c = 0; c < 4; ++c) {
      const float v = float(p * 4 + order[c]) / 40.0f - 0.3f;
      const int expected = v <= 0 ? 0 : v >= 1 ? 255 : int(v * 255.0f);
      ASSERT_NEAR(file[start + size_t(p) * 4 + size_t(c)], expected, 1) << p << " " << c;
    }
  }
  EXPECT_EQ(Image.GLTexture, 0u) << "the texture is not touched";
}

TEST_F(LightmapBakeTest, AnImageThatCannotBeWrittenSaysSo) {
  // A file stands where the folder should be.
  std::ofstream(Folder / "taken") << "x";
  Image.Name = (Folder / "taken" / "baked.tga").string();
  std::vector<float> pixels(4 * 4 * 4, 0.5f);
  // The capture ends before the log is checked, so a failed check can still print its message.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(Image.Bake(pixels.data(), 4));
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("Couldn't write texture"), std::string::npos) << log;
}

}  // namespace
