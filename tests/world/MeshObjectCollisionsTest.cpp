// Mesh objects in collision: the obstacle rule, ray tests by flags, doors that stop, kill or
// ignore the characters they close on, and platforms carrying, raising and freeing riders.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "navigation/FreeSpaceMap.h"
#include "navigation/RayShootTriangleInfo.h"
#include "render/IndexList.h"
#include "render/VertexData.h"
#include "world/MeshObjectFixture.h"

namespace {

using test_support::CTestMesh;
using test_support::CTestMeshTemplate;
using test_support::gLife;

// A character whose boxes follow it, and which records where it was moved.
class CWalker : public CBaseCharacterObject {
 public:
  void Draw(int) override {}
  void MoveToPosition(const Vector& p, int material, CBaseObject* platform,
                      int placementFlags) override {
    char line[96];
    std::snprintf(line, sizeof line, "%s to %.2f%s", Name, p.y, platform ? " riding" : "");
    gLife.push_back(line);
    Place(p);
  }
  void Place(const Vector& p) {
    const float dx = p.x - Position.x, dy = p.y - Position.y, dz = p.z - Position.z;
    TileForm.min.Set(TileForm.min.x + dx, TileForm.min.y + dy, TileForm.min.z + dz, 1);
    TileForm.max.Set(TileForm.max.x + dx, TileForm.max.y + dy, TileForm.max.z + dz, 1);
    SetPosition(p);
  }
};

class CWalkerTemplate : public CBaseTemplate {
 public:
  CWalkerTemplate() : CBaseTemplate(-1, "Walker", nullptr) {
    Loaded = 1;
    LUA_class = "Hero";
  }
  CBaseObject* CreateObject() override {
    auto* object = new CWalker;
    object->BindTemplate(this);
    return object;
  }
};

// Boxes that are in the way, each but those of the objects the query ignores.
class CFakeMap : public CFreeSpaceMap {
 public:
  bool Fits(const CBoundingBox& box, int flags, const CBaseCharacterObject* character,
            const CBaseObject* ignore1, const CBaseObject* ignore2) const override {
    for (const auto& b : Blocks)
      if (b.owner != ignore1 && b.owner != ignore2 && box.CollidesWithAABB(b.box)) return false;
    return true;
  }
  struct sBlock {
    CBoundingBox box;
    const CBaseObject* owner;
  };
  std::vector<sBlock> Blocks;
};

CBoundingBox Box(float x0, float y0, float z0, float x1, float y1, float z1) {
  CBoundingBox b;
  b.min.Set(x0, y0, z0, 1);
  b.max.Set(x1, y1, z1, 1);
  return b;
}

class MeshObjectCollisionsTest : public test_support::MeshObjectFixture {
 protected:
  void SetUp() override {
    MeshObjectFixture::SetUp();
    gLua.DoString(
        "Hero = {}"
        " function Hero:ApplyDamageStd(text) Record(self.Name .. ' ' .. text) end"
        " Doomed = {}"
        " function Doomed:ApplyDamageStd(text) Record(self.Name .. ' gone') DeleteObject(self) end");
    Lines();
    SavedMap = Manager->FreeSpaceMap;
    Manager->FreeSpaceMap = &Map;
    Door.Has_dynamic_collisions = 1;
    Door.AddFloor(-1, 1, -1, 1, 0);
    Door.model.bounds = Box(-1, -0.5f, -1, 1, 0.5f, 1);
    Door.AddAnimation(1, "close", 4).bounds = Door.model.bounds;
    Mesh = MakeMesh(Door);
  }
  void TearDown() override {
    Manager->FreeSpaceMap = SavedMap;
    MeshObjectFixture::TearDown();
  }

