// Terrain block lightmaps: which lights a block takes, where its samples lie, what each light
// adds (with the shadows of a hill), the file each block's image is saved to, and the terrain's
// computation of all or the marked blocks. Images are read in memory where the file is not the
// point.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/Console.h"
#include "platform/Platform.h"
#include "properties/MainFeel.h"
#include "render/Image.h"
#include "support/CapturedStderr.h"
#include "terrain/Terrain.h"
#include "terrain/TerrainLightmap.h"
#include "world/objects/LightObject.h"
#include "world/lightmaps/LightmapLights.h"
#include "world/WorldFixture.h"

namespace {

namespace fs = std::filesystem;

using test_support::Captured;

// A block whose normals are those of flat ground, and which notes every point of the surface the
// computation asks for, in order.
class CRecordingBlock : public CTerrainBlock {
 public:
  CRecordingBlock(CTerrain* terrain, int x, int z) : CTerrainBlock(terrain, x, z) {}
  Vector GetVertexNormal(int i, int j, float fx, float fz) const override {
    asked.push_back({i + fx, j + fz});
    return Vector(0, 1, 0, 0);
  }
  mutable std::vector<std::array<float, 2>> asked;  // cell coordinates along x and z
};

class TerrainLightmapTest : public test_support::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    Root = fs::path(Sys_GetUserFolder()) / ("scratch-TerrainLightmapTest-" + std::to_string(getpid()));
    fs::create_directories(Root / "vale.scene" / "Lightmaps");
    SetCurrentSceneFolder((Root / "vale.scene").string().c_str());
    Settings.Scene_ambient_color = Vector(0.2f, 0.3f, 0.4f, 0);
    Settings.Lightmap_shadowing = 1;
    Settings.Lightmap_terrain_shadowing = 0;
    Lamp = Templates.AddTemplate(OBJ_LIGHT | OBJ_POINT_LIGHT, "Lamp", nullptr);
    Sun = Templates.AddTemplate(OBJ_LIGHT | OBJ_DIRECTIONAL_LIGHT, "Sun", nullptr);
  }
  void TearDown() override {
    Manager->Terrain->ClearBlockSlots();
    SetCurrentSceneFolder("");
    WorldFixture::TearDown();
    std::error_code ignored;
    fs::remove_all(Root, ignored);
  }

  // A flat block at height 0 with every vertex holding its height, its slot's height box
  // gathered.
  CTerrainBlock& FlatBlock(int x, int z) {
    CTerrain& terrain = *Manager->Terrain;
    EXPECT_TRUE(terrain.CreateBlock(x, z));
    CTerrainBlock& block = *terrain.GetBlock(x, z);
    for (sTerrainCell& cell : block.Cells) cell.Flags = 2 << 3;
    terrain.UpdateBlockHeightBounds(x, z);
    return block;
  }
  // Block (0, 0) with a ridge 50 high along z from x 70 to 90.
  CTerrainBlock& RidgeBlock() {
    CTerrainBlock& block = FlatBlock(0, 0);
    for (int lx = 28; lx <= 36; ++lx)
      for (int lz = 0; lz < CTerrainBlock::kLattice; ++lz) block.Height(lx, lz) = 50;
    Manager->Terrain->UpdateBlockHeightBounds(0, 0);
    return block;
  }
  // A static lamp with a linear falloff from start to end.
  CPointLightObject* MakeLamp(const Vector& at, float start, float end,
                              const Vector& colour = Vector(0.5f, 0.5f, 0.5f, 1)) {
    auto* lamp = static_cast<CPointLightObject*>(Make(*Lamp));
    lamp->SetPosition(at);
    lamp->SetScale(Vector(start, end, 1, 1));
    lamp->Color = colour;
    lamp->Dynamic_light = 0;
    lamp->UpdateProperties();
    return lamp;
  }
  std::vector<float> Pixels(CTerrainBlock& block, int size) {
    std::vector<float> pixels;
    if (!block.Lightmap) block.Lightmap = new CTerrainLightmap(block.bx, block.bz);
    EXPECT_TRUE(block.Lightmap->ComputePixels(block, size, pixels));
    EXPECT_EQ(pixels.size(), size_t(4 * size * size));
    return pixels;
  }
  // Channel c of the pixel whose row runs along z and column along x.
  static float At(const std::vector<float>& pixels, int size, int column, int row, int c = 0) {
    return pixels[4 * (size_t(row) * size_t(size) + size_t(column)) + size_t(c)];
  }

  fs::path Root;
  CBaseTemplate* Lamp = nullptr;
  CBaseTemplate* Sun = nullptr;
};

