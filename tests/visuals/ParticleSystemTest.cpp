// The particle system: the spawn accumulator and its bounds, the ring, the emitter curves, the
// camera wrap, the physics against hand computations, the keyframes with unsorted and equal
// times, the local-physics draw matrix, what Draw writes into the particle pools (frames,
// streaks, the fog colour, quads facing the camera on the screen) and the saved record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>

#include "core/ChunkFile.h"
#include "core/LittleEndian.h"
#include "core/Random.h"
#include "properties/SceneMainFeel.h"
#include "render/Camera.h"
#include "render/NRAEffects.h"
#include "render/RenderQueue.h"
#include "render/RenderShader.h"
#include "render/TextureManager.h"
#include "support/GLReadBack.h"
#include "support/GLWindowFixture.h"
#include "support/TestFolder.h"
#include "support/WhiteTextureSlot.h"
#include "visuals/ParticleSystem.h"
#include "visuals/ParticleSystemTemplate.h"
#include "render/VertexData.h"
#include "world/WorldFixture.h"
#include "world/objects/MeshObject.h"
#include "world/manager/WorldChunkReferences.h"

namespace {

const Matrix kIdentity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);

// The translation sits in elements 12 to 14, the layout that glLoadMatrixf also takes, so row 3 of
// the matrix is the position.
Matrix At(float x, float y, float z) {
  return Matrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1);
}

// The generator's first values from seed 1, as the classic C library gives them.
constexpr int kSeedOneFirst = 41;
// Maps a generator value from 0..32767 to 1..-1, falling as r grows: 0 gives 1, 32767 gives -1,
// and 41 gives about 0.9975.
float UniformOf(int r) { return 1.0f - 2.0f * float(r) / 32767.0f; }

// A quiet setup: no gravity, no start velocity, no randomness in it, and a life of 100 seconds. A
// test switches on just the effect it measures, so a particle otherwise stays where it was
// spawned.
class ParticleSystemTest : public testing::Test {
 protected:
  void SetUp() override {
    Template.SetDefaults();
    Template.Gravity.Set(0, 0, 0, 0);
    Template.Rand_velocity = 0;
    Template.Start_velocity.Set(0, 0, 0, 1);
    Template.Life_time = 100;
    // Seeded again for each test, so the draws don't depend on which tests ran before.
    RandomSetSeed(RANDOM_VISUAL, 1);
  }
  // Started at second 1 and spawning; the first step has dt 0.
  void Begin(const Matrix& emitter = kIdentity) {
    // Tests change Template's fields directly, which leaves the keyframe table stale, so it is
    // rebuilt here. Fields that feed the table must therefore be set before Begin.
    Template.BuildKeyframeTable();
    System.Start(1, &Template, nullptr);
    System.StartSpawning();
    System.Update(emitter);
  }
  // Takes an absolute time, not a duration: after Begin at second 1, Step(1.25f) is a step of 0.25
  // seconds.
  void Step(float seconds, const Matrix& emitter = kIdentity) {
    System.SetTime(seconds);
    System.Update(emitter);
  }
  // Next is the slot the coming spawn will fill, so the newest particle sits just before it. There
  // must be at least one particle.
  const sParticle& Newest() const { return System.ParticleAt(System.Next - 1); }

  CParticleSystemTemplate Template{-1, "Particles", nullptr};
  CParticleSystem System;
};

TEST_F(ParticleSystemTest, TheAccumulatorSpawnsWholeParticlesAndKeepsTheRest) {
  Template.Spawning_rate = 10;
  Template.Start_velocity.Set(3, 4, 5, 1);
  Template.Gravity.Set(0, -98, 0, 0);
  Begin(At(7, 8, 9));
  ASSERT_EQ(System.LiveCount(), 1) << "the first step after StartSpawning creates one";
  EXPECT_FLOAT_EQ(Newest().position.x, 7) << "dt 0: nothing moves";
  EXPECT_FLOAT_EQ(Newest().velocity.y, 4) << "dt 0: no gravity";
  EXPECT_FLOAT_EQ(System.SpawnScale, 0);
  // 10 per second times 0.25 seconds is 2.5: two particles join the first one, and 0.5 waits in
  // SpawnScale for the next step.
  Step(1.25f, At(7, 8, 9));
  EXPECT_EQ(System.LiveCount(), 3);
  EXPECT_FLOAT_EQ(System.SpawnScale, 0.5f);
  System.StopSpawning();
  Step(1.5f, At(7, 8, 9));
  EXPECT_EQ(System.LiveCount(), 3) << "no spawning while switched off";
}

