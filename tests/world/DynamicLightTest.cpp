// Dynamic lights: range and attenuation, ranking in light lists, the saved item, the GL slots of a
// draw and a lit quad read back from an offscreen window.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "core/ChunkFile.h"
#include "core/LittleEndian.h"
#include "properties/PropertySchema.h"
#include "properties/RenderingFeel.h"
#include "render/Camera.h"
#include "render/DynamicLight.h"
#include "render/GLContext.h"
#include "render/GLTable.h"
#include "render/OrthoCamera.h"
#include "render/RenderState.h"
#include "support/GLReadBack.h"
#include "support/GLWindowFixture.h"
#include "support/TestFolder.h"
#include "terrain/Terrain.h"
#include "world/manager/ObjectManager.h"
#include "world/objects/BaseObject.h"
#include "world/objects/LitObject.h"

namespace {

const float kWhite[4] = {1, 1, 1, 1};

// An object that draws nothing, for a test that needs only its BlockRange.
class CPlainObject : public CBaseObject {
 public:
  void Draw(int) override {}
};

// A point light at a place with a colour, registered nowhere.
std::unique_ptr<CDynamicLight> PointLight(float x, float strength = 1, bool priority = false) {
  // SetRange is not called, so the reach stays unbounded, and lights made at one place differ only
  // in colour and priority.
  auto light = std::make_unique<CDynamicLight>();
  const float color[4] = {strength, strength, strength, 1};
  light->SetColorTerms(color);
  light->position = Vector(x, 0, 0, 1);
  light->isPriority = priority ? 1 : 0;
  return light;
}

// Rendering settings of the test's own, put back afterwards.
class LightSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildAllPropertySchemas();
    saved = gRenderingFeel;
    // The global points into the fixture itself, so TearDown must put the old pointer back before
    // the fixture is destroyed.
    gRenderingFeel = &feel;
    savedLimit = gRendererCaps.maxLights;
    // No GL context is made here, so the limit is set by hand; the expected capacities below count
    // on 8.
    gRendererCaps.maxLights = 8;
  }
  void TearDown() override {
    gRenderingFeel = saved;
    gRendererCaps.maxLights = savedLimit;
  }
  CRenderingFeel feel;
  CRenderingFeel* saved = nullptr;
  int32_t savedLimit = 0;
};

// With constant 1 and quadratic 1 / 10² = 0.01, the factor at 10 units is 1 / (1 + 0.01 x 100) =
// 0.5.
TEST(DynamicLight, SetRangeGivesHalfAttenuationAtTheEnd) {
  CDynamicLight light;
  light.SetRange(0, 10);
  EXPECT_FLOAT_EQ(light.falloffStart, 0);
  EXPECT_FLOAT_EQ(light.falloffEnd, 10);
  EXPECT_FLOAT_EQ(light.attenuationConstant, 1);
  EXPECT_FLOAT_EQ(light.attenuationQuadratic, 0.01f);
  EXPECT_NEAR(light.GetReach(), 169.0f, 0.05f);

  // The pair (5, 0) is not stored as given: it comes out as 1 and 5 without a constant term, so
  // the factor 1 / (2 d²) is a half at 1 unit.
  light.SetRange(5, 0);
  EXPECT_FLOAT_EQ(light.falloffStart, 1);
  EXPECT_FLOAT_EQ(light.falloffEnd, 5);
  EXPECT_FLOAT_EQ(light.attenuationConstant, 0);
  EXPECT_FLOAT_EQ(light.attenuationQuadratic, 2);
}

TEST(DynamicLight, ReachIsUnboundedWithoutQuadraticOrForADirection) {
  CDynamicLight light;
  EXPECT_TRUE(std::isinf(light.GetReach()));
  light.SetRange(0, 10);
  // A w of 0 marks a direction in GL's convention. The range is set first, so the infinite reach
  // can come only from w.
  light.position.w = 0;
  EXPECT_TRUE(std::isinf(light.GetReach()));
}

