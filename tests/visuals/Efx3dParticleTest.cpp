// The particle and mesh primitives: the particle system's template found by file name, its
// spawning switched by the "Generate" keys exactly where they change, its box, and what a name
// of no template or of a template of another kind draws (nothing); the mesh object's animation
// time held at its end, and the light-grid cells of its box.
#include <gtest/gtest.h>

#include <memory>

#include "core/GlobalTimer.h"
#include "visuals/Efx3dParticle.h"
#include "visuals/ParticleSystemTemplate.h"
#include "world/WorldFixture.h"

namespace {

// The product is truncated toward zero when cast, so a time can come out up to one tick short of
// the seconds asked for.
CGameTime Ticks(double seconds) {
  return CGameTime(int64_t(seconds * CGlobalTimer::GetFrequency()));
}

Matrix Identity() {
  return Matrix(Vector(1, 0, 0, 0), Vector(0, 1, 0, 0), Vector(0, 0, 1, 0), Vector(0, 0, 0, 1));
}

// Keys go into envelope 0 in the order of the calls and nothing here sorts them, so callers add
// them by rising time.
void AddKey(CEfx3dParameter& p, float time, float value) {
  sEfx3dKey key;
  key.time = time;
  key.value = value;
  p.envelopes[0].push_back(key);
}

class Efx3dParticleTest : public test_support::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    Sparks = new CParticleSystemTemplate(-1, "Sparks", "templates\\effects\\sparks.tmpdata");
    Sparks->SetDefaults();
    // Three different factors, so that a swapped axis shows up in the scale and emitter checks.
    Sparks->Scale = Vector(2, 3, 4, 1);
    Sparks->Loaded = 1;
    Templates.PutTemplate(Sparks, -1);
    // A template that exists but is not a particle system, for the "plain" case below.
    Keep(new test_support::CFakeTemplate("Plain")).FilePath = "templates\\plain.tmpdata";
  }
  // A particle primitive naming the template file, resolved as reading it would.
  static std::unique_ptr<CEfx3dParticle> Make(const char* name) {
    std::unique_ptr<CEfx3dParticle> p(new CEfx3dParticle);
    p->Name.SetText(name);
    p->Name.PrepareResources();
    return p;
  }
  // One frame without drawing: the parameters are evaluated first, so that Update and Draw work
  // with the values of this time.
  static void Frame(CEfx3dPrimitive& p, double seconds) {
    p.EvaluateParameters(Ticks(seconds), Ticks(seconds));
    p.Update(Identity());
    p.Draw(Identity(), false);
  }
  CParticleSystemTemplate* Sparks = nullptr;
};

// The keys are stepped, so each value holds until the next key: 1 from 0 s, -1 from 1 s, 1 again
// from 2 s. The frames at 0.99 and 1.0, and at 1.99 and 2.0, lie on either side of a change, so a
// switch that came a frame early or late would fail.
TEST_F(Efx3dParticleTest, GenerateKeysSwitchSpawningExactlyWhereTheyChange) {
  std::unique_ptr<CEfx3dParticle> p = Make("sparks");
  ASSERT_TRUE(p->Name.running);
  p->Generate.mode = EFX3D_ENVELOPED;
  p->Generate.interpolation = EFX3D_STEP;
  AddKey(p->Generate, 0, 1);
  AddKey(p->Generate, 1, -1);
  AddKey(p->Generate, 2, 1);
  const struct {
    double seconds;
    bool spawning;
  } frames[] = {{0.5, true}, {0.99, true}, {1.0, false}, {1.5, false}, {1.99, false},
                {2.0, true}, {3.0, true}};
  for (const auto& f : frames) {
    Frame(*p, f.seconds);
    EXPECT_EQ(p->Name.system.Spawning, f.spawning) << f.seconds;
  }
  EXPECT_GT(p->Name.system.LiveCount(), 0);
  // The frame is drawn under the identity, so the box in world space has to equal the system's own
  // bounds.
  EXPECT_FLOAT_EQ(p->worldBox.min.x, p->Name.system.Bounds.min.x);
  EXPECT_FLOAT_EQ(p->worldBox.max.y, p->Name.system.Bounds.max.y);
  EXPECT_FLOAT_EQ(p->Name.system.Scale.z, 4) << "the template's scale";
}

