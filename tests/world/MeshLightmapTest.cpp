// Mesh object light maps: file names, texel bounds, and the computation on a wall lit by lamps
// of the scene, read back from the baked image.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

#include "core/Console.h"
#include "mesh/MeshMaterial.h"
#include "mesh/MeshModel.h"
#include "platform/Platform.h"
#include "properties/MainFeel.h"
#include "render/Image.h"
#include "world/objects/LightObject.h"
#include "world/lightmaps/MeshLightmap.h"
#include "world/objects/MeshObject.h"
#include "world/templates/MeshTemplate.h"
#include "world/WallTemplate.h"
#include "world/WorldFixture.h"

namespace {

namespace fs = std::filesystem;

// Runs the step with stderr captured and returns what it wrote. Google Test allows one stderr
// capture at a time, so calls must not be nested.
std::string Printed(const std::function<void()>& step) {
  testing::internal::CaptureStderr();
  step();
  // Sent while the capture is still open, so anything the console writes in response belongs to
  // the returned text.
  if (gConsole) gConsole->SendCode(27);
  return testing::internal::GetCapturedStderr();
}

using test_support::CWallTemplate;

// Gives each test a scene folder on disk, a lamp template and two wall templates. Tests place
// objects with MakeWall and MakeLamp, then go through Compute, which bakes to a file and loads
// that file again, so the pixels checked are the saved ones.
class MeshLightmapTest : public test_support::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    // The process id keeps test processes running at the same time out of each other's folders.
    Root = fs::path(Sys_GetUserFolder()) / ("scratch-MeshLightmapTest-" + std::to_string(getpid()));
    fs::create_directories(Root / "tower.scene" / "Lightmaps");
    SetCurrentSceneFolder((Root / "tower.scene").string().c_str());
    // Three different values, so the ambient colour is recognisable in the image. Tests that
    // measure a lamp alone replace it with black.
    Settings.Scene_ambient_color = Vector(0.2f, 0.4f, 0.6f, 1);
    Settings.Lightmap_shadowing = 1;
    Lamp = Templates.AddTemplate(OBJ_LIGHT | OBJ_POINT_LIGHT, "Lamp", nullptr);
    Templates.PutTemplate(Wall, -1);
    Templates.PutTemplate(Screen, -1);
  }
  void TearDown() override {
    Manager->Terrain->ClearBlockSlots();
    SetCurrentSceneFolder("");
    WorldFixture::TearDown();
    // With an error code remove_all reports a failure instead of throwing, so a leftover folder
    // cannot fail a test.
    std::error_code ignored;
    fs::remove_all(Root, ignored);
  }

  // The wall placed with its lower left corner at the point, its light map laid out.
  CMeshObject* MakeWall(const char* name, float x = 4000, float z = 4000) {
    auto* wall = static_cast<CMeshObject*>(Make(*Wall));
    std::snprintf(wall->Name, sizeof wall->Name, "%s", name);
    wall->SetPosition(Vector(x, 0, z, 1));
    wall->UpdateTileBox();
    // The layout is written to the template's model, which all walls made from it share. Changes
    // to lightmap UVs by hand therefore belong after MakeWall.
    Wall->model.BuildUVMap();
    return wall;
  }
  // The falloff range travels in the scale: x is where it starts, y where it ends. Scale and
  // colour are set before UpdateProperties is called.
  CPointLightObject* MakeLamp(const Vector& at, float start, float end) {
    auto* lamp = static_cast<CPointLightObject*>(Make(*Lamp));
    std::snprintf(lamp->Name, sizeof lamp->Name, "lamp%d", ++lamps);
    lamp->SetPosition(at);
    lamp->SetScale(Vector(start, end, 1, 1));
    lamp->Color = Vector(0.3f, 0.3f, 0.3f, 1);
    lamp->UpdateProperties();
    return lamp;
  }
  // Computes the wall's main light map and reads the baked image back.
  std::string Compute(CMeshObject& wall, CImage& image) {
    // Compute runs inside Printed because its messages name the lights it uses, and some tests
    // check them.
    const std::string printed = Printed([&] { wall.lightmaps[0]->Compute(wall); });
    const std::string path = wall.lightmaps[0]->GetFileName();
    // A failed load is recorded but does not stop the caller, so assert the image's width before
    // reading texels.
    EXPECT_TRUE(image.LoadTGA(path.c_str())) << path << "\n" << printed;
    return printed;
  }
  // Takes the largest of the three colour bytes, so the result does not depend on channel order.
  // For the grey lamps here all three should agree.
  static int Red(const CImage& image, int x, int y) {
    const uint32_t p = image.GetPixel(x, y);
    return int(std::max({p & 0xFF, (p >> 8) & 0xFF, (p >> 16) & 0xFF}));
  }
  static int Alpha(const CImage& image, int x, int y) { return int(image.GetPixel(x, y) >> 24); }
  // The column average of the light: columns run along the wall's length.
  static float Column(const CImage& image, int x) {
    float sum = 0;
    for (int y = 0; y < image.Height; ++y) sum += Red(image, x, y);
    return sum / image.Height;
  }

  fs::path Root;
  CBaseTemplate* Lamp = nullptr;
  // Google Test builds a new fixture for every test, so a test may rewrite this model and its
  // materials without affecting the next one.
  CWallTemplate* Wall = new CWallTemplate("Wall");
  CWallTemplate* Screen = new CWallTemplate("Screen");
  // Numbers the lamps from 1, giving each a name that can be found in the printed text.
  int lamps = 0;
};