TEST(DynamicLight, ConeAngleIsClamped) {
  // GL accepts a spot cutoff from 0 to 90, or exactly 180 for a light without a cone. So 120 falls
  // to 90 and -5 rises to 0, while 180 passes unchanged.
  const float cases[][2] = {{120, 90}, {180, 180}, {-5, 0}, {45, 45}};
  for (const auto& c : cases) {
    CDynamicLight light;
    light.SetConeAngle(c[0], 2);
    EXPECT_FLOAT_EQ(light.cutoff, c[1]) << c[0];
    EXPECT_FLOAT_EQ(light.spotExponent, 2);
  }
}

TEST(DynamicLight, StrengthByModel) {
  CDynamicLight gl;
  gl.lightModel = 1;
  gl.SetRange(0, 10);  // constant 1, quadratic 0.01
  EXPECT_NEAR(gl.GetStrengthAt(100 * 100), 0.0501f, 0.0001f);
  EXPECT_FLOAT_EQ(gl.GetStrengthAt(0), 1.0f);
  // The argument is a squared distance: 100 means 10 units, where 1 / (1 + 0.01 x 100) = 0.5.
  EXPECT_FLOAT_EQ(gl.GetStrengthAt(100), 0.5f);

  CDynamicLight linear;
  linear.SetRange(2, 10);
  EXPECT_FLOAT_EQ(linear.GetStrengthAt(1), 1.0f);
  // A squared distance of 36 is 6 units, halfway from 2 to 10: (10 - 6) / (10 - 2) = 0.5. Before
  // the start the strength is 1, and at the end it is 0.
  EXPECT_FLOAT_EQ(linear.GetStrengthAt(36), 0.5f);
  EXPECT_FLOAT_EQ(linear.GetStrengthAt(100), 0.0f);

  linear.position.w = 0;
  EXPECT_FLOAT_EQ(linear.GetStrengthAt(1e6f), 1.0f);
}

TEST(DynamicLight, SetTransformTakesTranslationAndZAxis) {
  CDynamicLight light;
  // The third group of four is the z axis and becomes the direction; the last group is the
  // translation and becomes the position.
  Matrix m(1, 0, 0, 0, 0, 1, 0, 0, 0, 0.6f, 0.8f, 0, 7, 8, 9, 1);
  light.SetTransform(m);
  EXPECT_FLOAT_EQ(light.position.x, 7);
  EXPECT_FLOAT_EQ(light.position.z, 9);
  EXPECT_FLOAT_EQ(light.direction.y, 0.6f);
  EXPECT_FLOAT_EQ(light.direction.w, 0);
}

TEST(DynamicLight, SavedItemHasItsFieldsAtTheirOffsets) {
  CDynamicLight light;
  // Four different bytes, so a wrong byte order would show in the value read back.
  light.savedWord = 0x01020304;
  light.SetRange(0, 10);
  light.SetConeAngle(30, 4);
  light.baseColor[0] = 0.25f;
  light.specularColor[3] = 0.5f;
  light.position = Vector(1, 2, 3, 1);
  light.direction = Vector(0, -1, 0, 0);
  light.lightModel = 1;
  light.isPriority = 1;
  light.castsDynamicShadows = 1;
  uint8_t bytes[CDynamicLight::kSavedSize];
  light.WriteSaved(bytes);
  EXPECT_EQ(LoadI32(bytes + 0), 0x01020304);
  EXPECT_FLOAT_EQ(LoadF32(bytes + 4), 1.0f);
  EXPECT_FLOAT_EQ(LoadF32(bytes + 12), 0.01f);
  EXPECT_FLOAT_EQ(LoadF32(bytes + 16), 30.0f);
  EXPECT_FLOAT_EQ(LoadF32(bytes + 20), 4.0f);
  EXPECT_FLOAT_EQ(LoadF32(bytes + 24), 0.25f);
  // A single component checks where a whole vector lies: the fourth float of the specular colour
  // at 68 puts its start at 56. In the same way the y of the position at 84 and of the direction
  // at 100 put those at 80 and 96.
  EXPECT_FLOAT_EQ(LoadF32(bytes + 68), 0.5f);
  EXPECT_FLOAT_EQ(LoadF32(bytes + 76), 10.0f);
  EXPECT_FLOAT_EQ(LoadF32(bytes + 84), 2.0f);
  EXPECT_FLOAT_EQ(LoadF32(bytes + 100), -1.0f);
  EXPECT_EQ(LoadI32(bytes + 112), 1);
  const uint8_t flags[6] = {0, 0, 0, 1, 1, 1};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(bytes[116 + i], flags[i]) << i;

  CDynamicLight read;
  ASSERT_TRUE(read.ReadSaved(bytes, sizeof bytes));
  uint8_t again[CDynamicLight::kSavedSize];
  read.WriteSaved(again);
  // Writing the read light again compares the whole item, including bytes that the checks above do
  // not name.
  EXPECT_EQ(0, std::memcmp(bytes, again, sizeof bytes));
  // One byte short of the full size is refused.
  EXPECT_FALSE(read.ReadSaved(bytes, sizeof bytes - 1));
}