// No rate or step can stall a frame or overflow the count; without the bound the huge rate's
// count would run for ages.
TEST_F(ParticleSystemTest, TheSpawnCountIsBoundedBeforeItBecomesAnInteger) {
  const float huge = 1e30f, inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float rate;
    int live;
  } cases[] = {{huge, 511}, {inf, 0}, {-inf, 0}, {nan, 0}, {-5, 0}};
  for (const auto& c : cases) {
    Template.Spawning_rate = c.rate;
    Begin();
    // Begin's own step has already spawned, so the ring is emptied to count just what the
    // one-second step adds. The huge rate then fills the ring to its 511, and the others add
    // nothing.
    System.Oldest = System.Next = 0;
    Step(2);
    EXPECT_EQ(System.LiveCount(), c.live) << c.rate;
    // Infinity times a step of 0 is NaN, and a NaN left in the accumulator would carry over into
    // later steps.
    EXPECT_FALSE(std::isnan(System.SpawnScale)) << c.rate;
  }
}

TEST_F(ParticleSystemTest, AFullRingDropsItsOldestParticleFirst) {
  Begin();
  System.Oldest = System.Next = 0;
  // Each particle's x is its spawn number, so a position tells which particle it is. Of 600
  // spawned 511 stay, so numbers 0 to 88 are gone and 89 is the oldest.
  for (int i = 0; i < 600; ++i) System.Spawn(1, At(float(i), 0, 0));
  EXPECT_EQ(System.LiveCount(), 511);
  EXPECT_FLOAT_EQ(System.ParticleAt(System.Oldest).position.x, 89);
  EXPECT_FLOAT_EQ(Newest().position.x, 599);
}

// The last two cases, 7 and -1, lie outside the seven kinds and must give 0. With c = 1.5, kind 1
// gives -15 and kind 2 gives 15; kind 4 has the phase 0.25 / 2 + 0.125 = 0.25, the top of the
// sine, so 15 too.
TEST_F(ParticleSystemTest, TheSevenEmitterCurvesOnASeededGenerator) {
  Template.Emitter_scale = 0.5f;
  Begin();
  System.Time = 0.25f;
  const float c = 0.5f * 3;  // the axis scale 3
  const float u = UniformOf(kSeedOneFirst);
  const struct {
    int kind;
    float expected;
  } cases[] = {
      {0, 10 * c * u},
      {1, -10 * c},
      {2, 10 * c},
      {3, 0},
      {4, 10 * c * std::sin(6.2831853f * (0.25f / 2 + 0.125f))},
      {5, 10 * c * u - (10 - c)},
      {6, 10 * c * u + (10 - c)},
      {7, 0},
      {-1, 0},
  };
  for (const auto& k : cases) {
    // The random kinds 0, 5 and 6 take a draw. Seeding before each case makes that draw the first
    // value, 41, whatever the earlier cases consumed.
    RandomSetSeed(RANDOM_VISUAL, 1);
    EXPECT_NEAR(System.EmitterCurve(k.kind, 2, 0.125f, 3), k.expected, 1e-4) << k.kind;
  }
}

// Kind 4 is a sine, and a quarter cycle of offset turns z's sine into a cosine, so x and z trace a
// circle of radius 10 x 0.5 x 2 = 10 around the emitter. Kind 3 gives 0 and keeps y at the
// emitter's height.
TEST_F(ParticleSystemTest, TwoCirclesAQuarterCycleApartSpawnOnACircle) {
  Template.Start_in_center = 0;
  Template.Emitter_scale = 0.5f;
  Template.Emitter_x_scale = Template.Emitter_z_scale = 2;
  Template.Emitter_x_animation = Template.Emitter_z_animation = 4;
  Template.Emitter_y_animation = 3;
  Template.Emitter_x_cycle_offset = 0;
  Template.Emitter_z_cycle_offset = 0.25f;
  Template.Emitter_x_cycle_time = Template.Emitter_z_cycle_time = 3;
  Begin(At(100, 5, -40));
  // The cycle lasts 3 seconds, so 3.9 lies in the second turn and also checks that the curve
  // repeats.
  for (float t : {1.1f, 1.7f, 2.3f, 3.9f}) {
    System.Time = t;
    System.Spawn(1, At(100, 5, -40));
    const Vector& p = Newest().position;
    EXPECT_NEAR(std::hypot(p.x - 100, p.z + 40), 10 * 0.5f * 2, 1e-3) << t;
    EXPECT_FLOAT_EQ(p.y, 5);
  }
}

