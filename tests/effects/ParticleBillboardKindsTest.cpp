// The kinds that run a particle or billboard system (blood bursts, billboards, tracers) and the
// mesh kind's variants built on them: thrown meat, smudges and fading ghost shadows. Their
// timing, what they draw into the pools, and the pixels of a blood burst and a tracer.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <optional>
#include <string>
#include <typeinfo>

#include "core/Random.h"
#include "effects/EffectKindTexture.h"
#include "effects/EffectStrings.h"
#include "effects/MeshVariantElements.h"
#include "effects/ProjectileElement.h"
#include "effects/SoundElement.h"
#include "mesh/MeshMaterial.h"
#include "render/NRAEffects.h"
#include "render/RenderQueue.h"
#include "render/RenderShader.h"
#include "render/Camera.h"
#include "support/GLReadBack.h"
#include "support/GLWindowFixture.h"
#include "support/FakeCounter.h"
#include "support/MeshShapes.h"
#include "support/RandomSeeds.h"
#include "world/MeshObjectFixture.h"
#include "support/WhiteTextureSlot.h"
#include "visuals/BillboardElement.h"
#include "visuals/BillboardSystemTemplate.h"
#include "visuals/ParticleElement.h"
#include "visuals/ParticleSystemTemplate.h"
#include "world/ItemFixture.h"
#include "world/manager/CombatEffect.h"
#include "world/manager/TimedEventManager.h"

