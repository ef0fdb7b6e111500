// The pixels of the airwave's dome and of the ice crystal's hull in an offscreen window: each
// covers the middle of a blue background with its translucent shape and leaves the corners. The
// hull is lit by the scene's ambient where no dynamic light reaches it.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/DegreeTables.h"
#include "effects/AirwaveTransformParalyzeElements.h"
#include "effects/IceCrystalElement.h"
#include "properties/SceneMainFeel.h"
#include "render/NRAEffects.h"
#include "render/RenderQueue.h"
#include "render/RenderState.h"
#include "support/FakeCounter.h"
#include "support/GLReadBack.h"
#include "support/GLWindowFixture.h"
#include "support/WhiteTextureSlot.h"
#include "world/manager/CombatEffect.h"

namespace {

using test_support::PixelNear;
using test_support::ReadPixel;
using test_support::Seconds;

constexpr double kStart = 100;
const test_support::Pixel kBackground = {0, 0, 128};

class ObjectActingKindsPixels : public test_support::GLWindowFixture {
 protected:
  void SetUp() override {
    GLWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    FillDegreeTables();
    white = std::make_unique<test_support::CWhiteTextureSlot>();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glClearColor(0, 0, 0.5f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  void TearDown() override {
    while (!effect.Elements.empty()) effect.Elements.front()->Remove(&effect);
    if (gNRAEffects.IsAllocated()) gNRAEffects.Free();
    white.reset();
    glGetError();
    GLWindowFixture::TearDown();
  }
  // Whether the middle differs from the background while a corner keeps it.
  static void ExpectCoveredMiddle(const char* what) {
    EXPECT_FALSE(PixelNear(ReadPixel(32, 32), kBackground, 8)) << what << " in the middle";
    EXPECT_TRUE(PixelNear(ReadPixel(2, 2), kBackground, 2)) << what << " leaves the corner";
  }
  CCombatEffect effect;
  std::unique_ptr<test_support::CWhiteTextureSlot> white;
};

TEST_F(ObjectActingKindsPixels, TheAirwaveDrawsItsDomeThroughThePassWalkAndNothingOnceSpent) {
  auto* wave = new CGrenadeAirwaveElement;
  wave->SetTiming(10, kStart, 10);
  // The file is the demo's: the white slot stands in for it here.
  CTextureManager* textures = gTextureManager;
  gTextureManager = nullptr;
  wave->Init(&effect, Vector(0, 0, 0, 1), "life 1 eradius 1.2", nullptr);
  gTextureManager = textures;
  wave->texture = test_support::CWhiteTextureSlot::kSlot;
  wave->UpdateState(&effect, Seconds(kStart));
  wave->UpdateState(&effect, Seconds(kStart + 0.5));  // radius 0.6, alpha halfway down
  ASSERT_EQ(wave->state, CEffectElement::STATE_RUNNING);
  effect.DrawElementPasses();
  ExpectCoveredMiddle("the dome");
  EXPECT_TRUE(PixelNear(ReadPixel(32 + 26, 32), kBackground, 2)) << "outside its radius";

  glClear(GL_COLOR_BUFFER_BIT);
  wave->UpdateState(&effect, Seconds(kStart + 1));
  effect.DrawElementPasses();
  EXPECT_TRUE(PixelNear(ReadPixel(32, 32), kBackground, 2)) << "a spent wave draws nothing";
  wave->texture = 0;  // the slot is the table's, not the element's to release
}

// A body from y 0 to 10 in the crystal, scaled into the window's middle, textured white.
CIceCrystalElement* MakeCrystal(CCombatEffect& effect) {
  testing::internal::CaptureStderr();
  gNRAEffects.Allocate(4096, 16);
  testing::internal::GetCapturedStderr();
  gNRAEffects.ResetFrame();
  auto* ice = new CIceCrystalElement;
  ice->SetTiming(10, kStart, 10);
  ice->Attach(&effect, nullptr);
  std::vector<float> body;
  for (float y = 0; y <= 10.0f; y += 0.25f)
    for (float s : {-1.0f, 1.0f}) body.insert(body.end(), {s, y, s, 1});
  ice->BuildHull(body.data(), int(body.size() / 4), 0, 10);
  ice->where = Matrix{0.08f, 0, 0, 0, 0, 0.08f, 0, 0, 0, 0, 0.08f, 0, 0, -0.4f, 0, 1};
  ice->texture = test_support::CWhiteTextureSlot::kSlot;
  ice->state = CEffectElement::STATE_RUNNING;
  return ice;
}

void DrawCrystalAt(CIceCrystalElement* ice, double seconds) {
  ice->lastUpdate = Seconds(seconds);
  ice->Draw();
  gRenderQueue.Flush(0);
  gNRAEffects.ResetFrame();
}

TEST_F(ObjectActingKindsPixels, TheCrystalDrawsItsHullThroughThePoolsOnceGrown) {
  CIceCrystalElement* ice = MakeCrystal(effect);
  DrawCrystalAt(ice, kStart);  // nothing grown yet
  EXPECT_TRUE(PixelNear(ReadPixel(32, 32), kBackground, 2)) << "no ice at its start";
  DrawCrystalAt(ice, kStart + 1);
  ExpectCoveredMiddle("the hull");
  ice->texture = 0;
}

// With no dynamic light near, the scene's white ambient shows the white ice over the blue: its
// red and green rise from the background's nothing. Lit by nothing, it would only darken it.
TEST_F(ObjectActingKindsPixels, TheCrystalIsLitByTheAmbientWhereNoLightReachesIt) {
  CSceneMainFeel scene;
  scene.Scene_ambient_color = Vector(1, 1, 1, 1);
  CSceneMainFeel* savedScene = gSceneMainFeel;
  gSceneMainFeel = &scene;
  const bool inGame = gInGameLighting;
  gInGameLighting = true;
  CIceCrystalElement* ice = MakeCrystal(effect);
  DrawCrystalAt(ice, kStart + 1);
  const test_support::Pixel middle = ReadPixel(32, 32);
  EXPECT_GT(middle[0], 30) << "the ice is lit, not black";
  EXPECT_GT(middle[1], 30);
  EXPECT_TRUE(PixelNear(ReadPixel(2, 2), kBackground, 2)) << "the corner keeps the background";
  ice->texture = 0;
  gInGameLighting = inGame;
  gSceneMainFeel = savedScene;
}

}  // namespace