TEST_F(MeshLightmapTest, FileNamesFollowTheLevelAndRefuseNamesThatAreNotPlain) {
  CMeshObject* tower = MakeWall("tower");
  const std::string folder = (Root / "tower.scene").string() + "\\Lightmaps\\";
  EXPECT_EQ(tower->lightmaps[0]->GetFileName(), folder + "tower.tga");
  EXPECT_EQ(tower->lightmaps[2]->GetFileName(), folder + "tower__2.tga");
  EXPECT_EQ(tower->GetLightmapImage(4), tower->lightmaps[4].get());
  EXPECT_EQ(tower->GetLightmapImage(5), nullptr);

  // Two steps up from the Lightmaps folder is Root, so this name would lead to Root/globals, the
  // path checked below.
  CMeshObject* sneaky = MakeWall("..\\..\\globals\\feel");
  // Starts non-empty, so the empty result must have come from GetFileName.
  std::string name = "x";
  const std::string printed = Printed([&] { name = sneaky->lightmaps[0]->GetFileName(); });
  EXPECT_EQ(name, "");
  EXPECT_NE(printed.find("cannot name one"), std::string::npos) << printed;
  CImage image;
  Printed([&] { sneaky->lightmaps[0]->Compute(*sneaky); });
  EXPECT_FALSE(fs::exists(Root / "globals")) << "nothing is written outside the folder";
}

TEST_F(MeshLightmapTest, TexelBoundsTakeHalfATexelAroundTheTriangle) {
  CMeshObject* wall = MakeWall("wall");
  CMeshLightmap& map = *wall->lightmaps[0];
  // Compute is not run here, so the test itself supplies the model and map size that the bounds
  // are worked out from.
  map.model = &Wall->model;
  map.workingSize = 16;
  float uv[6];
  ASSERT_TRUE(map.GetTriangleLightmapUVs(0, uv));
  // The wall's triangles are 0 and 1; an index past them is refused.
  EXPECT_FALSE(map.GetTriangleLightmapUVs(2, uv));
  int32_t uMin, uMax, vMin, vMax;
  map.GetTriangleTexelBounds(0, uMin, uMax, vMin, vMax);
  // Corners at 1/16 and 15/16 of 16 texels: 1 - 0.5 and 15 + 0.5, truncated.
  EXPECT_EQ(uMin, 0);
  EXPECT_EQ(uMax, 15);
  EXPECT_EQ(vMin, 0);
  EXPECT_EQ(vMax, 15);
}

TEST_F(MeshLightmapTest, WithoutLightsInRangeTheMapIsTheAmbientColourAndFullAlpha) {
  CMeshObject* wall = MakeWall("tower");
  MakeLamp(Vector(4010, 5, 4200, 1), 5, 20);  // 200 units off: no strength left
  CImage image;
  const std::string printed = Compute(*wall, image);
  EXPECT_EQ(printed.find("using light"), std::string::npos) << printed;
  ASSERT_EQ(image.Width, 8);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const uint32_t p = image.GetPixel(x, y);
      const int channels[3] = {int(p & 0xFF), int((p >> 8) & 0xFF), int((p >> 16) & 0xFF)};
      // 0.2, 0.4 and 0.6 in some channel order.
      EXPECT_NEAR(channels[0] + channels[1] + channels[2], 51 + 102 + 153, 2) << x << "," << y;
      // No light means no specular, and the fourth channel holds one minus it.
      EXPECT_EQ(Alpha(image, x, y), 255);
    }
  }
}

