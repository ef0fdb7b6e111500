// The light primitives: what their update gives the owned light (the falloffs in either order,
// the point light's alpha forced to 1, the spot's cone, a switched-off light held as it was),
// their untouched world box, and which of them enter the light grid: a played copy does until
// it goes, a pattern of the library never.
#include <gtest/gtest.h>

#include <memory>

#include "core/GlobalTimer.h"
#include "render/Camera.h"
#include "render/DynamicLight.h"
#include "render/GLProjection.h"
#include "support/GLReadBack.h"
#include "support/GLWindowFixture.h"
#include "support/ListLightGrid.h"
#include "visuals/Efx3dLight.h"
#include "visuals/Efx3dVisElement.h"
#include "visuals/Efx3dVisLibrary.h"

namespace {

CGameTime Ticks(double seconds) {
  return CGameTime(int64_t(seconds * CGlobalTimer::GetFrequency()));
}

void AddKey(CEfx3dParameter& p, int envelope, float time, float value) {
  sEfx3dKey key;
  key.time = time;
  key.value = value;
  p.envelopes[envelope].push_back(key);
}

Matrix Identity() {
  return Matrix(Vector(1, 0, 0, 0), Vector(0, 1, 0, 0), Vector(0, 0, 1, 0), Vector(0, 0, 0, 1));
}

class Efx3dLightTest : public ::testing::Test {
 protected:
  // Evaluated at the time and updated under the parent.
  static void Play(CEfx3dPrimitive& p, double seconds, const Matrix& parent = Identity()) {
    p.EvaluateParameters(Ticks(seconds), Ticks(seconds));
    p.Update(parent);
  }

