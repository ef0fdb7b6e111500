// Light objects: ranges, colour and flare animation on a fake clock, fades, intensity for
// lightmaps, shadow-caster collection over the terrain's block slots, boxes and the saved items.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "SavedWorld.h"
#include "WorldFixture.h"
#include "support/FileBytes.h"
#include "support/GLCallRecorder.h"
#include "support/GLWindowFixture.h"
#include "core/ChunkFile.h"
#include "core/LittleEndian.h"
#include "core/Random.h"
#include "world/objects/LightObject.h"
#include "world/templates/LightTemplate.h"

namespace {

// Times handed to OnStatus, Animate, AnimateAll and CGameTime count nanoseconds, so one second is
// 1,000,000,000. Fade durations and cycle times are plain seconds: a fade of 2 started at 10 *
// kSecond ends at 12 * kSecond.
constexpr int64_t kSecond = 1000000000;

// Compares component by component within 1e-4, which leaves room for rounding in the blends. The
// EXPECT form lets a test run on after a mismatch, and `what` tells apart the several samples one
// test takes.
void ExpectColor(const Vector& c, float r, float g, float b, float a, const char* what = "") {
  EXPECT_NEAR(c.x, r, 1e-4f) << what;
  EXPECT_NEAR(c.y, g, 1e-4f) << what;
  EXPECT_NEAR(c.z, b, 1e-4f) << what;
  EXPECT_NEAR(c.w, a, 1e-4f) << what;
}

// Adds one template for each kind of light to the world fixture, and helpers that create a light
// from it, cast it to its class and place it. The tests then drive the light by hand with explicit
// times, so no result depends on the real clock.
class LightObjectTest : public test_support::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    const struct {
      uint32_t kind;
      const char* name;
    } kinds[] = {{OBJ_LIGHT | OBJ_POINT_LIGHT, "Lamp"},
                 {OBJ_LIGHT | OBJ_SPOT_LIGHT, "Beam"},
                 {OBJ_LIGHT | OBJ_DIRECTIONAL_LIGHT, "Sun"}};
    // The order of `kinds` fixes the indices the helpers use: 0 for the point light, 1 for the
    // spot, 2 for the directional. A new kind belongs at the end, or Point, Spot and Directional
    // would pick the wrong template.
    for (const auto& k : kinds) {
      CBaseTemplate* t = Templates.AddTemplate(k.kind, k.name, nullptr);
      ASSERT_NE(t, nullptr);
      LightTemplates.push_back(t);
    }
  }

  // The cast checks that the template's kind bits led to the expected class. A wrong class records
  // a failure and returns null instead of ending the test, which is why many callers assert the
  // pointer before using it. The default x and z of 4000 are also the centre from which a
  // directional light takes its direction.
  template <class T>
  T* MakeLight(int which, const Vector& position = Vector(4000, 10, 4000, 1)) {
    auto* light = dynamic_cast<T*>(Make(*LightTemplates[which]));
    EXPECT_NE(light, nullptr);
    if (light) light->SetPosition(position);
    return light;
  }
  CPointLightObject* Point(const Vector& position = Vector(4000, 10, 4000, 1)) {
    return MakeLight<CPointLightObject>(0, position);
  }
  CSpotLightObject* Spot() { return MakeLight<CSpotLightObject>(1); }
  CDirectionalLightObject* Directional(const Vector& position) {
    return MakeLight<CDirectionalLightObject>(2, position);
  }

  // A light with a colour animation between white and black, started at `start`.
  CPointLightObject* Animated(int mode, float cycle, int64_t start) {
    // White against all zeros makes the current colour equal to the blend factor in each
    // component, so a test can read the animation's phase straight from it. OnStatus comes last,
    // once mode, cycle and colours are in place: it starts the cycle at `start`, and the tests
    // then find the light on the animated list.
    CPointLightObject* light = Point();
    light->Color = Vector(1, 1, 1, 1);
    light->Light_secondary_color = Vector(0, 0, 0, 0);
    light->Light_animation_mode = mode;
    light->Light_animation_cycle_time = cycle;
    light->OnStatus(start, 0, 0);
    return light;
  }

  // Indexed by the first argument of MakeLight, in the order SetUp adds the kinds.
  std::vector<CBaseTemplate*> LightTemplates;
};

// ---------------------------------------------------------------------------------------------
// Template, defaults and ranges

TEST_F(LightObjectTest, TheLightTemplateIsBuiltInLoadedAndMakesNothingItself) {
  CLightTemplate base(-1, "Lamp", nullptr);
  base.SetDefaults();
  EXPECT_STREQ(base.GetClassName(), "CLightTemplate");
  EXPECT_STREQ(base.GetObjectClassName(), "CLightObject");
  EXPECT_EQ(base.Type & OBJ_LIGHT, uint32_t(OBJ_LIGHT));
  EXPECT_TRUE(base.Loaded) << "no file: a built-in template";
  EXPECT_FLOAT_EQ(base.Wireframe_color.x, 0.7f);
  // The plain light template has no concrete class to build. The kinds added in SetUp carry a
  // second bit, such as OBJ_POINT_LIGHT, and those do create objects.
  EXPECT_EQ(base.CreateObject(), nullptr);
  CLightTemplate filed(-1, "Lamp", "templates\\lamp.tmpdata");
  filed.SetDefaults();
  // With a file name given, setting the defaults does not count as loading; with none, the
  // defaults are the whole template.
  EXPECT_FALSE(filed.Loaded);
}

