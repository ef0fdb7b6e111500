// The spell kinds drawn with their own GL calls: the blast's frame, strips and ring fade, the
// ball's jitter, the stars' count, the light-sword fire's ramps and its idleness without a
// burning weapon, the hypnosis train's spirals, the bloody eagle's flicker and fade, and the
// beam's squares. The kinds read from effect strings start and draw there too.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "core/Random.h"
#include "effects/BeamElement.h"
#include "effects/BlastBallStarElements.h"
#include "effects/BloodyEagleElements.h"
#include "effects/EffectStrings.h"
#include "effects/HypnosisCirclesElement.h"
#include "effects/LightSwordFireElement.h"
#include "support/FakeCounter.h"
#include "world/manager/CombatEffect.h"

namespace {

using test_support::Seconds;

// Elements start at 100 s instead of 0, so a ramp that mistook absolute time for time since the
// start would give visibly wrong values.
constexpr double kStart = 100;

// Builds an element of the kind that is already running, without an effect unless one is passed.
// The default life of 2^31 seconds stands for no end within a test. The element lives on the heap,
// and each test ends it with Remove.
template <class T>
T* Make(const char* parameters, double life = 2147483648.0, CCombatEffect* effect = nullptr) {
  auto* element = new T;
  // The timing comes before Init because a "life" in the parameters replaces the life set here:
  // the ball below is timed for 9 s, reads "life 3" and ends at kStart + 3.
  element->SetTiming(10, kStart, life);
  element->Init(effect, parameters, nullptr);
  // The state is set by hand, so no UpdateState call is needed to start the element and the clock
  // functions can be asked directly.
  element->state = CEffectElement::STATE_RUNNING;
  element->lastUpdate = Seconds(kStart);
  return element;
}

class PassDrawnSpellKindsTest : public ::testing::Test {
 protected:
  // Jitter and shuffles draw from the visual random stream. A fixed seed makes each test see the
  // same numbers on every run, whatever ran before it.
  void SetUp() override { RandomSetSeed(RANDOM_VISUAL, 7); }
  void TearDown() override { RandomSetSeed(RANDOM_VISUAL, 1); }
};

// Row 2 of the frame is the direction, row 1 the second axis and row 0 completes them. Both
// degenerate inputs, no distance and a vertical line, must still give usable axes.
TEST_F(PassDrawnSpellKindsTest, BlastFrameAimsFromTheHandsAndFallsBackToXWhenTheyMeet) {
  const Matrix same = CAstarothsBlastElement::BeamFrame(CVector3(3, 4, 5), CVector3(3, 4, 5));
  EXPECT_FLOAT_EQ(same[2].x, 1.0f);
  EXPECT_FLOAT_EQ(same[2].y, 0.0f);
  EXPECT_FLOAT_EQ(same[2].z, 0.0f);
  // A row left at zero length or turned into NaN by normalising nothing fails here, as NaN fails
  // every comparison.
  for (int row = 0; row < 3; ++row)
    EXPECT_NEAR(std::sqrt(same[row].x * same[row].x + same[row].y * same[row].y +
                          same[row].z * same[row].z),
                1.0f, 1e-5f)
        << "row " << row;
  // Level along +z: the second axis is up, the first completes a frame with the direction.
  const Matrix level = CAstarothsBlastElement::BeamFrame(CVector3(0, 0, 0), CVector3(0, 0, 10));
  EXPECT_NEAR(level[2].z, 1.0f, 1e-6f);
  EXPECT_NEAR(level[1].y, 1.0f, 1e-6f);
  // Only the size is checked, so the first axis may point to either side.
  EXPECT_NEAR(std::fabs(level[0].x), 1.0f, 1e-6f);
  // Straight up: d x up is nothing, and the second axis falls back to X.
  const Matrix up = CAstarothsBlastElement::BeamFrame(CVector3(0, 0, 0), CVector3(0, 5, 0));
  EXPECT_FLOAT_EQ(up[1].x, 1.0f);
}

TEST_F(PassDrawnSpellKindsTest, BlastStripsFollowTheAttackAndReleaseAndTheRingsFadeLate) {
  // With 40 strips numbered 0 to 39, the attack a moves the last strip out and the release q moves
  // the first one after it. Half an attack ends at strip 19, and half a release starts there. A
  // full release still leaves strips 38 and 39, and ramps outside 0 to 1, such as 2 and -1, are
  // held to that range.
  const struct {
    float a, q;
    int first, last;
  } cases[] = {{0, 0, 0, 0}, {0.5f, 0, 0, 19}, {1, 0, 0, 39}, {1, 0.5f, 19, 39},
               {1, 1, 38, 39}, {2, -1, 0, 39}};
  for (const auto& c : cases) {
    int first, last;
    CAstarothsBlastElement::StripRange(c.a, c.q, first, last);
    EXPECT_EQ(first, c.first) << c.a << " " << c.q;
    EXPECT_EQ(last, c.last) << c.a << " " << c.q;
  }
  // The parameters' life of 2 s takes the place of the 10 s passed to Make, and the release times
  // below count back from it.
  auto* blast = Make<CAstarothsBlastElement>("life 2 attack 0.5 release 0.4", 10);
  EXPECT_FALSE(blast->placed) << "no attacking character: nothing to aim";
  float a, q, fade;
  // 0.25 s into an attack of 0.5 s is half way, while the release has not begun, so q is exactly 0
  // and the rings are at full strength.
  blast->RampsAt(Seconds(kStart + 0.25), a, q, fade);
  EXPECT_NEAR(a, 0.5f, 1e-4f);
  EXPECT_EQ(q, 0.0f);
  EXPECT_EQ(fade, 1.0f);
  // The release takes the last 0.4 s, from 1.6 to 2. At 1.8 it is half done, so q is 0.5 and the
  // rings have faded to 0.5.
  blast->RampsAt(Seconds(kStart + 1.8), a, q, fade);
  EXPECT_EQ(a, 1.0f);
  EXPECT_NEAR(q, 0.5f, 1e-4f);
  EXPECT_NEAR(fade, 0.5f, 1e-4f);
  blast->RampsAt(Seconds(kStart + 2), a, q, fade);
  EXPECT_NEAR(fade, 0.0f, 1e-5f);
  blast->Remove(nullptr);
  // A life of nothing, with no ramps, divides by nothing.
  auto* flash = Make<CAstarothsBlastElement>("life 0 attack 0 release 0");
  // With a zero attack the strips count as fully out at once, and with a zero release q stays 0.
  // The fade has no set value here, but it must not become infinite or NaN.
  flash->RampsAt(Seconds(kStart), a, q, fade);
  EXPECT_EQ(a, 1.0f);
  EXPECT_EQ(q, 0.0f);
  EXPECT_TRUE(std::isfinite(fade));
  flash->Remove(nullptr);
}

// TickRingTable takes the frame's seconds off a countdown and returns true when that made it
// refill the table with new jitter.
TEST_F(PassDrawnSpellKindsTest, BlastRingTableRefillsEveryHundredthOfASecond) {
  auto* blast = Make<CAstarothsBlastElement>("");
  EXPECT_TRUE(blast->TickRingTable(0)) << "the first drawing fills it";
  const float before = blast->ringTable[3][4][0];
  // 4 ms of the 10 ms period have passed, so the table must keep its points, and one sampled
  // coordinate stands for the rest.
  EXPECT_FALSE(blast->TickRingTable(0.004f));
  EXPECT_EQ(blast->ringTable[3][4][0], before);
  // 4 ms and 7 ms make 11 ms, one more than the period. The overshoot is carried over, leaving a
  // countdown of about 9 ms, so refills keep their pace at uneven frame rates.
  EXPECT_TRUE(blast->TickRingTable(0.007f));
  EXPECT_GT(blast->ringCountdown, 0.0f);
  EXPECT_LE(blast->ringCountdown, 0.01f);
  // A long frame raises the countdown by whole periods, never past one.
  EXPECT_TRUE(blast->TickRingTable(1000));
  EXPECT_GT(blast->ringCountdown, 0.0f);
  EXPECT_LE(blast->ringCountdown, 0.01f + 1e-6f);
  // Each point lies at 1.3 from the axis, give or take 0.52, which is 40 percent. The depth is not
  // jittered: ring j stands at exactly 5 x j.
  for (int j = 0; j < CAstarothsBlastElement::kRings; ++j)
    for (int k = 0; k < CAstarothsBlastElement::kRingPoints; ++k) {
      const float* p = blast->ringTable[j][k];
      const float rho = std::sqrt(p[0] * p[0] + p[1] * p[1]);
      EXPECT_GE(rho, 1.3f - 0.52f - 1e-5f);
      EXPECT_LE(rho, 1.3f + 0.52f + 1e-5f);
      EXPECT_EQ(p[2], float(5 * j));
    }
  blast->Remove(nullptr);
}

TEST_F(PassDrawnSpellKindsTest, BallPointsStayWithinTheJitterAndTheStarsCountByTheirStep) {
  auto* ball = Make<CAstarothsBallElement>("color 256 0 0 128 life 3", 9);
  // Colours are written on a scale of 256, so 256 becomes 1 and 128 becomes 0.5.
  EXPECT_FLOAT_EQ(ball->colour[0], 1.0f);
  EXPECT_FLOAT_EQ(ball->colour[3], 0.5f);
  EXPECT_EQ(ball->endTime, Seconds(kStart + 3));
  // The generator's whole range: a run long enough to meet its ends.
  float lowest = 100, highest = 0;
  // Both extremes start outside the possible range, so the first point replaces them. One fill
  // might miss the ends of the range, but 200 fills come close enough for the two tighter checks
  // below.
  for (int fill = 0; fill < 200; ++fill) {
    ball->FillSphereTable();
    for (const auto& row : ball->sphereTable)
      for (const auto& p : row) {
        const float rho = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        lowest = std::min(lowest, rho);
        highest = std::max(highest, rho);
      }
  }
  // The radius is 4 with a jitter of 1.6, so it runs from 2.4 to 5.6. The first two checks hold
  // the limits, the next two show that nearly all of the range is used.
  EXPECT_GE(lowest, 4 - 1.6f - 1e-4f);
  EXPECT_LE(highest, 4 + 1.6f + 1e-4f);
  EXPECT_LT(lowest, 2.5f) << "the jitter reaches down, not only up";
  EXPECT_GT(highest, 5.5f);
  ball->Remove(nullptr);

  // The step is 360 div the count: 14 stars step 25 degrees and draw 15, 7 step 51 and draw 8.
  const struct {
    const char* parameters;
    int stars;
  } cases[] = {{"", 15}, {"numOfStars 1", 1}, {"numOfStars 360", 360}, {"numOfStars 7", 8},
               {"numOfStars 0", 0}, {"numOfStars -4", 0}, {"numOfStars 361", 0}};
  // An empty string uses the default of 14 stars. A count of 0 would divide by 0 and 361 would
  // give a step of 0 that never gets round the circle, so both draw nothing, as does a negative
  // count.
  for (const auto& c : cases) {
    auto* stars = Make<CKnockStarsElement>(c.parameters);
    EXPECT_EQ(stars->StarCount(), c.stars) << c.parameters;
    stars->Remove(nullptr);
  }
  auto* stars = Make<CKnockStarsElement>("posvec 1 2 3");
  EXPECT_FLOAT_EQ(stars->starOffset.y, 2.0f);
  EXPECT_FLOAT_EQ(stars->posvec.z, 3.0f) << "the element's offset takes the same values";
  stars->Remove(nullptr);
}

TEST_F(PassDrawnSpellKindsTest, LightSwordFireRampsAndRestsWithoutABurningWeapon) {
  auto* fire = Make<CLightSwordFireElement>("flare-life 0.5");
  // The flares start at scattered ages within their life, so they do not all run out in the same
  // frame.
  for (const auto& flare : fire->flares) {
    EXPECT_GE(flare.remaining, 0.0f);
    EXPECT_LE(flare.remaining, 0.5f);
  }
  // The ramp colour has the same alpha as the flare's own, so blending between them leaves 0.2 and
  // out[3] shows the factor A alone. Its red is 0, so out[0] is simply A x 0.6.
  const float colour[4] = {0.6f, 0.6f, 1.0f, 0.2f};
  const float ramp[4] = {0, 0, 1, 0.2f};
  for (int c = 0; c < 4; ++c) {
    fire->colour[c] = colour[c];
    fire->attackColour[c] = ramp[c];
    fire->releaseColour[c] = ramp[c];
  }
  // T = 0.5: A runs from 1 down to 1 - 0.15 x 3.33 = 0.5 at both ends, never to 0.
  const float T = 0.5f;
  // p is the time a flare has left. A is 1 while p lies between 0.15 and 0.35. At 0.4 and at 0.1
  // it is 0.05 s outside, giving 1 - 0.05 x 3.33 = 5/6.
  const struct {
    float p, A;
  } cases[] = {{0.5f, 0.5f}, {0.4f, 5.0f / 6}, {0.35f, 1}, {0.25f, 1}, {0.1f, 5.0f / 6},
               {0, 0.5f}};
  for (const auto& c : cases) {
    float out[4];
    fire->FlareColour(c.p, T, out);
    EXPECT_NEAR(out[3], 0.2f * c.A, 1e-5f) << c.p;
    EXPECT_NEAR(out[0], c.A * 0.6f, 1e-5f) << c.p;
  }
  // Without a player holding a weapon of category 2 nothing burns and no flare ages.
  float before[CLightSwordFireElement::kFlares];
  for (int i = 0; i < CLightSwordFireElement::kFlares; ++i) before[i] = fire->flares[i].remaining;
  // A frame time above 0 matters: with 0 the flares would keep their ages even if DrawPass did age
  // them, and the check would prove nothing.
  fire->frameTime = 0.2f;
  EXPECT_EQ(CLightSwordFireElement::BurningHolder(nullptr), nullptr);
  fire->DrawPass(2);
  for (int i = 0; i < CLightSwordFireElement::kFlares; ++i)
    EXPECT_EQ(fire->flares[i].remaining, before[i]);
  // Aged along a blade, the run-out flares are reborn within the blade's box.
  const Matrix mount{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1};
  // 0.6 s is longer than the flare life of 0.5 s, so every flare runs out and is placed anew. The
  // blade of length 4 runs from the mount towards -z, which gives z from 26 to 30, with half a
  // unit to either side.
  fire->AgeFlares(0.6f, mount, 4);
  for (const auto& flare : fire->flares) {
    EXPECT_GE(flare.remaining, 0.0f);
    EXPECT_LE(flare.remaining, 0.5f);
    EXPECT_LE(std::fabs(flare.position.x - 10), 0.5f);
    EXPECT_LE(std::fabs(flare.position.y - 20), 0.5f);
    EXPECT_LE(flare.position.z, 30.0f);
    EXPECT_GE(flare.position.z, 26.0f);
  }
  fire->Remove(nullptr);
}

TEST_F(PassDrawnSpellKindsTest, HypnosisAddsASpiralForEachSpacingTravelledUpToTheCount) {
  // The count is one plus the whole spacings travelled, held to numOfSpir: 120 / 50 gives 2 and so
  // 3 spirals, while 1000 / 50 would give 21 and is held to 4.
  auto* train = Make<CHypnosisCirclesElement>("numOfSpir 4 spirDist 50");
  const struct {
    float travel;
    int spirals;
  } cases[] = {{0, 1}, {49, 1}, {50, 2}, {120, 3}, {150, 4}, {1000, 4}};
  for (const auto& c : cases) {
    train->travel = c.travel;
    int spirals, steps;
    // This fixture opens no GL window, so the train is asked with false and only its two counts
    // are looked at.
    train->DrawTrain(false, spirals, steps);
    EXPECT_EQ(spirals, c.spirals) << c.travel;
  }
  // 16 degrees a step, 2 units a turn at scale 1: 5 units after 900 degrees, 57 steps.
  train->travel = 0;
  int spirals, steps;
  train->DrawTrain(false, spirals, steps);
  // 900 degrees at 16 a step are 56.25 steps, and the step that passes the limit is counted too.
  EXPECT_EQ(steps, 57);
  train->Remove(nullptr);

  // All guards run at a travel of 150. A spiral that cannot turn or grow draws nothing, and a
  // spacing of 0 or less leaves just the first one. A negative spirScaleDist shrinks the spirals
  // along the train until it stops after two. A flat path, trajAmp 0, costs no spirals.
  const struct {
    const char* parameters;
    int spirals;
  } guards[] = {{"spirStep 0", 0},          {"spirStep -3", 0},   {"spirScale 0", 0},
                {"spirRads 0", 0},          {"spirDist 0", 1},    {"spirDist -5", 1},
                {"spirScaleDist -100", 2},  {"trajAmp 0", 4}};
  for (const auto& g : guards) {
    auto* e = Make<CHypnosisCirclesElement>(g.parameters);
    e->travel = 150;
    e->DrawTrain(false, spirals, steps);
    EXPECT_EQ(spirals, g.spirals) << g.parameters;
    e->Remove(nullptr);
  }
  // A radius that grows by next to nothing a step still ends.
  auto* slow = Make<CHypnosisCirclesElement>("spirScale 0.0000001 numOfSpir 1000000 spirDist 0.0001");
  slow->travel = 100;
  slow->DrawTrain(false, spirals, steps);
  EXPECT_LE(steps, CHypnosisCirclesElement::kMaxSteps);
  slow->Remove(nullptr);

  // Row 2 is the direction from the first point to the second, and row 3 holds the first point,
  // here with z = 3.
  const Matrix frame = CHypnosisCirclesElement::TrainFrame(CVector3(1, 2, 3), CVector3(11, 2, 3));
  EXPECT_NEAR(frame[2].x, 1.0f, 1e-6f);
  EXPECT_NEAR(frame[1].y, -1.0f, 1e-6f) << "the second axis points down for a level line";
  EXPECT_FLOAT_EQ(frame[3].z, 3.0f);
}

TEST_F(PassDrawnSpellKindsTest, BloodyEagleFlickersAndItsExplosionFadesOverItsLastFortyPercent) {
  auto* ball = Make<CBloodyEagleBallElement>("");
  // The first shuffle gives values to compare with, the second must replace them. One changed
  // component is enough, as a single one could repeat by chance.
  ball->Shuffle();
  float turn[3], ray[3];
  for (int c = 0; c < 3; ++c) turn[c] = ball->turn[c], ray[c] = ball->rays[5][c];
  ball->Shuffle();
  EXPECT_TRUE(turn[0] != ball->turn[0] || turn[1] != ball->turn[1] || turn[2] != ball->turn[2]);
  EXPECT_TRUE(ray[0] != ball->rays[5][0] || ray[1] != ball->rays[5][1]);
  for (int c = 0; c < 3; ++c) {
    EXPECT_GE(ball->turn[c], 0.0f);
    EXPECT_LE(ball->turn[c], 360.0f);
  }
  // The rays are directions of length 1, so any length they are drawn at must come from elsewhere.
  for (const auto& r : ball->rays)
    EXPECT_NEAR(std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]), 1.0f, 1e-5f);
  ball->Remove(nullptr);

  auto* burst = Make<CBloodyEagleExplElement>("life 1 color 256 128 0 numOfFlares 5");
  EXPECT_EQ(burst->FlareCount(), 5);
  EXPECT_FLOAT_EQ(burst->colour[1], 0.5f);
  // With a life of 1 s the fade covers 0.6 to 1. At 0.8 half of those 0.4 s are left, hence 0.5,
  // and 0.59 and 0.6 show that it does not start early.
  const struct {
    double at;
    float alpha;
  } cases[] = {{0, 1}, {0.59, 1}, {0.6, 1}, {0.8, 0.5f}, {1, 0}};
  for (const auto& c : cases)
    EXPECT_NEAR(burst->AlphaAt(Seconds(kStart + c.at)), c.alpha, 1e-4f) << c.at;
  EXPECT_NEAR(burst->LifeFraction(Seconds(kStart + 0.25)), 0.25f, 1e-5f);
  burst->Remove(nullptr);
  // A negative flare count is held to 0. A life of 0 reports the fraction 1 at its start instead
  // of dividing 0 by 0.
  auto* none = Make<CBloodyEagleExplElement>("life 0 numOfFlares -2");
  EXPECT_EQ(none->FlareCount(), 0);
  EXPECT_EQ(none->LifeFraction(Seconds(kStart)), 1.0f) << "a life of nothing has passed";
  none->Remove(nullptr);
}