TEST_F(TerrainLightmapTest, WithoutStaticLightsEveryPixelIsTheAmbientColour) {
  CTerrainBlock& block = FlatBlock(3, 4);
  // A dynamic lamp and a switched-off one, both on the ground's middle.
  CPointLightObject* dynamic = MakeLamp(Vector(560, 5, 720, 1), 100, 200);
  dynamic->Dynamic_light = 1;
  dynamic->UpdateProperties();
  MakeLamp(Vector(560, 5, 720, 1), 100, 200)->Enable(false);
  const std::vector<float> pixels = Pixels(block, 8);
  const float ambient[4] = {0.2f, 0.3f, 0.4f, 0};
  for (size_t p = 0; p < pixels.size(); ++p) ASSERT_FLOAT_EQ(pixels[p], ambient[p % 4]) << p / 4;
}

TEST_F(TerrainLightmapTest, ALightIsUsedFromOneThirtySixthOfItsStrengthAtTheBlocksDistance) {
  CTerrainBlock& block = FlatBlock(0, 0);
  const CBoundingBox& box = block.Slot->HeightBox;
  const CVector3 centre = box.GetCenter();
  const float radius = box.GetBoundingSphereRadius();
  // Linear falloff from 1 to 101: strength (101 - d) / 100, so 0.02 at 99 and 0.03 at 98.
  CPointLightObject* faint = MakeLamp(Vector(centre.x, centre.y + radius + 99, centre.z, 1), 1, 101);
  EXPECT_TRUE(SelectLights(block).empty());
  faint->SetPosition(Vector(centre.x, centre.y + radius + 98, centre.z, 1));
  const std::vector<CLightObject*> used = SelectLights(block);
  ASSERT_EQ(used.size(), 1u);
  EXPECT_EQ(used[0], faint);
}

TEST_F(TerrainLightmapTest, SamplesRunFromBorderToBorderAtTwiceTheSize) {
  CTerrain& terrain = *Manager->Terrain;
  CRecordingBlock block(&terrain, 2, 5);
  for (int lx = 0; lx < CTerrainBlock::kLattice; ++lx)
    for (int lz = 0; lz < CTerrainBlock::kLattice; ++lz) block.Height(lx, lz) = float(lx + lz);
  CTerrainLightmap lightmap(2, 5);
  std::vector<float> pixels;
  ASSERT_TRUE(lightmap.ComputePixels(block, 128, pixels));
  ASSERT_EQ(block.asked.size(), 256u * 256u);
  // Row by row (z), then along the row (x); the last sample of each is cell 15 at fraction 1.
  const std::array<float, 2> first = block.asked.front(), last = block.asked.back();
  EXPECT_FLOAT_EQ(first[0], 0);
  EXPECT_FLOAT_EQ(first[1], 0);
  EXPECT_FLOAT_EQ(last[0], 16);
  EXPECT_FLOAT_EQ(last[1], 16);
  EXPECT_FLOAT_EQ(block.asked[255][0], 16) << "the first row's last sample";
  EXPECT_FLOAT_EQ(block.asked[255][1], 0);
  EXPECT_NEAR(block.asked[256 * 51 + 17][0], 17 * 16.0f / 255, 1e-5f);
  EXPECT_NEAR(block.asked[256 * 51 + 17][1], 51 * 16.0f / 255, 1e-5f);
  // Cell 15 at fraction 1 is the block's far corner, on its border.
  const Vector corner = block.GetCellSurfacePoint(15, 15, 1, 1);
  EXPECT_FLOAT_EQ(corner.x, 3 * 160.0f);
  EXPECT_FLOAT_EQ(corner.z, 6 * 160.0f);
  EXPECT_FLOAT_EQ(corner.y, 128) << "the height of lattice vertex (64, 64)";
}