  // A character standing with its feet at the height, over the object's middle plus dx.
  CWalker* Walk(const char* name, float feet, float dx = 0, const char* scriptClass = nullptr) {
    auto* w = static_cast<CWalker*>(Spawn(Walkers, name));
    if (scriptClass) w->LUA_class = scriptClass;
    test_support::NameForScripts(w);
    const Vector& at = Mesh->Position;
    w->TileForm = Box(at.x + dx - 0.3f, at.y + feet, at.z - 0.3f, at.x + dx + 0.3f,
                      at.y + feet + 1.8f, at.z + 0.3f);
    w->SetPosition(Vector(at.x + dx, at.y + feet, at.z, 1));
    Manager->AddObjectToCharactersList(w);
    return w;
  }

  CWalkerTemplate& Walkers = Keep(new CWalkerTemplate);
  CFakeMap Map;
  CFreeSpaceMap* SavedMap = nullptr;
  CTestMesh* Mesh = nullptr;
};

TEST_F(MeshObjectCollisionsTest, ObstaclesFollowTheTemplatesCollisionSwitches) {
  struct Case {
    int dynamic, havok, isStatic, obstacle;
    bool want;
  };
  const Case cases[] = {
      {0, 0, 1, 2, true},  {0, 0, 0, 2, false}, {0, 0, 0, 1, true},  {0, 0, 1, 0, false},
      {1, 0, 1, 1, false}, {0, 1, 1, 1, false},
  };
  for (const Case& c : cases) {
    Door.Has_dynamic_collisions = c.dynamic;
    Door.In_Havok_destroyable = c.havok;
    Door.Has_static_collisions = c.isStatic;
    Mesh->Obstacle = c.obstacle;
    EXPECT_EQ(Mesh->IsObstacle(), c.want) << c.dynamic << c.havok << c.isStatic << c.obstacle;
  }
}

TEST_F(MeshObjectCollisionsTest, RayTestsTakeTheFlagsObstacleValuesAndOrder) {
  // Triangles 0 and 1 lie at y 1, triangles 2 and 3 at y 2: the ray down from 5 to 3 ends
  // above both, and hits past its end count.
  CTestMeshTemplate& plates = Keep(new CTestMeshTemplate("Plates"));
  struct Case {
    int32_t farValue, nearValue;
    int flags;
    float want;  // the hit height; 0 for none
  };
  const Case cases[] = {
      {1, 1, 0, 2},           {1, 1, 0x2000, 1},      {1, 0, 0, 1},      {1, 0, 0x8000, 2},
      {1, 2, 0x400, 1},       {4, 2, 0x40000, 0},     {4, 1, 0x40000, 2}, {2, 1, 0x2000 | 0x400, 2},
  };
  for (const Case& c : cases) {
    plates.model.Clear();
    plates.model.vertices.clear();
    plates.model.triangles.clear();
    plates.AddFloor(-1, 1, -1, 1, 1, c.farValue);
    plates.AddFloor(-1, 1, -1, 1, 2, c.nearValue);
    CTestMesh* o = MakeMesh(plates, "Plates1");
    const Vector& p = o->Position;
    sRayShootTriangleInfo hit;
    const bool found = o->IntersectRay(Vector(p.x + 0.2f, 5, p.z + 0.3f, 1),
                                       Vector(p.x + 0.2f, 3, p.z + 0.3f, 1), hit, c.flags);
    EXPECT_EQ(found, c.want != 0) << c.farValue << " " << c.nearValue << " " << c.flags;
    if (found) {
      EXPECT_NEAR(hit.point[1], c.want, 1e-4);
      EXPECT_NEAR(hit.fraction, (5 - c.want) / 2, 1e-4);
      EXPECT_NEAR(hit.plane[1] * hit.plane[1], 1, 1e-4);
    }
    o->DeleteChildrenAndDetach();
    delete o;
  }
}

// A mesh that poses into vertex data of its own: the floor of its model raised by `lift`.
class CPosedMesh : public CTestMesh {
 public:
  CVertexData* GetPoseVertexData() override { return &Data; }
  void Pose(const CMeshModel& model, float lift) {
    Data.Begin(model.VertexCount(), VERTEX_POSITIONS);
    for (const sMeshVertex& v : model.vertices)
      Data.AddPositionXYZW(v.position[0], v.position[1] + lift, v.position[2], 1);
    if (!Data.indexGroups) {
      auto* list = new CIndexList(&Data);
      list->Allocate(int(model.triangles.size()));
      for (int32_t i : model.triangles) list->Push(uint16_t(i));
      Data.AddIndexGroup(list);
    }
  }
  CVertexData Data;
};

class CPosedTemplate : public CTestMeshTemplate {
 public:
  CPosedTemplate() : CTestMeshTemplate("Posed") {}
  CBaseObject* CreateObject() override {
    auto* object = new CPosedMesh;
    object->BindTemplate(this);
    return object;
  }
};

// The object's own posed triangles collide where the object has them: the ray meets the raised
// floor, and a character standing under the rest floor's height is in the way only of the pose
// that reaches down to it.
TEST_F(MeshObjectCollisionsTest, CollisionsMeetThePosedTrianglesOfTheObjectsOwnData) {
  CPosedTemplate& posed = Keep(new CPosedTemplate);
  posed.Has_dynamic_collisions = 1;
  posed.AddFloor(-1, 1, -1, 1, 0);
  posed.model.bounds = Box(-1, -3, -1, 1, 3, 1);
  posed.AddAnimation(1, "sink", 4).bounds = posed.model.bounds;
  auto* o = static_cast<CPosedMesh*>(MakeMesh(posed, "Posed1"));
  o->PlayAnimation(1, At(0), 1, gEventNone, 3, nullptr);
  o->UpdateTileBox();
  const Vector& p = o->Position;
  o->Pose(posed.model, 2);
  sRayShootTriangleInfo hit;
  ASSERT_TRUE(o->IntersectRay(Vector(p.x, p.y + 5, p.z, 1), Vector(p.x, p.y + 4, p.z, 1), hit, 0));
  EXPECT_NEAR(hit.point[1], p.y + 2, 1e-4);
  EXPECT_NEAR(hit.plane[3], -2 * hit.plane[1], 1e-4) << "the plane of the posed corners";

  // A character from 2.5 below the rest floor to 0.7 below it: the rest floor misses it.
  Walk("Hero1", -2.5f);
  struct Case {
    float lift;
    bool stops;
  };
  for (const Case& c : {Case{0, false}, Case{-1, true}, Case{-2.8f, false}}) {
    o->Pose(posed.model, c.lift);
    EXPECT_EQ(o->TestCharacterCollisions(0.1f), c.stops) << c.lift;
  }
}

TEST_F(MeshObjectCollisionsTest, AStoppingDoorWaitsUntilTheCharacterLeaves) {
  CWalker* hero = Walk("Hero1", -1);
  Mesh->PlayAnimation(1, At(0), 0, gEventNone, 3, nullptr);
  double now = 1;
  Mesh->Animate(Ticks(now), 0.1f, 1);
  const float held = Mesh->channels[0].time;
  for (int i = 0; i < 5; ++i) {
    now += 0.1;
    Mesh->Animate(Ticks(now), 0.1f, 1);
    EXPECT_NEAR(Mesh->channels[0].time, held, 1e-4);
  }
  hero->Place(Vector(hero->Position.x + 5, hero->Position.y, hero->Position.z, 1));
  now += 0.1;
  Mesh->Animate(Ticks(now), 0.1f, 1);
  EXPECT_NEAR(Mesh->channels[0].time, held + 0.1f, 1e-4);
}

TEST_F(MeshObjectCollisionsTest, BehaviourAndFiltersChooseWhoIsHit) {
  Mesh->PlayAnimation(1, At(0), 1, gEventNone, 3, nullptr);
  CWalker* player = Walk("Player", -1, 0.5f);
  Walk("Doomed1", -1, 0, "Doomed");
  Walk("Npc", -1, -0.5f);
  Walk("Far", -1, 5);
  Manager->AddObjectToPlayerCharactersList(player);
  player->ModifyClass("+Tall");
  struct Case {
    int behaviour, playerOnly;
    const char* classes;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {2, 0, "", {}},
      {1, 1, "", {"Player HitDCObject"}},
      {1, 0, "Tall", {"Player HitDCObject"}},
      // A script deleting the character goes on with the next one.
      {1, 0, "", {"Player HitDCObject", "Doomed1 gone", "Npc HitDCObject"}},
  };
  for (const Case& c : cases) {
    gLife.clear();
    Mesh->DCBehaviour = c.behaviour;
    Door.DC_affects_player_only = c.playerOnly;
    Door.DC_affects_characters_of_class = c.classes;
    EXPECT_FALSE(Mesh->TestCharacterCollisions(0.1f));
    EXPECT_EQ(gLife, c.want) << c.behaviour << c.playerOnly << c.classes;
  }
}

class PlatformTest : public MeshObjectCollisionsTest {
 protected:
  void SetUp() override {
    MeshObjectCollisionsTest::SetUp();
    Door.Is_platform = 1;
    Manager->GameStartFrequency = 1;
    Rider = Walk("Rider", 0.01f);
    Manager->AddObjectToPlayerCharactersList(Rider);
    Mesh->AddRider(Rider);
    gLife.clear();
  }
  // Lifts the platform by dy with something of the platform's in the way up to `block` above
  // the rider's new feet.
  void Lift(float dy, float block, const CBaseObject* owner) {
    const Vector& p = Mesh->Position;
    const float feet = p.y + dy + 0.01f;
    Map.Blocks.push_back({Box(p.x - 1, feet - 1, p.z - 1, p.x + 1, feet + block, p.z + 1), owner});
    Mesh->SetPosition(Vector(p.x, p.y + dy, p.z, 1));
  }
  CWalker* Rider = nullptr;
};

TEST_F(PlatformTest, ALiftCarriesItsRider) {
  const float feet = Rider->Position.y;
  Lift(2, -0.5f, Mesh);  // nothing in the way
  EXPECT_EQ(gLife, (std::vector<std::string>{"Rider to 2.01 riding"}));
  EXPECT_NEAR(Rider->Position.y, feet + 2, 1e-4);
}

TEST_F(PlatformTest, ARiderInsideTheLiftRisesInSmallSteps) {
  Lift(2, 0.025f, Mesh);  // three rises of 0.01 clear it
  EXPECT_EQ(gLife, (std::vector<std::string>{"Rider to 2.04 riding"}));
}

TEST_F(PlatformTest, ARiderThatStaysInTheWayIsFreedUpwardsOrDamaged) {
  Lift(2, 0.35f, Mesh);  // ten rises are not enough: freed in steps of 0.1 from 2.11
  EXPECT_EQ(gLife, (std::vector<std::string>{"Rider to 2.41"}));
  gLife.clear();
  Map.Blocks.clear();
  Lift(1, 5, Manager->GetScene());  // something else, too high to climb out of
  EXPECT_EQ(gLife, (std::vector<std::string>{"Rider to 2.41"}))
      << "the rider's own rescue finds a place beside it, where it stood";
  gLife.clear();
  Map.Blocks.clear();
  // Rock farther round than the rescue's two attempts search (40 units): the rider is hurt.
  const Vector& p = Mesh->Position;
  Map.Blocks.push_back({Box(p.x - 60, p.y - 60, p.z - 60, p.x + 60, p.y + 60, p.z + 60),
                        Manager->GetScene()});
  Mesh->SetPosition(Vector(p.x, p.y + 1, p.z, 1));
  EXPECT_EQ(gLife, (std::vector<std::string>{"Rider HitDCObject"}));
}

TEST_F(PlatformTest, RotatingInPlaceLeavesOtherCharactersAlone) {
  Mesh->RemoveRider(Rider);
  CWalker* other = Walk("Other", 0, 3);
  const Vector before = other->Position;
  Mesh->SetRotation(Vector(0, 90, 0, 1));
  EXPECT_TRUE(gLife.empty());
  EXPECT_EQ(other->Position.x, before.x);
  EXPECT_EQ(other->Position.y, before.y);
}

}  // namespace
