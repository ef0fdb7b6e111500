// The kinds that show a mesh template: the "mesh" kind's choice of template, its animation and
// lights, its drawing and its release of the template; the ghost copy's fade and sparkles and how
// it follows its source; the banana attack's fade-in, throw, flight and impact, and its hold on
// the arcs, lights and streak that the effect may remove first.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "core/Random.h"
#include "effects/CosikElement.h"
#include "effects/ElectricityElement.h"
#include "effects/EvilOneAttackElement.h"
#include "effects/LightElement.h"
#include "effects/MeshElement.h"
#include "effects/ProjectileElement.h"
#include "effects/SoundElement.h"
#include "effects/SwordLineElement.h"
#include "mesh/MeshMaterial.h"
#include "navigation/FreeSpaceMap.h"
#include "render/FrameArena.h"
#include "render/NRAEffects.h"
#include "render/RenderQueue.h"
#include "render/RenderShader.h"
#include "render/TextureUpload.h"
#include "render/VertexData.h"
#include "support/GLReadBack.h"
#include "support/GLWindowFixture.h"
#include "support/MeshShapes.h"
#include "support/ModelNodes.h"
#include "support/RandomSeeds.h"
#include "world/ItemFixture.h"
#include "world/MeshObjectFixture.h"
#include "world/manager/CombatEffect.h"

namespace {

using test_support::CTestMeshTemplate;
constexpr double kEndless = 2147483648.0;

// A template whose model is a cube of the half size in one fullbright material.
class CBoxTemplate : public CTestMeshTemplate {
 public:
  CBoxTemplate(const char* name, const char* file, float half, float xScale = 1)
      : CTestMeshTemplate(name) {
    FilePath = file;
    test_support::BuildCube(model);
    for (sMeshVertex& v : model.vertices) {
      v.position[0] *= half * xScale;
      v.position[1] *= half;
      v.position[2] *= half;
    }
    auto* material = new CMeshMaterial("box");
    material->fullbright = true;
    material->twoSided = true;
    material->triangleEnd = model.TriangleCount();
    model.AppendMaterial(material);
    model.bounds.Set(CVector3(-half * xScale, -half, -half), CVector3(half * xScale, half, half));
  }
};

// A template whose model is skinned, one bone carrying every vertex (BuildOneBoneSkin). Its
// "shift" animation moves the bone 10 along x at every time, so a posed vertex stands 10 further
// than at rest.
class CSkinnedTemplate : public CTestMeshTemplate {
 public:
  static constexpr int kVertices = 3;
  explicit CSkinnedTemplate(const char* name, const char* file) : CTestMeshTemplate(name) {
    FilePath = file;
    test_support::BuildOneBoneSkin(skinned, kVertices, &attached);
    CAnimationSet& set = *AddAnimation(0, "shift", 2.0f).set;
    for (const auto& [track, x] : {std::pair<const char*, float>{"root", 0}, {"bone", 10}})
      set.AddTrack(std::make_unique<CAnimationTrack>(track, 0))->SetChannelKeys(3, {{x, 0}});
  }
  CMeshModel* GetMainModel() override { return &skinned; }
  CMeshModel skinned;
  Matrix attached;
};

// The ground answers every line with what the test set: nothing, a wall or a character.
class CLineMap : public CFreeSpaceMap {
 public:
  int IntersectLine(const Vector& from, const Vector& to, float* t, Vector* plane, int flags,
                    const COctBox*, const CBaseCharacterObject*, const CBaseObject*,
                    const CBaseObject*) const override {
    queries.push_back(flags);
    if (t) *t = fraction;
    return answer;
  }
  int answer = CI_NONE;
  float fraction = 1;
  mutable std::vector<int> queries;
};

using test_support::SeedGiving;

class MeshKindsTest : public test_support::GLWindowOn<test_support::ItemFixture> {
 protected:
  void SetUp() override {
    GLWindowOn::SetUp();
    if (HasFatalFailure()) return;
    savedSeed = gRandomSeeds[RANDOM_VISUAL];
    testing::internal::CaptureStderr();
    gNRAEffects.Allocate(4000, 40);
    testing::internal::GetCapturedStderr();
    Effect.SetSource(nullptr);
  }
  void TearDown() override {
    // What a test's draws queued still names the elements' shaders: it is drawn before they go.
    gRenderQueue.Flush(0);
    while (!Effect.Elements.empty()) Effect.Elements.front()->Remove(&Effect);
    gNRAEffects.Free();
    gRandomSeeds[RANDOM_VISUAL] = savedSeed;
    Manager->FreeSpaceMap = Manager->OwnFreeSpaceMap;
    GLWindowOn::TearDown();
  }
  template <class T = CMeshElement>
  T* Make(const char* parameters, CEffectCarrier* carrier = nullptr, double start = 0) {
    auto* element = new T;
    element->SetTiming(1, start, kEndless);
    element->Init(&Effect, parameters, carrier);
    return element;
  }
  static CGameTime At(double seconds) { return test_support::Seconds(seconds); }
  void Step(CEffectElement* element, double seconds) {
    element->UpdateState(&Effect, At(seconds));
  }