TEST_F(Efx3dParticleTest, TheTemplatesScaleAppliesFirstInLocalSpace) {
  std::unique_ptr<CEfx3dParticle> p = Make("sparks");
  p->Rotation.SetConstant(0, 0, 90);
  p->Position.SetConstant(10, 0, 0);
  Matrix emitter;
  // Scaling after the turn would take (1, 0, 0) to (0, 1, 0) and then stretch y by 3, giving y = 3
  // instead of 2.
  p->GetEmitterMatrix(Identity(), *Sparks, emitter);
  // (1, 0, 0) scaled to (2, 0, 0), turned to (0, 2, 0), moved.
  const Vector at = emitter * Vector(1, 0, 0, 1);
  EXPECT_NEAR(at.x, 10, 1e-5);
  EXPECT_NEAR(at.y, 2, 1e-5);
}

TEST_F(Efx3dParticleTest, ANameOfNoParticleTemplateDrawsNothing) {
  for (const char* name : {"missing", "plain"}) {
    std::unique_ptr<CEfx3dParticle> p = Make(name);
    EXPECT_FALSE(p->Name.running) << name;
    Frame(*p, 0.5);
    // 50 is the edge of the box a new primitive starts with, so the frame left the box alone.
    EXPECT_FLOAT_EQ(p->worldBox.max.x, 50) << name;
    EXPECT_EQ(p->Name.system.LiveCount(), 0) << name;
  }
}

TEST_F(Efx3dParticleTest, ResetStartsTheSystemAgainOnItsTemplate) {
  std::unique_ptr<CEfx3dParticle> p = Make("sparks");
  for (double t = 0; t < 1; t += 0.1) Frame(*p, t);
  ASSERT_GT(p->Name.system.LiveCount(), 0);
  // Releasing acts as a restart here: the live particles go, but the system stays bound to its
  // template and spawns again without another PrepareResources.
  p->Name.ReleaseResources();
  EXPECT_TRUE(p->Name.running);
  EXPECT_EQ(p->Name.system.LiveCount(), 0);
  EXPECT_TRUE(p->Name.system.Spawning);
}

TEST(Efx3dMeshObjectTest, TheAnimationHoldsItsLastFrameAndALengthOfZeroItsFirst) {
  EXPECT_FLOAT_EQ(CEfx3dMeshObject::AnimationTime(0.5f, 2), 0.5f);
  EXPECT_FLOAT_EQ(CEfx3dMeshObject::AnimationTime(7, 2), 2);
  EXPECT_FLOAT_EQ(CEfx3dMeshObject::AnimationTime(7, 0), 0);
  // A length that is not a number is treated like a length of zero and gives time 0.
  EXPECT_FLOAT_EQ(CEfx3dMeshObject::AnimationTime(7, NAN), 0);
}

// The cells come as min x, max x, min z, max z, and y plays no part. The numbers fit blocks of 160
// units: 330 / 160 gives 2 and 170 / 160 gives 1. In the second case 5000 gives 31, while 20000
// would give 125 and is held at 63, as is 1e30.
TEST(Efx3dMeshObjectTest, TheLightCellsAreTheBoxOverTheBlockSizeCappedAt63) {
  const struct {
    CVector3 min, max;
    int32_t cells[4];
  } cases[] = {
      {{10, 0, 170}, {330, 5, 480}, {0, 2, 1, 3}},
      {{5000, 0, 9000}, {20000, 0, 1e30f}, {31, 63, 56, 63}},
  };
  for (const auto& c : cases) {
    int32_t cells[4];
    CEfx3dMeshObject::LightCells(CBoundingBox(c.min, c.max), cells);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(cells[i], c.cells[i]) << i;
  }
}

TEST_F(Efx3dParticleTest, AMeshOfNoMeshTemplateIsNotReadyAndDrawsNothing) {
  // "sparks" does name a template, but one of a particle system, so finding the name is not enough
  // to make a mesh ready.
  for (const char* name : {"missing", "sparks"}) {
    CEfx3dMeshObject mesh;
    mesh.Name.SetText(name);
    mesh.Name.PrepareResources();
    EXPECT_FALSE(mesh.Name.ready) << name;
    // The start trigger is raised by hand, so the slot staying at -1 shows that even a requested
    // animation does not start without a mesh.
    mesh.StartAnimation.flag = 1;
    mesh.Draw(Identity(), false);
    EXPECT_EQ(mesh.animationSlot, -1);
    EXPECT_FLOAT_EQ(mesh.worldBox.max.x, 50);
  }
}

}  // namespace
