// The demo's lightmaps in the packed game: the Toll House loads its lightmap pak from the
// lightmaps archive, and its hall wall shows the light of the lamp that lit it, brighter near the
// lamp than far from it; Riverside's ground shows its static sun, the west hill's sunny flank
// brighter than the flank that turns away from it.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/DemoGameFixture.h"
#include "app/Game.h"
#include "app/MainWindow.h"
#include "app/SceneLoader.h"
#include "core/Console.h"
#include "render/Camera.h"
#include "render/control/GameControl.h"
#include "render/RenderQueue.h"
#include "render/RenderState.h"
#include "render/TextureManager.h"
#include "support/GLReadBack.h"
#include "terrain/Terrain.h"
#include "terrain/TerrainLightmap.h"
#include "world/objects/MeshObject.h"
#include "world/manager/ObjectManager.h"

namespace {

class DemoLightmapsTest : public test_support::DemoGameFixture {
 protected:
  const char* FolderPrefix() const override { return "dunvarrow-demo-lightmaps"; }
};

int Brightness(const test_support::Pixel& p) { return p[0] + p[1] + p[2]; }

TEST_F(DemoLightmapsTest, TheTollHouseWallShowsItsLampInItsLightmap) {
  ASSERT_EQ(CConsole::GetStartMode(), 2);
  gSceneLoader.SwitchLevel("tollhouse", "arrival", false);
  for (int pass = 0; pass < 20 && gSceneLoader.Mode != 0; ++pass)
    ASSERT_TRUE(RunMainLoopPass(&exitCode));
  ASSERT_TRUE(RunMainLoopPass(&exitCode));
  ASSERT_NE(gObjectManager, nullptr);
  EXPECT_GT(gObjectManager->LightmapDataSize, 0) << "the pak came from the lightmaps archive";
  EXPECT_EQ(gObjectManager->FindObjectByName("wall_lamp"), nullptr)
      << "a baked light leaves with the game start";
  auto* wall = dynamic_cast<CMeshObject*>(gObjectManager->FindObjectByName("hall_north_wall"));
  ASSERT_NE(wall, nullptr);
  ASSERT_NE(wall->GetDrawnLightmap(), nullptr) << "the wall's lightmap was uploaded";
  ASSERT_NE(gMainCamera, nullptr);

  // Points on the wall's face towards the hall: by the lamp at its west end, and at its east end.
  const Vector nearLamp(5019, 2, 5028.8f, 1), farFromLamp(5025.5f, 2, 5028.8f, 1);
  auto project = [&](const Vector& point, int& x, int& y) {
    const Vector clip = gMainCamera->projectionMatrix * (gMainCamera->viewMatrix * point);
    x = int((clip.x / clip.w + 1) / 2 * float(gGame.displayWidth));
    y = int((clip.y / clip.w + 1) / 2 * float(gGame.displayHeight));
    return clip.w > 0 && x >= 0 && y >= 0 && x < gGame.displayWidth && y < gGame.displayHeight;
  };
  // The camera looks at the wall's middle from the hall; the yaw that puts it on the hall's side
  // is found by trying.
  bool seen = false;
  for (float yaw : {0.0f, 180.0f}) {
    gMainCamera->camPosition[0] = 5022;
    gMainCamera->camPosition[1] = 2;
    gMainCamera->camPosition[2] = 5029;
    gMainCamera->camRotation[0] = 0;
    gMainCamera->camRotation[1] = yaw;
    gMainCamera->BeginFrame();
    gMainCamera->ApplyProjection();
    gMainCamera->ApplyView();
    int nx = 0, ny = 0, fx = 0, fy = 0;
    if (!(gMainCamera->GetPosition().z < 5028) || !project(nearLamp, nx, ny) ||
        !project(farFromLamp, fx, fy)) {
      gMainCamera->EndFrame();
      continue;
    }
    seen = true;
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const bool queued = gInGameLighting;
    gInGameLighting = false;
    wall->Render(10, 0);
    gRenderQueue.Flush(0);
    gInGameLighting = queued;
    const test_support::Pixel bright = test_support::ReadPixel(nx, ny);
    const test_support::Pixel dim = test_support::ReadPixel(fx, fy);
    gMainCamera->EndFrame();
    EXPECT_GT(Brightness(bright), Brightness(dim) + 60)
        << "near (" << bright[0] << ", " << bright[1] << ", " << bright[2] << "), far ("
        << dim[0] << ", " << dim[1] << ", " << dim[2] << ")";
    EXPECT_GT(Brightness(dim), 0) << "the far end is drawn too";
    break;
  }
  EXPECT_TRUE(seen) << "the wall's two points lie in view from the hall";
}

// Riverside's ground from above in the packed game: its blocks' lightmaps come out of the
// lightmaps archive, and drawn alone on the ground (the view of the light the block was given),
// the west hill's flank that faces the static sun in the south-west reads brighter than the
// flank beyond its crest and than the bank that falls away to the river; the texture statistics
// count its lightmaps. The game's own frame
// adds the dynamic lights, which leave the hill at full light and so cannot tell the flanks apart.
TEST_F(DemoLightmapsTest, RiversidesHillIsBrighterOnItsSunnySide) {
  ASSERT_EQ(CConsole::GetStartMode(), 2);
  ASSERT_NE(gObjectManager, nullptr);
  ASSERT_NE(gObjectManager->Terrain, nullptr);
  EXPECT_GT(gObjectManager->LightmapDataSize, 0) << "the pak came from the lightmaps archive";
  // The texture statistics count the pak's lightmaps.
  ASSERT_NE(gTextureManager, nullptr);
  gTextureManager->ReportStatistics(0);
  gConsole->SendCode(27);
  float lightmapMB = -1;
  for (const sConsoleLine& line : gConsole->CopyLines())
    std::sscanf(line.text.c_str(), "Lightmaps size: %fMB", &lightmapMB);
  EXPECT_NEAR(lightmapMB, gObjectManager->LightmapDataSize * 0.000001, 0.006);
  EXPECT_GT(lightmapMB, 0);
  EXPECT_EQ(gObjectManager->FindObjectByName("static_sun"), nullptr)
      << "the baked sun leaves with the game start";
  CTerrain& terrain = *gObjectManager->Terrain;
  CTerrainBlock* hill = terrain.GetBlock(24, 25);  // x 3840 to 4000, z 4000 to 4160
  ASSERT_NE(hill, nullptr);
  ASSERT_NE(hill->Lightmap, nullptr);
  EXPECT_TRUE(hill->Lightmap->Uploaded) << "the block's lightmap came from the pak";
  ASSERT_NE(gMainCamera, nullptr);

  // The hill's crest runs north to south at x 3860.
  const float z = 4080;
  const Vector sunny(3846, terrain.GetHeightAt(3846, z), z, 1);
  const Vector beyond(3874, terrain.GetHeightAt(3874, z), z, 1);
  const Vector bank(3900, terrain.GetHeightAt(3900, z), z, 1);
  // A frame of the game looking straight down on the crest places the camera.
  gGame.Control->UseLockedCamera(CVector3(beyond.x, beyond.y, beyond.z), CVector3(-89, 0, 0), 60);
  gGame.Control->ApplyCamera(0);
  ASSERT_TRUE(RunMainLoopPass(&exitCode));
  gMainCamera->BeginFrame();
  gMainCamera->ApplyProjection();
  gMainCamera->ApplyView();
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  EXPECT_TRUE(hill->DrawPass(6)) << "the block is in view";
  // Red, green and blue summed over 7 x 7 pixels about each point; -1 off the window.
  std::vector<long> sums;
  for (const Vector* point : {&sunny, &beyond, &bank}) {
    const Vector clip = gMainCamera->projectionMatrix * (gMainCamera->viewMatrix * *point);
    const int x = int((clip.x / clip.w + 1) / 2 * float(gMainCamera->width));
    const int y = int((clip.y / clip.w + 1) / 2 * float(gMainCamera->height));
    long sum = -1;
    if (clip.w > 0 && x >= 3 && y >= 3 && x < gMainCamera->width - 3 &&
        y < gMainCamera->height - 3) {
      sum = 0;
      for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx) {
          const test_support::Pixel p = test_support::ReadPixel(x + dx, y + dy);
          sum += p[0] + p[1] + p[2];
        }
    }
    sums.push_back(sum);
  }
  gMainCamera->EndFrame();
  const long lit = sums[0], away = sums[1], low = sums[2];
  ASSERT_GT(std::min({lit, away, low}), 0) << "the three points are drawn";
  EXPECT_GT(lit, away + away / 10) << "the sunny flank against the flank beyond the crest";
  EXPECT_GT(lit, low + low / 2) << "the sunny flank against the bank";
}

}  // namespace