TEST_F(LightObjectTest, EachKindStartsWithItsRangeAndTheSpotWithItsCone) {
  CPointLightObject* point = Point();
  CSpotLightObject* spot = Spot();
  CDirectionalLightObject* sun = Directional(Vector(4000, 100, 4000, 1));
  ASSERT_TRUE(point && spot && sun);
  EXPECT_FLOAT_EQ(point->Start_falloff, 5);
  EXPECT_FLOAT_EQ(point->End_falloff, 20);
  EXPECT_FLOAT_EQ(spot->Start_falloff, 60);
  uint32_t bits = 0;
  // Compared as raw bits because EXPECT_FLOAT_EQ accepts neighbouring values up to 4 units in the
  // last place, and this default has to match exactly. memcpy reads the bits without breaking the
  // aliasing rules.
  std::memcpy(&bits, &spot->End_falloff, 4);
  EXPECT_EQ(bits, 0x429477CFu);
  EXPECT_FLOAT_EQ(spot->DynamicLight.cutoff, 15);
  EXPECT_FLOAT_EQ(spot->DynamicLight.spotExponent, 10);
  EXPECT_FLOAT_EQ(sun->Start_falloff, 1);
  EXPECT_FLOAT_EQ(sun->End_falloff, 1);
  EXPECT_FLOAT_EQ(sun->DynamicLight.falloffEnd, 1);
  // The casts give the three pointers one common type, which the braced list needs before the loop
  // can deduce its element type.
  for (CLightObject* light : {static_cast<CLightObject*>(point), static_cast<CLightObject*>(spot),
                              static_cast<CLightObject*>(sun)}) {
    EXPECT_TRUE(Manager->IsOnLightsList(light)) << light->GetClassName();
    EXPECT_FLOAT_EQ(light->displayColor.x, 0.7f);
  }
}

TEST_F(LightObjectTest, RangesGivenInTheWrongOrderKeepTheMovedEnd) {
  const struct {
    float s, e, start, end;
  } cases[] = {
      {30, 20, 30, 31.5f},  // the start moved past the end: the end follows at 1.05
      {3, 2, 1.9f, 2},      // the end moved below the start: the start follows at 0.95
      {8, 40, 8, 40},
  };
  for (const auto& c : cases) {
    // Each case needs a fresh light, because the outcome depends on the range held before. A new
    // light has 5 to 20. For {30, 20} the end is unchanged and only the start moves, so the end
    // becomes 30 * 1.05 = 31.5. For {3, 2} both change and the start gives way: 2 * 0.95 = 1.9.
    CPointLightObject* light = Point();
    ASSERT_NE(light, nullptr);
    light->SetScale(Vector(c.s, c.e, 1, 1));
    EXPECT_FLOAT_EQ(light->Start_falloff, c.start) << c.s << " " << c.e;
    EXPECT_FLOAT_EQ(light->End_falloff, c.end) << c.s << " " << c.e;
    // The dynamic light keeps its own copy of the end, so the corrected value has to reach it and
    // not the one passed in.
    EXPECT_FLOAT_EQ(light->DynamicLight.falloffEnd, c.end);
    const CVector3 copy = light->CopyScale();
    EXPECT_FLOAT_EQ(copy.y, c.end);
    EXPECT_FLOAT_EQ(copy.z, 1);
  }
  CSpotLightObject* spot = Spot();
  ASSERT_NE(spot, nullptr);
  // The scale vector carries the properties: x is the start, y the end and, for a spot, z the cone
  // angle. The angle has to arrive both in Spread_angle and in the dynamic light's cutoff.
  spot->SetScale(Vector(10, 30, 25, 1));
  EXPECT_FLOAT_EQ(spot->Spread_angle, 25);
  EXPECT_FLOAT_EQ(spot->DynamicLight.cutoff, 25);
  EXPECT_FLOAT_EQ(spot->CopyScale().z, 25);
  CDirectionalLightObject* sun = Directional(Vector(4000, 100, 4000, 1));
  ASSERT_NE(sun, nullptr);
  sun->SetScale(Vector(30, 60, 1, 1));
  EXPECT_FLOAT_EQ(sun->End_falloff, 1) << "a light at infinity has no range";
}

TEST_F(LightObjectTest, PropertiesReachTheDynamicLight) {
  CPointLightObject* light = Point();
  ASSERT_NE(light, nullptr);
  light->Color = Vector(0.5f, 0.25f, 1, 1);
  light->Flare_color = Vector(0, 1, 0, 1);
  light->Dynamic_light = 1;
  light->Prioritize_light = 1;
  light->Light_model_mode = 1;
  light->End_falloff = 80;
  // The fields above were written directly, so the dynamic light knows nothing of them until this
  // call copies them over. It also sets the current light and flare colours to the plain ones.
  light->UpdateProperties();
  EXPECT_FLOAT_EQ(light->DynamicLight.baseColor[0], 0.5f);
  EXPECT_FLOAT_EQ(light->DynamicLight.diffuseColor[1], 0.25f);
  EXPECT_EQ(light->DynamicLight.isDynamic, 1);
  EXPECT_EQ(light->DynamicLight.isPriority, 1);
  EXPECT_EQ(light->DynamicLight.lightModel, 1);
  EXPECT_FLOAT_EQ(light->DynamicLight.falloffEnd, 80);
  ExpectColor(light->currentColor, 0.5f, 0.25f, 1, 1);
  ExpectColor(light->currentFlareColor, 0, 1, 0, 1);
}

// ---------------------------------------------------------------------------------------------
// Fades

TEST_F(LightObjectTest, AFadeToFactorZeroEndsWithTheLightOffAndOffTheAnimatedList) {
  CPointLightObject* light = Point();
  ASSERT_NE(light, nullptr);
  // Two seconds from 10 s down to factor 0. At 11 s half the time has gone, so red, green and blue
  // are 0.5, while alpha stays 1 because the factor does not touch it.
  light->Fade(CGameTime(10 * kSecond), 2, 0);
  EXPECT_TRUE(Manager->IsOnAnimatedList(light));
  EXPECT_TRUE(light->DynamicLight.isEnabled);
  light->Animate(11 * kSecond, 0, 1);
  ExpectColor(light->currentColor, 0.5f, 0.5f, 0.5f, 1, "halfway");
  EXPECT_FLOAT_EQ(light->DynamicLight.diffuseColor[0], 0.5f);
  // One nanosecond past the end at 12 s. This frame has to finish the whole job: set the final
  // colour, switch the dynamic light off and leave the animated list.
  light->Animate(12 * kSecond + 1, 0, 1);
  EXPECT_FALSE(light->DynamicLight.isEnabled);
  EXPECT_FALSE(Manager->IsOnAnimatedList(light));
  ExpectColor(light->currentColor, 0, 0, 0, 1);

  // Factor 1 without a duration gives the light's colour back at once.
  light->Fade(CGameTime(13 * kSecond), 0, 1);
  ExpectColor(light->currentColor, 1, 1, 1, 1);
}

