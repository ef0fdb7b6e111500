// The camera shakes: a quake fills the game's one quake record (the later of two wins) and the
// camera's offsets follow it; a back shock reaches the game control, its split clamped there.
#include <gtest/gtest.h>

#include "app/Game.h"
#include "effects/CameraShakeElements.h"
#include "render/Camera.h"
#include "render/control/GameControl.h"
#include "world/manager/CombatEffect.h"

namespace {

// Lets the shake elements act on a local camera. The hooks and the main camera are globals, so
// both are saved first and put back afterwards for other tests.
class CameraShakeElementsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Saved = gCameraShakeHooks;
    InstallCameraShakeHooks();
    SavedCamera = gMainCamera;
    gMainCamera = &Camera;
  }
  // Each Remove takes the front element off the list, which is what ends the loop. It runs while
  // the test camera is still installed.
  void TearDown() override {
    while (!Effect.Elements.empty()) Effect.Elements.front()->Remove(&Effect);
    gMainCamera = SavedCamera;
    gCameraShakeHooks = Saved;
  }
  template <class T>
  T* Make(const char* parameters, double startSeconds) {
    auto* element = new T;
    // The timing must be set before Init, because Init works out the end from the start time.
    element->SetTiming(1, startSeconds, 2147483648.0);
    element->Init(&Effect, parameters, nullptr);
    return element;
  }
  static double Seconds(const CGameTime& t) {
    return double(t.Value) / CGlobalTimer::GetFrequency();
  }

  CCombatEffect Effect;
  CCamera Camera{640, 480};
  CCamera* SavedCamera = nullptr;
  sCameraShakeHooks Saved;
};

TEST_F(CameraShakeElementsTest, TheLaterOfTwoQuakesHoldsForTheCamera) {
  // With no parameters the quake shakes along x alone, by 0.02, and would last until 12.
  CQuakeElement* first = Make<CQuakeElement>("", 10.0);
  EXPECT_NEAR(Seconds(first->endTime) - 10.0, 2.0, 1e-6) << "two seconds by default";
  EXPECT_TRUE(Camera.quakeActive);
  EXPECT_FLOAT_EQ(gGame.QuakeAmplitudeX, 0.02f);
  EXPECT_FLOAT_EQ(gGame.QuakeAmplitudeY, 0.0f);

  // Starting at 11 with a life of 0.5, it ends at 11.5 and replaces all the values of the first.
  Make<CQuakeElement>("life 0.5 xamplitude 0.1 yamplitude 0.2 xfreq 3 yfreq 4", 11.0);
  EXPECT_NEAR(Seconds(gGame.QuakeStart), 11.0, 1e-6);
  EXPECT_NEAR(Seconds(gGame.QuakeEnd), 11.5, 1e-6);
  EXPECT_FLOAT_EQ(gGame.QuakeAmplitudeX, 0.1f);
  EXPECT_FLOAT_EQ(gGame.QuakeAmplitudeY, 0.2f);
  EXPECT_FLOAT_EQ(gGame.QuakeFrequencyX, 3.0f);
  EXPECT_FLOAT_EQ(gGame.QuakeFrequencyY, 4.0f);

  // The offsets move within the quake and stop at its end, though the first would still run.
  float x = 0, y = 0;
  const double f = CGlobalTimer::GetFrequency();
  EXPECT_TRUE(QuakeOffsets(gGame, CGameTime(int64_t(11.04 * f)), &x, &y));
  EXPECT_NE(x, 0.0f);
  EXPECT_NE(y, 0.0f);
  // 11.6 is past the second quake's end but before the first one's at 12, so the first does not
  // come back.
  EXPECT_FALSE(QuakeOffsets(gGame, CGameTime(int64_t(11.6 * f)), &x, &y));
}

TEST_F(CameraShakeElementsTest, ABackShockFinishesAtOnceAndASplitOfTwoActsAsOne) {
  CShockCameraElement* shock = Make<CShockCameraElement>("amplitude 4 split 2 life 0.25", 3.0);
  // The element has nothing left to do after passing its values on, and the control runs the shock
  // until 3.25.
  EXPECT_EQ(shock->endTime, shock->startTime);
  EXPECT_TRUE(gGame.Control->ShockActive);
  EXPECT_FLOAT_EQ(gGame.Control->ShockAmplitude, 4.0f);
  // A split of 2 is stored as a peak of 1, its upper limit.
  EXPECT_FLOAT_EQ(gGame.Control->ShockPeak, 1.0f);
  EXPECT_NEAR(Seconds(gGame.Control->ShockEnd) - 3.0, 0.25, 1e-6);

  Make<CShockCameraElement>("", 5.0);
  EXPECT_FLOAT_EQ(gGame.Control->ShockAmplitude, 10.0f);
  EXPECT_FLOAT_EQ(gGame.Control->ShockPeak, 0.0f);
  EXPECT_NEAR(Seconds(gGame.Control->ShockEnd) - 5.0, 1.0, 1e-6);
  // The control outlives this test, so the shock is switched off for the next.
  gGame.Control->ShockActive = false;
}

}  // namespace
