// The blade trail: its samples and their ageing, its colours, its end, the strip it queues and
// the band it leaves in the picture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "effects/ElementDrawFixture.h"
#include "effects/SwordLineElement.h"
#include "render/RenderStatistics.h"
#include "support/GLReadBack.h"

namespace {

using test_support::Seconds;

class SwordLineElementTest : public test_support::ElementDrawFixture {
 protected:
  // A trail of the parameters, started at 0 for `lifeSeconds` and running.
  CSwordLineElement* Make(const char* parameters, double lifeSeconds = 1.0) {
    auto* trail = new CSwordLineElement;
    trail->SetTiming(4, 0, lifeSeconds);
    trail->Init(&Effect, parameters, nullptr);
    trail->UpdateState(&Effect, Seconds(0));
    return trail;
  }
  // One frame at the time: the element's update, then its drawing, the queue discarded.
  void Frame(CSwordLineElement* trail, double seconds) {
    SetClock(seconds);
    trail->UpdateState(&Effect, Seconds(seconds));
    trail->Draw();
    DiscardQueue();
  }
  static uint8_t AlphaOf(int vertex) {
    uint8_t bytes[4];
    std::memcpy(bytes, &gNRAEffects.Colors()[vertex], 4);
    return bytes[3];
  }
};

TEST_F(SwordLineElementTest, AStillBladeAddsASampleEachFrameAndTheyAgeOut) {
  CSwordLineElement* trail = Make("life 0.1");
  trail->SetManualPoints(Vector(1, 2, 3, 1), Vector(1, 2, 3, 1));
  for (int i = 1; i <= 5; ++i) Frame(trail, 0.01 * i);
  EXPECT_EQ(trail->SampleCount(), 5);
  EXPECT_FLOAT_EQ(trail->SampleA(4).y, 2);
  EXPECT_FLOAT_EQ(trail->SampleB(4).z, 3);
  // At 0.2 the first five are older than the life: each frame's drawing drops them.
  Frame(trail, 0.2);
  EXPECT_EQ(trail->SampleCount(), 1);
}

TEST_F(SwordLineElementTest, ColorSetsBothEdgesAndColorUpOnlyTheFirst) {
  CSwordLineElement* trail = Make("color 0 255 0 colorUp 255 0 0");
  EXPECT_FLOAT_EQ(trail->colorUp.x, 0.99609375f);
  EXPECT_FLOAT_EQ(trail->colorUp.y, 0);
  EXPECT_FLOAT_EQ(trail->colorDown.x, 0);
  EXPECT_FLOAT_EQ(trail->colorDown.y, 0.99609375f);
  CSwordLineElement* defaults = Make("");
  EXPECT_FLOAT_EQ(defaults->life, 0.3f);
  EXPECT_FLOAT_EQ(defaults->colorUp.z, 1.0f);
  EXPECT_FLOAT_EQ(defaults->colorDown.z, 0.3f);
}

TEST_F(SwordLineElementTest, TheEndTimeCarriesTheFadingTail) {
  CSwordLineElement* trail = Make("life 0.5", 2.0);
  EXPECT_NEAR(trail->endTime.TimeDifference(CGameTime::ZERO), 2.5, 1e-6);
}

TEST_F(SwordLineElementTest, InftimeLastsUntilStoppedThenFadesForItsLife) {
  struct sCase {
    const char* name;
    bool byPhase;
  };
  for (const sCase& c : {sCase{"StopAt", false}, sCase{"phase event 1", true}}) {
    SCOPED_TRACE(c.name);
    CSwordLineElement* trail = Make("inftime 1 life 0.2", 0.1);
    trail->SetManualPoints(Vector(0, 0, 0, 1), Vector(0, 1, 0, 1));
    Frame(trail, 100);
    Frame(trail, 100.01);
    EXPECT_EQ(trail->state, CEffectElement::STATE_RUNNING);
    EXPECT_EQ(trail->SampleCount(), 2);
    if (c.byPhase) {
      trail->OnPhaseEvent(0, Seconds(100.02));  // only index 1 ends it
      EXPECT_GT(trail->endTime, Seconds(1000));
      trail->OnPhaseEvent(1, Seconds(100.02));
    } else {
      trail->StopAt(Seconds(100.02));
    }
    EXPECT_NEAR(trail->endTime.TimeDifference(CGameTime::ZERO), 100.22, 1e-6);
    Frame(trail, 100.03);  // no new samples while fading
    EXPECT_EQ(trail->SampleCount(), 2);
    trail->UpdateState(&Effect, Seconds(100.25));
    EXPECT_EQ(trail->state, CEffectElement::STATE_FINISHED);
    trail->Remove(&Effect);
  }
}

TEST_F(SwordLineElementTest, AStripOfNSamplesCountsTwoNMinusTwoTriangles) {
  CSwordLineElement* trail = Make("life 1");
  for (int i = 1; i <= 6; ++i) {
    trail->SetManualPoints(Vector(float(i), 0, 0, 1), Vector(float(i), 1, 0, 1));
    SetClock(0.01 * i);
    trail->UpdateState(&Effect, Seconds(0.01 * i));
    if (i < 6) {
      trail->Draw();
      DiscardQueue();
    }
  }
  const int before = gRenderStatistics.Counters[RENDER_COUNTER_TRIANGLES];
  trail->Draw();
  ASSERT_EQ(trail->SampleCount(), 6);
  EXPECT_EQ(gRenderStatistics.Counters[RENDER_COUNTER_TRIANGLES] - before, 10);
  ASSERT_EQ(gNRAEffects.UsedShaders(), 1);
  const CRenderShader* shader = gNRAEffects.UsedShader(0);
  EXPECT_EQ(shader->twoSided, 1);
  EXPECT_EQ(shader->rgbgenType, RGBGEN_RGBA_ARRAY);
  EXPECT_EQ(shader->destBlend, GLenum(GL_ONE));
  EXPECT_EQ(shader->sourceBlend, GLenum(GL_SRC_ALPHA));
  EXPECT_EQ(shader->depthWrite, 0);
  ASSERT_NE(shader->elements, nullptr);
  EXPECT_EQ(shader->elements->kind, PRIMITIVE_TRIANGLE_STRIP);
  EXPECT_EQ(shader->elements->count, 12);
  // The first and last samples are clear; between them the newer are the more opaque.
  EXPECT_EQ(AlphaOf(0), 0);
  EXPECT_EQ(AlphaOf(11), 0);
  EXPECT_GT(AlphaOf(8), AlphaOf(2));
  EXPECT_GT(AlphaOf(2), 0);
}

TEST_F(SwordLineElementTest, AFullRingKeepsItsNewest199Samples) {
  CSwordLineElement* trail = Make("life 10", 100);
  for (int i = 1; i <= 300; ++i) {
    trail->SetManualPoints(Vector(float(i), 0, 0, 1), Vector(float(i), 1, 0, 1));
    Frame(trail, 0.01 * i);
  }
  ASSERT_EQ(trail->SampleCount(), 199);
  EXPECT_FLOAT_EQ(trail->SampleA(198).x, 300);
  EXPECT_FLOAT_EQ(trail->SampleA(0).x, 102);
}

TEST_F(SwordLineElementTest, ALifeOfZeroAgesEverySampleOutAtOnce) {
  CSwordLineElement* trail = Make("life 0", 1);
  trail->SetManualPoints(Vector(0, 0, 0, 1), Vector(0, 1, 0, 1));
  for (int i = 1; i <= 3; ++i) {
    SetClock(0.01 * i);
    trail->UpdateState(&Effect, Seconds(0.01 * i));
    trail->Draw();
    for (int v = 0; v < gNRAEffects.Cursor(); ++v) EXPECT_EQ(AlphaOf(v), 0);
    DiscardQueue();
  }
  EXPECT_LE(trail->SampleCount(), 1);
}

TEST_F(SwordLineElementTest, ABladeMovingAcrossTheViewLeavesABandThatFades) {
  CSwordLineElement* trail = Make("color 255 255 255 life 0.5", 10);
  // The blade stands upright and sweeps from left to right across the window.
  for (int i = 0; i <= 20; ++i) {
    const float x = -0.8f + 0.08f * float(i);
    trail->SetManualPoints(Vector(x, 0.6f, 0, 1), Vector(x, -0.6f, 0, 1));
    SetClock(0.01 * (i + 1));
    trail->UpdateState(&Effect, Seconds(0.01 * (i + 1)));
    trail->Draw();
    if (i < 20) DiscardQueue();
  }
  ClearWindow();
  DrawQueue();
  // The band shows behind the blade, brightest where the blade passed last.
  const test_support::Pixel behind = test_support::ReadPixel(40, 32);
  const test_support::Pixel outside = test_support::ReadPixel(32, 60);
  EXPECT_GT(behind[0], 20);
  EXPECT_LT(outside[0], 3);
  // Past its life every sample is gone and nothing is drawn.
  SetClock(1.0);
  trail->UpdateState(&Effect, Seconds(1.0));
  trail->Draw();
  ClearWindow();
  DrawQueue();
  EXPECT_LT(test_support::ReadPixel(40, 32)[0], 3);
}

}  // namespace