TEST_F(ParticleSystemTest, ACameraCarriedParticleWrapsAroundTheCamera) {
  Template.Attached_to_camera = 1;
  Template.Spawning_rate = 0;
  CCamera camera(64, 64);
  camera.GetPositionRef()[0] = 50;
  camera.GetPositionRef()[2] = -20;
  Begin();
  System.Camera = &camera;
  System.Scale.Set(2, 1, 3, 1);
  // Begin's particle was spawned before the camera and the scale were set, so it is dropped and a
  // new one takes slot 0.
  System.Oldest = System.Next = 0;
  System.Spawn(1, kIdentity);
  // A copy, not a reference, because the slot is overwritten below.
  const Vector spawned = Newest().position;
  EXPECT_LE(std::fabs(spawned.x - 50), 20.001f) << "within 10 x scale.x of the camera";
  sParticle& p = System.Particles[System.Oldest];
  // Both axes start just inside the box and cross its edge in the one-second step. x goes from
  // 69.5 to 70.5, past 50 + 20, and comes back at 30.5; z goes from -49.75 to -50.25, past -20 -
  // 30, and comes back at 9.75.
  p.position.Set(50 + 20 - 0.5f, 0, -20 - 30 + 0.25f, 1);
  p.velocity.Set(1, 0, -0.5f, 0);
  Step(2);
  EXPECT_NEAR(p.position.x, 50 - 20 + 0.5f, 1e-4) << "20 x scale.x lower";
  EXPECT_NEAR(p.position.z, -20 + 30 - 0.25f, 1e-4) << "60 x scale.z higher";
}

// Hand computations for dt 0.5 with the emitter at (10, 0, 0): the position moves with the old
// velocity, spreads away from the centre on each axis, and the velocity takes gravity (times the
// system's scale) and the attractor's pull from the new position.
TEST_F(ParticleSystemTest, SpreadAttractorAndGravityFollowTheirRules) {
  Template.Spawning_rate = 0;
  Template.Spread = 2;
  Template.Attractor = 0.1f;
  Template.Gravity.Set(0, -98, 0, 0);
  Begin(At(10, 0, 0));
  System.Scale.Set(2, 2, 2, 1);
  System.Oldest = System.Next = 0;
  System.Spawn(1, At(10, 0, 0));
  // The spawn just fills slot 0 of the emptied ring; position and velocity are then replaced with
  // round numbers. The rate is 0, so the reference keeps naming the same particle through the
  // step.
  sParticle& p = System.Particles[0];
  p.position.Set(12, 10, 0, 1);
  p.velocity.Set(4, 0, -2, 0);
  Step(1.5f, At(10, 0, 0));
  // x 12 + 2 = 14, then + 1 away from 10; y 10 + 1; z 0 - 1 = -1, then 1 further from 0.
  EXPECT_NEAR(p.position.x, 15, 1e-5);
  // The centre's y is 0 and the particle lies above it, so the spread of 2 x 0.5 pushes it up.
  EXPECT_NEAR(p.position.y, 11, 1e-5);
  EXPECT_NEAR(p.position.z, -2, 1e-5);
  // Gravity -98 x 0.5 x 2 on y; the pull 0.05 x (position - centre).
  EXPECT_NEAR(p.velocity.x, 4 - 0.05f * 5, 1e-5);
  // Gravity gives -98 and the pull another -0.55, so -98.55. Taking the pull from the old y of 10
  // would give -98.5 and fail.
  EXPECT_NEAR(p.velocity.y, -98 - 0.05f * 11, 1e-4);
  // The particle lies on the negative side of the centre, so the pull is positive: -2 + 0.1 =
  // -1.9.
  EXPECT_NEAR(p.velocity.z, -2 - 0.05f * -2, 1e-5);
}

TEST_F(ParticleSystemTest, KeyframesInterpolateAndNeverPassTheLastSegment) {
  Template.Spawning_rate = 0;
  Template.Life_time = 10;
  Template.Start_size = 2;
  Template.End_size = 6;
  Template.Start_color.Set(0, 0, 0, 1);
  Template.End_color.Set(1, 1, 1, 0);
  Begin();
  // From second 1 to 3.5 is 2.5 of the 10 seconds. Life counts down from 1, so it is 0.75 after
  // this step, while the size still comes from life 1.
  Step(3.5f);  // 0.25 of the life
  ASSERT_EQ(System.LiveCount(), 1);
  const sParticle& p = System.ParticleAt(System.Oldest);
  EXPECT_NEAR(p.size, 2, 1e-5) << "interpolated at the life before this step";
  // The step to 6 interpolates at the life of 0.75 left by the step before: 2 + 0.25 x (6 - 2) =
  // 3.
  Step(6);
  EXPECT_NEAR(p.size, 3, 1e-5) << "a quarter of the way from 2 to 6";
  EXPECT_NEAR(p.colour.x, 0.25f, 1e-5);

  // Unsorted times (0, 0.9, 0.2, 1): the node stops at the last segment and nothing turns NaN.
  Template.Node_0 = Template.Node_1 = 1;
  Template.Time_0 = 0.9f;
  Template.Time_1 = 0.2f;
  Begin();
  for (float t = 1.5f; t < 11; t += 0.5f) {
    Step(t);
    // The particle was born at second 1 with a life of 10 and can end within the loop. After that
    // there is no oldest particle to read.
    if (System.LiveCount() == 0) break;
    const sParticle& q = System.ParticleAt(System.Oldest);
    // Four entries make the segments 0 to 2, and a segment also reads the entry after it, so node
    // 3 would read beyond the table.
    EXPECT_LE(q.node, 2) << t;
    EXPECT_FALSE(std::isnan(q.size)) << t;
  }
  // Equal times give f = 1: the second entry's size.
  Template.Node_1 = 0;
  // Node 0 now shares time 0 with the birth, a segment of no length, where dividing by its length
  // would give NaN. With f = 1 the particle takes Size_0, 7.
  Template.Time_0 = 0;
  Template.Size_0 = 7;
  Begin();
  Step(1.5f);
  EXPECT_NEAR(System.ParticleAt(System.Oldest).size, 7, 1e-5);
}