TEST(DynamicLight, SavedItemRoundTripsThroughAChunkFile) {
  const std::filesystem::path folder = test_support::UniqueTestFolder("light-save");
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "light.sav").string();
  CDynamicLight light;
  light.SetRange(3, 30);
  light.isDynamic = 1;
  {
    CChunkFile file;
    ASSERT_TRUE(file.Open(CChunkFile::MODE_WRITE, path.c_str()));
    // Transfer serves both directions; the mode the file was opened in decides whether it writes
    // or reads.
    light.Transfer(file);
    ASSERT_TRUE(file.Close());
  }
  CDynamicLight read;
  CChunkFile file;
  ASSERT_TRUE(file.Open(CChunkFile::MODE_READ, path.c_str()));
  read.Transfer(file);
  file.Close();
  EXPECT_FLOAT_EQ(read.falloffStart, 3);
  EXPECT_FLOAT_EQ(read.attenuationQuadratic, light.attenuationQuadratic);
  EXPECT_EQ(read.isDynamic, 1);
  std::filesystem::remove_all(folder);
}

TEST_F(LightSettings, CapacityFollowsMaxLightsPerObject) {
  const int cases[][2] = {{0, 8}, {3, 3}, {20, 8}};
  for (const auto& c : cases) {
    feel.Max_lights_per_object = c[0];
    // The capacity is taken when a list is constructed, so the setting has to be changed first. A
    // setting of 0 gives the renderer's limit of 8, 3 is used as it is, and 20 is cut to 8.
    EXPECT_EQ(CLightList().capacity, c[1]) << c[0];
  }
}

TEST_F(LightSettings, PriorityFirstAndWeakestFallsOff) {
  feel.Max_lights_per_object = 2;
  CLightList list;
  auto strong = PointLight(0, 1.0f), weak = PointLight(0, 0.5f), priority = PointLight(0, 0.1f, true);
  const Vector at(0, 0, 0, 1);
  // With room for two, the list goes from weak to strong, weak; the priority light then takes the
  // front despite its strength of 0.1, and weak drops out.
  list.Insert(weak.get(), at);
  list.Insert(strong.get(), at);
  list.Insert(priority.get(), at);
  list.Insert(strong.get(), at);  // a repeat changes nothing
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.entries[0].light, priority.get());
  EXPECT_EQ(list.entries[1].light, strong.get());
  // A weaker ordinary light finds no room behind the full list.
  auto weaker = PointLight(0, 0.2f);
  list.Insert(weaker.get(), at);
  EXPECT_EQ(list.entries[1].light, strong.get());
}

// A tie places the new light behind the one already there, so the order of the Insert calls
// decides.
TEST_F(LightSettings, EqualStrengthsKeepInsertionOrder) {
  CLightList list;
  auto a = PointLight(0), b = PointLight(0);
  list.Insert(a.get(), Vector(0, 0, 0, 1));
  list.Insert(b.get(), Vector(0, 0, 0, 1));
  EXPECT_EQ(list.entries[0].light, a.get());
  EXPECT_EQ(list.entries[1].light, b.get());
}