TEST_F(TerrainLightmapTest, ALightAddsItsColourAndSpecularShareNegativeColoursDarkenAndSumsClamp) {
  CTerrainBlock& block = FlatBlock(0, 0);
  // Straight above the middle, its falloff starting beyond the block: every sample gets the
  // cosine of its angle to the light.
  CPointLightObject* lamp =
      MakeLamp(Vector(80, 100, 80, 1), 500, 600, Vector(0.5f, 0.25f, -0.1f, 1));
  lamp->Lightmap_specular_color = 51;
  const int size = 16;
  std::vector<float> pixels = Pixels(block, size);
  // The four samples of the middle pixels lie about 5 units from the middle: cosine near 1.
  const float middle[4] = {At(pixels, size, 8, 8, 0), At(pixels, size, 8, 8, 1),
                           At(pixels, size, 8, 8, 2), At(pixels, size, 8, 8, 3)};
  EXPECT_NEAR(middle[0], 0.2f + 0.5f, 0.01f);
  EXPECT_NEAR(middle[1], 0.3f + 0.25f, 0.01f);
  EXPECT_NEAR(middle[2], 0.4f - 0.1f, 0.01f) << "a negative colour darkens";
  EXPECT_NEAR(middle[3], 0.2f, 0.01f) << "the specular share, 51 / 255";
  // A corner sample is 113 units off at 100 below: cosine 100 / 151.
  const float cosine = 100 / std::sqrt(80.0f * 80 + 80 * 80 + 100 * 100);
  EXPECT_NEAR(At(pixels, size, 0, 0, 0), 0.2f + 0.5f * cosine, 0.02f);

  lamp->Color = Vector(4, -4, 0, 1);
  lamp->UpdateProperties();
  pixels = Pixels(block, size);
  EXPECT_FLOAT_EQ(At(pixels, size, 8, 8, 0), 1) << "clamped to 1";
  EXPECT_FLOAT_EQ(At(pixels, size, 8, 8, 1), 0) << "clamped to 0";
}

TEST_F(TerrainLightmapTest, AHillShadowsTheGroundBehindItOnlyForALightThatCastsShadows) {
  CTerrainBlock& block = RidgeBlock();
  Settings.Lightmap_terrain_shadowing = 1;
  CPointLightObject* lamp = MakeLamp(Vector(-20, 40, 80, 1), 500, 600);
  const int size = 16;
  // Pixel column 13 is x 130 or so, behind the ridge; column 3 is x 30, before it.
  std::vector<float> shadowed = Pixels(block, size);
  EXPECT_NEAR(At(shadowed, size, 13, 8), 0.2f, 1e-4f) << "the ambient colour alone";
  EXPECT_GT(At(shadowed, size, 3, 8), 0.4f);
  lamp->Cast_shadows = 0;
  const std::vector<float> open = Pixels(block, size);
  EXPECT_GT(At(open, size, 13, 8), 0.3f) << "lit through the hill";
  EXPECT_FLOAT_EQ(At(open, size, 3, 8), At(shadowed, size, 3, 8));
  // Without the scene's ground shadows the hill casts none either.
  lamp->Cast_shadows = 1;
  Settings.Lightmap_terrain_shadowing = 0;
  EXPECT_FLOAT_EQ(At(Pixels(block, size), size, 13, 8), At(open, size, 13, 8));
}

// Riverside's ground as the build makes it, under the scene's static sun in the south-west: the
// west hill's flank that faces the sun is lit well above the bank that falls away from it to the
// river, which keeps the ambient light and little more.
TEST_F(TerrainLightmapTest, RiversidesGroundIsBrighterWhereItFacesTheSun) {
  const char* game = std::getenv("DUNVARROW_GAME");
  ASSERT_NE(game, nullptr);
  const fs::path file =
      fs::path(game).parent_path() / "data" / "scenes" / "riverside.scene" / "terrain.data";
  std::ifstream in(file, std::ios::binary);
  ASSERT_TRUE(in) << file << ": the build makes it";
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
  CTerrain& terrain = *Manager->Terrain;
  ASSERT_GT(terrain.ReadDataFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()),
                                       bytes.size(), {}),
            0);
  CTerrainBlock* hill = terrain.GetBlock(24, 25);  // x 3840 to 4000, z 4000 to 4160
  ASSERT_NE(hill, nullptr);
  terrain.UpdateBlockHeightBounds(24, 25);
  Settings.Lightmap_terrain_shadowing = 1;
  Settings.Scene_ambient_color = Vector(0.25f, 0.25f, 0.3f, 1);
  auto* sun = static_cast<CLightObject*>(Make(*Sun));
  ASSERT_NE(sun, nullptr);
  sun->SetPosition(Vector(3700, 300, 3900, 1));  // as in the scene: 43 degrees up
  sun->Color = Vector(0.85f, 0.8f, 0.7f, 1);
  sun->Dynamic_light = 0;
  sun->UpdateProperties();
  const int size = 32;
  const std::vector<float> pixels = Pixels(*hill, size);
  // Red, green and blue of the pixel at world x on the row of z 4080.
  auto brightness = [&](float x) {
    const int column = int((x - 24 * 160.0f) / 160 * size);
    const int row = int((4080 - 25 * 160.0f) / 160 * size);
    EXPECT_TRUE(column >= 0 && column < size) << x;
    return At(pixels, size, column, row, 0) + At(pixels, size, column, row, 1) +
           At(pixels, size, column, row, 2);
  };
  const float sunny = brightness(3845), bank = brightness(3900);
  EXPECT_GT(sunny, bank + 0.5f) << "sunny " << sunny << ", bank " << bank;
  EXPECT_GE(bank, 0.8f - 1e-4f) << "never below the ambient light";
}

