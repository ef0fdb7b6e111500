// Particle-system and billboard-system objects around their systems: start and stop with their
// script events, the switches and boxes of their visibility, the billboard's size as its scale,
// the quad built at the game start and the template's record passed on to its objects.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>
#include <vector>

#include "core/GlobalTimer.h"
#include "render/GLProjection.h"
#include "render/Image.h"
#include "render/RenderShader.h"
#include "render/VertexData.h"
#include "render/TextureManager.h"
#include "script/BindingRuntime.h"
#include "support/GLWindowFixture.h"
#include "visuals/BillboardSystemObject.h"
#include "visuals/BillboardSystemTemplate.h"
#include "visuals/ParticleSystemObject.h"
#include "visuals/ParticleSystemTemplate.h"
#include "world/WorldFixture.h"
#include "world/WorldScriptFixture.h"

namespace {

using namespace test_support;

constexpr int64_t kSecond = 1000000000;

class ParticleObjectTest : public WorldScriptFixture {
 protected:
  void SetUp() override {
    WorldScriptFixture::SetUp();
    Fire = &Keep(new CParticleSystemTemplate(-1, "Fire", nullptr));
    Fire->SetDefaults();
    Fire->Loaded = 1;
    Fire->LUA_class = "Fire";
    gLua.DoString("Fire = {} function Fire:OnStart() Record('start') end "
                  "function Fire:OnStop() Record('stop') end");
    lua_register(gLua.State, "ManagerDelete", [](lua_State* L) -> int {
      sScriptValue* value = ToScriptValue(L, 1);
      if (value && value->Pointer)
        gObjectManager->DeleteObject(static_cast<CBaseObject*>(value->Pointer));
      return 0;
    });
  }

  CParticleSystemObject* MakeFire(const char* name) {
    auto* o = dynamic_cast<CParticleSystemObject*>(Spawn(*Fire, name));
    EXPECT_NE(o, nullptr);
    return o;
  }