  CBoxTemplate& BoxA = static_cast<CBoxTemplate&>(
      Keep(new CBoxTemplate("BoxA", "templates\\objects\\box_a.tmpdata", 0.2f)));
  CBoxTemplate& BoxB = static_cast<CBoxTemplate&>(
      Keep(new CBoxTemplate("BoxB", "templates\\objects\\box_b.tmpdata", 0.2f)));
  CCombatEffect Effect;
  uint32_t savedSeed = 1;
};

// ---- the mesh kind ----

TEST_F(MeshKindsTest, TheRandomPickSourceAndTargetChooseTheTemplate) {
  gRandomSeeds[RANDOM_VISUAL] = SeedGiving(16384);
  EXPECT_EQ(Make("name \"box_a\" name \"box_b\"")->meshTemplate, &BoxB);
  gRandomSeeds[RANDOM_VISUAL] = SeedGiving(16383);
  EXPECT_EQ(Make("name \"box_a\" name \"box_b\"")->meshTemplate, &BoxA);

  // Without a source the names stay the candidates; the target's own template wins.
  gRandomSeeds[RANDOM_VISUAL] = SeedGiving(0);
  EXPECT_EQ(Make("useSourceMesh 1 name \"box_b\"")->meshTemplate, &BoxB);
  Effect.SetSource(Spawn(BoxA, "source"));
  Effect.SetTarget(Spawn(BoxB, "target"));
  EXPECT_EQ(Make("useSourceMesh 1 name \"box_b\"")->meshTemplate, &BoxA);
  EXPECT_EQ(Make("useSourceMesh 1 useTargetMesh 1")->meshTemplate, &BoxB);

  // A name longer than the kind keeps is refused, not cut to another template's name.
  const std::string longName = "box_a" + std::string(CMeshElement::kNameLimit, 'x');
  Effect.SetSource(nullptr);
  EXPECT_EQ(Make(("name \"" + longName + "\"").c_str())->meshTemplate, nullptr);
}

TEST_F(MeshKindsTest, UnknownAndNonMeshTemplatesLiveInvisibly) {
  Lines();
  CMeshElement* unknown = Make("name \"nowhere\"");
  Keep(new test_support::CFileTemplate<test_support::CProbeObject>(
      "Plain", "templates\\objects\\plain.tmpdata", CBaseTemplate::UNIQUE_NONE, nullptr));
  CMeshElement* notMesh = Make("name \"plain\"");
  CMeshElement* stillNot = Make("name \"Plain\"");
  const std::vector<std::string> lines = Lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       "Warning! Couldn't make mesh visualization based on template 'nowhere'"),
            1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       "Warning! Couldn't make mesh visualization based on template 'plain'"),
            0);
  for (CMeshElement* e : {unknown, notMesh, stillNot}) {
    EXPECT_EQ(e->meshTemplate, nullptr);
    Step(e, 1.0);
    EXPECT_EQ(e->state, CEffectElement::STATE_RUNNING);
    e->Draw();
  }
  EXPECT_EQ(gRenderQueue.Count(), 0);
}

TEST_F(MeshKindsTest, TheAnimationLoopsOrHoldsItsLastPose) {
  BoxA.AddAnimation(3, "spin", 2.0f);
  const struct {
    const char* parameters;
    float time;
  } cases[] = {{"name \"box_a\" anim \"spin\" anim-loop 1", 1.0f},
               {"name \"box_a\" anim \"spin\"", 2.0f},
               {"name \"box_a\" anim \"none\"", -1.0f}};
  for (const auto& c : cases) {
    BoxA.model.lastTime = -1;
    CMeshElement* e = Make(c.parameters);
    Step(e, 5.0);
    e->Draw();
    EXPECT_FLOAT_EQ(BoxA.model.lastTime, c.time) << c.parameters;
  }
  EXPECT_FLOAT_EQ(CMeshElement::AnimationFraction(5, 2, true), 0.5f);
  EXPECT_FLOAT_EQ(CMeshElement::AnimationFraction(5, 2, false), 1.0f);
  EXPECT_FLOAT_EQ(CMeshElement::AnimationFraction(1, 2, false), 0.5f);
}