TEST_F(LightObjectTest, FadeVTakesColoursOnAScaleOf256) {
  CPointLightObject* light = Point();
  ASSERT_NE(light, nullptr);
  light->Color = Vector(0.2f, 0.2f, 0.2f, 0.5f);
  // 256 maps to 1, so each component becomes 256 / 256 = 1. Unlike Fade, FadeV takes an absolute
  // colour: neither the 0.2 nor the alpha of 0.5 in Color scales the result.
  light->FadeV(CGameTime(0), 0, Vector(256, 256, 256, 256));
  ExpectColor(light->currentColor, 1, 1, 1, 1);
  EXPECT_FLOAT_EQ(light->DynamicLight.diffuseColor[3], 1);
}

TEST_F(LightObjectTest, AFadeOnAnAnimatedLightFirstAppliesTheStoredTarget) {
  CPointLightObject* light = Animated(CLightObject::ANIMATION_SINE, 1, 0);
  ASSERT_TRUE(Manager->IsOnAnimatedList(light)) << "its colour animation runs";
  light->Animate(kSecond / 4, 0, 1);
  // Duration 0: the stored target (zeros, no fade ever ran) is applied, the new colour follows,
  // and the light stays off the list: the animation has stopped.
  light->FadeV(CGameTime(kSecond), 0, Vector(128, 128, 128, 256));
  EXPECT_FALSE(Manager->IsOnAnimatedList(light));
  ExpectColor(light->currentColor, 0.5f, 0.5f, 0.5f, 1);

  CPointLightObject* other = Animated(CLightObject::ANIMATION_SINE, 1, 0);
  // A stored target unlike any colour the sine or the new fade gives here, so the check on
  // fadeStartColor shows where the fade really begins.
  other->fadeTargetColor = Vector(0.25f, 0, 0, 0);
  other->FadeV(CGameTime(kSecond), 2, Vector(256, 256, 256, 256));
  EXPECT_TRUE(Manager->IsOnAnimatedList(other)) << "a fade with a duration puts it back";
  ExpectColor(other->fadeStartColor, 0.25f, 0, 0, 0, "starts from the stored target");
  // The fade began at 1 s and lasts 2 s, so it is complete at exactly 3 s; the end time itself
  // already counts as finished.
  other->Animate(3 * kSecond, 0, 1);
  EXPECT_FALSE(Manager->IsOnAnimatedList(other)) << "a finished fade leaves the list";
  Manager->AnimateAll(3 * kSecond + kSecond / 2, 0);
  ExpectColor(other->currentColor, 1, 1, 1, 1, "the animation no longer runs");
}

TEST_F(LightObjectTest, ANegativeDurationTakesTheColourAtOnce) {
  CPointLightObject* light = Point();
  ASSERT_NE(light, nullptr);
  light->Light_animation_mode = CLightObject::ANIMATION_PARENT;
  // A duration below zero behaves like zero: no fade is scheduled, the light stays off the
  // animated list, and the colour is 64 / 256 = 0.25 straight away.
  light->FadeV(CGameTime(0), -3, Vector(64, 64, 64, 256));
  EXPECT_FALSE(Manager->IsOnAnimatedList(light));
  ExpectColor(light->currentColor, 0.25f, 0.25f, 0.25f, 1);
}

// ---------------------------------------------------------------------------------------------
// Colour animation

TEST_F(LightObjectTest, TheSineStartsAtTheSecondaryColourAndReachesColorAtHalfACycle) {
  // The two-second cycle starts at 10 s, so 11 s is half way and shows Color, and 10.5 s is a
  // quarter and shows the even mix.
  CPointLightObject* light = Animated(CLightObject::ANIMATION_SINE, 2, 10 * kSecond);
  light->Animate(10 * kSecond, 0, 1);
  ExpectColor(light->currentColor, 0, 0, 0, 0, "start");
  light->Animate(11 * kSecond, 0, 1);
  ExpectColor(light->currentColor, 1, 1, 1, 1, "half a cycle");
  EXPECT_FLOAT_EQ(light->DynamicLight.diffuseColor[0], 1);
  // Time steps back here from 11 s to 10.5 s. The colour follows from the time since the cycle's
  // start, not from what earlier frames added up.
  light->Animate(10 * kSecond + kSecond / 2, 0, 1);
  ExpectColor(light->currentColor, 0.5f, 0.5f, 0.5f, 0.5f, "a quarter");

  // A quarter of a one-second cycle given as the time offset starts there.
  CPointLightObject* offset = Point();
  offset->Color = Vector(1, 1, 1, 1);
  offset->Light_secondary_color = Vector(0, 0, 0, 0);
  offset->Light_animation_mode = CLightObject::ANIMATION_SINE;
  offset->Light_animation_time_offset = 0.25f;
  offset->OnStatus(10 * kSecond, 0, 0);
  offset->Animate(10 * kSecond, 0, 1);
  ExpectColor(offset->currentColor, 0.5f, 0.5f, 0.5f, 0.5f, "offset a quarter");
}

TEST_F(LightObjectTest, ThePauseAfterACycleHoldsTheLastColour) {
  CPointLightObject* light = Animated(CLightObject::ANIMATION_SINE, 1, 0);
  // The next cycle starts after the cycle and the pause together: 0 + 1 + 2 = 3 s.
  light->Light_delay_time_after_cycle = 2;
  light->Animate(kSecond * 3 / 4, 0, 1);
  const Vector held = light->currentColor;
  light->Animate(kSecond + kSecond / 10, 0, 1);  // past the cycle: the next starts 3 s in
  // The new start is stored as soon as the first frame past the cycle runs, so during the pause it
  // lies in the future. Frames before it leave the colour alone.
  EXPECT_EQ(light->lightCycleStart, 3 * kSecond);
  const Vector last = light->currentColor;
  // The frame at 1.1 s still computes a colour of its own before the pause begins. The held value
  // is therefore that frame's, not the one left from 0.75 s.
  EXPECT_NE(last.x, held.x);
  // The last sample is one nanosecond before the next cycle, the latest moment that still belongs
  // to the pause.
  for (int64_t t : {kSecond * 3 / 2, 2 * kSecond, 3 * kSecond - 1}) {
    light->Animate(t, 0, 1);
    ExpectColor(light->currentColor, last.x, last.y, last.z, last.w, "paused");
  }
  // Half a second into the cycle that began at 3 s is half of its one second, where the sine
  // reaches Color.
  light->Animate(3 * kSecond + kSecond / 2, 0, 1);
  ExpectColor(light->currentColor, 1, 1, 1, 1, "running again");
}