  CParticleSystemTemplate* Fire = nullptr;
};

// Status 0 starts the system at the status time and its spawning with "OnStart"; stopping raises
// "OnStop" whether or not it spawned, and so does leaving the scene.
TEST_F(ParticleObjectTest, StartAndStopRaiseTheirEventsAtEveryTurn) {
  CParticleSystemObject* fire = MakeFire("fire");
  ASSERT_NE(fire, nullptr);
  fire->StopSpawning();
  EXPECT_EQ(gLife, (std::vector<std::string>{"stop"})) << "not spawning, still told";

  gLife.clear();
  fire->OnStatus(-3, -3, 0);
  EXPECT_TRUE(Manager->IsOnAnimatedList(fire)) << "at every status";
  EXPECT_EQ(fire->particleSystem.Template, nullptr) << "only status 0 starts the system";
  fire->OnStatus(2 * kSecond, 0, 0);
  EXPECT_EQ(fire->particleSystem.Template, Fire);
  EXPECT_EQ(fire->particleSystem.Owner, fire);
  EXPECT_FLOAT_EQ(fire->particleSystem.Time, 2.0f);
  EXPECT_TRUE(fire->particleSystem.Spawning);
  EXPECT_EQ(gLife, (std::vector<std::string>{"start"}));

  gLife.clear();
  fire->Animate(5 * kSecond / 2, 0.5f, 0);
  EXPECT_FLOAT_EQ(fire->particleSystem.Time, 2.5f);
  EXPECT_FLOAT_EQ(fire->particleSystem.PreviousTime, 2.0f);
  fire->RemoveFromScene();
  EXPECT_FALSE(fire->particleSystem.Spawning);
  EXPECT_FALSE(Manager->IsOnAnimatedList(fire));
  EXPECT_EQ(gLife, (std::vector<std::string>{"stop"}));
}

// The level switch takes carried objects out of the scene one by one: an "OnStop" handler that
// deletes its own object there is refused, so the walk never meets a freed object.
TEST_F(ParticleObjectTest, AnOnStopHandlerCannotDeleteAnObjectLeavingTheScene) {
  CParticleSystemObject* fire = MakeFire("fire");
  CParticleSystemObject* other = MakeFire("other");
  ASSERT_TRUE(fire && other);
  NameForScripts(fire);
  gLua.DoString("function Fire:OnStop() ManagerDelete(self) end");
  Dynarray<CBaseObject*> leaving;
  leaving.Add(fire, true);
  Manager->LeavingObjects = &leaving;
  fire->RemoveFromScene();
  Manager->LeavingObjects = nullptr;
  ASSERT_TRUE(Manager->IsObjectPointerValid(fire)) << "still there for the walk";
  int refusals = 0;
  for (auto& line : TakeLines())
    refusals += line.first == 1 && line.second.find("is leaving the scene") != std::string::npos;
  EXPECT_EQ(refusals, 1);

  // Outside the walk the same handler deletes its object as any script may.
  other->RemoveFromScene();
  EXPECT_FALSE(Manager->IsObjectPointerValid(other));
}

// The particles-off switch hides the system in both tests; a camera-attached template makes the
// object always visible.
TEST_F(ParticleObjectTest, TheParticleSwitchHidesAndTheCameraAttachmentShows) {
  CParticleSystemObject* fire = MakeFire("fire");
  ASSERT_NE(fire, nullptr);
  const Matrix view(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  EXPECT_TRUE(fire->IsVisible(10, 0));
  gRenderDrawFilter = DRAW_FILTER_PARTICLES;
  EXPECT_FALSE(fire->IsVisible(10, 0));
  EXPECT_FALSE(fire->IsVisibleIn(view));
  gRenderDrawFilter = 0;

  Fire->Attached_to_camera = 1;
  fire->UpdateProperties();
  EXPECT_EQ(fire->Always_visible, 1);
  fire->Hidden = 1;
  EXPECT_TRUE(fire->IsVisible(10, 0)) << "the camera carries it";
  gRenderDrawFilter = DRAW_FILTER_PARTICLES;
  EXPECT_FALSE(fire->IsVisible(10, 0)) << "the switch still wins";
  gRenderDrawFilter = 0;
  Fire->Attached_to_camera = 0;
  fire->UpdateProperties();
  EXPECT_EQ(fire->Always_visible, 0);
}

// The base box scaled per axis by BBox_scale takes in the live particles' world box through the
// inverse world matrix; without live particles, or without a running system, it is the scaled box.
TEST_F(ParticleObjectTest, TheBoxTakesInTheLiveParticles) {
  Fire->BBox_scale.Set(2, 1, 0.5f, 1);
  CParticleSystemObject* fire = MakeFire("fire");
  ASSERT_NE(fire, nullptr);
  fire->Position.Set(100, 0, 200, 1);
  fire->Rotation.Set(0, 90, 0, 1);  // local x runs along world -z, local z along world +x
  fire->UpdateLocation();
  CBoundingBox box;
  fire->GetMyBoundingBox(box);
  EXPECT_FLOAT_EQ(box.min.x, -20);
  EXPECT_FLOAT_EQ(box.max.y, 10);
  EXPECT_FLOAT_EQ(box.max.z, 5);

  CParticleSystem& system = fire->particleSystem;
  system.Bounds.min.Set(100, 0, 200, 1);
  system.Bounds.max.Set(130, 40, 200, 1);
  system.Next = 4;
  fire->GetMyBoundingBox(box);
  EXPECT_FLOAT_EQ(box.max.z, 5) << "no system running yet";

  fire->OnStatus(0, 0, 0);
  system.Bounds.min.Set(100, 0, 200, 1);
  system.Bounds.max.Set(130, 40, 200, 1);
  system.Next = 4;
  fire->GetMyBoundingBox(box);
  EXPECT_NEAR(box.min.x, -20, 1e-4);
  EXPECT_NEAR(box.min.z, -5, 1e-4);
  EXPECT_NEAR(box.max.y, 40, 1e-4);
  EXPECT_NEAR(box.max.z, 30, 1e-4) << "world x 130 is local z 30";
  system.Next = system.Oldest;
  fire->GetMyBoundingBox(box);
  EXPECT_FLOAT_EQ(box.max.z, 5) << "no live particle";
}

// The template's scale becomes the object's; the game pass steps the system with the world
// matrix (kept by a local-physics system), and an editor pass leaves it alone.
TEST_F(ParticleObjectTest, TheGamePassStepsTheSystem) {
  Fire->Scale.Set(2, 3, 4, 1);
  Fire->Global_physics = 0;
  CParticleSystemObject* fire = MakeFire("fire");
  ASSERT_NE(fire, nullptr);
  EXPECT_FLOAT_EQ(fire->Scale.y, 3);
  fire->Position.Set(50, 6, 70, 1);
  fire->UpdateLocation();
  fire->OnStatus(0, 0, 0);
  fire->Render(10, false);
  EXPECT_EQ(fire->particleSystem.LiveCount(), 1) << "the first step after the start spawns one";
  EXPECT_FLOAT_EQ(fire->particleSystem.EmitterMatrix[3].x, 50);
  EXPECT_FLOAT_EQ(fire->particleSystem.EmitterMatrix[0].x, 2);
  fire->Position.Set(80, 6, 70, 1);
  fire->UpdateLocation();
  fire->Render(3, false);
  EXPECT_FLOAT_EQ(fire->particleSystem.EmitterMatrix[3].x, 50) << "editor passes do not step";

  // Disabling leaves the Animated list, enabling joins it; both answer true.
  EXPECT_TRUE(fire->TotalDisable(true, false));
  EXPECT_FALSE(Manager->IsOnAnimatedList(fire));
  EXPECT_TRUE(fire->TotalDisable(false, false));
  EXPECT_TRUE(Manager->IsOnAnimatedList(fire));
}

class BillboardObjectTest : public WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    Glow = new CBillboardSystemTemplate(-1, "Glow", nullptr);
    Glow->SetDefaults();
    Templates.PutTemplate(Glow, -1);
  }
  CBillboardSystemObject* MakeGlow() {
    auto* o = dynamic_cast<CBillboardSystemObject*>(Make(*Glow));
    EXPECT_NE(o, nullptr);
    return o;
  }
  CBillboardSystemTemplate* Glow = nullptr;
};