// The element evaluates its animation into its pose before it skins: the drawn vertices take the
// animated bone's place, not the rest pose.
TEST_F(MeshKindsTest, AnAnimatedMeshDrawsItsVerticesWhereTheAnimationPutsThem) {
  auto& skin = static_cast<CSkinnedTemplate&>(
      Keep(new CSkinnedTemplate("Skin", "templates\\objects\\skin_a.tmpdata")));
  CMeshElement* e = Make("name \"skin_a\" anim \"shift\" anim-loop 1");
  ASSERT_EQ(e->meshTemplate, &skin);
  ASSERT_NE(e->geometry.vertexData, nullptr);
  // The skinned positions come from the frame's scratch arena, which start-up makes.
  struct sArena {
    const bool own = GetFrameArena() == nullptr;
    sArena() {
      if (own) CreateFrameArena();
    }
    ~sArena() {
      // What the draw queued names the element's frame arrays: drawn before they go.
      gRenderQueue.Flush(0);
      if (own) DestroyFrameArena();
    }
  } arena;
  Step(e, 1.0);
  e->Draw();
  ASSERT_NE(e->pose, nullptr);
  EXPECT_EQ(e->pose->valid, 1);
  const float* positions = e->geometry.vertexData->positions;
  ASSERT_NE(positions, nullptr);
  for (int i = 0; i < CSkinnedTemplate::kVertices; ++i)
    EXPECT_FLOAT_EQ(positions[4 * i], float(i) + 10) << "vertex " << i;
}

TEST_F(MeshKindsTest, ABoxPastTheGridTakesItsEdgeCells) {
  CBoundingBox box;
  box.Set(CVector3(-500, 0, 100), CVector3(20000, 5, 170));
  int cells[4];
  CMeshElement::LightCells(box, cells);
  EXPECT_EQ(cells[0], 0);
  EXPECT_EQ(cells[1], 63);
  EXPECT_EQ(cells[2], 0);
  EXPECT_EQ(cells[3], 1);
}

TEST_F(MeshKindsTest, RemoveGivesTheTemplatesModelBack) {
  EXPECT_EQ(BoxA.model.userCount, 0);
  CMeshElement* e = Make("name \"box_a\"");
  CMeshElement* second = Make("name \"box_a\"");
  EXPECT_EQ(BoxA.model.userCount, 2);
  ASSERT_NE(e->pose, nullptr);
  e->Remove(&Effect);
  second->Remove(&Effect);
  EXPECT_EQ(BoxA.model.userCount, 0);
  EXPECT_TRUE(Effect.Elements.empty());
}

TEST_F(MeshKindsTest, ARedMeshDrawsAtItsAnchorAndFollowsTheCarrier) {
  CEffectCarrier carrier;
  carrier.matrix[3] = Vector(0.5f, 0, 0, 1);
  CMeshElement* e = Make("name \"box_a\" color 255 0 0 256", &carrier);
  auto drawAt = [&](double seconds) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Step(e, seconds);
    e->Draw();
    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gRenderQueue.Flush(0);
    gNRAEffects.ResetFrame();
  };
  const int right = kWidth * 3 / 4, left = kWidth / 4, middle = kHeight / 2;
  drawAt(1.0);
  EXPECT_GT(test_support::ReadPixel(right, middle)[0], 200);
  EXPECT_LT(test_support::ReadPixel(right, middle)[1], 40);
  EXPECT_LT(test_support::ReadPixel(left, middle)[0], 40);
  carrier.matrix[3] = Vector(-0.5f, 0, 0, 1);
  drawAt(1.1);
  EXPECT_GT(test_support::ReadPixel(left, middle)[0], 200);
  EXPECT_LT(test_support::ReadPixel(right, middle)[0], 40);
  e->Remove(&Effect);
}

// ---- the ghost copy ----