TEST_F(LightObjectTest, RandomChangesAtMostOncePerCycleWithTheVisualStreamsValues) {
  // The expected values are drawn first from a known seed. Seeding again with 7 just before the
  // first Animate replays the same sequence to the light, whatever making and starting it may have
  // drawn.
  RandomSetSeed(RANDOM_VISUAL, 7);
  std::vector<float> draws;
  for (int i = 0; i < 8; ++i) draws.push_back(RandomFloat(RANDOM_VISUAL));
  CPointLightObject* light = Animated(CLightObject::ANIMATION_RANDOM, 1, 0);
  light->Light_animation_cycle_time = 1;
  light->Flare_animation_cycle_time = 100;  // the flare's cycle never advances here
  RandomSetSeed(RANDOM_VISUAL, 7);
  light->Animate(kSecond, 0, 1);  // one cycle since the start: the first draw
  ExpectColor(light->currentColor, draws[0], draws[0], draws[0], draws[0], "first draw");
  // The cycle advance draws once more (the random spread); then each frame draws one.
  light->Animate(kSecond + kSecond / 2, 0, 1);
  ExpectColor(light->currentColor, draws[0], draws[0], draws[0], draws[0], "within the cycle");
  light->Animate(2 * kSecond, 0, 1);
  // Traced through the stream: the frame at 1 s shows draw 0, and advancing the cycle takes draw
  // 1. The frame at 1.5 s takes draw 2 but may not show it, as its cycle has already changed
  // colour. The frame at 2 s takes and shows draw 3. An extra or missing draw anywhere would shift
  // this index.
  ExpectColor(light->currentColor, draws[3], draws[3], draws[3], draws[3], "the next cycle");
}

TEST_F(LightObjectTest, SquareFollowsTheGameTimeAndTheOtherModesHoldTheirRules) {
  CPointLightObject* square = Animated(CLightObject::ANIMATION_SQUARE, 2, 0);
  // A quarter of the two-second cycle is lit, which is the first 0.5 s. Taken modulo 2, the sample
  // times are 0.2 (lit), 0.6 (dark), 1.9 (dark) and 0.3 (lit).
  square->Light_animation_square_fill = 0.25f;
  // Measured from the game time itself, not from the cycle start.
  square->lightCycleStart = square->lightLastChange = 0;
  const struct {
    double t;
    float expected;
  } samples[] = {{100.2, 1}, {100.6, 0}, {101.9, 0}, {102.3, 1}};
  for (const auto& s : samples) {
    square->Animate(int64_t(s.t * kSecond), 0, 1);
    EXPECT_FLOAT_EQ(square->currentColor.x, s.expected) << s.t;
  }

  CPointLightObject* parent = Animated(CLightObject::ANIMATION_PARENT, 1, 0);
  // A value that is neither Color nor the secondary colour, so any write by Animate would show.
  parent->currentColor = Vector(0.3f, 0.3f, 0.3f, 1);
  parent->Animate(kSecond / 2, 0, 1);
  EXPECT_FLOAT_EQ(parent->currentColor.x, 0.3f) << "Parent changes nothing";

  CPointLightObject* frozen = Animated(CLightObject::ANIMATION_SINE, 1, 0);
  // With animation off the light shows its plain Color, although a running sine would be somewhere
  // between the two colours a third of the way through.
  frozen->EnableAnimation(false);
  frozen->Animate(kSecond / 3, 0, 1);
  ExpectColor(frozen->currentColor, 1, 1, 1, 1, "animation disabled");

  // A cycle time of zero or less gives no phase to divide out, so both modes fall back to the
  // plain Color instead of producing an infinite or undefined factor.
  for (int mode : {CLightObject::ANIMATION_SINE, CLightObject::ANIMATION_SQUARE}) {
    CPointLightObject* still = Animated(mode, 0, 0);
    still->Animate(kSecond / 3, 0, 1);
    ExpectColor(still->currentColor, 1, 1, 1, 1, "cycle 0");
    still->Light_animation_cycle_time = -1;
    still->Animate(kSecond, 0, 1);
    ExpectColor(still->currentColor, 1, 1, 1, 1, "negative cycle");
  }
}

TEST_F(LightObjectTest, TheFlareAnimatesItsOwnColour) {
  CPointLightObject* light = Point();
  light->Color = Vector(1, 0, 0, 1);
  light->Flare_secondary_color = Vector(0, 0, 1, 1);
  light->Flare_animation_mode = CLightObject::ANIMATION_SINE;
  light->OnStatus(0, 0, 0);
  // The light's own mode was left alone; an animated flare is enough to put the light on the list.
  EXPECT_TRUE(Manager->IsOnAnimatedList(light));
  // Half a second in, the flare has moved from its blue secondary colour to red. The light's own
  // colour has to stay equal to Color, because the two animations keep separate state.
  light->Animate(kSecond / 2, 0, 1);
  ExpectColor(light->currentFlareColor, 1, 0, 0, 1);
  ExpectColor(light->currentColor, 1, 0, 0, 1, "the light itself is not animated");
}

TEST_F(LightObjectTest, DisablingLeavesTheAnimatedListAndEnablingRejoins) {
  CPointLightObject* light = Animated(CLightObject::ANIMATION_SINE, 1, 0);
  EXPECT_TRUE(light->NeedsUpdate());
  light->TotalDisable(true, false);
  EXPECT_FALSE(Manager->IsOnAnimatedList(light));
  EXPECT_TRUE(light->TotalDisable(false, false));
  EXPECT_TRUE(Manager->IsOnAnimatedList(light));
  CPointLightObject* plain = Point();
  // Enabling puts a light back on the list when it has something to animate. This one has neither
  // an animation nor a fade, so the same call leaves it off.
  plain->TotalDisable(false, false);
  EXPECT_FALSE(Manager->IsOnAnimatedList(plain));
}