// The object's size is its system's: Size, Size x Aspect, Size; setting a scale changes nothing.
TEST_F(BillboardObjectTest, TheScaleIsTheSystemsSize) {
  Glow->billboardSystem.Size = 4;
  Glow->billboardSystem.Aspect = 0.5f;
  CBillboardSystemObject* glow = MakeGlow();
  ASSERT_NE(glow, nullptr);
  const CVector3 scale = glow->CopyScale();
  EXPECT_FLOAT_EQ(scale.x, 4);
  EXPECT_FLOAT_EQ(scale.y, 2);
  EXPECT_FLOAT_EQ(scale.z, 4);
  glow->SetScale(Vector(9, 9, 9, 1));
  EXPECT_FLOAT_EQ(glow->Scale.x, 1);
  EXPECT_FLOAT_EQ(glow->renderMatrix[0].x, 1);
  EXPECT_FLOAT_EQ(glow->CopyScale().y, 2);
}

// Around the camera the system is seen in the game pass wherever it stands (unless hidden), and
// its box is the world square; elsewhere the base rules hold.
TEST_F(BillboardObjectTest, AroundTheCameraTheSystemIsSeenInTheGamePass) {
  Glow->billboardSystem.Rnd_pos_around_camera = 1;
  CBillboardSystemObject* glow = MakeGlow();
  ASSERT_NE(glow, nullptr);
  glow->Optimized = 1;  // the base answer would be no
  EXPECT_TRUE(glow->IsVisible(10, 0));
  EXPECT_FALSE(glow->IsVisible(3, 0));
  glow->Hidden = 1;
  EXPECT_FALSE(glow->IsVisible(10, 0));
  CBoundingBox box;
  glow->GetMyBoundingBox(box);
  EXPECT_FLOAT_EQ(box.max.x, 10240);
  EXPECT_FLOAT_EQ(box.max.y, 0);
  EXPECT_FLOAT_EQ(box.max.z, 10240);
}