TEST_F(ParticleSystemTest, DegenerateSettingsGiveNoNaNParticle) {
  Template.Life_time = 0;
  Template.Scale.Set(0, 1, 1, 1);
  Template.Spawning_rate = 0;
  Begin();
  EXPECT_FLOAT_EQ(Newest().size, 1) << "a scale x of 0 counts as 1";
  Step(1.01f);
  EXPECT_EQ(System.LiveCount(), 0) << "a life of 0 ends in one step";
  // A life of 0 gives a whole life for a step of 0.5 seconds, where a plain division would give
  // infinity.
  EXPECT_FLOAT_EQ(Template.LifeStep(0.5f), 1);
  Template.Life_time = 2;
  EXPECT_FLOAT_EQ(Template.LifeStep(0.5f), 0.25f);
  // The result stays within 0 to 1: 5 / 2 = 2.5 is cut to 1, and a step backwards in time counts
  // as 0.
  EXPECT_FLOAT_EQ(Template.LifeStep(5), 1);
  EXPECT_FLOAT_EQ(Template.LifeStep(-1), 0);
  // Comparisons with NaN are false, so a limit written the wrong way round would let it through.
  // It has to come out as 0.
  EXPECT_FLOAT_EQ(Template.LifeStep(std::numeric_limits<float>::quiet_NaN()), 0);
}

// Rx first, then Ry, then Rz, the emitter matrix last: (0, 1, 0) turned 90 degrees about each
// axis in that order ends at (0, 1, 0); the other order would give (0, -1, 0).
TEST_F(ParticleSystemTest, LocalPhysicsDrawsThroughTheRotationsThenTheEmitter) {
  Template.Global_physics = 0;
  Template.Rotate_system.Set(90, 90, 90, 1);
  Template.Spawning_rate = 0;
  Begin(At(5, 0, 0));
  EXPECT_TRUE(System.DrawMatrix().IsIdentity() == false);
  Step(2, At(5, 0, 0));
  // The emitter's translation must arrive unrotated, since the rotations are applied before it.
  // The turned points below therefore stay centred on x = 5.
  EXPECT_FLOAT_EQ(System.EmitterMatrix[3].x, 5);
  const Vector turned = System.DrawMatrix() * Vector(0, 1, 0, 1);
  EXPECT_NEAR(turned.x, 5, 1e-5);
  EXPECT_NEAR(turned.y, 1, 1e-5);
  EXPECT_NEAR(turned.z, 0, 1e-5);
  // (1, 0, 0) is unchanged by Rx, becomes (0, 0, -1) under Ry, is unchanged by Rz, and the emitter
  // then adds 5 to x.
  const Vector x = System.DrawMatrix() * Vector(1, 0, 0, 1);
  EXPECT_NEAR(x.x, 5, 1e-5);
  EXPECT_NEAR(x.z, -1, 1e-5);
  // With global physics the particles are already in world space, so neither the rotation nor the
  // emitter may be applied again.
  Template.Global_physics = 1;
  EXPECT_TRUE(System.DrawMatrix().IsIdentity());
}

// ---------------------------------------------------------------------------------------------
// Drawing into the particle pools

class ParticleDrawTest : public test_support::GLWindowOn<ParticleSystemTest> {
 protected:
  void SetUp() override {
    GLWindowOn::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so it has to be asked for
    // here before anything uses the window.
    if (HasFatalFailure()) return;
    testing::internal::CaptureStderr();
    gNRAParticles.Allocate(8000, 16);
    testing::internal::GetCapturedStderr();
    White.emplace();
  }
  void TearDown() override {
    // The order matters: the queue is emptied before the pools it draws from are freed, and the
    // texture slot goes before the window does.
    gRenderQueue.Flush(0);
    gNRAParticles.Free();
    // A test may have pointed this at a matrix on its own stack, which is gone by the next test.
    gCurrentViewMatrix = nullptr;
    White.reset();
    GLWindowOn::TearDown();
  }
  // One particle of that life at the position, with the velocity.
  void Put(float life, const Vector& position, const Vector& velocity = Vector(0, 0, 0, 0)) {
    System.Spawn(1, kIdentity);
    // Spawn has moved Next on, so the new particle is one slot back. Adding the ring size first
    // keeps the index from being negative when Next is 0.
    sParticle& p = System.Particles[(System.Next + CParticleSystem::kRingSize - 1) %
                                    CParticleSystem::kRingSize];
    p.life = life;
    p.position = position;
    p.velocity = velocity;
  }
  // The first step spawns one particle even at rate 0, so the ring is emptied after Begin to leave
  // just what Put adds.
  void BeginEmpty() {
    Template.Spawning_rate = 0;
    Begin();
    System.Oldest = System.Next = 0;
  }