// The frame's walk animates every member, and a member that leaves the list as it animates
// does not end the walk.
TEST_F(LightObjectTest, TheAnimationWalkSurvivesMembersLeaving) {
  CPointLightObject* fading = Point();
  fading->Fade(CGameTime(0), 1, 0);
  CPointLightObject* pulsing = Animated(CLightObject::ANIMATION_SINE, 2, 0);
  // Guards the setup: the light about to leave has to be at the head with the pulsing one behind
  // it, so the walk loses the very member it is standing on and still has one to reach.
  ASSERT_EQ(Manager->Animated.first, fading);
  Manager->AnimateAll(2 * kSecond, 0);
  Manager->AnimateAll(2 * kSecond, 0);
  EXPECT_FALSE(Manager->IsOnAnimatedList(fading));
  ExpectColor(fading->currentColor, 0, 0, 0, 1);
  ExpectColor(pulsing->currentColor, 0, 0, 0, 0, "a whole cycle");
}

// ---------------------------------------------------------------------------------------------
// Intensity

TEST_F(LightObjectTest, IntensityIsTheCosineTimesTheStrength) {
  CPointLightObject* light = Point(Vector(4000, 10, 4000, 1));
  ASSERT_NE(light, nullptr);
  // The falloff runs from 1 at 20 to 0 at 40, so the strength between them is (40 - distance) /
  // 20.
  light->SetScale(Vector(20, 40, 1, 1));  // linear falloff: full within 20, none from 40
  const Vector up(0, 1, 0, 0);
  const Vector at(4000, 10, 4000, 1);
  // The light hangs at height 10. A point at height 0 is 10 away, inside the start, so only the
  // cosine counts. Height -20 is 30 away: (40 - 30) / 20 = 0.5. The point 10 to the side is about
  // 14.1 away, still at full strength, and its cosine is 0.7071. At the light itself there is no
  // direction to normalise, and the result has to be 0.
  const struct {
    Vector p, n;
    bool twoSided;
    float expected;
    const char* what;
  } cases[] = {
      {Vector(4000, 0, 4000, 1), up, false, 1, "facing, within the start"},
      {Vector(4000, -20, 4000, 1), up, false, 0.5f, "facing, half the falloff"},
      {Vector(4000, 0, 4000, 1), Vector(0, -1, 0, 0), false, 0, "behind"},
      {Vector(4000, 0, 4000, 1), Vector(0, -1, 0, 0), true, 1, "behind, two-sided"},
      {Vector(3990, 0, 4000, 1), up, false, 0.70710678f, "at 45 degrees"},
      {Vector(4000, 10, 4000, 1), up, false, 0, "at the light itself"},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(light->GetIntensityAt(c.p, c.n, at, Vector(), c.twoSided), c.expected, 1e-4f)
        << c.what;
  // A direction (w 0) is a light at infinity.
  EXPECT_NEAR(light->GetIntensityAt(Vector(0, 0, 0, 1), up, Vector(0, 2, 0, 0), Vector(), false),
              1, 1e-5f);
}

TEST_F(LightObjectTest, TheSpotLightAddsItsCone) {
  CSpotLightObject* spot = Spot();
  ASSERT_NE(spot, nullptr);
  spot->SetRotation(Vector(90, 0, 0, 1));  // the local z axis points down
  // The falloff starts at 100, far beyond the distances of 10 to 12 used here, so distance takes
  // nothing away and the results show the cone and the cosine alone. The angle of 30 is measured
  // from the axis to the edge.
  spot->SetScale(Vector(100, 200, 30, 1));
  spot->Spot_exponent = 2;
  const Vector& s = spot->DynamicLight.direction;
  ASSERT_NEAR(s.y, -1, 1e-5f);
  const Vector light(4000, 10, 4000, 1);
  const Vector up(0, 1, 0, 0);
  EXPECT_NEAR(spot->GetIntensityAt(Vector(4000, 0, 4000, 1), up, light, Vector(), false), 1, 1e-5f);
  // 20 degrees off the axis: b = cos 20, v = b^2, and the cosine to the normal is b too.
  const float b = std::cos(20 * 3.14159265f / 180);
  // The light is 10 above the plane, so 10 * tan 20, about 3.64 to the side, puts the point 20
  // degrees off the axis. The exponent of 2 gives b^2 and the surface cosine another b: 0.9397
  // cubed is about 0.830.
  const float off = 10 * std::tan(20 * 3.14159265f / 180);
  EXPECT_NEAR(spot->GetIntensityAt(Vector(4000 + off, 0, 4000, 1), up, light, Vector(), false),
              b * b * b, 1e-4f);
  // 31 degrees lies outside the cone of 30.
  const float out = 10 * std::tan(31 * 3.14159265f / 180);
  // Compared exactly, because outside the cone the light is cut off rather than faded. The cosine
  // terms alone would still give about 0.63 at 31 degrees.
  EXPECT_EQ(spot->GetIntensityAt(Vector(4000 + out, 0, 4000, 1), up, light, Vector(), false), 0);
}

// ---------------------------------------------------------------------------------------------
// Placement, shadow casters and boxes

TEST_F(LightObjectTest, ADirectionalLightAboveTheCentrePointsStraightDown) {
  CDirectionalLightObject* sun = Directional(Vector(4000, 300, 4000, 1));
  ASSERT_NE(sun, nullptr);
  // For a directional light this holds a direction, marked by w 0: the object's position relative
  // to (4000, 0, 4000). It is not normalised, so the height of 300 appears as it is.
  const Vector& d = sun->DynamicLight.position;
  EXPECT_EQ(d.w, 0);
  EXPECT_FLOAT_EQ(d.x, 0);
  EXPECT_FLOAT_EQ(d.y, 300);
  EXPECT_FLOAT_EQ(d.z, 0);
  // With no falloff the strength stays 1 however large the argument.
  EXPECT_EQ(sun->GetStrengthAt(1e12f), 1);
  CDirectionalLightObject* below = Directional(Vector(4000, -50, 4000, 1));
  // A light below the ground keeps its negative height; the direction is not clamped or flipped.
  EXPECT_FLOAT_EQ(below->DynamicLight.position.y, -50);
  EXPECT_FLOAT_EQ(below->DynamicLight.position.x, 0);
}

// Fills the terrain's block slots with casters to test which ones a light collects. The fixture
// owns the casters, while the slots and the light's list hold plain pointers to them.
class LightOccluders : public LightObjectTest {
 protected:
  // A plain mesh (or an object of the given kind) at the centre of the block, filed in its slot.
  CBaseObject* Caster(int x, int z, uint32_t kind = OBJ_MESH, int32_t optimized = 0) {
    auto* o = new test_support::CTestObject;
    o->kind = kind;
    o->Optimized = optimized;
    // The block is the name, so an expected result can be written as a set of "x,z" strings.
    std::snprintf(o->Name, sizeof o->Name, "%d,%d", x, z);
    // Blocks are 160 units wide, and the centre keeps the caster clear of the block borders: block
    // 25 gives 25 * 160 + 80 = 4080.
    o->SetPosition(Vector(x * 160 + 80.0f, 0, z * 160 + 80.0f, 1));
    Casters.emplace_back(o);
    return o;
  }
  void TearDown() override {
    // The slots still point at the casters, so they are emptied before the objects are destroyed,
    // and both happen before the base fixture takes the world down.
    Manager->Terrain->ClearBlockSlots();
    Casters.clear();
    LightObjectTest::TearDown();
  }
  // A set drops duplicates and order. Where a caster listed twice would matter, the tests check
  // occluders.count as well.
  static std::set<std::string> Names(const CLightObject& light) {
    std::set<std::string> names;
    for (CBaseObject* o : light.occluders) names.insert(o->Name);
    return names;
  }
  // Every grid block a caster.
  void FillGrid() {
    for (int x = 0; x < 64; ++x)
      for (int z = 0; z < 64; ++z) Caster(x, z);
  }
  std::vector<std::unique_ptr<CBaseObject>> Casters;
};

TEST_F(LightOccluders, OnlyPlainMeshesNotOptimisedAwayAreCollectedOnce) {
  // 25 * 160 + 5 puts the light in block 25,25, so collecting for block 26,26 spans the four
  // blocks from 25 to 26 on both axes.
  CPointLightObject* light = Point(Vector(25 * 160 + 5, 10, 25 * 160 + 5, 1));
  Caster(25, 25);
  CBaseObject* twice = Caster(26, 25);
  // The same object now sits in two slots of the rectangle, as one lying across a border would.
  // The count of 3 below shows that it is listed once.
  Manager->Terrain->GetBlockSlot(25, 25)->AddObject(twice);
  Caster(26, 26, OBJ_MESH | OBJ_CHARACTER);
  Caster(26, 26, OBJ_MESH, 2);
  // Optimized 1 still casts a shadow and 2 does not. The three objects in block 26,26 share one
  // name, so the count is what proves that just one of them was taken.
  Caster(26, 26, OBJ_MESH, 1);
  Caster(30, 30);  // outside the rectangle
  light->CollectOccluders(26, 26);
  EXPECT_EQ(Names(*light), (std::set<std::string>{"25,25", "26,25", "26,26"}));
  EXPECT_EQ(light->occluders.count, 3);
  light->ClearOccluders();
  EXPECT_EQ(light->occluders.count, 0);
}

// The walk of a directional light towards it from the given block: it ends for every direction,
// including those along a grid axis and straight down, and collects the blocks listed.
TEST_F(LightOccluders, TheDirectionalWalkEndsAndCollectsTheBlocksTowardsTheLight) {
  FillGrid();
  const struct {
    float x, z;  // the light's position relative to (4000, 4000): its direction
    int bx, bz;
    std::set<std::string> expected;
    const char* what;
  } cases[] = {
      {0, 0, 10, 10, {"10,10"}, "straight down"},
      {0, 500, 10, 60, {"10,60", "10,61", "10,62"}, "along +z"},
      {-500, 0, 2, 7, {"2,7", "1,7"}, "along -x"},
      {0, -500, 5, 0, {}, "from the z edge towards it"},
      // dx 1, dz 4 steps along x with a band in z 8 blocks wide moving 4 per column.
      {100, 400, 10, 60, {"10,56", "10,57", "10,58", "10,59", "10,60", "10,61", "10,62", "10,63",
                          "11,60", "11,61", "11,62", "11,63"}, "mostly along +z"},
      // dx 4, dz 1 steps along z with a band in x 8 blocks wide moving 4 per row.
      {400, 100, 10, 61, {"6,61", "7,61", "8,61", "9,61", "10,61", "11,61", "12,61", "13,61",
                          "14,61", "15,61", "10,62", "11,62", "12,62", "13,62", "14,62", "15,62",
                          "16,62", "17,62", "18,62", "19,62"}, "mostly along +x"},
  };
  // On an axis the walk stops short of the grid's edge: from 10,60 it ends at row 62, and from 5,0
  // towards the edge it collects nothing. In the slanted cases the band shifts by 4 each step.
  // Column 10 starts at row 56 and column 11 at row 60, both cut off at 63; row 61 covers 6 to 15
  // and row 62 covers 10 to 19.
  for (const auto& c : cases) {
    CDirectionalLightObject* sun = Directional(Vector(4000 + c.x, 300, 4000 + c.z, 1));
    ASSERT_NE(sun, nullptr);
    sun->CollectOccluders(c.bx, c.bz);
    EXPECT_EQ(Names(*sun), c.expected) << c.what;
  }
}

TEST_F(LightOccluders, BoxAndObjectQueriesSpanTheLightAndTheTarget) {
  CPointLightObject* light = Point(Vector(20 * 160 + 80, 50, 20 * 160 + 80, 1));
  CBaseObject* near = Caster(21, 20);
  near->Position = Vector(21 * 160 + 80, 0, 20 * 160 + 80, 1);
  // Position was written directly, so this call is needed to bring the object's placement in the
  // world up to date.
  near->UpdateLocation();
  CBaseObject* far = Caster(21, 20);  // in a spanned block, but high above the span
  far->Position = Vector(21 * 160 + 80, 400, 20 * 160 + 80, 1);
  far->UpdateLocation();
  CBoundingBox box;
  // The box lies in block 22,20 and the light in 20,20, so the span crosses block 21,20, where
  // both casters stand. In height it runs from 0 to the light's 50, which leaves out the caster at
  // 400.
  box.Set(CVector3(22 * 160 + 10, 0, 20 * 160 + 10), CVector3(22 * 160 + 20, 10, 20 * 160 + 20));
  light->CollectOccludersForBox(nullptr, box);
  EXPECT_EQ(Names(*light), (std::set<std::string>{"21,20"}));
  EXPECT_EQ(light->occluders.count, 1);
  // Both casters carry the name "21,20", so only the pointer tells which one was taken.
  EXPECT_EQ(light->occluders.data[0], near);
  light->ClearOccluders();
  CBaseObject* target = Caster(23, 20);
  target->Position = Vector(23 * 160 + 80, 0, 20 * 160 + 80, 1);
  target->UpdateLocation();
  // The blocks from 20 to 23 are taken whole here, so the high caster counts this time, and the
  // target is listed among its own casters.
  light->CollectOccludersForObject(target);
  EXPECT_EQ(light->occluders.count, 3) << "no overlap test: both casters and the target";
}

// A caster replaced by another object (the old one still carries the old id) hands its place in
// the lists over; a renumbered caster, or one that is no mesh for the lightmap's list, stays.
TEST_F(LightObjectTest, ShadowCastersFollowAReplacedObject) {
  CPointLightObject* light = Point(Vector(4000, 10, 4000, 1));
  CBaseObject* old = Make(Box);
  CBaseObject* other = Make(Box);
  CBaseObject* replacement = Make(Box);
  light->occluders.Add(old, true);
  light->occluders.Add(other, true);
  // The replacement takes over index 0 instead of being appended, so the order of the list and the
  // entry after it stay as they were.
  light->ReplaceReference(old->id, replacement->id);
  ASSERT_EQ(light->occluders.count, 2);
  EXPECT_EQ(light->occluders.data[0], replacement);
  EXPECT_EQ(light->occluders.data[1], other);

  const uint32_t before = other->id;
  // The object takes its new number before the light is told. When ReplaceReference runs, the
  // listed object no longer carries the old id, which is how renumbering is told from replacement.
  other->SetID(before + 1000);
  light->ReplaceReference(before, other->id);
  EXPECT_EQ(light->occluders.data[1], other) << "renumbered, not replaced";
}

TEST_F(LightObjectTest, EachKindsBoxFollowsItsRangeOrCone) {
  CPointLightObject* point = Point();
  point->SetScale(Vector(5, 30, 1, 1));
  CBoundingBox box;
  // Boxes are relative to the light, not to the world: a point light at x 4000 with an end of 30
  // gives -30 to 30.
  point->GetMyBoundingBox(box);
  EXPECT_FLOAT_EQ(box.min.x, -30);
  EXPECT_FLOAT_EQ(box.max.y, 30);
  CSpotLightObject* spot = Spot();
  spot->SetScale(Vector(10, 40, 45, 1));
  spot->GetMyBoundingBox(box);
  EXPECT_NEAR(box.max.x, 10, 1e-4f);
  EXPECT_NEAR(box.min.y, -10, 1e-4f);
  // The spot's box reaches its end of 40 both ways along the local z axis, although the beam
  // points one way.
  EXPECT_FLOAT_EQ(box.max.z, 40);
  EXPECT_FLOAT_EQ(box.min.z, -40);
  // Relative to the centre this light sits at (100, 200, -50). Its box has to reach back to the
  // centre at (-100, -200, 50), where the drawn line goes, and extends 1 past the light on the x
  // side.
  CDirectionalLightObject* sun = Directional(Vector(4100, 200, 3950, 1));
  sun->GetMyBoundingBox(box);
  EXPECT_FLOAT_EQ(box.min.x, -100);
  EXPECT_FLOAT_EQ(box.min.y, -200);
  EXPECT_FLOAT_EQ(box.max.z, 50);
  EXPECT_FLOAT_EQ(box.max.x, 1);
}

// The editor's shapes, recorded on a real context: the ranges as spheres, the spot's cone, the
// sun's line towards the centre point; nothing in the game's pass.
class LightDrawing : public test_support::GLWindowOn<LightObjectTest> {};

TEST_F(LightDrawing, EachKindDrawsItsShapeOutsideTheGamesPass) {
  CPointLightObject* point = Point();
  CSpotLightObject* spot = Spot();
  CDirectionalLightObject* sun = Directional(Vector(4100, 200, 3950, 1));
  ASSERT_TRUE(point && spot && sun);
  const struct {
    CLightObject* light;
    int lists, lines;
    const char* what;
  } cases[] = {{point, 2, 0, "two ranges"}, {spot, 3, 0, "two cones and the lamp"},
               {sun, 2, 1, "two ranges and the line"}};
  for (const auto& c : cases) {
    {
      // The inner braces end this recorder before the next one starts, so the calls of the
      // editor's pass are not counted in the game's pass.
      test_support::GLCallRecorder calls;
      c.light->Draw(3);
      EXPECT_EQ(calls.Count("CallList"), c.lists) << c.what;
      EXPECT_EQ(calls.Count("Begin", GL_LINES), c.lines) << c.what;
    }
    test_support::GLCallRecorder calls;
    // Pass 10 is the game's own, where a light draws no shape; pass 3 above stands for the
    // editor's.
    c.light->Draw(10);
    EXPECT_EQ(calls.Count("CallList"), 0) << c.what;
  }
  test_support::GLCallRecorder calls;
  point->Draw(3);
  // The range is drawn by scaling a shared shape, so the default end of 20 appears as the argument
  // of one scale call.
  EXPECT_EQ(calls.Count("Scalef", 20), 1) << "the end of the range";
  EXPECT_FALSE(point->IsVisible(10, 0)) << "lights are not shown in the game";
  EXPECT_FALSE(point->IsCullable());
}

// ---------------------------------------------------------------------------------------------
// Saved games

class LightSaveTest : public LightObjectTest {
 protected:
  void Save() { Saved.Save(*Manager); }
  void Load() { Saved.Load(Manager); }
  template <class T>
  T* Find(const char* name) {
    // Null both when no object has the name and when it came back as another class, so one
    // assertion on the pointer covers both.
    return dynamic_cast<T*>(Manager->FindObjectByName(name));
  }

  test_support::CSavedWorld Saved{"light-save"};
};

TEST_F(LightSaveTest, TheBlockLaysOutEveryFieldAtItsOffset) {
  CPointLightObject* light = Point();
  // The fields get values that differ from one another, so one written at a neighbour's offset
  // shows up. The 64-bit start time has eight different bytes, which also fixes the byte order,
  // and the -2 checks the sign.
  light->Dynamic_light = 1;
  light->Color = Vector(0.25f, 0.5f, 0.75f, 1);
  std::snprintf(light->Flare_texture_file, sizeof light->Flare_texture_file, "flare.tga");
  light->Flare_secondary_color = Vector(1, 2, 3, 4);
  light->specularUpload = 1;
  light->animationEnabled = 0;
  light->currentFlareColor = Vector(5, 6, 7, 8);
  light->currentColor = Vector(9, 10, 11, 12);
  light->lightCycleStart = 0x0102030405060708;
  light->flareLastChange = -2;
  light->fadeStartColor = Vector(13, 14, 15, 16);
  light->fadeTargetColor = Vector(17, 18, 19, 20);
  light->fadeStartTime = 0x1122334455667788;
  light->fadeDuration = 2.5f;
  uint8_t bytes[CLightObject::kBlock1Size];
  light->WriteBlock1(bytes);
  EXPECT_EQ(LoadI32(bytes + 4), 1) << "Dynamic_light";
  EXPECT_FLOAT_EQ(LoadF32(bytes + 24), 0.5f) << "Color";
  EXPECT_FLOAT_EQ(LoadF32(bytes + 68), 5) << "Start_falloff";
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes + 140)), "flare.tga");
  // The name field runs from 140 to 199, and its last byte has to be zero so that a reader finds
  // the end of the string.
  EXPECT_EQ(bytes[199], 0);
  EXPECT_FLOAT_EQ(LoadF32(bytes + 224), 1) << "Flare_secondary_color";
  EXPECT_FLOAT_EQ(LoadF32(bytes + 236), 4);
  EXPECT_EQ(bytes[240], 1);
  EXPECT_EQ(bytes[241], 0);
  EXPECT_FLOAT_EQ(LoadF32(bytes + 252), 5);
  EXPECT_FLOAT_EQ(LoadF32(bytes + 268), 9);
  // Offset 284 is not a multiple of 8. The block is packed, so values are read byte by byte
  // through the Load helpers and not through a struct laid over it.
  EXPECT_EQ(LoadU64(bytes + 284), 0x0102030405060708u);
  EXPECT_EQ(int64_t(LoadU64(bytes + 308)), -2);
  EXPECT_FLOAT_EQ(LoadF32(bytes + 316), 13);
  EXPECT_FLOAT_EQ(LoadF32(bytes + 332), 17);
  EXPECT_EQ(LoadU64(bytes + 348), 0x1122334455667788u);
  EXPECT_FLOAT_EQ(LoadF32(bytes + 356), 2.5f);

  CPointLightObject* copy = Point();
  // One byte less than the block's 360. The size is checked before any field is touched, so Color
  // keeps its default of 1 instead of the 0.25 in the bytes.
  EXPECT_FALSE(copy->ReadBlock1(bytes, 359));
  EXPECT_FLOAT_EQ(copy->Color.x, 1) << "a block of another size changes nothing";
  ASSERT_TRUE(copy->ReadBlock1(bytes, sizeof bytes));
  uint8_t again[CLightObject::kBlock1Size];
  copy->WriteBlock1(again);
  // Writing the copy again has to give the same 360 bytes, which also covers the fields not
  // checked by offset above.
  EXPECT_EQ(std::memcmp(bytes, again, sizeof bytes), 0);
}