// The quad is built once, at status -3, under the world matrix (around the camera under the
// system's own placement); the object joins the Animated list only when the system animates.
TEST_F(BillboardObjectTest, TheQuadIsBuiltAtTheStartAndOnlyAnimationsAnimate) {
  CBillboardSystemObject* still = MakeGlow();
  ASSERT_NE(still, nullptr);
  still->Position.Set(300, 4, 500, 1);
  still->UpdateLocation();
  for (int status = -3; status <= 2; ++status) still->OnStatus(7 * kSecond, status, 0);
  CBillboardSystem& s = still->billboardSystem;
  ASSERT_TRUE(s.HasMesh());
  EXPECT_FALSE(s.GetRenderItem()->cameraAttached);
  EXPECT_FLOAT_EQ((*s.GetMesh()->transform)[3].x, 300);
  EXPECT_EQ(s.startTime, 7 * kSecond);
  EXPECT_FALSE(Manager->IsOnAnimatedList(still));

  const struct {
    const char* name;
    void (*set)(CBillboardSystem&);
    bool (*updated)(const CBillboardSystem&);  // after a second of the animation
  } animations[] = {
      {"Sine", [](CBillboardSystem& b) { b.Flare_animation_mode = 1; },
       [](const CBillboardSystem& b) { return b.lastChangeTime == 8 * kSecond; }},
      {"u drift", [](CBillboardSystem& b) { b.Texture_U_drift = 0.5f; },
       [](const CBillboardSystem& b) { return b.currentU == 2.0f; }},
      {"v drift", [](CBillboardSystem& b) { b.Texture_V_drift = -1; },
       [](const CBillboardSystem& b) { return b.currentV == -4.0f; }},
      {"rotation", [](CBillboardSystem& b) { b.Texture_rotation = 30; },
       [](const CBillboardSystem& b) { return b.currentRotation == 120.0f; }},
  };
  for (const auto& a : animations) {
    CBillboardSystemObject* moving = MakeGlow();
    ASSERT_NE(moving, nullptr);
    a.set(moving->billboardSystem);
    moving->billboardSystem.Rnd_pos_around_camera = 1;
    moving->billboardSystem.Flare_animation_time_offset = 3;
    moving->OnStatus(7 * kSecond, -3, 0);
    EXPECT_TRUE(Manager->IsOnAnimatedList(moving)) << a.name;
    EXPECT_TRUE(moving->billboardSystem.GetRenderItem()->cameraAttached);
    EXPECT_FLOAT_EQ((*moving->billboardSystem.GetMesh()->transform)[3].x, 250)
        << "its own placement";
    EXPECT_EQ(moving->billboardSystem.startTime, 4 * kSecond) << "as if it had run 3 s";
    moving->Animate(8 * kSecond, 0, 0);
    EXPECT_TRUE(a.updated(moving->billboardSystem)) << a.name;
    EXPECT_FALSE(moving->TotalDisable(true, false));
    EXPECT_FALSE(Manager->IsOnAnimatedList(moving));
    EXPECT_TRUE(moving->TotalDisable(false, false)) << "joined again";
    EXPECT_TRUE(Manager->IsOnAnimatedList(moving));
  }
  still->TotalDisable(false, false);
  EXPECT_FALSE(Manager->IsOnAnimatedList(still)) << "a still system does not join";
}

// A change of the template reaches every object made from it (the name stays the object's), and
// their quads are built anew.
TEST_F(BillboardObjectTest, TheTemplatesChangeReachesItsObjects) {
  CBillboardSystemObject* a = MakeGlow();
  CBillboardSystemObject* b = MakeGlow();
  ASSERT_TRUE(a && b);
  a->OnStatus(0, -3, 0);
  std::snprintf(a->Name, sizeof a->Name, "lamp");
  Glow->billboardSystem.Size = 33;
  Glow->billboardSystem.Color.Set(1, 0.5f, 0.25f, 1);
  Glow->UpdateProperties();
  for (CBillboardSystemObject* o : {a, b}) {
    EXPECT_FLOAT_EQ(o->billboardSystem.Size, 33);
    EXPECT_FLOAT_EQ(o->billboardSystem.currentColor.y, 0.5f);
  }
  EXPECT_STREQ(a->Name, "lamp");
  ASSERT_TRUE(a->billboardSystem.HasMesh()) << "built anew";
  EXPECT_FLOAT_EQ(a->billboardSystem.GetMesh()->positions[0], -33);
  EXPECT_FALSE(b->billboardSystem.HasMesh()) << "it had none";
}