// ---------------------------------------------------------------------------------------------
// Files

TEST_F(TerrainLightmapTest, BlockFilesNameEachNumberTwoCharactersWide) {
  const std::string folder = (Root / "vale.scene").string() + "\\Lightmaps\\";
  EXPECT_EQ(CTerrainLightmap(7, 45).GetFileName(), folder + "terrain. 7.45.tga");
  EXPECT_EQ(CTerrainLightmap(17, 45).GetFileName(), folder + "terrain.17.45.tga");
  EXPECT_EQ(CTerrainLightmap(3, 4).GetFileName(), folder + "terrain. 3. 4.tga");
}

TEST_F(TerrainLightmapTest, ComputeSavesTheImageAndSaysWhenItCouldNot) {
  CTerrainBlock& block = FlatBlock(7, 45);
  block.PrepareForClient();
  ASSERT_NE(block.Lightmap, nullptr);
  EXPECT_TRUE(block.Lightmap->Compute(block, 16));
  CImage image;
  ASSERT_TRUE(image.LoadTGA(block.Lightmap->GetFileName().c_str()));
  EXPECT_EQ(image.Width, 16);
  EXPECT_EQ(image.Height, 16);
  EXPECT_EQ(image.GetPixel(5, 5) & 0xFFFFFFu, 0x664C33u) << "the ambient colour, R G B";
  EXPECT_TRUE(fs::exists(Root / "vale.scene" / "Lightmaps" / "terrain. 7.45.tga"));

  // A file where the folder should be: the image cannot be written, and the caller hears of it.
  fs::remove_all(Root / "vale.scene" / "Lightmaps");
  std::ofstream(Root / "vale.scene" / "Lightmaps") << "x";
  std::string printed = Captured([&] { EXPECT_FALSE(block.Lightmap->Compute(block, 16)); });
  EXPECT_NE(printed.find("Couldn't write texture"), std::string::npos) << printed;
  // No scene folder at all: nothing is computed.
  SetCurrentSceneFolder("");
  printed = Captured([&] { EXPECT_FALSE(block.Lightmap->Compute(block, 16)); });
  EXPECT_NE(printed.find("no lightmaps folder"), std::string::npos) << printed;
}

TEST_F(TerrainLightmapTest, TheTerrainComputesEveryBlockOrTheMarkedOnes) {
  for (int x : {1, 2, 3}) FlatBlock(x, 9);
  const fs::path folder = Root / "vale.scene" / "Lightmaps";
  Manager->Terrain->GetBlockSlot(2, 9)->Mark = true;
  Manager->Terrain->ComputeLightmaps(true);
  EXPECT_TRUE(fs::exists(folder / "terrain. 2. 9.tga"));
  EXPECT_FALSE(fs::exists(folder / "terrain. 1. 9.tga"));
  EXPECT_FALSE(fs::exists(folder / "terrain. 3. 9.tga"));
  Manager->Terrain->ComputeLightmaps(false);
  for (const char* name : {"terrain. 1. 9.tga", "terrain. 2. 9.tga", "terrain. 3. 9.tga"})
    EXPECT_TRUE(fs::exists(folder / name)) << name;
  CImage image;
  ASSERT_TRUE(image.LoadTGA((folder / "terrain. 3. 9.tga").string().c_str()));
  EXPECT_EQ(image.Width, CTerrainLightmap::kSize);
}

}  // namespace