TEST_F(PassDrawnSpellKindsTest, BeamBetweenTwoPointsStepsEveryTwoUnitsAndGrowsOverItsLife) {
  CCombatEffect effect;
  // The beam is built by hand because it takes two end points through InitBetween, which Make does
  // not call.
  auto* beam = new CBeamElement;
  beam->SetTiming(4, kStart, 2);
  CBeamElement::sEnds ends;
  ends.start = CVector3(0, 0, 0);
  ends.end = CVector3(10, 0, 0);
  beam->InitBetween(&effect, ends, "flare_A.tga");
  // 10 units at 2 a step are 5 squares, each 2 further along x. The side and up axes are square to
  // the beam, and their signs are left open.
  EXPECT_EQ(beam->squares, 5);
  EXPECT_FLOAT_EQ(beam->step.x, 2.0f);
  EXPECT_NEAR(std::fabs(beam->side.z), 1.0f, 1e-6f);
  EXPECT_NEAR(std::fabs(beam->up.y), 1.0f, 1e-6f);
  // The half size grows evenly from 0.1 to 0.4 over the life of 2 s, so after 1 s it is 0.1 + 0.15
  // = 0.25.
  beam->UpdateState(&effect, Seconds(kStart));
  EXPECT_NEAR(beam->HalfSize(), 0.1f, 1e-5f);
  beam->UpdateState(&effect, Seconds(kStart + 1));
  EXPECT_NEAR(beam->HalfSize(), 0.25f, 1e-5f);
  beam->UpdateState(&effect, Seconds(kStart + 2));
  EXPECT_NEAR(beam->HalfSize(), 0.4f, 1e-5f);
  beam->Remove(&effect);

  // Both ends meet and the life is 0, so neither the direction nor the share of life left has
  // anything to divide by. The beam has no squares and its numbers stay finite.
  auto* point = new CBeamElement;
  point->SetTiming(4, kStart, 0);
  ends.end = ends.start;
  point->InitBetween(&effect, ends, "flare_A.tga");
  EXPECT_EQ(point->squares, 0);
  point->UpdateState(&effect, Seconds(kStart));
  EXPECT_TRUE(std::isfinite(point->remaining)) << "a life of nothing divides by nothing";
  point->Remove(&effect);
}