TEST_F(MeshKindsTest, TheGhostBrightensTurnsWhiteAndFades) {
  const struct {
    float e;
    bool white;
    float value;  // k while brightening, the alpha once white
  } cases[] = {{0.2f, false, 0.5f}, {0.4f, true, 1.0f}, {0.5f, true, 0.5f}, {0.6f, true, 0.0f},
               {2.0f, true, 0.0f}};
  for (const auto& c : cases) {
    float colour[4];
    bool white = false;
    CCosikElement::ConstantAt(c.e, 0.4f, 0.2f, colour, white);
    EXPECT_EQ(white, c.white) << c.e;
    EXPECT_NEAR(colour[3], c.value, 1e-5) << c.e;
    EXPECT_NEAR(colour[0], c.white ? 1.0f : c.value, 1e-5) << c.e;
  }
  // The sparkles live from 0.4 s to 1.0 s and fade in their second half.
  EXPECT_NEAR(CCosikElement::SparkleShare(0.4f, 0.4f), 0.0f, 1e-5);
  EXPECT_NEAR(CCosikElement::SparkleShare(1.0f, 0.4f), 1.0f, 1e-5);
  EXPECT_GT(CCosikElement::SparkleShare(1.05f, 0.4f), 1.0f);
  EXPECT_FLOAT_EQ(CCosikElement::SparkleAlpha(0.5f), 1.0f);
  EXPECT_FLOAT_EQ(CCosikElement::SparkleAlpha(1.0f), 0.0f);
}

TEST_F(MeshKindsTest, TheGhostFollowsAMovingSourceAndDrawsOnceItStops) {
  auto* source = static_cast<CMeshObject*>(Spawn(BoxA, "source"));
  source->PostInitHook();
  Effect.SetSource(source);
  CCosikElement* ghost = Make<CCosikElement>("useSourceMesh 1 toWhiteTime 0.4");
  ASSERT_EQ(ghost->meshTemplate, &BoxA);
  EXPECT_STREQ(ghost->textureName, "sfx\\flare_A.tga");
  EXPECT_EQ(ghost->CopiedVertexCount(), 8);
  // The copy writes its own positions, never the template's shared ones.
  EXPECT_NE(ghost->geometry.vertexData->positions, source->geometry.vertexData->positions);

  source->renderMatrix[3] = Vector(3, 0, 0, 1);
  for (double t : {0.1, 0.2}) {
    source->poseVerticesUpdated = 1;
    Step(ghost, t);
    ghost->Draw();
    EXPECT_EQ(source->poseVerticesUpdated, 0);
    EXPECT_EQ(gRenderQueue.Count(), 0) << t;
    EXPECT_FLOAT_EQ(ghost->drawMatrix[3].x, 3.0f);
  }
  Step(ghost, 0.5);
  ghost->Draw();
  EXPECT_GT(gRenderQueue.Count(), 0);
  EXPECT_EQ(ghost->sparklesPending, 0);
  EXPECT_EQ(ghost->sparkleVertices.size(), 8u * 5);
  gRenderQueue.Flush(0);
}

// The copy is seen: half bright while it brightens, flat white once white, gone once faded.
TEST_F(MeshKindsTest, TheGhostDrawsFlatWhiteThenFades) {
  auto* source = static_cast<CMeshObject*>(Spawn(BoxA, "source"));
  source->PostInitHook();
  Effect.SetSource(source);
  source->renderMatrix[3] = Vector(0, 0, 0, 1);
  CCosikElement* ghost = Make<CCosikElement>("useSourceMesh 1 textureName \"none.tga\"");
  ASSERT_EQ(ghost->meshTemplate, &BoxA);
  // The box's material and the ghost's stages take a white texture.
  GLuint white = 0;
  glGenTextures(1, &white);
  glBindTexture(GL_TEXTURE_2D, white);
  const unsigned char texel[4] = {255, 255, 255, 255};
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
  glBindTexture(GL_TEXTURE_2D, 0);
  for (CRenderShader* shader = ghost->geometry.mainChain; shader; shader = shader->next)
    for (CRenderShaderStages* stage = shader->stages; stage; stage = stage->next)
      stage->texture0 = white;
  auto brightnessAt = [&](double seconds) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    Step(ghost, seconds);
    ghost->Draw();
    gRenderQueue.Flush(0);
    gNRAEffects.ResetFrame();
    const auto rgb = test_support::ReadPixel(kWidth / 2, kHeight / 2);
    return (int(rgb[0]) + rgb[1] + rgb[2]) / 3;
  };
  const int half = brightnessAt(0.2);
  const int whiteNow = brightnessAt(0.45);
  const int gone = brightnessAt(0.7);
  EXPECT_GT(half, 100);
  EXPECT_LT(half, 160) << "half bright";
  EXPECT_GT(whiteNow, 200);
  EXPECT_LT(gone, 40);
  GLDeleteTexture(white);  // the GL state record forgets it with it
}