  // Optional, because the slot can be made only after the window exists and must be gone before it
  // closes.
  std::optional<test_support::CWhiteTextureSlot> White;
};

TEST_F(ParticleDrawTest, TwoByTwoFramesAreWalkedOnceOverALife) {
  Template.UV_repeats = 2;
  Template.Animation_cycles = 1;
  BeginEmpty();
  // A slot other than 0 makes Draw write quads; with slot 0 a particle becomes a streak, as the
  // next test shows.
  System.TextureSlot = 1;
  // The frame follows the part of the life that has passed, times the four frames: 0, 1.04, 2.04
  // and 3.04 give frames 0 to 3. The values sit just past each border so rounding can't pick the
  // frame before.
  for (float life : {1.0f, 0.74f, 0.49f, 0.24f}) Put(life, Vector(0, 0, 0, 1));
  System.Draw(false);
  const float* uv = gNRAParticles.TexCoords0();
  ASSERT_NE(uv, nullptr);
  ASSERT_EQ(gNRAParticles.Cursor(), 16);
  // The walk goes left to right through the row at v 0.5 first and then through the row at v 0.
  const float origins[4][2] = {{0, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0.5f, 0}};
  // A quad has four corners of two floats, so particle k starts at k * 8 and its third corner is
  // at offset 4.
  for (int k = 0; k < 4; ++k) {
    EXPECT_FLOAT_EQ(uv[k * 8 + 0], origins[k][0]) << k;
    EXPECT_FLOAT_EQ(uv[k * 8 + 1], origins[k][1]) << k;
    EXPECT_FLOAT_EQ(uv[k * 8 + 4], origins[k][0] + 0.5f) << "the third corner, k " << k;
    EXPECT_FLOAT_EQ(uv[k * 8 + 5], origins[k][1] + 0.5f) << k;
  }
  // "UV_repeats" below 1 counts as 1: the whole texture.
  gNRAParticles.ResetFrame();
  Template.UV_repeats = 0;
  System.Draw(false);
  EXPECT_FLOAT_EQ(gNRAParticles.TexCoords0()[4], 1);
}

TEST_F(ParticleDrawTest, AnUntexturedParticleIsAFadingStreak) {
  BeginEmpty();
  Put(0.5f, Vector(1, 2, 3, 1), Vector(10, 0, -20, 0));
  System.Particles[0].colour.Set(1, 0.5f, 0, 0.8f);
  System.Draw(false);
  ASSERT_EQ(gNRAParticles.Cursor(), 2);
  const float* p = gNRAParticles.Positions();
  // The tail comes first and lies a tenth of the velocity behind the head: x is 1 - 10 x 0.1 = 0
  // and z is 3 + 20 x 0.1 = 5. Positions take four floats each, so the head begins at index 4.
  EXPECT_FLOAT_EQ(p[0], 0);
  EXPECT_FLOAT_EQ(p[2], 5);
  EXPECT_FLOAT_EQ(p[4], 1);
  EXPECT_FLOAT_EQ(p[6], 3);
  const auto* tail = reinterpret_cast<const uint8_t*>(&gNRAParticles.Colors()[0]);
  const auto* head = reinterpret_cast<const uint8_t*>(&gNRAParticles.Colors()[1]);
  EXPECT_EQ(tail[0], 255);
  // 0.5 x 255 = 127.5 is cut off, not rounded. The alpha of 0.8 gives 204 at the head.
  EXPECT_EQ(tail[1], 127);
  EXPECT_EQ(tail[3], 0) << "the tail fades out";
  EXPECT_EQ(head[3], 204);
  const CRenderShader* shader = gNRAParticles.UsedShader(0);
  ASSERT_NE(shader, nullptr);
  ASSERT_NE(shader->elements, nullptr);
  EXPECT_EQ(shader->elements->kind, PRIMITIVE_LINES);
  EXPECT_EQ(shader->renderClass, RENDER_CLASS_BLENDED);
}