TEST_F(LightSaveTest, ALightSavedMidFadeAndMidAnimationGoesOnWhereItWas) {
  CPointLightObject* fading = Point();
  std::snprintf(fading->Name, sizeof fading->Name, "fading");
  fading->Fade(CGameTime(10 * kSecond), 4, 0);
  // One of the fade's four seconds has passed, so the light is saved at 0.75. After loading, 12 s
  // has to give 0.5 and 14 s the end, which works only if start time, duration and both fade
  // colours come back.
  fading->Animate(11 * kSecond, 0, 1);
  CPointLightObject* pulsing = Animated(CLightObject::ANIMATION_SINE, 2, 10 * kSecond);
  std::snprintf(pulsing->Name, sizeof pulsing->Name, "pulsing");
  pulsing->Animate(10 * kSecond + kSecond / 2, 0, 1);
  CSpotLightObject* spot = Spot();
  std::snprintf(spot->Name, sizeof spot->Name, "spot");
  spot->SetScale(Vector(10, 50, 33, 1));
  spot->Spot_exponent = 4;
  Save();
  const std::vector<uint8_t> bytes = test_support::FileBytes(Saved.Path);
  const uint8_t tag[4] = {'l', 'o', '_', '1'};
  // Finds the light block in the file by its four-byte tag. The size follows directly as a 32-bit
  // number and matches kBlock1Size.
  auto at = std::search(bytes.begin(), bytes.end(), tag, tag + 4);
  ASSERT_NE(at, bytes.end());
  EXPECT_EQ(LoadU32(&*at + 4), 360u);
  Load();

  auto* fadingAgain = Find<CPointLightObject>("fading");
  auto* pulsingAgain = Find<CPointLightObject>("pulsing");
  auto* spotAgain = Find<CSpotLightObject>("spot");
  ASSERT_TRUE(fadingAgain && pulsingAgain && spotAgain);
  EXPECT_TRUE(Manager->IsOnLightsList(fadingAgain));
  // List membership has to be restored as well: AnimateAll reaches a light through the animated
  // list, so one missing from it would stay frozen at its saved colour.
  EXPECT_TRUE(Manager->IsOnAnimatedList(fadingAgain));
  EXPECT_TRUE(Manager->IsOnAnimatedList(pulsingAgain));
  ExpectColor(fadingAgain->currentColor, 0.75f, 0.75f, 0.75f, 1, "as saved");
  Manager->AnimateAll(12 * kSecond, 0);
  ExpectColor(fadingAgain->currentColor, 0.5f, 0.5f, 0.5f, 1, "halfway");
  ExpectColor(pulsingAgain->currentColor, 0, 0, 0, 0, "a whole cycle");
  Manager->AnimateAll(14 * kSecond, 0);
  EXPECT_FALSE(fadingAgain->DynamicLight.isEnabled);
  EXPECT_FLOAT_EQ(spotAgain->Spread_angle, 33);
  EXPECT_FLOAT_EQ(spotAgain->Spot_exponent, 4);
  EXPECT_FLOAT_EQ(spotAgain->DynamicLight.cutoff, 33) << "the dynamic light's own item";
}

}  // namespace