TEST_F(PassDrawnSpellKindsTest, EffectStringsStartEveryKindAndItsPassDrawingNeedsNoSource) {
  CCombatEffect effect;
  StartEffects(&effect, 4,
               "(astaroths-blast)#(astaroths-ball)#(knock-stars)#(light-sword-fire)#"
               "(hypnosis-circles)#(bloody-eagle-ball)#(bloody-eagle-expl)",
               0, 0, 0, nullptr, sEffectSelector());
  // The checks below index the list, so the test stops here if a kind did not start. The first and
  // last types show that elements keep the order of the string.
  ASSERT_EQ(effect.Elements.size(), 7u);
  EXPECT_NE(dynamic_cast<CAstarothsBlastElement*>(effect.Elements[0]), nullptr);
  EXPECT_NE(dynamic_cast<CBloodyEagleExplElement*>(effect.Elements[6]), nullptr);
  // Without a source character the blast and the ball draw nothing (no GL call is made).
  EXPECT_FALSE(static_cast<CAstarothsBlastElement*>(effect.Elements[0])->placed);
  EXPECT_FALSE(static_cast<CAstarothsBallElement*>(effect.Elements[1])->placed);
  effect.Elements[0]->DrawPass(1);
  effect.Elements[1]->DrawPass(1);
  while (!effect.Elements.empty()) effect.Elements.front()->Remove(&effect);
}

}  // namespace