// The source's flag from its last drawn frame is taken by the copy made at the start: a source
// moved away and no longer drawn (a teleport that hides it) leaves the copy where it stood.
TEST_F(MeshKindsTest, AGhostStaysWhereAHiddenSourceStoodWhenItLeaves) {
  auto* source = static_cast<CMeshObject*>(Spawn(BoxA, "source"));
  source->PostInitHook();
  Effect.SetSource(source);
  source->renderMatrix[3] = Vector(-2, 0, 0, 1);
  source->poseVerticesUpdated = 1;
  CCosikElement* ghost = Make<CCosikElement>("useSourceMesh 1");
  EXPECT_EQ(source->poseVerticesUpdated, 0);
  source->renderMatrix[3] = Vector(40, 0, 0, 1);
  Step(ghost, 0.1);
  ghost->Draw();
  EXPECT_FLOAT_EQ(ghost->drawMatrix[3].x, -2.0f);
  EXPECT_GT(gRenderQueue.Count(), 0);
  // It is culled where it is drawn, whatever its anchor does.
  CBoundingBox box;
  ghost->GetWorldBounds(box);
  EXPECT_LT(box.min.x, -2.0f);
  EXPECT_GT(box.max.x, -2.0f);
  EXPECT_LT(box.max.x, 40.0f);
  gRenderQueue.Flush(0);
}

TEST_F(MeshKindsTest, AGhostOfASourceWithFewerVerticesCopiesWhatBothHold) {
  auto& flat = static_cast<CBoxTemplate&>(
      Keep(new CBoxTemplate("Flat", "templates\\objects\\flat.tmpdata", 0.2f)));
  flat.model.vertices.resize(4);
  flat.model.triangles.assign({0, 1, 2});
  flat.model.materials[0].triangleEnd = 1;
  auto* source = static_cast<CMeshObject*>(Spawn(flat, "flat"));
  source->PostInitHook();
  ASSERT_NE(source->GetPoseVertexData(), nullptr);
  ASSERT_EQ(source->GetPoseVertexData()->vertexCount, 4);
  Effect.SetSource(source);
  CCosikElement* ghost = Make<CCosikElement>("name \"box_a\"");
  ASSERT_EQ(ghost->CopiedVertexCount(), 8);
  source->poseVerticesUpdated = 1;
  Step(ghost, 0.1);
  ghost->Draw();
  // The vertices past the source's keep the template's positions.
  EXPECT_FLOAT_EQ(ghost->geometry.vertexData->positions[7 * 4 + 2], 0.2f);
  gRenderQueue.Flush(0);
}

// ---- the banana attack ----

class BananaTest : public MeshKindsTest {
 protected:
  void SetUp() override {
    MeshKindsTest::SetUp();
    if (HasFatalFailure()) return;
    Attacker = MakeCharacter("collector");
    Effect.SetSource(Attacker);
    Effect.TargetPoint = CVector3(0, 0, 20);
    Carrier = new CProjectileElement;
    Carrier->SetTiming(1, 0, kEndless);
    Carrier->Init(&Effect, CProjectileElement::TRAJECTORY_STATIC, 10, 0, CVector3(0, 0, 0),
                  CVector3(0, 0, 1));
  }
  CEvilOneAttackElement* Banana(const char* extra = "") {
    return Make<CEvilOneAttackElement>((std::string("name \"banana\" ") + extra).c_str(), Carrier);
  }
  CBoxTemplate& BananaMesh = static_cast<CBoxTemplate&>(
      Keep(new CBoxTemplate("Banana", "templates\\objects\\banana.tmpdata", 0.1f, 5)));
  CBaseCharacterObject* Attacker = nullptr;
  CProjectileElement* Carrier = nullptr;
};