TEST_F(ParticleDrawTest, TheFogSwitchTakesTheScenesFogColour) {
  CSceneMainFeel scene;
  CSceneMainFeel* saved = gSceneMainFeel;
  gSceneMainFeel = &scene;
  scene.Fog_color.Set(0.25f, 0.5f, 0.75f, 1);
  BeginEmpty();
  Put(1, Vector(0, 0, 0, 1));
  const struct {
    int mode;
    bool fog;
    // The scene's red of 0.25 shows up only when the scene has a fog mode and the caller asks for
    // fog; with either one missing the constant stays 1.
    float red;
  } cases[] = {{1, true, 0.25f}, {0, true, 1}, {2, false, 1}};
  for (const auto& c : cases) {
    gRenderQueue.Flush(0);
    gNRAParticles.ResetFrame();
    scene.Fog_mode = c.mode;
    System.Draw(c.fog);
    const CRenderShader* shader = gNRAParticles.UsedShader(0);
    ASSERT_NE(shader, nullptr);
    EXPECT_FLOAT_EQ(shader->constantColor.rgba[0], c.red) << c.mode << c.fog;
  }
  gSceneMainFeel = saved;
}

// A particle of size 0.5 at the origin, seen from +z and from +x through an orthographic view of
// -2 to 2: facing the camera it covers the window's middle quarter both times; a quad in the
// fixed xy plane is edge-on from +x.
TEST_F(ParticleDrawTest, CameraFacingQuadsFaceTheCameraFromTwoSides) {
  Template.Face_camera = 1;
  Template.Face_plane_u.Set(1, 0, 0, 1);
  Template.Face_plane_v.Set(0, 1, 0, 1);
  Template.Start_color.Set(1, 1, 1, 1);
  Template.Blend_function = 0;
  BeginEmpty();
  System.TextureSlot = 1;
  const Matrix fromZ = kIdentity;
  const Matrix fromX(0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1);  // looks down -x
  const auto draw = [&](const Matrix& view, int faceCamera) {
    Template.Face_camera = faceCamera;
    // The matrix is kept by address, so the view passed in must outlive the draw. GL gets the same
    // matrix below, so the quad is built for the view it is shown in.
    gCurrentViewMatrix = &view;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-2, 2, -2, 2, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(view.m);
    glDisable(GL_DEPTH_TEST);
    // Blue behind white particles, so a pixel tells whether the quad covers it.
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gNRAParticles.ResetFrame();
    System.Oldest = System.Next = 0;
    Put(1, Vector(0, 0, 0, 1));
    System.Particles[0].size = 0.5f;
    System.Particles[0].colour.Set(1, 1, 1, 1);
    System.Draw(false);
    // Draw only queues the quads; the flush puts them on the screen before the pixels are read.
    gRenderQueue.Flush(0);
  };
  for (const Matrix* view : {&fromZ, &fromX}) {
    draw(*view, 1);
    // With the centre at (32, 32) and 16 pixels a unit, a size of 0.5 reaches from 24 to 40. So 26
    // and 38 lie inside the quad, and 20 lies outside.
    EXPECT_TRUE(test_support::PixelNear(test_support::ReadPixel(32, 32), {255, 255, 255}));
    EXPECT_TRUE(test_support::PixelNear(test_support::ReadPixel(26, 38), {255, 255, 255}));
    EXPECT_TRUE(test_support::PixelNear(test_support::ReadPixel(20, 32), {0, 0, 255}));
  }
  draw(fromX, 0);
  EXPECT_TRUE(test_support::PixelNear(test_support::ReadPixel(26, 38), {0, 0, 255}))
      << "the fixed plane is edge-on from +x";
}

// ---------------------------------------------------------------------------------------------
// The saved record

class ParticleSaveTest : public test_support::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    Folder = test_support::UniqueTestFolder("dunvarrow-particles");
    std::filesystem::create_directories(Folder);
    Path = (Folder / "save.bin").string();
    Sparks = new CParticleSystemTemplate(-1, "Sparks", nullptr);
    Sparks->SetDefaults();
    // Marks the template as loaded although no file stands behind it. Putting it among Templates
    // lets the reference in the record find it again.
    Sparks->Loaded = 1;
    Templates.PutTemplate(Sparks, -1);
  }
  void TearDown() override {
    std::filesystem::remove_all(Folder);
    WorldFixture::TearDown();
  }
  // One chunk of the file, written or read by the step.
  template <class Step>
  void Transfer(int mode, Step step) {
    // Reading and writing go through the same steps, so both see the same chunk and the same
    // references. The result of Close is required only when writing.
    CChunkFile file;
    ASSERT_TRUE(file.Open(mode, Path.c_str()));
    file.References = &WorldChunkReferences();
    file.BeginChunk("part");
    step(file);
    file.EndChunk("part");
    const bool closed = file.Close();
    if (mode == CChunkFile::MODE_WRITE) {
      ASSERT_TRUE(closed);
    }
  }
  template <class Writer>
  void Write(Writer writer) {
    Transfer(CChunkFile::MODE_WRITE, writer);
  }
  template <class Reader>
  void Read(Reader reader) {
    Transfer(CChunkFile::MODE_READ, reader);
  }
  std::filesystem::path Folder;
  std::string Path;
  CParticleSystemTemplate* Sparks = nullptr;
};