namespace {

using test_support::CTestMeshTemplate;
// Two to the 31st seconds, the length Make gives to the elements it times. An end still equal to
// At(kEndless) therefore shows that neither the parameters nor a stop has shortened the element.
constexpr double kEndless = 2147483648.0;

// A cube mesh that can be drawn and picked up by name without a model file. The vertices are
// scaled by half while the bounds are set straight to plus and minus half, so the two agree only
// as long as BuildCube puts its corners at plus and minus 1.
class CBoxTemplate : public CTestMeshTemplate {
 public:
  CBoxTemplate(const char* name, const char* file, float half) : CTestMeshTemplate(name) {
    FilePath = file;
    test_support::BuildCube(model);
    for (sMeshVertex& v : model.vertices)
      for (float& c : v.position) c *= half;
    auto* material = new CMeshMaterial("box");
    material->fullbright = true;
    // Read after BuildCube has filled the model, so that the one material covers all of its
    // triangles.
    material->triangleEnd = model.TriangleCount();
    model.AppendMaterial(material);
    model.UpdateShaderKindMask();  // as a loaded model has it: the passes its materials draw in
    model.bounds.Set(CVector3(-half, -half, -half), CVector3(half, half, half));
  }
};

using test_support::SeedGiving;

// Gives each test a window, both pools, a particle and a billboard template and an Effect for the
// elements to live on. Time moves only when a test calls SetNow or Step, so timings can be checked
// exactly.
class ParticleBillboardKindsTest : public test_support::GLWindowOn<test_support::ItemFixture> {
 protected:
  void SetUp() override {
    GLWindowOn::SetUp();
    // A fatal failure in the base SetUp only leaves that function, so it has to be asked for here
    // before the rest goes on without a window.
    if (HasFatalFailure()) return;
    savedSeed = gRandomSeeds[RANDOM_VISUAL];
    // Whatever the two Allocate calls write to stderr is captured and dropped, which keeps it out
    // of the test output.
    testing::internal::CaptureStderr();
    gNRAEffects.Allocate(4000, 40);
    gNRAParticles.Allocate(8000, 16);
    testing::internal::GetCapturedStderr();
    Blood = new CParticleSystemTemplate(-1, "Blood", "templates\\effects\\blood.tmpdata");
    Blood->SetDefaults();
    // The particle life behind the expected ends below: a "life 1" element ends at 1 + 2 = 3, and
    // one stopped at 0.5 ends at 2.5.
    Blood->Life_time = 2;
    Blood->Loaded = 1;
    Templates.PutTemplate(Blood, -1);
    Tracer = new CBillboardSystemTemplate(-1, "Tracer", "templates\\effects\\tracer.tmpdata");
    Tracer->SetDefaults();
    Tracer->Loaded = 1;
    Templates.PutTemplate(Tracer, -1);
    SetNow(0);
  }
  void TearDown() override {
    // The order matters: queued draws go out first, while the elements and pools they may refer to
    // still exist, then the elements go, then the pools. The loop ends only because Remove takes
    // the element out of Effect.Elements.
    gRenderQueue.Flush(0);
    while (!Effect.Elements.empty()) Effect.Elements.front()->Remove(&Effect);
    gNRAParticles.Free();
    gNRAEffects.Free();
    // BeginPicture points this global at the fixture's own View, which is destroyed with the
    // fixture.
    gCurrentViewMatrix = nullptr;
    gRandomSeeds[RANDOM_VISUAL] = savedSeed;
    SetNow(0);
    GLWindowOn::TearDown();
  }
  // Sets the clock of the manager's own timed events where there is one and the global clock
  // otherwise.
  void SetNow(double seconds) {
    CTimedEventManager* events = Manager && Manager->TimedEvents ? Manager->TimedEvents
                                                                 : &gTimedEventManager;
    events->SetFrameTime(At(seconds));
  }
  // The timing goes in before Init, because Init works from it: the tests find the end already
  // adjusted for life and particle life as soon as Make returns.
  template <class T>
  T* Make(const char* parameters, CEffectCarrier* carrier = nullptr, double start = 0) {
    auto* element = new T;
    element->SetTiming(1, start, kEndless);
    element->Init(&Effect, parameters, carrier);
    return element;
  }
  static CGameTime At(double seconds) { return test_support::Seconds(seconds); }
  // Moves the shared clock and hands the element the same time, so that code reading either one
  // sees the same now.
  void Step(CEffectElement* element, double seconds) {
    SetNow(seconds);
    element->UpdateState(&Effect, At(seconds));
  }
  // An orthographic view of -2 to 2 looking down from above (-y; screen up is world -z),
  // cleared to black.
  void BeginPicture() {
    // Call this before the elements draw. Drawing fills the render queue, and the pixels can be
    // read only after gRenderQueue.Flush has run.
    gCurrentViewMatrix = &View;
    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-2, 2, -2, 2, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(View.m);
    glDisable(GL_DEPTH_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gNRAParticles.ResetFrame();
    gNRAEffects.ResetFrame();
  }
  // The window column of an x of the view.
  static int Column(float x) { return int((x + 2) / 4 * kWidth); }

  CParticleSystemTemplate* Blood = nullptr;
  CBillboardSystemTemplate* Tracer = nullptr;
  // Half a side of 0.2 makes the chunk 0.4 deep, the figure the smudge tests build on. Keep hands
  // back a more general type, hence the cast.
  CBoxTemplate& Chunk = static_cast<CBoxTemplate&>(
      Keep(new CBoxTemplate("Chunk", "templates\\objects\\chunk.tmpdata", 0.2f)));
  CCombatEffect Effect;
  // Stored column by column, as glLoadMatrixf takes it: world x stays screen x, world y becomes
  // depth, and world z becomes screen -y. A point at z 1.2 thus lands 1.2 below the middle of the
  // picture.
  Matrix View{1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1};
  // TearDown writes this back even when SetUp gave up before saving the real seed; the 1 is what
  // it writes then.
  uint32_t savedSeed = 1;
};

// ---- particle ----

TEST_F(ParticleBillboardKindsTest, ParticlesSpawnUntilTheirLastCanLiveOutTheElementsEnd) {
  // Both cases stop spawning at 1.0. With the delay of 0.25 the end moves from 3 to 3.25, less the
  // particle life of 2 that is 1.25, and now plus the delay reaches 1.25 when now is 1.0.
  const struct {
    const char* parameters;
    double stopsAt;  // when spawning ends
    double ends;     // the element's length from its start
  } cases[] = {{"name \"blood\" life 1", 1.0, 3.0}, {"name \"blood\" life 1 delay 0.25", 1.0, 3.0}};
  for (const auto& c : cases) {
    CParticleElement* e = Make<CParticleElement>(c.parameters);
    ASSERT_EQ(e->particleTemplate, Blood) << c.parameters;
    EXPECT_NEAR(e->endTime.TimeDifference(e->startTime), c.ends, 1e-6) << c.parameters;
    EXPECT_TRUE(e->particles.Spawning);
    Step(e, 0.0);
    Step(e, e->delay);  // running from here, its start and end moved by the delay
    // The delay cancels out, so this is 0.99 in both cases, just before spawning stops.
    Step(e, e->delay + c.stopsAt - e->delay - 0.01);
    EXPECT_TRUE(e->particles.Spawning) << c.parameters;
    // Spawning ends when now plus the delay reaches the end less the particle life.
    Step(e, c.stopsAt);
    EXPECT_FALSE(e->particles.Spawning) << c.parameters;
    EXPECT_EQ(e->active, 0);
    e->Remove(&Effect);
  }
}

TEST_F(ParticleBillboardKindsTest, AnEarlyStopLeavesTheParticlesTheirLife) {
  // No life is given, so the end can only come from the stop: 0.5 plus the 2 seconds the last
  // particles live.
  CParticleElement* e = Make<CParticleElement>("name \"blood\"");
  e->StopAt(At(0.5));
  EXPECT_EQ(e->endTime, At(2.5));
  // Without a template a stop changes nothing, and the unknown template runs invisibly.
  Lines();
  CParticleElement* unknown = Make<CParticleElement>("name \"nowhere\"");
  EXPECT_EQ(unknown->particleTemplate, nullptr);
  EXPECT_EQ(unknown->endTime, At(kEndless));
  unknown->StopAt(At(0.5));
  EXPECT_EQ(unknown->endTime, At(kEndless));
  Step(unknown, 0);
  Step(unknown, 1);
  EXPECT_EQ(unknown->state, CEffectElement::STATE_RUNNING);
  unknown->Draw();
  // Not a single vertex was taken from the pool, although the element is running.
  EXPECT_EQ(gNRAParticles.Cursor(), 0);
}

TEST_F(ParticleBillboardKindsTest, DeletingTheVertexSourceHidesTheElement) {
  CBaseObject* source = Spawn(Chunk, "source");
  // The source has to be set before the element is made and before its removal is announced, since
  // the notice is matched against it.
  Effect.SetSource(source);
  CParticleElement* e = Make<CParticleElement>("name \"blood\" emiterOnVertices 1");
  CParticleElement* other = Make<CParticleElement>("name \"blood\"");
  EXPECT_EQ(e->visible, 1);
  Effect.OnObjectRemoved(source);
  EXPECT_EQ(e->visible, 0);
  EXPECT_EQ(e->emiterOnVertices, 0);
  EXPECT_EQ(other->visible, 1) << "one that does not emit from it stays";
  // The source read anew: a source gone without a notice hides the element too.
  Effect.SetSource(Spawn(Chunk, "second"));
  CParticleElement* late = Make<CParticleElement>("name \"blood\" emiterOnVertices 1");
  // Here no OnObjectRemoved is sent, so the element can find out only from its own next step or
  // draw.
  Effect.SetSource(nullptr);
  Step(late, 0);
  late->Draw();
  EXPECT_EQ(late->visible, 0);
}

// A red burst at a hit point on the scenery: the particles gather there, not at the origin.
TEST_F(ParticleBillboardKindsTest, ABloodBurstShowsAtTheHitPoint) {
  test_support::CWhiteTextureSlot white;
  Blood->Start_color.Set(1, 0, 0, 1);
  Blood->End_color.Set(1, 0, 0, 1);
  Blood->Start_size = Blood->End_size = 0.3f;
  // Without velocity, spread, gravity or emitter size the particles stay exactly on the hit point,
  // so one pixel there is enough to judge by, whatever the random draws were.
  Blood->Start_velocity.Set(0, 0, 0, 1);
  Blood->Rand_velocity = 0;
  Blood->Gravity.Set(0, 0, 0, 0);
  Blood->Emitter_scale = 0;
  Blood->Blend_function = 0;
  Blood->Spawning_rate = 50;
  // Comes after the colours and sizes are set, so that the table is built from them.
  Blood->BuildKeyframeTable();
  Effect.PreciseHit.valid = 1;
  Effect.PreciseHit.point = CVector3(1, 0, 0);
  CParticleElement* e = Make<CParticleElement>("name \"blood\" useHit 1 life 1");
  Step(e, 0);
  Step(e, 0.1);
  BeginPicture();
  e->particles.TextureSlot = test_support::CWhiteTextureSlot::kSlot;
  e->Draw();
  gRenderQueue.Flush(0);
  // The white texture goes when the test body ends, which is before TearDown removes the element,
  // so the element must not keep its slot.
  e->particles.TextureSlot = 0;
  EXPECT_GT(e->particles.LiveCount(), 0);
  const test_support::Pixel hit = test_support::ReadPixel(Column(1), kHeight / 2);
  EXPECT_GT(hit[0], 200);
  EXPECT_LT(hit[1], 40);
  // The mirrored point must stay black, which shows that the burst sits on the hit's side and does
  // not fill the window.
  EXPECT_LT(test_support::ReadPixel(Column(-1), kHeight / 2)[0], 40);
  // The box reaches eleven times the box scale and takes in the particles.
  EXPECT_FLOAT_EQ(e->EmitterBox().max.x, std::max(11.0f * Blood->BBox_scale.x, 1.0f));
}

// ---- billboard and tracer ----

TEST_F(ParticleBillboardKindsTest, WithoutATemplateTheBillboardBuildsNothing) {
  CBillboardElement* e = Make<CBillboardElement>("rotation 90 0 0");
  EXPECT_EQ(e->ready, 0);
  EXPECT_FLOAT_EQ(e->angles.x, 90.0f) << "the rotation is not divided as a colour";
  Step(e, 0);
  Step(e, 1);
  e->Draw();
  EXPECT_FALSE(e->billboards.HasMesh());
  EXPECT_EQ(gRenderQueue.Count(), 0);
}

TEST_F(ParticleBillboardKindsTest, TheBillboardsRestartAtTheFactorysStartNotAfterTheDelay) {
  // With no animation offset the billboards' start can be compared exactly with the start given to
  // Make.
  Tracer->billboardSystem.Flare_animation_time_offset = 0;
  CBillboardElement* e = Make<CBillboardElement>("name \"tracer\" delay 0.5", nullptr, 2.0);
  ASSERT_EQ(e->ready, 1);
  EXPECT_EQ(e->billboards.startTime, At(2.0).Value);
  Step(e, 2.0);
  // The delay ran out at 2.5, so by this step the element has started while its billboards still
  // count from 2.0.
  Step(e, 2.6);
  EXPECT_EQ(e->startTime, At(2.5)) << "the element itself starts after its delay";
  EXPECT_EQ(e->billboards.startTime, At(2.0).Value);
  e->Draw();
  EXPECT_TRUE(e->billboards.HasMesh());
}

TEST_F(ParticleBillboardKindsTest, TheTracersFrontReachesTheEndWhenItsBackIsHalfway) {
  Effect.TargetPoint = CVector3(100, 0, 0);
  // The path is 100 long, so the length of 50 is kept as the fraction 0.5, and at speed 100 the
  // flight takes 1 second.
  CBulletLineElement* e = Make<CBulletLineElement>("name \"tracer\" length 50 speed 100 width 2");
  EXPECT_FLOAT_EQ(e->length, 0.5f);
  EXPECT_EQ(e->flightTime, EffectTicks(1.0));
  EXPECT_EQ(e->fixedBounds, 1);
  EXPECT_FLOAT_EQ(e->worldBounds.max.x, 100.0f);
  // The back lies at h times the path and the front half a path ahead, held at the target: at 0.75
  // the front would be at 125 and stays at 100. At 1.0 both ends meet and still count as drawn;
  // just past it nothing does.
  const struct {
    double h;
    bool drawn;
    float back, front;
  } cases[] = {{0, true, 0, 50},       {0.25, true, 25, 75}, {0.5, true, 50, 100},
               {0.75, true, 75, 100},  {1.0, true, 100, 100}, {1.01, false, 0, 0}};
  for (const auto& c : cases) {
    Vector back, front;
    ASSERT_EQ(e->Ends(c.h, back, front), c.drawn) << c.h;
    if (!c.drawn) continue;
    EXPECT_NEAR(back.x, c.back, 1e-3) << c.h;
    EXPECT_NEAR(front.x, c.front, 1e-3) << c.h;
  }
  EXPECT_NEAR(e->FlightFraction(At(0.5)), 0.5, 1e-9);
}

TEST_F(ParticleBillboardKindsTest, ATracerWithoutAPathDrawsNothingAndEndsWithItsLife) {
  // The target equals the start, so the path has no length to divide by. The flight time is then 0
  // and the element's end comes from its life alone.
  Effect.TargetPoint = CVector3(0, 0, 0);
  CBulletLineElement* e = Make<CBulletLineElement>("name \"tracer\" length 50 life 0.5");
  EXPECT_EQ(e->flightTime, CGameTime(0));
  Vector back, front;
  EXPECT_FALSE(e->Ends(0, back, front));
  Step(e, 0);
  Step(e, 0.1);
  e->Draw();
  EXPECT_FALSE(e->billboards.HasMesh());
  Step(e, 0.6);
  EXPECT_EQ(e->state, CEffectElement::STATE_FINISHED);
}

// A white tracer from x -1.5 to the target at 1.5 seen halfway from above: its back has left
// the start, and it lies flat, as wide as asked across its path.
TEST_F(ParticleBillboardKindsTest, ATracerShowsBetweenItsTwoPoints) {
  CBillboardSystem& look = Tracer->billboardSystem;
  look.Size = 1;
  look.Aspect = 1;
  look.Face_camera = CBillboardSystem::FACE_NONE;
  look.Blend_function = 0;
  // The tracer lies flat and does not turn to the camera, so it must show from whichever side the
  // view from above meets.
  look.Two_sided = 1;
  look.Color.Set(1, 1, 1, 1);
  CEffectCarrier muzzle;
  muzzle.matrix[3] = Vector(-1.5f, 0, 0, 1);
  muzzle.Position = CVector3(-1.5f, 0, 0);
  Effect.TargetPoint = CVector3(1.5f, 0, 0);
  // The path is 3 long: length 1.5 is half of it and the flight lasts 1 second. At 0.5 the back is
  // at x 0 and the front at 1.5, so 0.1 and 0.75 are lit and -0.75 is dark.
  CBulletLineElement* e =
      Make<CBulletLineElement>("name \"tracer\" length 1.5 speed 3 width 0.2", &muzzle);
  Step(e, 0);
  Step(e, 0.5);
  BeginPicture();
  e->Draw();
  gRenderQueue.Flush(0);
  EXPECT_GT(test_support::ReadPixel(Column(0.75f), kHeight / 2)[0], 200);
  EXPECT_GT(test_support::ReadPixel(Column(0.1f), kHeight / 2)[0], 200);
  EXPECT_LT(test_support::ReadPixel(Column(-0.75f), kHeight / 2)[0], 40) << "the back has passed";
  // Half the width, 0.1 of a view 4 high, is kHeight / 40 rows, so 12 rows off the middle is
  // outside the tracer as long as the window is less than 480 high.
  EXPECT_LT(test_support::ReadPixel(Column(0.75f), kHeight / 2 + 12)[0], 40) << "only as wide";
  // The muzzle is a local, so the element is removed here; by TearDown its carrier would be gone.
  muzzle.attachedElements = 0;
  e->Remove(&Effect);
}

// ---- meat, smudge, ghost shadow ----

TEST_F(ParticleBillboardKindsTest, MeatPlaysOneOfItsFirstThreeWaves) {
  // The draws run from 0 to 32767. Even the highest gives at most index 2 of four waves, and with
  // a single wave the index stays 0, within the list.
  for (int draw : {0, 8191, 16383, 24575, 32767}) {
    EXPECT_LE(CMeatElement::ChooseWave(draw, 4), 2) << draw;
    EXPECT_EQ(CMeatElement::ChooseWave(draw, 1), 0) << draw;
  }
  EXPECT_EQ(CMeatElement::ChooseWave(16383, 4), 1);
  const struct {
    int draw;
    const char* wave;
  } cases[] = {{0, "a.wav"}, {10000, "b.wav"}, {20000, "c.wav"}, {32767, "c.wav"}};
  for (const auto& c : cases) {
    CMeatElement* meat = Make<CMeatElement>(
        "name \"chunk\" wave \"a.wav\" wave \"b.wav\" wave \"c.wav\" wave \"d.wav\"");
    ASSERT_NE(meat->projectile, nullptr);
    EXPECT_EQ(meat->carrier, meat->projectile);
    ASSERT_NE(meat->particle, nullptr);
    // Comparing typeid asks for exactly this class; a dynamic_cast would also let a derived one
    // through.
    EXPECT_EQ(typeid(*meat->particle), typeid(CParticleElement));
    EXPECT_EQ(meat->particle->carrier, meat->projectile);
    // The seed is set right before StopAt, which draws the wave, so that no draw made while
    // building the parts can shift the result.
    gRandomSeeds[RANDOM_VISUAL] = SeedGiving(c.draw);
    meat->StopAt(At(1));
    auto* sound = dynamic_cast<CSoundElement*>(meat->sound);
    ASSERT_NE(sound, nullptr);
    EXPECT_STREQ(sound->wave, c.wave) << c.draw;
    EXPECT_EQ(meat->endTime, At(1));
    // The thud's clock runs from the landing, not from the throw.
    EXPECT_EQ(sound->startTime, At(1));
    EXPECT_GT(sound->endTime, At(1));
  }
  // Without waves the chunk lands with the default thud.
  CMeatElement* quiet = Make<CMeatElement>("name \"chunk\"");
  quiet->StopAt(At(1));
  EXPECT_STREQ(static_cast<CSoundElement*>(quiet->sound)->wave, "weapons\\mieso1.wav");
}

TEST_F(ParticleBillboardKindsTest, MoreThanSixteenWavesAreRefusedWithALine) {
  std::string text = "name \"chunk\"";
  // Makes w0 to w16, seventeen in all, so w16.wav is the first one over the limit and the name the
  // message has to carry.
  for (int i = 0; i < 17; ++i) text += " wave \"w" + std::to_string(i) + ".wav\"";
  // Called only to clear the lines collected so far, so that the search below sees just what this
  // Init reports.
  Lines();
  CMeatElement* meat = Make<CMeatElement>(text.c_str());
  EXPECT_EQ(meat->waveCount, CMeatElement::kMaxWaves);
  bool told = false;
  for (const std::string& line : Lines()) told = told || line.find("w16.wav") != std::string::npos;
  EXPECT_TRUE(told);
}

TEST_F(ParticleBillboardKindsTest, ASmudgeStretchesAlongItsCarriersWayUpToItsLength) {
  CEffectCarrier carrier;
  carrier.Position = CVector3(10, 0, 0);
  // The way is measured from where the carrier was when the element was made, here x 10. Moving to
  // z 20 gives 20; moving to z 100 is cut to the 30 asked for.
  CSmudgeMeshElement* e = Make<CSmudgeMeshElement>("name \"chunk\" smudgeLength 30", &carrier);
  EXPECT_FLOAT_EQ(e->meshDepth, 0.4f);
  EXPECT_FLOAT_EQ(e->smudgeLength, 30.0f);
  EXPECT_FLOAT_EQ(e->SmudgeLength(), 0.0f) << "a carrier that has not moved leaves it flat";
  carrier.Position = CVector3(10, 0, 20);
  EXPECT_FLOAT_EQ(e->SmudgeLength(), 20.0f);
  carrier.Position = CVector3(10, 0, 100);
  EXPECT_FLOAT_EQ(e->SmudgeLength(), 30.0f);
  // Drawn in a pass, and harmless with a mesh without depth.
  Step(e, 0);
  e->DrawPass(0);
  // The stretch sets the length against the mesh's depth, so a depth of zero must not end in a
  // division.
  e->meshDepth = 0;
  e->DrawPass(0);
  e->Remove(&Effect);
}

// Seen from above, the chunk (0.4 deep) is stretched along z over the carrier's way: flown 1.2
// from the origin, it covers z 0.6 to 1.8 around the carrier, three times its own depth; before
// the carrier moves it is flat and nothing shows.
TEST_F(ParticleBillboardKindsTest, ASmudgeIsDrawnStretchedAlongTheCarriersWay) {
  CEffectCarrier carrier;
  CSmudgeMeshElement* e = Make<CSmudgeMeshElement>("name \"chunk\" smudgeLength 30", &carrier);
  Step(e, 0);
  // The window row of a world z (screen up is world -z).
  const auto row = [](float z) { return int((2 - z) / 4 * kHeight); };
  const int column = kWidth / 2;
  BeginPicture();
  e->DrawPass(0);
  gRenderQueue.Flush(0);
  EXPECT_LT(test_support::ReadPixel(column, row(0))[0], 40) << "flat before the carrier moves";

  // The length follows Position, as the test above shows by moving that alone; the matrix is moved
  // along with it so that both describe the same place.
  carrier.Position = CVector3(0, 0, 1.2f);
  carrier.matrix[3] = Vector(0, 0, 1.2f, 1);
  Step(e, 0.1);
  BeginPicture();
  e->DrawPass(0);
  gRenderQueue.Flush(0);
  // These lie at the middle and 0.15 inside each end of the stretch from 0.6 to 1.8; the dark ones
  // below lie 0.15 outside.
  for (float z : {0.75f, 1.2f, 1.65f})
    EXPECT_GT(test_support::ReadPixel(column, row(z))[0], 200) << "the smudge at z " << z;
  for (float z : {0.45f, 1.95f})
    EXPECT_LT(test_support::ReadPixel(column, row(z))[0], 40) << "beyond the smudge at z " << z;
  // An eighth of the window is 0.5 in the view, well past the chunk's half width of 0.2.
  EXPECT_LT(test_support::ReadPixel(kWidth / 2 + kWidth / 8, row(1.2f))[0], 40)
      << "only as wide as the chunk";
  carrier.attachedElements = 0;
  e->Remove(&Effect);
}

TEST_F(ParticleBillboardKindsTest, AGhostShadowFadesFromOpaqueToInvisible) {
  CGhostShadowElement* e = Make<CGhostShadowElement>("name \"chunk\" life 2 color 0 255 0");
  // Opacity falls in a straight line over the life of 2: 1 - 1 / 2 = 0.5, and 1 - 1.999 / 2 =
  // 0.0005 just before the end.
  const struct {
    double at;
    float alpha;
  } cases[] = {{0, 1.0f}, {1, 0.5f}, {1.999, 0.0005f}};
  for (const auto& c : cases) {
    Step(e, c.at);
    EXPECT_NEAR(e->Opacity(), c.alpha, 1e-3) << c.at;
    e->Draw();
    ASSERT_NE(e->geometry.mainChain, nullptr);
    const CRenderShader& shader = *e->geometry.mainChain;
    EXPECT_NEAR(shader.constantColor.rgba[3], c.alpha, 1e-3) << c.at;
    // A colour of 255 is divided by 256, giving about 0.9961; the tolerance is tight enough to
    // tell that from 1.
    EXPECT_NEAR(shader.constantColor.rgba[1], 255.0f / 256.0f, 1e-3);
    EXPECT_EQ(shader.destBlend, unsigned(GL_ONE)) << "added to what lies behind";
    gRenderQueue.Flush(0);
  }
  // At the end itself the element has finished: the last alpha stays zero.
  e->lastUpdate = e->endTime;
  EXPECT_FLOAT_EQ(e->Opacity(), 0.0f);
}

// ---- the effect strings reach them ----

TEST_F(ParticleBillboardKindsTest, EffectStringsMakeAndPrecacheTheKinds) {
  // Nothing is asserted here: it is enough that a string with all six kinds is taken without
  // trouble.
  PrecacheEffectString(
      "(particle) name \"blood\"; (billboard) name \"tracer\"; (bullet-line) name \"tracer\";"
      " (meat) name \"chunk\" wave \"x.wav\"; (smudge-mesh) name \"chunk\";"
      " (ghost-shadow) name \"chunk\"");
  // Gives the bullet line a path, from the origin to x 10.
  Effect.TargetPoint = CVector3(10, 0, 0);
  for (const char* kind : {"particle", "billboard", "bullet-line"}) {
    // All three get the billboard template's name, the particle kind too, and only the making of
    // an element is checked.
    CEffectElement* e = StartEffectKind(&Effect, kind, 4, 0, kEndless, "name \"tracer\"");
    ASSERT_NE(e, nullptr) << kind;
  }
  StartEffects(&Effect, 4, "(particle) name \"blood\"", 0, 0, 0, nullptr, sEffectSelector());
  // The particle element from the loop was given "tracer", so one that holds Blood must come from
  // the StartEffects string.
  bool blood = false;
  for (CEffectElement* e : Effect.Elements)
    if (auto* p = dynamic_cast<CParticleElement*>(e)) blood = blood || p->particleTemplate == Blood;
  EXPECT_TRUE(blood);
}

}  // namespace