  test_support::CListLightGrid Grid;
};

TEST_F(Efx3dLightTest, TheLightsListTheirParametersInIndexOrder) {
  CEfx3dLight light;
  CEfx3dSpotLight spot;
  EXPECT_STREQ(light.GetParameterName(6), "Specular color");
  EXPECT_EQ(light.GetParameter(7), &light.Position);
  EXPECT_EQ(light.GetParameter(9), &light.Scale);
  EXPECT_EQ(light.GetParameter(10), nullptr);
  EXPECT_STREQ(spot.GetParameterName(8), "Spread angle");
  EXPECT_EQ(spot.GetParameter(5), &spot.Position);
  EXPECT_EQ(spot.GetParameter(9), &spot.SpotExponent);
  EXPECT_EQ(spot.GetParameter(10), nullptr);
  EXPECT_FLOAT_EQ(light.EndFalloff.value, 30);
  EXPECT_FLOAT_EQ(spot.StartFalloff.value, 10);
  EXPECT_FLOAT_EQ(spot.SpreadAngle.value, 20);
}

TEST_F(Efx3dLightTest, ALightKeyedOffKeepsTheValuesOfItsLastFrameBefore) {
  CEfx3dLight light;
  light.TurnedOn.mode = EFX3D_ENVELOPED;
  AddKey(light.TurnedOn, 0, 0, 1);
  AddKey(light.TurnedOn, 0, 1, -1);
  light.TurnedOn.interpolation = EFX3D_STEP;
  light.Position.mode = EFX3D_ENVELOPED;
  for (int axis = 0; axis < 3; ++axis) {
    AddKey(light.Position, axis, 0, 0);
    AddKey(light.Position, axis, 2, 20);
  }
  Play(light, 0.9);
  EXPECT_NEAR(light.light.position.x, 9, 1e-4);
  Play(light, 1.5);
  EXPECT_EQ(light.TurnedOn.flag, 0);
  EXPECT_NEAR(light.light.position.x, 9, 1e-4) << "held where it was at 0.9 s";
}

TEST_F(Efx3dLightTest, SwappedFalloffsGiveTheSameLight) {
  CEfx3dLight a, b;
  a.StartFalloff.constant = 2;
  a.EndFalloff.constant = 25;
  b.StartFalloff.constant = 25;
  b.EndFalloff.constant = 2;
  Play(a, 0);
  Play(b, 0);
  EXPECT_FLOAT_EQ(a.light.falloffStart, b.light.falloffStart);
  EXPECT_FLOAT_EQ(a.light.falloffEnd, b.light.falloffEnd);
  EXPECT_FLOAT_EQ(a.light.falloffStart, 2);
  EXPECT_FLOAT_EQ(a.light.falloffEnd, 25);
}

TEST_F(Efx3dLightTest, ThePointLightUsesAlphaAsOneTheSpotAsItIs) {
  CEfx3dLight light;
  CEfx3dSpotLight spot;
  light.Color.SetConstant(0.2f, 0.4f, 0.6f, 0.3f);
  spot.Color.SetConstant(0.2f, 0.4f, 0.6f, 0.3f);
  light.SpecularColor.SetConstant(0.1f, 0.1f, 0.1f, 1);
  light.SpecularModel.constant = 1;
  spot.SpreadAngle.constant = 35;
  spot.SpotExponent.constant = 4;
  Play(light, 0);
  Play(spot, 0);
  EXPECT_FLOAT_EQ(light.light.diffuseColor[3], 1.0f);
  EXPECT_FLOAT_EQ(light.light.diffuseColor[1], 0.4f);
  EXPECT_FLOAT_EQ(light.light.baseColor[0], 1.0f) << "ranked as white";
  EXPECT_FLOAT_EQ(spot.light.diffuseColor[3], 0.3f);
  EXPECT_EQ(light.light.specularEnabled, 1);
  EXPECT_FLOAT_EQ(light.light.specularColor[0], 0.1f);
  EXPECT_FLOAT_EQ(spot.light.cutoff, 35);
  EXPECT_FLOAT_EQ(spot.light.spotExponent, 4);
  EXPECT_FLOAT_EQ(light.light.cutoff, 180) << "the point light has no cone";
}

TEST_F(Efx3dLightTest, TheSpotShinesAlongItsLocalZUnderTheParent) {
  CEfx3dSpotLight spot;
  spot.Rotation.SetConstant(90, 0, 0);  // local z turned to -y
  Matrix parent = Identity();
  parent[3] = Vector(100, 8, 200, 1);
  Play(spot, 0, parent);
  EXPECT_NEAR(spot.light.position.x, 100, 1e-4);
  EXPECT_NEAR(spot.light.position.y, 8, 1e-4);
  EXPECT_NEAR(spot.light.direction.y, -1, 1e-5);
  EXPECT_NEAR(spot.light.direction.z, 0, 1e-5);
}

TEST_F(Efx3dLightTest, TheWorldBoxStaysTheFirstCube) {
  for (int type : {EFX3D_LIGHT, EFX3D_SPOT_LIGHT}) {
    std::unique_ptr<CEfx3dPrimitive> p(CreateEfx3dPrimitive(type));
    p->Position.SetConstant(500, 0, 0);
    Play(*p, 0);
    p->Draw(Identity(), false);
    EXPECT_FLOAT_EQ(p->worldBox.min.x, -50);
    EXPECT_FLOAT_EQ(p->worldBox.max.z, 50);
  }
}

TEST_F(Efx3dLightTest, PlayedCopiesEnterTheGridUntilTheyGoPatternsNever) {
  {
    CEfx3dVisElement first, second;
    auto* light = static_cast<CEfx3dLight*>(first.AddPrimitive(EFX3D_LIGHT));
    auto* spot = static_cast<CEfx3dSpotLight*>(second.AddPrimitive(EFX3D_SPOT_LIGHT));
    Play(*light, 0);
    Play(*spot, 0);
    EXPECT_EQ(Grid.Filed.size(), 2u);
  }
  EXPECT_TRUE(Grid.Filed.empty()) << "the lights leave with their elements";

  // The library's bounds pass plays every pattern at the origin.
  sEfx3dVisualization visualization;
  visualization.primitives.Add(CreateEfx3dPrimitive(EFX3D_LIGHT));
  visualization.primitives.Add(CreateEfx3dPrimitive(EFX3D_SPOT_LIGHT));
  CEfx3dVisLibrary::ComputeBounds(visualization);
  EXPECT_TRUE(Grid.Filed.empty());
  EXPECT_FLOAT_EQ(visualization.bounds.min.x, -50);
  DeleteEfx3dPrimitives(visualization.primitives);
}

// The pixels of a spot light shining down on the floor, seen from above through an identity
// projection: the window shows -1..1 of the world's x and z. A small quad under the spot takes
// its light; one beside it, outside the cone, stays dark.
class Efx3dSpotPixelsTest : public test_support::GLWindowFixture {
 protected:
  void TearDown() override {
    gCurrentViewMatrix = nullptr;
    glDisable(GL_LIGHTING);
    sDrawLights::ForgetSlots();
    GLWindowFixture::TearDown();
  }
};

TEST_F(Efx3dSpotPixelsTest, TheSpotLightsASmallQuadBelowIt) {
  CEfx3dSpotLight spot;
  spot.Position.SetConstant(0, 0.5f, 0);
  spot.Rotation.SetConstant(90, 0, 0);  // shining down
  spot.Color.SetConstant(1, 1, 1, 1);
  spot.StartFalloff.constant = 1;
  spot.EndFalloff.constant = 4;
  spot.SpreadAngle.constant = 40;
  spot.SpotExponent.constant = 0;
  spot.DrawLight.constant = 0;
  spot.EvaluateParameters(Ticks(0), Ticks(0));
  spot.Update(Identity());
  ASSERT_NEAR(spot.light.direction.y, -1, 1e-5);

  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  GLLoadIdentity();
  GLRotateXYZ(90, 0, 0);  // looking down: world y towards the viewer
  Matrix view;
  GLGetModelview(view);
  gCurrentViewMatrix = &view;
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  CLightList lights;
  const float black[4] = {0, 0, 0, 1};
  lights.SetAmbient(black);
  lights.Insert(&spot.light, Vector(0, 0, 0, 1));
  lights.Apply();
  glEnable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_CULL_FACE);  // seen from above, the quads wind the other way
  glDisable(GL_DEPTH_TEST);
  glColor4f(1, 1, 1, 1);
  // Floor quads facing up: one under the spot, one well outside its cone.
  for (float x : {0.0f, 0.75f}) {
    glBegin(GL_QUADS);
    glNormal3f(0, 1, 0);
    glVertex3f(x - 0.2f, 0, -0.2f);
    glVertex3f(x - 0.2f, 0, 0.2f);
    glVertex3f(x + 0.2f, 0, 0.2f);
    glVertex3f(x + 0.2f, 0, -0.2f);
    glEnd();
  }
  glDisable(GL_LIGHTING);
  const test_support::Pixel under = test_support::ReadPixel(32, 32);
  const test_support::Pixel beside = test_support::ReadPixel(56, 32);
  EXPECT_GT(under[0], 100) << "lit";
  EXPECT_EQ(under[0], under[2]) << "in the spot's white";
  EXPECT_LT(beside[0], 10) << "outside the cone";
}

}  // namespace