// On a GL context with a view volume: a system behind the camera is culled, unless its template
// carries it with the camera (particles) or it is placed around the camera (billboards).
class EffectObjectsInViewTest : public GLWindowOn<WorldFixture> {
 protected:
  void SetUp() override {
    GLWindowOn::SetUp();
    if (HasFatalFailure()) return;
    GLSetFrustumProjection(-1, 1, -1, 1, 1, 1000);
  }
  // Behind the camera, which looks down -z from the origin.
  static void PutBehind(CBaseObject& o) {
    o.Position.Set(0, 0, 500, 1);
    o.UpdateLocation();
  }
};

TEST_F(EffectObjectsInViewTest, CameraCarriedSystemsAreSeenOutsideTheView) {
  const Matrix view(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  auto* sparks = new CParticleSystemTemplate(-1, "Sparks", nullptr);
  sparks->SetDefaults();
  sparks->Loaded = 1;
  Templates.PutTemplate(sparks, -1);
  auto* fire = dynamic_cast<CParticleSystemObject*>(Make(*sparks));
  ASSERT_NE(fire, nullptr);
  PutBehind(*fire);
  EXPECT_FALSE(fire->IsVisibleIn(view));
  EXPECT_FALSE(fire->IsVisible(10, 0));
  sparks->Attached_to_camera = 1;
  fire->UpdateProperties();
  EXPECT_TRUE(fire->IsVisibleIn(view));
  EXPECT_TRUE(fire->IsVisible(10, 0));

  auto* glow = new CBillboardSystemTemplate(-1, "Glow", nullptr);
  glow->SetDefaults();
  Templates.PutTemplate(glow, -1);
  glow->billboardSystem.Size = 1;
  auto* still = dynamic_cast<CBillboardSystemObject*>(Make(*glow));
  glow->billboardSystem.Rnd_pos_around_camera = 1;
  auto* around = dynamic_cast<CBillboardSystemObject*>(Make(*glow));
  ASSERT_TRUE(still && around);
  PutBehind(*still);
  PutBehind(*around);
  EXPECT_FALSE(still->IsVisible(10, 0));
  EXPECT_TRUE(around->IsVisible(10, 0));
}

// A template's new texture reaches every particle-system object of it in the scene, which gives
// up the old one; an object of another template keeps its own.
TEST_F(EffectObjectsInViewTest, ChangingTheTextureSwapsItOnEveryObjectOfTheTemplate) {
  CTextureManager textures;
  CTextureManager* saved = gTextureManager;
  gTextureManager = &textures;
  textures.Register("dummy.tga", TEXTURE_SYSTEM);
  for (const char* name : {"a.tga", "b.tga"}) {
    auto* picture = new CImage;
    picture->CreateBlank(4, 4, 24);
    textures.Slots[size_t(textures.Register(name, 0))].AttachImage(picture);
  }
  const int a = textures.Find("a.tga", 0), b = textures.Find("b.tga", 0);
  CParticleSystemTemplate* made[2] = {};
  for (CParticleSystemTemplate*& t : made) {
    t = new CParticleSystemTemplate(-1, "Sparks", nullptr);
    t->SetDefaults();
    t->Loaded = 1;
    t->Texture = "a.tga";
    Templates.PutTemplate(t, -1);
  }
  auto* first = dynamic_cast<CParticleSystemObject*>(Make(*made[0]));
  auto* second = dynamic_cast<CParticleSystemObject*>(Make(*made[0]));
  auto* other = dynamic_cast<CParticleSystemObject*>(Make(*made[1]));
  ASSERT_TRUE(first && second && other);
  EXPECT_EQ(first->particleSystem.TextureSlot, a);
  EXPECT_EQ(textures.Slots[size_t(a)].BindReferences, 3);

  made[0]->Texture = "b.tga";
  made[0]->Attached_to_camera = 1;
  made[0]->UpdateProperties();
  EXPECT_EQ(first->particleSystem.TextureSlot, b);
  EXPECT_EQ(second->particleSystem.TextureSlot, b);
  EXPECT_EQ(first->Always_visible, 1);
  EXPECT_EQ(other->particleSystem.TextureSlot, a);
  EXPECT_EQ(textures.Slots[size_t(a)].BindReferences, 1);
  EXPECT_EQ(textures.Slots[size_t(b)].BindReferences, 2);
  for (CBaseObject* o : {static_cast<CBaseObject*>(first), static_cast<CBaseObject*>(second),
                         static_cast<CBaseObject*>(other)})
    Manager->DeleteObject(o);
  gTextureManager = saved;
}

}  // namespace
