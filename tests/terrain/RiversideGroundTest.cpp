// Riverside's ground as the game draws it: the demo's blocks and terrain textures, prepared and
// started as the game does, drawn from a fixed camera through the terrain's block walk, the water
// walk and the render queue.
#include <GL/gl.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "core/TextReader.h"
#include "platform/Platform.h"
#include "properties/MainFeel.h"
#include "properties/SceneMainFeel.h"
#include "render/Camera.h"
#include "render/GLProjection.h"
#include "render/NRAEffects.h"
#include "render/RenderQueue.h"
#include "render/RenderShader.h"
#include "support/GLReadBack.h"
#include "support/TextureManagerFixture.h"
#include "terrain/Terrain.h"

namespace {

namespace fs = std::filesystem;
using test_support::Pixel;
using test_support::ReadPixel;

// A white dummy texture: the blocks' lightmaps (no lightmap pak is loaded) add full light.
class RiversideGroundTest : public test_support::TextureManagerFixture {
 protected:
  RiversideGroundTest() : TextureManagerFixture(0xFFFFFF) {}

  void SetUp() override {
    TextureManagerFixture::SetUp();
    if (HasFatalFailure()) return;
    const char* game = std::getenv("DUNVARROW_GAME");
    ASSERT_NE(game, nullptr);
    const fs::path data = fs::path(game).parent_path() / "data";
    const fs::path terrainTextures = Sys_ResolvePath(Manager.GetCategoryFolder(2).c_str());
    fs::create_directories(terrainTextures);
    for (const char* name : {"grass.tga", "sand.tga", "riverbed.tga", "rock.tga", "water.tga"}) {
      ASSERT_TRUE(fs::exists(data / "terrain textures" / name)) << "the build makes " << name;
      fs::copy_file(data / "terrain textures" / name, terrainTextures / name,
                    fs::copy_options::overwrite_existing);
    }
    const std::string dataPath =
        gMainFeel->GetScenesDirectory() + std::string("\\riverside.scene\\terrain.data");
    const fs::path local = Sys_ResolvePath(dataPath.c_str());
    fs::create_directories(local.parent_path());
    fs::copy_file(data / "scenes" / "riverside.scene" / "terrain.data", local,
                  fs::copy_options::overwrite_existing);

    // The texture list that numbers the cells of this "terrain.data": the built scene's, which
    // the lightmap step saved together with it.
    std::ifstream in((data / "scenes" / "riverside.scene" / "scene.sce").string(),
                     std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    SceneText = text.str();
    const std::string& scene = SceneText;
    const size_t at = scene.find("\nterrain\n");
    ASSERT_NE(at, std::string::npos);
    const std::string list = scene.substr(at + 9);
    CTextReader reader(list);
    std::vector<int> table;
    ASSERT_EQ(Terrain->ReadTextureListAndData(reader, dataPath.c_str(), &table), 5);

    // As the game loads and starts: the blocks' height boxes, textures and lightmaps for the
    // client, then the render data.
    for (int x = 0; x < CTerrain::kGridSize; ++x) {
      for (int z = 0; z < CTerrain::kGridSize; ++z) Terrain->UpdateBlockHeightBounds(x, z);
    }
    Terrain->InitBlocksForClient();
    Terrain->BeginGame();
    SavedCamera = gMainCamera;
    gMainCamera = &Camera;
    testing::internal::CaptureStderr();
    gNRAEffects.Allocate(20000, 200);
    testing::internal::GetCapturedStderr();
  }

  void TearDown() override {
    const int32_t saved = gRenderDrawFilter;
    gRenderDrawFilter |= DRAW_FILTER_QUEUE;
    gRenderQueue.Flush(0);
    gRenderDrawFilter = saved;
    gNRAEffects.Free();
    gMainCamera = SavedCamera;
    // The blocks give their textures back while the context and the manager are there.
    testing::internal::CaptureStderr();
    Terrain.reset();
    testing::internal::GetCapturedStderr();
    TextureManagerFixture::TearDown();
  }

  // Straight down from 300 above block (24, 24), 160 units wide at height 0: window column c
  // shows x = 3840 + 2.5 c, row r shows z = 4000 - 2.5 r.
  void LookDown() {
    Camera.GetPositionRef()[0] = 3920;
    Camera.GetPositionRef()[1] = 300;
    Camera.GetPositionRef()[2] = 3920;
    glViewport(0, 0, 64, 64);
    GLSetFrustumProjection(-80 / 300.0f, 80 / 300.0f, -80 / 300.0f, 80 / 300.0f, 1, 2000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(90, 1, 0, 0);
    glTranslatef(-3920, -300, -3920);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }

  // A number of the scene text's "Current scene" settings.
  float SceneSetting(const char* name) const {
    const size_t at = SceneText.find(std::string("\n    ") + name + " ");
    EXPECT_NE(at, std::string::npos) << name;
    return at == std::string::npos ? 0.0f : std::stof(SceneText.substr(at + std::strlen(name) + 6));
  }

  // The pixel over the river's centre line (column 36, row 32) after the ground and, when asked,
  // the water are drawn from above.
  Pixel RiverPixel(bool water) {
    LookDown();
    Terrain->DrawBlocks(10);
    if (water) Terrain->DrawBlocksArrays(10);
    gRenderQueue.Invalidate();
    gRenderQueue.Flush(0);
    gNRAEffects.ResetFrame();
    return ReadPixel(int((3930 - 3840) / 2.5f), 32);
  }

  std::unique_ptr<CTerrain> Terrain = std::make_unique<CTerrain>();
  CCamera Camera{64, 64};
  std::string SceneText;

 private:
  CCamera* SavedCamera = nullptr;
};

TEST_F(RiversideGroundTest, TheGameGroundMatchesTheTexturesUnderFullLightAndWaterBlendsOverTheRiver) {
  CTerrainBlock* block = Terrain->GetBlock(24, 24);
  ASSERT_NE(block, nullptr);
  ASSERT_NE(block->RenderShaders, nullptr);
  ASSERT_TRUE(block->HasWater);

  // The reference: the editor's multi-texture preview computes the same lightmap plus lighting
  // times tile texture in immediate mode, over the cells' corners.
  LookDown();
  Terrain->DrawBlocks(7);
  Pixel reference[64][64];
  for (int r = 0; r < 64; ++r) {
    for (int c = 0; c < 64; ++c) reference[r][c] = ReadPixel(c, r);
  }

  LookDown();
  Terrain->DrawBlocks(10);
  ASSERT_GT(gRenderQueue.Count(), 0);
  gRenderQueue.Invalidate();
  gRenderQueue.Flush(0);
  gNRAEffects.ResetFrame();
  // Dry ground west of the river, away from any cell edge where the two drawings may pick
  // different texels.
  int compared = 0;
  for (int c = 2; c < 12; c += 3) {
    for (int r = 6; r < 60; r += 7) {
      const float x = 3840 + 2.5f * c, z = 4000 - 2.5f * r;
      if (std::abs(x - (3930 + 8 * std::sin((z - 3840) / 80))) < 40) continue;
      EXPECT_TRUE(test_support::PixelNear(ReadPixel(c, r), reference[r][c], 2))
          << "column " << c << " row " << r;
      ++compared;
    }
  }
  EXPECT_GT(compared, 10);

  // With the water: the river's cells show the water blended over the riverbed, the dry ground
  // stays.
  LookDown();
  Terrain->DrawBlocks(10);
  Terrain->DrawBlocksArrays(10);
  gRenderQueue.Invalidate();
  gRenderQueue.Flush(0);
  gNRAEffects.ResetFrame();
  const int river = int((3930 - 3840) / 2.5f);  // column 36 on the river's centre line
  const Pixel bed = reference[32][river];
  const Pixel water = ReadPixel(river, 32);
  EXPECT_FALSE(test_support::PixelNear(water, bed, 6)) << "the river shows its water";
  EXPECT_GT(water[2] - water[0], bed[2] - bed[0]) << "bluer than the riverbed";
  EXPECT_TRUE(test_support::PixelNear(ReadPixel(4, 32), reference[32][4], 2));
}

// Under the level's own water settings and texture, the river seen from above is mostly water:
// its centre lies nearer the colour of opaque water than that of the bare riverbed.
TEST_F(RiversideGroundTest, TheRiverSeenFromAboveShowsMostlyWaterUnderTheLevelsSettings) {
  CSceneMainFeel settings;
  settings.Water_alpha_scale = SceneSetting("Water_alpha_scale");
  settings.Water_alpha_bias = SceneSetting("Water_alpha_bias");
  CSceneMainFeel* saved = gSceneMainFeel;
  gSceneMainFeel = &settings;
  const Pixel bed = RiverPixel(false);
  const Pixel shown = RiverPixel(true);
  settings.Water_alpha_scale = 0;
  settings.Water_alpha_bias = 255;
  const Pixel opaque = RiverPixel(true);
  gSceneMainFeel = saved;

  auto distance = [](const Pixel& a, const Pixel& b) {
    int sum = 0;
    for (int k = 0; k < 3; ++k) sum += (a[k] - b[k]) * (a[k] - b[k]);
    return std::sqrt(float(sum));
  };
  ASSERT_GT(distance(opaque, bed), 60) << "the water's colour stands apart from the riverbed's";
  EXPECT_LT(distance(shown, opaque), distance(shown, bed))
      << "shown " << int(shown[0]) << " " << int(shown[1]) << " " << int(shown[2]) << ", water "
      << int(opaque[0]) << " " << int(opaque[1]) << " " << int(opaque[2]) << ", bed "
      << int(bed[0]) << " " << int(bed[1]) << " " << int(bed[2]);
}

}  // namespace