TEST(DrawLights, AddStopsAtEight) {
  sDrawLights state;
  CDynamicLight lights[9];
  // The ninth Add is dropped without disturbing the first eight, so the last one kept is
  // lights[7].
  for (CDynamicLight& light : lights) state.Add(&light);
  EXPECT_EQ(state.count, 8);
  EXPECT_EQ(state.requested[7], &lights[7]);
}

// Lights registered in the object manager's terrain.
class LightBlocks : public LightSettings {
 protected:
  void SetUp() override {
    LightSettings::SetUp();
    savedManager = gObjectManager;
    manager = std::make_unique<CObjectManager>();
    // The manager must be in place before a test calls UpdateBlocks. Lights local to a test body
    // are destroyed before TearDown, while this pointer still holds.
    gObjectManager = manager.get();
  }
  void TearDown() override {
    gObjectManager = savedManager;
    LightSettings::TearDown();
  }
  std::unique_ptr<CObjectManager> manager;
  CObjectManager* savedManager = nullptr;
};

TEST_F(LightBlocks, CollectForObjectWithoutACasterPointsUp) {
  CPlainObject object;
  // Elements 0 and 2 are the lower ends of the two axes, 1 and 3 the upper ends.
  object.BlockRange[0] = object.BlockRange[2] = 0;
  object.BlockRange[1] = object.BlockRange[3] = 63;
  auto light = PointLight(10);
  light->UpdateBlocks();  // lights but casts no shadow
  CLightList list;
  // With no light that casts a shadow, the returned direction is straight up, with w 0 for a
  // direction.
  const Vector d = list.CollectForObject(LitObject(&object), 0);
  EXPECT_EQ(d.x, 0);
  EXPECT_EQ(d.y, 1);
  EXPECT_EQ(d.z, 0);
  EXPECT_EQ(d.w, 0);
}

TEST_F(LightBlocks, CollectionClampsTheRangeAndSkipsAnUnsetOne) {
  auto light = PointLight(100);
  light->SetRange(0, 10);  // reach 169: blocks 0..1 on each axis
  light->UpdateBlocks();
  struct Case {
    int range[4];
    int found;
  } cases[] = {{{-1, -1, -1, -1}, 0}, {{0, 500, 0, 500}, 1}, {{5, 9, 5, 9}, 0}};
  for (const Case& c : cases) {
    CLightList list;
    list.CollectForBox(Vector(0, 0, 0, 1), c.range[0], c.range[1], c.range[2], c.range[3]);
    EXPECT_EQ(list.Count(), c.found) << c.range[0] << ".." << c.range[1];
  }
  CLightList dynamicOnly;
  dynamicOnly.CollectForCells(Vector(0, 0, 0, 1), 0, 63, 0, 63);
  EXPECT_EQ(dynamicOnly.Count(), 0);
}

// The GL side: the slots of a draw and a lit quad read back.
class LightPixels : public test_support::GLWindowFixture {
 protected:
  void SetUp() override {
    BuildAllPropertySchemas();
    GLWindowFixture::SetUp();
    saved = gRenderingFeel;
    // The settings are swapped here as in LightSettings, but the light limit is left alone because
    // this fixture has a real GL window.
    gRenderingFeel = &feel;
  }
  void TearDown() override {
    gRenderingFeel = saved;
    GLWindowFixture::TearDown();
  }
  CRenderingFeel feel;
  CRenderingFeel* saved = nullptr;
};

TEST_F(LightPixels, SlotUploadClearsSpecularAndLinear) {
  CDynamicLight other, light;
  other.SetRange(0, 10);
  // An immediate upload leaves a specular colour and a linear term in GL_LIGHT0.
  GLResetLights();
  GLAddLight(1, 0.5f, 0, 0, 180, kWhite, kWhite, &other.position.x, &other.direction.x);
  sDrawLights state;
  state.Add(&light);
  state.Apply();
  // Starting from 9 shows that the zeros below were really read from GL and were not there
  // beforehand.
  float specular[4] = {9, 9, 9, 9}, linear = 9;
  glGetLightfv(GL_LIGHT0, GL_SPECULAR, specular);
  glGetLightfv(GL_LIGHT0, GL_LINEAR_ATTENUATION, &linear);
  for (float c : specular) EXPECT_EQ(c, 0.0f);
  EXPECT_EQ(linear, 0.0f);
  EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
  EXPECT_FALSE(glIsEnabled(GL_LIGHT1));
}