TEST_F(BananaTest, ItHoldsItsArcsAndLightsAndFadesInWhileItFlies) {
  EXPECT_FLOAT_EQ(CEvilOneAttackElement::FadeIn(0.3f), 0.5f);
  EXPECT_FLOAT_EQ(CEvilOneAttackElement::FadeIn(0.7f), 1.0f);
  EXPECT_FLOAT_EQ(CEvilOneAttackElement::Stretch(2, 0), 1.0f);
  EXPECT_FLOAT_EQ(CEvilOneAttackElement::Stretch(2, 1), 2.0f);
  EXPECT_FLOAT_EQ(CEvilOneAttackElement::FlightScale(0.25f, 1), 2.0f);
  EXPECT_FLOAT_EQ(CEvilOneAttackElement::FlightScale(0.6f, 1), 3.0f);

  CEvilOneAttackElement* banana = Banana();
  ASSERT_EQ(banana->meshTemplate, &BananaMesh);
  for (CElectricityElement* arc : banana->arcs) ASSERT_NE(arc, nullptr);
  ASSERT_NE(banana->bananaLight, nullptr);
  ASSERT_NE(banana->arcLight, nullptr);
  // Without ground the arcs reach 30 units below their mounts.
  const Matrix fx = Attacker->GetMarkerMatrix(8);
  EXPECT_FLOAT_EQ(banana->groundPoints[0].y, fx[3].y - 30);
  EXPECT_EQ(Effect.Elements.size(), 8u);  // carrier, banana, four arcs, two lights

  Step(banana, 0.2);
  EXPECT_NEAR(banana->colour[3], CEvilOneAttackElement::FadeIn(0.2f), 0.2f + 1e-5);
  banana->ReleaseAt(At(0.25));
  Step(banana, 0.3);
  EXPECT_EQ(banana->phaseState, 2);
  EXPECT_NE(banana->streak, nullptr);
  EXPECT_EQ(banana->sound, nullptr);  // no "bananSound"
  EXPECT_EQ(banana->arcLight, nullptr);
  Step(banana, 0.4);
  EXPECT_NEAR(banana->colour[3], CEvilOneAttackElement::FadeIn(0.4f), 0.2f + 1e-5);
  EXPECT_LT(banana->colour[3], 0.9f);
  // It flies at the carrier's speed towards the target point.
  EXPECT_GT(banana->bananaPosition.z, 0.5f);
}

TEST_F(BananaTest, ASetSoundPlaysItsWaveAtTheThrow) {
  CEvilOneAttackElement* banana = Banana("bananSound \"banana_throw.wav\"");
  banana->ReleaseAt(At(0.1));
  Step(banana, 0.2);
  ASSERT_NE(banana->sound, nullptr);
  EXPECT_STREQ(banana->sound->wave, "banana_throw.wav");
}

TEST_F(BananaTest, AnImpactStopsItAndResolvesOnlyAContactAttack) {
  CLineMap map;
  Manager->FreeSpaceMap = &map;
  for (int trigger : {CCombatEffect::DETONATE_AT_TARGET, CCombatEffect::DETONATE_ON_CONTACT}) {
    Effect.DetonationTrigger = trigger;
    map.answer = CI_NONE;
    CEvilOneAttackElement* banana = Banana();
    Step(banana, 0.1);
    banana->ReleaseAt(At(0.1));
    Step(banana, 0.2);
    Lines();
    map.answer = CI_WALL;
    map.fraction = 0.5f;
    Step(banana, 0.3);
    EXPECT_EQ(banana->endTime, At(0.3)) << trigger;
    EXPECT_EQ(banana->bananaLight, nullptr);
    EXPECT_EQ(CountLines("banan applydamage"), trigger == CCombatEffect::DETONATE_ON_CONTACT ? 1 : 0)
        << trigger;
    EXPECT_EQ(map.queries.back(), 1056);
    banana->Remove(&Effect);
  }
}

TEST_F(BananaTest, TheEffectMayRemoveItsPartsFirst) {
  CEvilOneAttackElement* banana = Banana();
  banana->ReleaseAt(At(0.1));
  Step(banana, 0.2);
  ASSERT_NE(banana->streak, nullptr);
  // The arcs, a light and the streak go first: the banana forgets them.
  banana->arcs[1]->Remove(&Effect);
  banana->bananaLight->Remove(&Effect);
  banana->streak->Remove(&Effect);
  EXPECT_EQ(banana->arcs[1], nullptr);
  EXPECT_EQ(banana->bananaLight, nullptr);
  EXPECT_EQ(banana->streak, nullptr);
  Step(banana, 0.3);
  // Everything stops in mid-flight and the effect removes what finished, in its order.
  Effect.StopAllElements();
  Effect.UpdateElements(At(0.4));
  while (!Effect.Elements.empty()) Effect.Elements.front()->Remove(&Effect);
}

}  // namespace