TEST_F(MeshLightmapTest, ALightIsUsedOnlyAboveOneThirtySixthAtTheNearestDistance) {
  CMeshObject* wall = MakeWall("wall");
  CBoundingBox box;
  wall->GetGlobalBB(box);
  const float radius = box.GetBoundingSphereRadius();
  const CVector3 centre = box.GetCenter();
  // Linear falloff from 0 to 36: the strength at distance d is (36 - d) / 36.
  CPointLightObject* faint = MakeLamp(Vector(centre.x, centre.y, centre.z + radius + 35.5f, 1), 0.01f, 36);
  // Distances count from the bounding sphere's surface. The faint lamp is 35.5 away, (36 - 35.5) /
  // 36 = 1/72, below the limit; this one is 34.5 away, 1.5/36 = 1/24, above it.
  CPointLightObject* weak = MakeLamp(Vector(centre.x, centre.y, centre.z - radius - 34.5f, 1), 0.01f, 36);
  CImage image;
  const std::string printed = Compute(*wall, image);
  EXPECT_EQ(printed.find(std::string("using light ") + faint->Name), std::string::npos) << printed;
  // The " (" closes the name, so a longer name with the same beginning would not match.
  EXPECT_NE(printed.find(std::string("using light ") + weak->Name + " ("), std::string::npos)
      << printed;
}

TEST_F(MeshLightmapTest, TheWallIsBrighterNearItsLampAndEachTexelIsShadedOncePerLight) {
  CMeshObject* wall = MakeWall("wall");
  MakeLamp(Vector(4001, 5, 4003, 1), 1, 18);  // near the wall's x = 0 end
  CImage image;
  Compute(*wall, image);
  ASSERT_EQ(image.Width, 8);
  // The corner at x = 0 sits at u = 15/16: the last column.
  ASSERT_GT(Wall->model.vertices[0].lightmapUV[0], 0.5f);
  // Both columns hold the same ambient light, so the difference comes from the lamp.
  EXPECT_GT(Column(image, 7), Column(image, 0) + 20);

  // Far away and wide, a lamp lights the whole wall evenly: 0.3 once, on the diagonal too.
  Settings.Scene_ambient_color = Vector(0, 0, 0, 1);
  CMeshObject* evenly = MakeWall("evenly", 6000, 6000);
  // At about 1000 units the lamp is well inside its start of 5000, so it has full strength: 0.3 *
  // 255 = 76.5. A diagonal texel shaded for both triangles would read about 153.
  MakeLamp(Vector(6010, 5, 7000, 1), 5000, 6000);
  CImage even;
  Compute(*evenly, even);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_NEAR(Red(even, x, y), 76, 1) << x << "," << y;
}

TEST_F(MeshLightmapTest, FullbrightTrianglesOwnNoTexels) {
  CMeshObject* wall = MakeWall("wall");
  // The first triangle lit in the left part of the map, the second fullbright in the right.
  Wall->material->triangleEnd = 1;
  auto* glow = new CMeshMaterial("glow.tga");
  glow->fullbright = true;
  // Ends are exclusive and run on from the previous material: the wall's covers triangle 0, this
  // one triangle 1.
  glow->triangleEnd = 2;
  Wall->model.AppendMaterial(glow);
  Wall->model.vertices.resize(6, Wall->model.vertices[0]);
  // Copied first because the loop overwrites its own source: i = 3 replaces vertex 3, which i = 5
  // still needs.
  const sMeshVertex corners[4] = {Wall->model.vertices[0], Wall->model.vertices[1],
                                  Wall->model.vertices[2], Wall->model.vertices[3]};
  // Over 8 texels the lit triangle ends at 0.45 * 8 = 3.6, or 4.1 with the half texel margin, so
  // it stays within columns 0 to 4. The fullbright one spans 4.8 to 7.6, leaving columns 5 to 7 to
  // it alone.
  const float uv[6][2] = {{0.05f, 0.05f}, {0.45f, 0.05f}, {0.05f, 0.95f},
                          {0.6f, 0.05f},  {0.95f, 0.9f}, {0.6f, 0.9f}};
  // The triangles share corners 0 and 2 in space but need different lightmap UVs there, hence six
  // vertices instead of four.
  const int from[6] = {0, 1, 2, 0, 2, 3};
  for (int i = 0; i < 6; ++i) {
    Wall->model.vertices[size_t(i)] = corners[from[i]];
    Wall->model.vertices[size_t(i)].lightmapUV[0] = uv[i][0];
    Wall->model.vertices[size_t(i)].lightmapUV[1] = uv[i][1];
  }
  Wall->model.triangles = {0, 1, 2, 3, 4, 5};
  // On black ambient a texel that receives no light reads exactly 0.
  Settings.Scene_ambient_color = Vector(0, 0, 0, 1);
  MakeLamp(Vector(4010, 5, 5000, 1), 5000, 6000);
  CImage image;
  Compute(*wall, image);
  ASSERT_EQ(image.Width, 8);
  EXPECT_GT(Column(image, 0), 50);
  for (int x = 5; x < 8; ++x) EXPECT_EQ(Column(image, x), 0) << "column " << x;
}