TEST_F(ParticleSaveTest, TheRecordHoldsEveryFieldAtItsOffsetAndComesBack) {
  CParticleSystem saved;
  saved.Start(3, Sparks, nullptr);
  saved.Reserved = 77;
  saved.SetTime(4.5f);
  saved.StartSpawning();
  // Ten particles by the indices, which go into the record as they are; the loaded system must
  // still come back empty.
  saved.Oldest = 10;
  saved.Next = 20;
  saved.SpawnScale = 0.75f;
  saved.Bounds.min.Set(-1, -2, -3, 1);
  saved.Bounds.max.Set(4, 5, 6, 1);
  saved.Scale.Set(2, 3, 4, 1);
  // Every element gets its own value, so a transposed or shifted matrix shows up.
  for (int i = 0; i < 16; ++i) saved.EmitterMatrix.m[i] = float(i) + 0.5f;
  saved.Rotation.Set(30, 60, 90, 1);
  Write([&](CChunkFile& out) { saved.Save(out); });
  // The saved-game fuzz target also reads an object kind's items from the top of its input:
  // DUNVARROW_WRITE_FUZZ_SEEDS=1 writes this record there as a seed of its own.
  if (const char* write = std::getenv("DUNVARROW_WRITE_FUZZ_SEEDS"); write && *write == '1') {
    const std::filesystem::path seed =
        std::filesystem::path(std::getenv("DUNVARROW_SOURCE")) /
        "fuzz/corpus/SavedGameFuzz/particle_system.items";
    // Unlike Transfer, no chunk is opened here, so the items stand at the top of the file.
    CChunkFile out;
    out.References = &WorldChunkReferences();
    ASSERT_TRUE(out.Open(CChunkFile::MODE_WRITE, seed.string().c_str()));
    saved.Save(out);
    ASSERT_TRUE(out.Close());
  }

  uint8_t b[CParticleSystem::kRecordSize];
  // Items are read in the order Save writes them, the template reference first and then the
  // fixed-size record.
  Read([&](CChunkFile& in) {
    void* t = nullptr;
    in.ItemTemplateRef("tplN", &t);
    EXPECT_EQ(t, Sparks);
    in.Item("ps_1", b, sizeof b);
    EXPECT_TRUE(in.ItemFound());
  });
  EXPECT_EQ(LoadI32(b), 77);
  EXPECT_FLOAT_EQ(LoadF32(b + 4), 3);
  EXPECT_FLOAT_EQ(LoadF32(b + 8), 4.5f);
  EXPECT_EQ(LoadU32(b + 12), 1u);
  EXPECT_EQ(LoadI32(b + 16), 10);
  EXPECT_EQ(LoadI32(b + 20), 20);
  EXPECT_FLOAT_EQ(LoadF32(b + 24), 0.75f);
  // From here the fields are blocks of 16 bytes: the bounds at 28 and 44, the scale at 60, the
  // matrix with its 64 bytes from 76, and the rotation at 140. The added number picks a component,
  // so + 8 is z.
  EXPECT_FLOAT_EQ(LoadF32(b + 28), -1);
  EXPECT_FLOAT_EQ(LoadF32(b + 44 + 8), 6);
  EXPECT_FLOAT_EQ(LoadF32(b + 60 + 4), 3);
  EXPECT_FLOAT_EQ(LoadF32(b + 76), 0.5f);
  EXPECT_FLOAT_EQ(LoadF32(b + 76 + 60), 15.5f);
  EXPECT_FLOAT_EQ(LoadF32(b + 140 + 8), 90);

  CParticleSystem loaded;
  CCamera camera(64, 64);
  // Set before loading, so that the null checked at the end shows that loading clears it.
  loaded.Camera = &camera;
  Read([&](CChunkFile& in) { loaded.Save(in); });
  EXPECT_EQ(loaded.Template, Sparks);
  EXPECT_EQ(loaded.Reserved, 77);
  EXPECT_FLOAT_EQ(loaded.PreviousTime, 3);
  EXPECT_FLOAT_EQ(loaded.Time, 4.5f);
  EXPECT_TRUE(loaded.Spawning);
  EXPECT_FLOAT_EQ(loaded.SpawnScale, 0.75f);
  EXPECT_FLOAT_EQ(loaded.Bounds.max.y, 5);
  EXPECT_FLOAT_EQ(loaded.Scale.z, 4);
  EXPECT_FLOAT_EQ(loaded.EmitterMatrix.m[13], 13.5f);
  EXPECT_FLOAT_EQ(loaded.Rotation.y, 60);
  EXPECT_EQ(loaded.LiveCount(), 0) << "the slots are not saved: the ring restarts empty";
  EXPECT_EQ(loaded.Camera, nullptr);
}

