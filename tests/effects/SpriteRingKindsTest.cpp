// The sprite, ring and cylinder kinds: their parameters and clocks (fade, turn, grow-in, sheet
// frames, puff ring, ease-out, colour attack, the cylinder's seeded wall and release), what they
// put into the pools, and their pixels through the effect's pass walk.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "core/DegreeTables.h"
#include "effects/AppearCylinderElement.h"
#include "effects/FFLinesElement.h"
#include "effects/FlareElement.h"
#include "effects/FlatTorusElement.h"
#include "effects/RocketEngineSmokeElement.h"
#include "render/NRAEffects.h"
#include "render/RenderQueue.h"
#include "support/FakeCounter.h"
#include "support/GLReadBack.h"
#include "support/GLWindowFixture.h"
#include "support/WhiteTextureSlot.h"
#include "world/manager/CombatEffect.h"

namespace {

using test_support::Seconds;

constexpr double kStart = 100;

// An element of the kind started at kStart for the life, read from the parameters, running.
template <class T>
T* Make(const char* parameters, double life = 2147483648.0, CCombatEffect* effect = nullptr) {
  auto* element = new T;
  element->SetTiming(10, kStart, life);
  element->Init(effect, parameters, nullptr);
  element->state = CEffectElement::STATE_RUNNING;
  element->lastUpdate = Seconds(kStart);
  return element;
}

// The smoke needs its own maker because its Init also takes the emitter's matrix, here unturned at
// (5, 6, 7), so the place of a puff can be told from the origin.
CRocketEngineSmokeElement* MakeSmoke(const char* parameters, double life) {
  auto* smoke = new CRocketEngineSmokeElement;
  smoke->SetTiming(10, kStart, life);
  const Matrix at{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
  smoke->Init(nullptr, parameters, at, nullptr);
  smoke->state = CEffectElement::STATE_RUNNING;
  return smoke;
}

class SpriteRingKindsTest : public ::testing::Test {
 protected:
  // The degree tables must be filled before a cylinder computes its ring points, and one test
  // reads gCosTable itself.
  void SetUp() override { FillDegreeTables(); }
  // Only the tests that draw allocate the pools, so they are freed only when present.
  void TearDown() override {
    if (gNRAEffects.IsAllocated()) gNRAEffects.Free();
  }
  // Sets up the global vertex pools that Draw writes into. The text that Allocate prints is
  // captured and dropped, and ResetFrame puts the cursor at 0, so the cursor afterwards counts the
  // vertices of one drawing.
  static void Pools() {
    testing::internal::CaptureStderr();
    gNRAEffects.Allocate(4096, 16);
    testing::internal::GetCapturedStderr();
    gNRAEffects.ResetFrame();
  }
};

TEST_F(SpriteRingKindsTest, FanLinesFadeOverTheirLastSecondsAndTurnAtTheirRate) {
  // With a life of 5 s and a fade of 2 s the alpha is 1 until second 3, a half at second 4 and 0
  // at the end. Had the 1 s passed to Make been kept, the fan would already be gone at second 1.
  CFFLinesElement* fan = Make<CFFLinesElement>("fade 2 life 5 color 255 255 0 256", 1);
  EXPECT_FLOAT_EQ(fan->AlphaAt(Seconds(kStart + 3)), 1.0f);
  EXPECT_NEAR(fan->AlphaAt(Seconds(kStart + 1)), 1.0f, 1e-6f) << "the life read replaces 1 s";
  EXPECT_NEAR(fan->AlphaAt(Seconds(kStart + 4)), 0.5f, 1e-5f);
  EXPECT_NEAR(fan->AlphaAt(Seconds(kStart + 5)), 0.0f, 1e-5f);
  EXPECT_FLOAT_EQ(fan->turnRate, 9.0f) << "40 s a turn by default";
  fan->Remove(nullptr);

  // The rotation speed is given in seconds a turn, so 10 becomes 360 / 10 = 36 degrees a second.
  // There are 2 rays by default, at most 8 are kept of a larger count, and a negative count gives
  // none.
  struct sCase {
    const char* parameters;
    float turnRate;
    int rays;
  } cases[] = {
      {"rotationSpeed 10", 36, 2},
      {"rotationSpeed 0", 0, 2},  // no turning rather than an infinite rate
      {"numOfLines 12", 9, 8},
      {"numOfLines 0", 9, 0},
      {"numOfLines -3", 9, 0},
  };
  for (const sCase& c : cases) {
    CFFLinesElement* e = Make<CFFLinesElement>(c.parameters);
    EXPECT_FLOAT_EQ(e->turnRate, c.turnRate) << c.parameters;
    EXPECT_EQ(e->RayCount(), c.rays) << c.parameters;
    e->Remove(nullptr);
  }
}

TEST_F(SpriteRingKindsTest, FanLinesMadeInOneFrameStartApartAndDrawTheirRaysInTheWorldPlane) {
  CFFLinesElement* a = Make<CFFLinesElement>("numOfLines 3");
  CFFLinesElement* b = Make<CFFLinesElement>("numOfLines 3");
  // Both fans start at the same time, so angles derived from the clock alone would make them
  // overlap exactly.
  EXPECT_NE(a->startAngles[0], b->startAngles[0]);
  // Each ray starts 60 to 180 degrees after the one before it, so the rays cannot bunch together.
  for (int i = 1; i < 3; ++i) {
    const float gap = a->startAngles[i] - a->startAngles[i - 1];
    EXPECT_GE(gap, 60.0f - 1e-3f);
    EXPECT_LE(gap, 180.0f + 1e-3f);
  }
  Pools();
  a->lastUpdate = Seconds(kStart + 2);
  a->Draw();
  ASSERT_EQ(gNRAEffects.Cursor(), 12) << "four vertices a ray";
  // Two seconds at the default 9 degrees a second, added to the ray's own start angle and turned
  // into radians.
  const float theta = (2 * 9.0f + a->startAngles[1]) * 0.017453292f;
  // Ray 1 starts at vertex 4, its third vertex is 2 further on, and a position takes 4 floats.
  const float* far = gNRAEffects.Positions() + (4 + 2) * 4;  // ray 1, third vertex
  // The far end lies 1000 units along (sin, cos), and the second term moves it 0.5 sideways at a
  // right angle, half the width of the ray. All of it stays at z = 0.
  EXPECT_NEAR(far[0], 1000 * std::sin(theta) + std::cos(theta) * 0.5f, 0.05f);
  EXPECT_NEAR(far[1], 1000 * std::cos(theta) - std::sin(theta) * 0.5f, 0.05f);
  EXPECT_FLOAT_EQ(far[2], 0.0f);
  a->Remove(nullptr);
  b->Remove(nullptr);
}

TEST_F(SpriteRingKindsTest, FlaresGrowInPlayTheirSheetAndEndWithTheRelease) {
  CFlareElement* flare = Make<CFlareElement>("sizeInAnim 1 destonAT 1 color 128 0 0");
  // The size grows evenly over the first second, so at 0.5 s it is half of the default 20.
  EXPECT_FLOAT_EQ(flare->SpriteSize(0.5f), 10.0f);
  EXPECT_FLOAT_EQ(flare->SpriteSize(1.5f), 20.0f);
  // Once past the growing time the element clears sizeInAnim, so later calls return the full size
  // directly. The order of the two calls above therefore matters.
  EXPECT_EQ(flare->sizeInAnim, 0.0f) << "grown once and for all";
  EXPECT_FLOAT_EQ(flare->colour[0], 0.5f);
  // With destonAT set, the release moves the end of the flare to the moment of the release.
  flare->ReleaseAt(Seconds(kStart + 3));
  EXPECT_EQ(flare->endTime, Seconds(kStart + 3));
  flare->Remove(nullptr);

  // The sheet has frames 0 to 7 and holds the last one, so a flare older than its sheet does not
  // read past it.
  const struct {
    float elapsed;
    int frame;
  } frames[] = {{0, 0}, {0.07f, 1}, {0.26f, 4}, {0.44f, 7}, {3, 7}};
  for (const auto& f : frames) EXPECT_EQ(CFlareElement::SheetFrame(f.elapsed), f.frame);
}

TEST_F(SpriteRingKindsTest, SmokePuffsGrowToStartPlusEndAndTheRingKeepsTheNewest) {
  CRocketEngineSmokeElement* smoke = MakeSmoke("", 2147483648.0);
  EXPECT_FLOAT_EQ(smoke->RadiusAt(1), 5.5f);
  // A spawn time shorter than the frame: one puff a frame, at the emitter.
  smoke->spawnTime = 0.01f;
  // The frames are 0.1 s apart, ten times the spawn time, and still give one puff each instead of
  // ten.
  for (int frame = 1; frame <= 3; ++frame) smoke->Spawn(Seconds(kStart + 0.1 * frame));
  EXPECT_EQ(smoke->PuffCount(), 3);
  // Row 3 of a puff's matrix is its position, so 5 is the x of the emitter.
  EXPECT_FLOAT_EQ(smoke->puffs[0][3].x, 5.0f);
  // StopAt ends spawning; the puffs live out their life.
  smoke->StopAt(Seconds(kStart + 1));
  // The end moves to 1 s after the start plus the 0.7 s a puff lives, so the last puff is not cut
  // off.
  EXPECT_NEAR(smoke->endTime.TimeDifference(Seconds(kStart)), 1.7, 1e-6);
  // The element is still alive at 1.2 s but must no longer spawn, so the count stays at 3.
  smoke->Spawn(Seconds(kStart + 1.2));
  EXPECT_EQ(smoke->PuffCount(), 3);
  smoke->Remove(nullptr);

  // Puffs that live 10 s and come every 0.06 s would make about 166 alive at once, more than the
  // ring of 100 slots can hold. It keeps 99 and gives up the oldest.
  CRocketEngineSmokeElement* trail = MakeSmoke("life 10 spawnTime 0.05", 2147483648.0);
  for (int frame = 1; frame <= 400; ++frame) trail->Spawn(Seconds(kStart + 0.06 * frame));
  EXPECT_EQ(trail->PuffCount(), 99);
  // writeIndex is the slot to be written next, so the newest puff is one slot back. Adding 99
  // modulo 100 does that without going below 0 when writeIndex is 0.
  EXPECT_EQ(trail->spawnTimes[(trail->writeIndex + 99) % 100], Seconds(kStart + 0.06 * 400));
  trail->Remove(nullptr);
}

TEST_F(SpriteRingKindsTest, TorusRadiiEaseOutItsColourAttacksAndItsStripFollowsTheSegments) {
  CFlatTorusElement* torus = Make<CFlatTorusElement>(
      "srad1 0 srad2 4 erad1 20 erad2 44 life 2 segs 6.5 color 0 0 256 256 startColor 256 0 0 256");
  float inner, outer;
  // At half the life the ease-out has covered 1 - 0.5 x 0.5 = 0.75 of the way. That gives 0.75 x
  // 20 = 15 inside and 4 + 0.75 x 40 = 34 outside.
  torus->RadiiAt(0.5f, inner, outer);
  EXPECT_FLOAT_EQ(inner, 15.0f);
  EXPECT_FLOAT_EQ(outer, 34.0f);
  float colour[4];
  // The first argument is the time since the start and the second the share of life passed, which
  // takes the alpha down to 1 - 0.5.
  torus->ColourAt(0, 0.5f, colour);
  EXPECT_FLOAT_EQ(colour[0], 0.0f) << "no attack time: never the start colour";
  EXPECT_FLOAT_EQ(colour[3], 0.5f);
  torus->colourAttackTime = 1;
  // A quarter of the attack has passed, so three quarters of the red start colour are left.
  torus->ColourAt(0.25f, 0, colour);
  EXPECT_FLOAT_EQ(colour[0], 0.75f);

  Pools();
  // One second of a life of 2 is the half asked for above, so the outer radius drawn is again 34.
  torus->lastUpdate = Seconds(kStart + 1);
  torus->Draw();
  ASSERT_EQ(gNRAEffects.Cursor(), 14) << "i = 0 .. 6, two vertices each";
  const float* last = gNRAEffects.Positions() + 13 * 4;
  // The angle follows the fractional count of 6.5 segments: the last pair stands at 6 / 6.5 of a
  // turn, about 332 degrees.
  const float a = 6 * (2 / 6.5f) * 3.14159265f;
  EXPECT_NEAR(last[0], std::sin(a) * 34, 1e-3f);
  EXPECT_NEAR(last[2], std::cos(a) * 34, 1e-3f) << "the ring stays open";
  EXPECT_LT(std::fabs(last[0]), 34.0f);
  torus->Remove(nullptr);

  // No segments, no life or a count that is not a number must put nothing into the pool. The
  // cursor is reset for each case, so vertices of an earlier one cannot hide a failure.
  for (const char* empty : {"segs 0", "life 0", "segs nan"}) {
    CFlatTorusElement* none = Make<CFlatTorusElement>(empty);
    gNRAEffects.ResetFrame();
    none->lastUpdate = Seconds(kStart + 0.1);
    none->Draw();
    EXPECT_EQ(gNRAEffects.Cursor(), 0) << empty;
    none->Remove(nullptr);
  }
}

TEST_F(SpriteRingKindsTest, CylindersWithOneSeedShareTheirOutlineAndFadeAfterTheEndEvent) {
  CAppearCylinderElement* a = Make<CAppearCylinderElement>("radiusDistort 40 randomSeed 99999");
  CAppearCylinderElement* b = Make<CAppearCylinderElement>("radiusDistort 40 randomSeed 99999");
  // The seed is cut to 15 bits, which turns 99999 into 1695.
  EXPECT_EQ(a->randomSeed, 99999 & 0x7fff);
  float ringA[600][5], ringB[600][5];
  // Each cylinder has its own running seed, used from ring to ring, so equal outlines come from
  // equal seeds and not from shared state.
  uint32_t seedA = uint32_t(a->randomSeed), seedB = uint32_t(b->randomSeed);
  for (int i = 0; i <= a->latitude; ++i) {
    a->RingPoints(i, 10, 40, seedA, ringA);
    b->RingPoints(i, 10, 40, seedB, ringB);
    for (int j = 0; j <= a->longitude; ++j)
      for (int k = 0; k < 5; ++k) ASSERT_EQ(ringA[j][k], ringB[j][k]);
  }
  // With the default 16 points a ring, point 1 stands at 22 degrees. A smooth wall of radius 10
  // would put it exactly there.
  EXPECT_NE(ringA[1][0], 10 * gCosTable[22]) << "the wall is ragged";
  // Point 16 is point 0 again and has to repeat its jitter exactly, as a gap would otherwise show
  // in the wall.
  EXPECT_EQ(ringA[16][0], ringA[0][0]) << "the seam closes";

  // Release 1 with the end event at T: full until T, half at T + 0.5, gone at T + 1.
  CAppearCylinderElement* c = Make<CAppearCylinderElement>("release 1 endEvent NONE");
  // The release starts when the element receives its own end event, so the event is sent by hand
  // with the time it happened.
  c->OnEvent(Seconds(kStart + 5), c->endEvent);
  float r, h, colour[4];
  c->ShapeAt(5, Seconds(kStart + 5), r, h, colour);
  EXPECT_FLOAT_EQ(colour[3], 1.0f);
  c->ShapeAt(5.5f, Seconds(kStart + 5.5), r, h, colour);
  EXPECT_NEAR(colour[3], 0.5f, 1e-4f);
  EXPECT_NEAR(r, 5.0f, 1e-3f) << "it shrinks as it fades";
  c->ShapeAt(6, Seconds(kStart + 6), r, h, colour);
  EXPECT_NEAR(colour[3], 0.0f, 1e-4f);

  // No attack or release: no fade and nothing divided by 0; longitude held to 1 .. 599.
  CAppearCylinderElement* d = Make<CAppearCylinderElement>("longitude 0", 10);
  d->ShapeAt(0, Seconds(kStart), r, h, colour);
  EXPECT_FLOAT_EQ(colour[3], 1.0f);
  EXPECT_EQ(d->longitude, 1);
  // A longitude of 599 needs 600 points with the closing one, which is the size of the ring arrays
  // above.
  CAppearCylinderElement* e = Make<CAppearCylinderElement>("longitude 5000 attackHeight 4 attackHeightTime 2");
  EXPECT_EQ(e->longitude, 599);
  // Half of the 2 s of the height attack has passed, so the height is still on its way up from 4.
  e->ShapeAt(1, Seconds(kStart + 1), r, h, colour);
  EXPECT_FLOAT_EQ(h, 22.0f);
  for (CAppearCylinderElement* x : {a, b, c, d, e}) x->Remove(nullptr);
}

// ---- pixels ----

class SpriteRingKindsPixelsTest : public test_support::GLWindowFixture {
 protected:
  // With both matrices at identity, coordinates run from -1 to 1 across the window and its middle
  // is pixel (32, 32). The depth test is off so that nothing drawn is lost to old depth values.
  void SetUp() override {
    GLWindowFixture::SetUp();
    FillDegreeTables();
    white = std::make_unique<test_support::CWhiteTextureSlot>();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  // Elements and the white texture go while the GL window still exists. glGetError then clears an
  // error left pending before the base fixture closes down.
  void TearDown() override {
    while (!effect.Elements.empty()) effect.Elements.front()->Remove(&effect);
    white.reset();
    glGetError();
    GLWindowFixture::TearDown();
  }
  // The element made on the effect, textured white, drawn at the time through the pass walk.
  template <class T>
  T* Draw(const char* parameters, double at) {
    // The white slot stands in for the kind's file, which this table has not got.
    CTextureManager* textures = gTextureManager;
    // Without a texture manager Init looks for no file. The pointer is put back right after Make,
    // before anything is drawn.
    gTextureManager = nullptr;
    T* element = Make<T>(parameters, 2147483648.0, &effect);
    gTextureManager = textures;
    element->texture = test_support::CWhiteTextureSlot::kSlot;
    element->lastUpdate = Seconds(kStart + at);
    // Draws through the effect and not the element alone, so the element's place in the effect's
    // pass walk is tested as well.
    effect.DrawElementPasses();
    element->texture = 0;  // the slot is the table's, not the element's to release
    return element;
  }
  CCombatEffect effect;
  std::unique_ptr<test_support::CWhiteTextureSlot> white;
};

TEST_F(SpriteRingKindsPixelsTest, AFlareShowsAtItsAnchor) {
  Draw<CFlareElement>("size 0.5 color 256 128 0", 1);
  // The flare of size 0.5 covers the middle of the window. Pixel (4, 4) lies about 0.86 from it on
  // both axes and must keep the clear colour.
  EXPECT_TRUE(test_support::PixelNear(test_support::ReadPixel(32, 32), {255, 128, 0}));
  EXPECT_TRUE(test_support::PixelNear(test_support::ReadPixel(4, 4), {0, 0, 0}));
}

TEST_F(SpriteRingKindsPixelsTest, ACylinderDrawsABandOfItsTextureAndNothingWithoutRings) {
  // Radius 0.5 and height 0.6 about the origin seen from the front: a band around the middle.
  Draw<CAppearCylinderElement>("cylinderRadius 0.5 cylinderHeight 0.6 latitude 0", 1);
  // Without rings nothing may be drawn, and the same pixel turns green in the next drawing, so the
  // black is not due to looking in the wrong place.
  EXPECT_TRUE(test_support::PixelNear(test_support::ReadPixel(32, 40), {0, 0, 0}));
  Draw<CAppearCylinderElement>("cylinderRadius 0.5 cylinderHeight 0.6 color 0 256 0 256", 1);
  EXPECT_TRUE(test_support::PixelNear(test_support::ReadPixel(32, 40), {0, 255, 0}));
  // Row 40 is about 0.27 above the middle, inside a band that reaches 0.3 to either side, and row
  // 20 is about 0.36 below it, outside.
  EXPECT_TRUE(test_support::PixelNear(test_support::ReadPixel(32, 20), {0, 0, 0})) << "below it";
}

TEST_F(SpriteRingKindsPixelsTest, ATorusDrawsItsRingThroughThePools) {
  testing::internal::CaptureStderr();
  gNRAEffects.Allocate(4096, 16);
  testing::internal::GetCapturedStderr();
  gNRAEffects.ResetFrame();
  // Turned up into the screen's plane: the ring from 0.3 to 0.6 about the middle.
  CFlatTorusElement* torus = Draw<CFlatTorusElement>(
      "srad1 0.3 srad2 0.6 erad1 0.3 erad2 0.6 life 1000 segs 32 rotation 90 0 0 "
      "color 0 0 256 256", 1);
  // Draw cleared the texture again after its pass walk, but the torus is drawn by the two calls
  // below, so it needs the white slot once more.
  torus->texture = test_support::CWhiteTextureSlot::kSlot;
  // The order matters: DrawElements puts the ring into the pools and the queue, and only the flush
  // turns that into pixels.
  effect.DrawElements(0);
  gRenderQueue.Flush(0);
  torus->texture = 0;
  // 14 pixels from the middle are about 0.45 in window units, half way between the radii 0.3 and
  // 0.6.
  EXPECT_TRUE(test_support::PixelNear(test_support::ReadPixel(32 + 14, 32), {0, 0, 255}, 4));
  EXPECT_TRUE(test_support::PixelNear(test_support::ReadPixel(32, 32), {0, 0, 0})) << "the hole";
  // This fixture's TearDown does not free the pools, so the test does it itself.
  gNRAEffects.Free();
}

}  // namespace