TEST_F(LightPixels, DrawLightsKeepALightInItsSlot) {
  CDynamicLight a, b, c;
  sDrawLights state;
  state.Add(&a);
  state.Add(&b);
  state.Apply();
  ASSERT_EQ(state.slots[1].light, &b);
  // Clear starts the next draw's requests. Of the lights in slots 0 and 1, b is asked for again
  // and stays in 1, while c takes the slot that a leaves.
  state.Clear();
  state.Add(&c);
  state.Add(&b);
  state.Apply();
  EXPECT_EQ(state.slots[1].light, &b);
  EXPECT_EQ(state.slots[0].light, &c);
  EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
  EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
  EXPECT_FALSE(glIsEnabled(GL_LIGHT2));
}

TEST_F(LightPixels, OnlyTheFirstSpecularLightsGetTheirColour) {
  // Both lights are equally strong, so a stays first and lands in GL_LIGHT0. It uses up the single
  // specular place, and b is uploaded with black.
  feel.Max_specular_lights_per_object = 1;
  CLightList list;
  auto a = PointLight(0), b = PointLight(0);
  a->SetSpecular(kWhite, true);
  b->SetSpecular(kWhite, true);
  list.Insert(a.get(), Vector(0, 0, 0, 1));
  list.Insert(b.get(), Vector(0, 0, 0, 1));
  list.Apply();
  float first[4] = {}, second[4] = {9, 9, 9, 9};
  glGetLightfv(GL_LIGHT0, GL_SPECULAR, first);
  glGetLightfv(GL_LIGHT1, GL_SPECULAR, second);
  EXPECT_EQ(first[0], 1.0f);
  EXPECT_EQ(second[0], 0.0f);
}

TEST_F(LightPixels, AQuadFacingALightAtItsRangeIsLitToEightTenths) {
  // An orthographic view down -z; the quad at z = 0 faces a light 5 units in front of it.
  std::unique_ptr<CCamera> camera(CCamera::Create(2));
  camera->camPosition[0] = camera->camPosition[1] = camera->camPosition[2] = 0;
  camera->camZoom = 0.1f;  // the quad covers half the view
  camera->SetViewportSize(kWidth, kHeight);
  camera->renderMode = 0;
  camera->BeginFrame();
  CDynamicLight light;
  light.SetRange(0, 10);  // 1 / (1 + 0.01 x 25) = 0.8 at 5 units
  light.SetColorTerms(kWhite);
  light.position = Vector(0, 0, 5, 1);
  CLightList list;
  list.Insert(&light, Vector(0, 0, 0, 1));
  // GL fixes a light's position with the modelview matrix in force at the upload, so the matrix
  // loaded later for the quad does not move the light.
  list.Apply();
  glEnable(GL_LIGHTING);
  // A texture or the current colour would otherwise enter the result.
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_COLOR_MATERIAL);
  // Only the diffuse term is left: ambient, specular and emission are black, so the pixel shows
  // the attenuation itself.
  const float diffuse[4] = {1, 1, 1, 1}, none[4] = {0, 0, 0, 1};
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, none);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, none);
  glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, none);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, none);
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(camera->viewMatrix.m);
  glBegin(GL_QUADS);
  // The normal points straight at the light, so the diffuse cosine is 1 at the centre and almost 1
  // at the corners.
  glNormal3f(0, 0, 1);
  const float h = 0.05f;  // per-vertex lighting: small against the distance
  glVertex3f(-h, -h, 0);
  glVertex3f(h, -h, 0);
  glVertex3f(h, h, 0);
  glVertex3f(-h, h, 0);
  glEnd();
  glDisable(GL_LIGHTING);
  // 0.8 x 255 = 204, with 3 steps allowed for rounding and for the slight slant at the corners.
  EXPECT_TRUE(test_support::PixelNear(test_support::ReadPixel(kWidth / 2, kHeight / 2),
                                      {204, 204, 204}, 3));
}

}  // namespace