TEST_F(ParticleSaveTest, ARecordOfAnotherSizeOrWithIndicesOutsideTheRingIsRefused) {
  // One record is too short and is dropped without a message; the other two have the right size
  // but an index just above or below the ring, which is also logged.
  const struct {
    int size;
    int32_t oldest, next;
    bool refusedLine;
  } cases[] = {{100, 1, 2, false}, {CParticleSystem::kRecordSize, 512, 2, true},
               {CParticleSystem::kRecordSize, 3, -1, true}};
  for (const auto& c : cases) {
    uint8_t b[CParticleSystem::kRecordSize] = {};
    // The record's Time is 9 and the system's is 1, so a Time that is still 1 shows that the
    // refused record did not overwrite it.
    StoreF32(b + 8, 9);
    StoreI32(b + 16, c.oldest);
    StoreI32(b + 20, c.next);
    Write([&](CChunkFile& out) {
      void* t = Sparks;
      out.ItemTemplateRef("tplN", &t);
      out.Item("ps_1", b, c.size);
    });
    CParticleSystem loaded;
    loaded.Time = 1;
    testing::internal::CaptureStderr();
    Read([&](CChunkFile& in) { loaded.Save(in); });
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_FLOAT_EQ(loaded.Time, 1) << c.size << " " << c.oldest;
    EXPECT_EQ(loaded.LiveCount(), 0);
    EXPECT_EQ(log.find("outside 0 to 511") != std::string::npos, c.refusedLine) << log;
  }
}

// ---------------------------------------------------------------------------------------------
// Emitting from a mesh object

// A mesh object whose posed vertices the test sets.
class CPosedMesh : public CMeshObject {
 public:
  CVertexData* GetPoseVertexData() override { return &Vertices; }
  CVertexData Vertices;
};

class CPosedMeshTemplate : public test_support::CFakeTemplate {
 public:
  CPosedMeshTemplate() : CFakeTemplate("Posed") {}
  // Makes the test's own mesh class, so the fixture's cast to CPosedMesh succeeds for what Make
  // returns.
  CBaseObject* CreateObject() override {
    auto* object = new CPosedMesh;
    object->BindTemplate(this);
    return object;
  }
};

class ParticleBoundObjectTest : public test_support::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    Settings.SetDefaults();
    Settings.Start_in_center = 0;
    // Kind 2 is the constant maximum, so spawning from the curves needs no random draw and adds 10
    // x 0.5 = 5 on each axis.
    Settings.Emitter_x_animation = Settings.Emitter_y_animation = Settings.Emitter_z_animation = 2;
    Settings.Emitter_scale = 0.5f;
    Settings.UpdateProperties();
    System.Start(1, &Settings, nullptr);
    System.StartSpawning();
    Mesh = dynamic_cast<CPosedMesh*>(Make(Keep(new CPosedMeshTemplate)));
  }
  // The spawn matrix stands at (7, 8, 9), far from the mesh, so a position tells which source the
  // particle came from.
  Vector SpawnOne() {
    System.Spawn(1, At(7, 8, 9));
    return System.ParticleAt(System.Next - 1).position;
  }
  CParticleSystemTemplate Settings{-1, "Bound", nullptr};
  CParticleSystem System;
  CPosedMesh* Mesh = nullptr;
};

TEST_F(ParticleBoundObjectTest, AMeshObjectEmitsFromItsVerticesWhileItLives) {
  ASSERT_NE(Mesh, nullptr);
  Mesh->Position.Set(50, 0, 0, 1);
  Mesh->UpdateLocation();
  // With a single vertex, whichever one is drawn must be this one, so the expected position is
  // exact.
  Mesh->Vertices.Allocate(1, VERTEX_POSITIONS);
  Mesh->Vertices.vertexCount = 1;
  const float vertex[4] = {1, 2, 3, 1};
  std::memcpy(Mesh->Vertices.positions, vertex, sizeof vertex);
  System.BindMeshObject(Mesh);
  Vector p = SpawnOne();
  // The object's x of 50 plus the vertex's 1; the spawn matrix has no part in it.
  EXPECT_FLOAT_EQ(p.x, 51);
  EXPECT_FLOAT_EQ(p.y, 2);
  EXPECT_FLOAT_EQ(p.z, 3);

  // Without vertices: the spawn matrix's centre, and no draw modulo zero.
  Mesh->Vertices.vertexCount = 0;
  p = SpawnOne();
  EXPECT_FLOAT_EQ(p.x, 7);
  EXPECT_FLOAT_EQ(p.z, 9);

  // Deleted: the emitter curves again (constant max, 10 x 0.5 on each axis).
  Manager->DeleteObject(Mesh);
  // The object is gone, so the test drops its pointer. The system must notice the deletion by
  // itself and report no bound object.
  Mesh = nullptr;
  EXPECT_EQ(System.BoundMeshObject(), nullptr);
  p = SpawnOne();
  EXPECT_FLOAT_EQ(p.x, 12);
  EXPECT_FLOAT_EQ(p.y, 13);
  EXPECT_FLOAT_EQ(p.z, 14);
}

}  // namespace