TEST_F(MeshLightmapTest, AnOccluderDarkensTheWallOnlyWhenTheLightCastsAndTheWallReceives) {
  CMeshObject* wall = MakeWall("wall");
  // A screen between the lamp and the wall, parallel to it and larger.
  auto* screen = static_cast<CMeshObject*>(Make(*Screen));
  std::snprintf(screen->Name, sizeof screen->Name, "screen");
  // At z 4005 the screen stands halfway between the wall at 4000 and the lamp at 4010.
  screen->SetPosition(Vector(3990, -10, 4005, 1));
  screen->SetScale(Vector(3, 3, 3, 1));
  screen->UpdateTileBox();
  Settings.Scene_ambient_color = Vector(0, 0, 0, 1);
  CPointLightObject* lamp = MakeLamp(Vector(4010, 5, 4010, 1), 100, 200);
  const struct {
    int lampShadows, wallCasts, wallReceives;
    // The third case shows that the wall's own casting switch has no say in the shadow it receives
    // from the screen.
    bool shadowed;
  } cases[] = {{0, 1, 1, false}, {1, 1, 1, true}, {1, 0, 1, true}, {1, 1, 0, false}};
  for (const auto& c : cases) {
    lamp->Cast_shadows = c.lampShadows;
    wall->Cast_shadow = c.wallCasts;
    wall->Receive_shadow = c.wallReceives;
    CImage image;
    Compute(*wall, image);
    ASSERT_EQ(image.Width, 8);
    const int middle = Red(image, 4, 4);
    // Three digits in the order lamp, casts, receives: "110" is the wall that does not receive.
    const std::string which = std::to_string(c.lampShadows) + std::to_string(c.wallCasts) +
                              std::to_string(c.wallReceives);
    if (c.shadowed) {
      EXPECT_EQ(middle, 0) << "in the screen's shadow " << which;
    } else {
      // Unshadowed, the lamp gives at most about 76 here; 60 leaves room for the angle of the
      // light.
      EXPECT_GT(middle, 60) << "no shadow " << which;
    }
  }
}

TEST_F(MeshLightmapTest, TheFourthChannelAveragesOneMinusTheSpecularWithoutABias) {
  CMeshObject* wall = MakeWall("wall");
  // Half strength at the wall: linear falloff from 0 to 2000, 1000 units away.
  CPointLightObject* lamp = MakeLamp(Vector(4010, 5, 5000, 1), 0.01f, 2000);
  // The strength is (2000 - 1000) / 2000 = 0.5, so the expected alpha is 0.5 * 255 = 127.5.
  lamp->Lightmap_specular_color = 255;
  CImage image;
  Compute(*wall, image);
  ASSERT_EQ(image.Width, 8);
  // Each texel gathers a specular of a half: the average of four is a half too, where a sum
  // started from 1 would lift it by a quarter (191).
  EXPECT_NEAR(Alpha(image, 4, 4), 127, 3);
}

TEST_F(MeshLightmapTest, ExcludedObjectsAndBuildLightmapsLevels) {
  CMeshObject* wall = MakeWall("tower");
  MakeLamp(Vector(4010, 5, 4010, 1), 100, 200);
  wall->lightmapExcluded = 1;
  Printed([&] { wall->lightmaps[0]->Compute(*wall); });
  // Has to be checked before BuildLightmaps below, which writes this same file.
  EXPECT_FALSE(fs::exists(Root / "tower.scene" / "Lightmaps" / "tower.tga"));
  wall->lightmapExcluded = 0;
  Printed([&] { wall->BuildLightmaps(); });
  EXPECT_TRUE(fs::exists(Root / "tower.scene" / "Lightmaps" / "tower.tga"));
  EXPECT_FALSE(fs::exists(Root / "tower.scene" / "Lightmaps" / "tower__1.tga")) << "no LOD mesh";
}

}  // namespace
