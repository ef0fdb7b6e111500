// The free-space map's ray shooting and box queries on a built map, with characters, a
// dynamic-collision mesh, a targetable object and the scene's object list; the last-hit
// accessors; the map's script API on the real map.
#include <gtest/gtest.h>

#include <atomic>
#include <cfloat>
#include <cmath>
#include <iterator>
#include <limits>
#include <thread>
#include <utility>
#include <vector>

#include "characters/BaseCharacterObject.h"
#include "navigation/FreeSpaceMap.h"
#include "properties/GameDebugFeel.h"
#include "support/FsmTestMaps.h"
#include "terrain/Terrain.h"
#include "world/MeshObjectFixture.h"

namespace {

using test_support::BuildFsmTestMap;
using test_support::sFsmTestBlock;

CBoundingBox Box(float x0, float y0, float z0, float x1, float y1, float z1) {
  return CBoundingBox(CVector3(x0, y0, z0), CVector3(x1, y1, z1));
}

// A character whose eye and aim point are where the test puts them.
class CEyeCharacter : public CBaseCharacterObject {
 public:
  void Draw(int) override {}
  void GetLOSStart(Vector& point) const override { point = Eye; }
  void GetLOSEnd(Vector& point) const override { point = Eye; }
  Vector Eye{0, 0, 0, 1};
};

// A thing to look at, activated when the test says so.
class CSightTarget : public CBaseObject {
 public:
  void Draw(int) override {}
  void GetLOSEnd(Vector& point) const override { point = Aim; }
  bool IsActivated() const override { return Activated; }
  Vector Aim{0, 0, 0, 1};
  bool Activated = false;
};

// Three blocks of cells under columns x 799..800, z 800 (world x 3995..4005, z 4000..4005), one
// above the other: kind 2 at y -10..-5, kind 4 at y -20..-15, kind 1 at y -30..-25, each with a
// material of its own.
const std::vector<sFsmTestBlock> kLayers = {{799, 1022, 800, 800, 1022, 800, 2, 12},
                                            {799, 1020, 800, 800, 1020, 800, 4, 14},
                                            {799, 1018, 800, 800, 1018, 800, 1, 11}};

// The segment every line query of the table shoots: down through everything, from y 50 to -50,
// crossing from column 799 into 800. A height y is reached at t = (50 - y) / 100.
const Vector kFrom(3999, 50, 4000.5f, 1);
const Vector kTo(4001, -50, 4000.5f, 1);
float Fraction(float y) { return (50 - y) / 100; }

class FreeSpaceMapQueriesTest : public test_support::MeshObjectFixture {
 protected:
  void SetUp() override {
    MeshObjectFixture::SetUp();
    SavedMap = Manager->FreeSpaceMap;
    Manager->FreeSpaceMap = &World.Map;
    BuildFsmTestMap(World.Map, kLayers);
    // The door: a kind 2 floor at y 1 over a kind 4 floor at y 0, around (4000, 4000).
    Door.Has_dynamic_collisions = 1;
    Door.AddFloor(-1, 1, -1, 1, 1, 2);
    Door.AddFloor(-1, 1, -1, 1, 0, 4);
    Door.model.bounds = Box(-1, 0, -1, 1, 1, 1);
    Mesh = MakeMesh(Door);
    Mesh->worldBox = Box(3999, 0, 3999, 4001, 1, 4001);
    Manager->AddObjectToDCMeshesList(Mesh);
    Near = AddCharacter("Near", 20, 22);
    Far = AddCharacter("Far", 10, 12);
  }
  void TearDown() override {
    for (int i = 0; i < 64 * 64; ++i) Manager->Terrain->Slots[i].Objects.Clear();
    Manager->FreeSpaceMap = SavedMap;
    CFreeSpaceMap::LosCells = nullptr;
    MeshObjectFixture::TearDown();
  }

  // A character standing over the segment with its box from y0 to y1.
  CEyeCharacter* AddCharacter(const char* name, float y0, float y1) {
    auto* c = static_cast<CEyeCharacter*>(Spawn(Heroes, name));
    c->TileForm = Box(3998, y0, 3999, 4002, y1, 4002);
    c->worldBox = c->TileForm;
    Manager->AddObjectToCharactersList(c);
    return c;
  }

  int Line(int flags, const CBaseObject* ignore1 = nullptr, float* t = nullptr,
           Vector* plane = nullptr) {
    float fraction = -1;
    Vector surface(9, 9, 9, 9);
    const int kind = World.Map.IntersectLine(kFrom, kTo, &fraction, &surface, flags, nullptr,
                                             nullptr, ignore1, nullptr);
    if (t) *t = fraction;
    if (plane) *plane = surface;
    return kind;
  }

  test_support::CFsmTestWorld World;
  test_support::CFileTemplate<CEyeCharacter>& Heroes = Keep(
      new test_support::CFileTemplate<CEyeCharacter>("HeroT", "templates\\hero.tmpdata",
                                                     CBaseTemplate::UNIQUE_NONE,
                                                     "CBaseCharacterObject"));
  test_support::CFileTemplate<CSightTarget>& Targets = Keep(
      new test_support::CFileTemplate<CSightTarget>("TargetT", "templates\\target.tmpdata",
                                                    CBaseTemplate::UNIQUE_NONE, nullptr));
  CFreeSpaceMap* SavedMap = nullptr;
  test_support::CTestMesh* Mesh = nullptr;
  CEyeCharacter* Near = nullptr;
  CEyeCharacter* Far = nullptr;
};

constexpr int kNoObjects = INTERSECT_TURNOFF_CHARACTERS | INTERSECT_TURNOFF_DCMESHES;

TEST_F(FreeSpaceMapQueriesTest, TheNearestHitOfAllPassesWinsByTheFlags) {
  test_support::CTestMeshTemplate& signs = Keep(new test_support::CTestMeshTemplate("Sign"));
  auto* sign = MakeMesh(signs, "Sign1");
  sign->worldBox = Box(3998, 30, 3999, 4002, 31, 4002);
  Manager->AddObjectToTargetableList(sign);

  const struct {
    const char* name;
    int flags;
    const CBaseObject* ignore;
    int kind;
    float t;
    const CBaseObject* object;
    int material;
  } cases[] = {
      {"the nearer character", 0, nullptr, CI_CHARACTER, Fraction(21.9f), Near, -1},
      {"the other one past an ignored one", 0, Near, CI_CHARACTER, Fraction(11.9f), Far, -1},
      {"the targetable above them", INTERSECT_TARGETABLE, nullptr, CI_TARGETABLE, Fraction(31),
       sign, -1},
      {"the mesh's kind 2 floor", INTERSECT_TURNOFF_CHARACTERS, nullptr, CI_DCMESH, Fraction(1),
       Mesh, -1},
      {"a bullet through the kind 2 floor", INTERSECT_TURNOFF_CHARACTERS | INTERSECT_AS_BULLET,
       nullptr, CI_DCMESH, Fraction(0), Mesh, -1},
      {"a sight line through both floors and map kinds 2 and 4",
       INTERSECT_TURNOFF_CHARACTERS | INTERSECT_AS_SIGHT, nullptr, CI_WALL, Fraction(-25), nullptr,
       11},
      {"the map's kind 2 block", kNoObjects, nullptr, CI_WALL, Fraction(-5), nullptr, 12},
      {"a bullet through map kind 2 alone", kNoObjects | INTERSECT_AS_BULLET, nullptr, CI_WALL,
       Fraction(-15), nullptr, 14},
      {"nothing with the walls off too", kNoObjects | INTERSECT_TURNOFF_WALLS, nullptr, CI_NONE,
       1, nullptr, -1},
  };
  for (const auto& c : cases) {
    float t;
    Vector plane;
    EXPECT_EQ(Line(c.flags, c.ignore, &t, &plane), c.kind) << c.name;
    EXPECT_NEAR(t, c.t, 1e-4f) << c.name;
    EXPECT_EQ(World.Map.GetCollisionInfo(), c.kind) << c.name;
    EXPECT_EQ(World.Map.GetIntersectingObject(), c.object) << c.name;
    if (c.material >= 0) {
      EXPECT_EQ(World.Map.GetIntersectingMaterial(), c.material) << c.name;
    }
    if (c.kind == CI_WALL) {
      EXPECT_EQ(World.Map.TriangleInfo.triangle, -1) << c.name;
      EXPECT_FLOAT_EQ(std::fabs(plane.y), 1) << c.name;
    }
    if (c.kind == CI_DCMESH) {
      EXPECT_GE(World.Map.TriangleInfo.triangle, 0) << c.name;
      EXPECT_NEAR(World.Map.HitPoint.y, 50 - 100 * c.t, 1e-4f) << c.name;
    }
  }
}

TEST_F(FreeSpaceMapQueriesTest, TheMapPassKeepsOnlyHitsAheadOfTheStart) {
  const struct {
    const char* name;
    Vector from, to;
  } cases[] = {
      // Starting on the kind 2 block's top: its first cell meets that face at s = 0, which
      // ends the walk without a hit.
      {"from a face", Vector(3999, -5, 4000.5f, 1), Vector(4001, -50, 4000.5f, 1)},
      {"a point to itself", Vector(4000.5f, -7, 4000.5f, 1), Vector(4000.5f, -7, 4000.5f, 1)},
      {"beside the map", Vector(100, 0, 100, 1), Vector(140, -50, 100, 1)},
  };
  for (const auto& c : cases) {
    float t = -1;
    EXPECT_EQ(World.Map.IntersectLine(c.from, c.to, &t, nullptr, kNoObjects, nullptr, nullptr,
                                      nullptr, nullptr),
              CI_NONE)
        << c.name;
    EXPECT_EQ(t, 1) << c.name;
  }
}

TEST_F(FreeSpaceMapQueriesTest, AWalkKeepsToTheCoveredWorld) {
  CGameDebugFeel debug;
  debug.Display_LOS_boxes = 1;
  CGameDebugFeel* savedDebug = gGameDebugFeel;
  gGameDebugFeel = &debug;
  Dynarray<COctElement> cells;
  CFreeSpaceMap::LosCells = &cells;

  // A script's shot to the end of the number range walks the world's width, not 2e29 cells.
  float t = -1;
  EXPECT_EQ(World.Map.IntersectLine(Vector(0, 0, 0, 1), Vector(1e30f, 0, 0, 1), &t, nullptr,
                                    kNoObjects, nullptr, nullptr, nullptr, nullptr),
            CI_NONE);
  EXPECT_EQ(t, 1);
  EXPECT_GT(cells.count, 2000);
  EXPECT_LE(cells.count, 2049);

  // Non-finite ends hit nothing and walk nowhere.
  cells.Clear();
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const Vector& end : {Vector(inf, 0, 0, 1), Vector(4000, nan, 4000, 1)}) {
    EXPECT_EQ(World.Map.IntersectLine(kFrom, end, &t, nullptr, 0, nullptr, nullptr, nullptr,
                                      nullptr),
              CI_NONE);
    EXPECT_EQ(t, 1);
  }
  EXPECT_EQ(cells.count, 0);

  // The walked cells of a line through the map, start to end, as the debug view shows them.
  ASSERT_EQ(Line(kNoObjects), CI_WALL);
  ASSERT_GT(cells.count, 1);
  EXPECT_EQ(cells[0].x, 799);
  EXPECT_EQ(cells[0].y, 1034);
  EXPECT_EQ(cells[cells.count - 1].y, 1022);  // the first cell with a hit ends the walk

  gGameDebugFeel = savedDebug;
}

TEST_F(FreeSpaceMapQueriesTest, TheObjectListPassListsEveryObjectHit) {
  test_support::CTestMeshTemplate& planks = Keep(new test_support::CTestMeshTemplate("Plank"));
  planks.AddFloor(-1, 1, -1, 1, 0);
  auto* plank = MakeMesh(planks, "Plank1");
  plank->SetPosition(Vector(4000, 10, 4000, 1));
  plank->worldBox = Box(3999, 10, 3999, 4001, 10, 4001);
  sTerrainBlockSlot& slot = Manager->Terrain->Slots[25 * 64 + 25];
  slot.AddObject(Mesh);
  slot.AddObject(plank);

  float t;
  Vector plane(9, 9, 9, 9);
  EXPECT_EQ(World.Map.IntersectLine(kFrom, kTo, &t, &plane, INTERSECT_RETURN_OBJECTS, nullptr,
                                    nullptr, nullptr, nullptr),
            CI_OBJECT_LIST);
  EXPECT_NEAR(t, Fraction(10), 1e-4f);
  EXPECT_EQ(plane.x, 0);
  EXPECT_EQ(plane.w, 0);
  ASSERT_EQ(World.Map.Hits.count, 2);
  EXPECT_EQ(World.Map.Hits[0].object, Mesh);
  EXPECT_NEAR(World.Map.Hits[0].fraction, Fraction(1), 1e-4f);
  EXPECT_EQ(World.Map.Hits[1].object, plank);

  EXPECT_EQ(World.Map.IntersectLine(kFrom, kTo, &t, &plane,
                                    INTERSECT_RETURN_OBJECTS | INTERSECT_BOOLEANOBJECT, nullptr,
                                    nullptr, nullptr, nullptr),
            CI_OBJECT_LIST);
  EXPECT_EQ(World.Map.Hits.count, 1);

  // A hidden object is not listed.
  plank->Hidden = 1;
  Mesh->Hidden = 1;
  EXPECT_EQ(Line(INTERSECT_RETURN_OBJECTS), CI_CHARACTER);
  EXPECT_EQ(World.Map.Hits.count, 0);
}

TEST_F(FreeSpaceMapQueriesTest, SightLinesSkipTheViewerAndTheTargetsOwnCells) {
  EXPECT_TRUE(World.Map.IsLineOfSight(Near, Near, 0, nullptr));

  auto* target = static_cast<CSightTarget*>(Spawn(Targets, "Target"));
  Near->Eye = Vector(4000.5f, 40, 4000.5f, 1);
  target->Aim = Vector(4000.5f, -7, 4000.5f, 1);  // inside the kind 2 block
  target->tileBox = COctBox(COctElement(799, 1022, 800), COctElement(800, 1022, 800));
  // The far character is in the way unless characters are off.
  EXPECT_FALSE(World.Map.IsLineOfSight(Near, target, INTERSECT_TURNOFF_DCMESHES, nullptr));
  EXPECT_EQ(World.Map.GetIntersectingCharacter(), Far);
  // The block's face is in the way of a target that is not on show...
  EXPECT_FALSE(World.Map.IsLineOfSight(Near, target, kNoObjects, nullptr));
  EXPECT_EQ(World.Map.GetCollisionInfo(), CI_WALL);
  // ...but never of one that is activated, targetable or an item.
  target->Activated = true;
  EXPECT_TRUE(World.Map.IsLineOfSight(Near, target, kNoObjects, nullptr));
  target->Activated = false;
  Targets.Object_targetable = 1;
  EXPECT_TRUE(World.Map.IsLineOfSight(Near, target, kNoObjects, nullptr));
  Targets.Object_targetable = 0;
  target->kind |= OBJ_ITEM;
  EXPECT_TRUE(World.Map.IsLineOfSight(Near, target, kNoObjects, nullptr));
  EXPECT_EQ(World.Map.GetCollisionInfo(), CI_NONE);
  // A given point replaces the aim point: above the block nothing is in the way.
  target->kind &= ~OBJ_ITEM;
  const Vector above(4000.5f, 0, 4000.5f, 1);
  EXPECT_TRUE(World.Map.IsLineOfSight(Near, target, kNoObjects, &above));
}

TEST_F(FreeSpaceMapQueriesTest, HeightsComeFromTheHighestSurfaceBelow) {
  Vector plane(9, 9, 9, 9);
  // No sector and no mesh below.
  EXPECT_EQ(World.Map.GetHeightAt(Vector(100, 0, 100, 1), &plane, 0, nullptr), -FLT_MAX);
  EXPECT_EQ(World.Map.GetHeightAt(Vector(100, 0, 100, 1), &plane, 0, nullptr),
            -3.4028235e38f);
  EXPECT_EQ(plane.x, 0);
  EXPECT_EQ(plane.y, 1);
  EXPECT_EQ(plane.z, 0);
  EXPECT_EQ(plane.w, 0);
  EXPECT_EQ(World.Map.GetCollisionInfo(), CI_NONE);

  // The door's upper floor is above the map's blocks.
  EXPECT_NEAR(World.Map.GetHeightAt(Vector(4000.2f, 20, 4000.2f, 1), &plane, 0, nullptr), 1,
              1e-4f);
  EXPECT_EQ(World.Map.GetCollisionInfo(), CI_DCMESH);
  EXPECT_EQ(World.Map.GetIntersectingDCMesh(), Mesh);
  // Without meshes, the highest map surface at or below the point.
  EXPECT_FLOAT_EQ(
      World.Map.GetHeightAt(Vector(4000.2f, -6, 4000.2f, 1), &plane, INTERSECT_TURNOFF_DCMESHES,
                            nullptr),
      -10);
  EXPECT_EQ(World.Map.GetCollisionInfo(), CI_WALL);
  EXPECT_EQ(World.Map.GetIntersectingMaterial(), 12);

  // A map floor above the mesh's wins.
  std::vector<sFsmTestBlock> raised = kLayers;
  raised.push_back({799, 1024, 800, 800, 1024, 800, 1, 21});
  BuildFsmTestMap(World.Map, raised);
  EXPECT_FLOAT_EQ(World.Map.GetHeightAt(Vector(4000.2f, 20, 4000.2f, 1), &plane, 0, nullptr), 5);
  EXPECT_EQ(World.Map.GetCollisionInfo(), CI_WALL);
  EXPECT_EQ(World.Map.GetIntersectingMaterial(), 21);
  EXPECT_FLOAT_EQ(plane.y, 1);
  EXPECT_FLOAT_EQ(plane.w, -5);
}

TEST_F(FreeSpaceMapQueriesTest, ABoxFitsWhereItTouchesNothingButFaces) {
  // Against the near character's box, x 3998..4002, y 20..22.
  EXPECT_TRUE(World.Map.Fits(Box(4002, 20, 3999, 4003, 22, 4002), 0, nullptr, nullptr, nullptr));
  EXPECT_FALSE(
      World.Map.Fits(Box(4001.9f, 20, 3999, 4003, 22, 4002), 0, nullptr, nullptr, nullptr));
  EXPECT_TRUE(World.Map.Fits(Box(4001.9f, 20, 3999, 4003, 22, 4002), 0, nullptr, Near, nullptr));
  // Against the door's floors.
  const CBoundingBox onFloor = Box(3999.5f, 0.5f, 3999.5f, 4000.5f, 1.5f, 4000.5f);
  EXPECT_FALSE(World.Map.Fits(onFloor, 0, nullptr, nullptr, nullptr));
  EXPECT_TRUE(World.Map.Fits(onFloor, INTERSECT_TURNOFF_DCMESHES, nullptr, nullptr, nullptr));
  // Against the map's triangles: across the top face of the kind 1 block, and clear of it.
  EXPECT_FALSE(World.Map.Fits(Box(3996, -27, 4001, 3997, -24, 4002), 0, nullptr, nullptr, nullptr));
  EXPECT_TRUE(World.Map.Fits(Box(3996, -24, 4001, 3997, -21, 4002), 0, nullptr, nullptr, nullptr));
}

TEST_F(FreeSpaceMapQueriesTest, ASweptBoxStopsAtItsFirstContact) {
  const CBoundingBox box = Box(4000, 39, 4000, 4001, 40, 4001);
  const CBoundingBox end = Box(4000, -61, 4000, 4001, -60, 4001);
  const Vector from(4000.5f, 39.5f, 4000.5f, 1), to(4000.5f, -60.5f, 4000.5f, 1);
  const struct {
    const char* name;
    int flags;
    int kind;
    float t;
    int material;
  } cases[] = {
      {"the near character's top", 0, CI_CHARACTER, 0.17f, 0},
      {"the door's upper floor", INTERSECT_TURNOFF_CHARACTERS, CI_DCMESH, 0.38f, 0},
      {"the map's kind 2 block", kNoObjects, CI_WALL, 0.44f, 12},
      {"nothing", kNoObjects | INTERSECT_TURNOFF_WALLS, CI_NONE, 1, 0},
  };
  for (const auto& c : cases) {
    float t = -1;
    Vector plane(9, 9, 9, 9);
    uint8_t material = 99;
    EXPECT_EQ(World.Map.IntersectBox(from, box, to, end, &t, &plane, &material, c.flags, nullptr,
                                     nullptr, nullptr),
              c.kind)
        << c.name;
    EXPECT_NEAR(t, c.t, 2e-3f) << c.name;
    EXPECT_EQ(material, c.material) << c.name;
    if (c.kind != CI_NONE) {
      EXPECT_NEAR(std::fabs(plane.y), 1, 1e-4f) << c.name;
    }
    EXPECT_EQ(World.Map.GetCollisionInfo(), c.kind) << c.name;
  }
  EXPECT_EQ(World.Map.GetIntersectingCharacter(), Near);
  EXPECT_EQ(World.Map.GetIntersectingDCMesh(), Mesh);
}

TEST_F(FreeSpaceMapQueriesTest, TheLastHitsStayUntilTheirKindIsHitAgainOrTheyDie) {
  ASSERT_EQ(Line(0), CI_CHARACTER);
  ASSERT_EQ(Line(INTERSECT_TURNOFF_CHARACTERS), CI_DCMESH);
  ASSERT_EQ(Line(kNoObjects), CI_WALL);
  EXPECT_EQ(World.Map.GetIntersectingCharacter(), Near);
  EXPECT_EQ(World.Map.GetIntersectingDCMesh(), Mesh);
  EXPECT_EQ(World.Map.GetIntersectingObject(), nullptr);
  ASSERT_EQ(Line(0, Near), CI_CHARACTER);
  EXPECT_EQ(World.Map.GetIntersectingCharacter(), Far);

  // A script may ask long after the hit: a dead object is not handed out.
  Far->DeleteChildrenAndDetach();
  delete Far;
  Far = nullptr;
  EXPECT_EQ(World.Map.GetIntersectingCharacter(), nullptr);
  EXPECT_EQ(World.Map.GetIntersectingObject(), nullptr);
  EXPECT_EQ(World.Map.GetIntersectingDCMesh(), Mesh);
}

TEST_F(FreeSpaceMapQueriesTest, ScriptsQueryTheRealMap) {
  auto* target = static_cast<CSightTarget*>(Spawn(Targets, "Target"));
  Near->Eye = Vector(4000.5f, 40, 4000.5f, 1);
  target->Aim = Vector(4000.5f, -12, 4000.5f, 1);  // below the kind 2 block
  Hand("guard", Near, "CBaseCharacterObject");
  Hand("crate", target, "CBaseObject");
  ASSERT_EQ(Run("map = gObjectManager.fsmap  hit = Vector:instance(0, 0, 0, 0)"
                "  here = CVector3:instance(100, 0, 100)  to = CVector3:instance(140, -50, 100)"
                "  r, t = map:IntersectLine(here, to, 0.3, hit, 0, nil, nil)"),
            "");
  EXPECT_EQ(Global("r"), "0");
  EXPECT_EQ(Global("t"), "1");
  // Without flags a sight line is a bullet's: through the kind 2 block, not the door's kind 4
  // floor unless meshes are off.
  EXPECT_EQ(Eval("map:IsLineOfSight(guard, crate)"), "nil");
  EXPECT_EQ(World.Map.GetCollisionInfo(), CI_CHARACTER);
  EXPECT_EQ(Eval("map:IsLineOfSight(guard, crate, INTERSECT_AS_BULLET + "
                 "INTERSECT_TURNOFF_CHARACTERS + INTERSECT_TURNOFF_DCMESHES)"),
            "1");
  EXPECT_EQ(Eval("map:IsLineOfSight(guard, crate, INTERSECT_TURNOFF_CHARACTERS + "
                 "INTERSECT_TURNOFF_DCMESHES)"),
            "nil");
  ASSERT_EQ(Run("r, t = map:IntersectLine(CVector3:instance(3999, 50, 4000.5),"
                " CVector3:instance(4001, -50, 4000.5), 0, hit, 0, nil, nil)"),
            "");
  EXPECT_EQ(Global("r"), "2");
  EXPECT_EQ(Eval("map:GetIntersectingCharacter() == guard"), "true");

  // A cell box stepped towards a goal: whether it met the other box, and where.
  ASSERT_EQ(Run("function E(x, y, z) return COctElement:instance(x, y, z) end"
                "  wall = COctBox:instance(E(10, 1024, 0), E(10, 1026, 3))"
                "  mover = COctBox:instance(E(2, 1024, 1), E(3, 1025, 2))"
                "  goal = COctBox:instance(E(10, 1024, 1), E(11, 1025, 2))"
                "  met, f = wall:Intersects(mover, goal, 0, hit)"),
            "");
  EXPECT_EQ(Global("met"), "1");
  EXPECT_EQ(Global("f"), "0.875");
  EXPECT_EQ(Eval("hit.x .. ' ' .. hit.w"), "1 47.5");
}

// The path finder's thread runs its queries against the frame's snapshot while the main thread
// moves the characters and queries the live world.
class FreeSpaceMapPathThreadTest : public FreeSpaceMapQueriesTest {};

TEST_F(FreeSpaceMapPathThreadTest, AnswersAsASerialRunOfTheSameFrame) {
  struct sAnswer {
    int kind;
    float t;
  };
  const CVector3 across(3990, 15, 4000.5f), acrossEnd(4010, 15, 4000.5f);
  auto ask = [&](std::vector<sAnswer>& answers) {
    float t = -1;
    for (int flags : std::initializer_list<int>{0, INTERSECT_TURNOFF_CHARACTERS,
                                                 INTERSECT_AS_BULLET, kNoObjects}) {
      const int kind = World.Map.IntersectLine(kFrom, kTo, &t, nullptr, flags, nullptr, nullptr,
                                               nullptr, nullptr);
      answers.push_back({kind, t});
    }
    const int kind = World.Map.IntersectLine(Vector(across), Vector(acrossEnd), &t, nullptr, 0,
                                             nullptr, nullptr, nullptr, nullptr);
    answers.push_back({kind, t});
    const float height = World.Map.GetHeightAt(Vector(4000.2f, 30, 4000.2f, 1), nullptr, 0,
                                               nullptr);
    answers.push_back({World.Map.GetCollisionInfo(), height});
    const bool fits =
        World.Map.Fits(Box(3999, 14, 4000, 4000, 16, 4001), 0, nullptr, nullptr, nullptr);
    answers.push_back({fits ? 1 : 0, 0});
  };
  // Frame by frame the characters stand elsewhere: sometimes across the sideways line,
  // sometimes over the ground probe, sometimes in the fit box.
  auto place = [&](int frame) {
    const float nearY = 13.0f + float(frame % 5) * 4, farY = 8.0f + float(frame % 3) * 3;
    Near->TileForm = Box(3998, nearY, 3999, 4002, nearY + 2, 4002);
    Far->TileForm = Box(3998 + float(frame % 4), farY, 3999, 4002, farY + 2, 4002);
    Far->Dead = frame % 6 == 5;
  };

  constexpr int kFrames = 30;
  std::vector<std::vector<sAnswer>> serial(kFrames), threaded(kFrames);
  std::atomic<int> published{-1}, answered{-1};
  std::thread pathThread([&] {
    CFsmQueryContextScope queries(FSM_CONTEXT_PATHFINDER);
    for (int frame = 0; frame < kFrames; ++frame) {
      while (published.load(std::memory_order_acquire) < frame) std::this_thread::yield();
      ask(threaded[size_t(frame)]);
      answered.store(frame, std::memory_order_release);
    }
  });
  for (int frame = 0; frame < kFrames; ++frame) {
    place(frame);
    ask(serial[size_t(frame)]);
    World.Map.PublishSnapshot(*Manager);
    published.store(frame, std::memory_order_release);
    // The next frame's world update runs meanwhile.
    place(frame + 1);
    std::vector<sAnswer> live;
    ask(live);
    while (answered.load(std::memory_order_acquire) < frame) std::this_thread::yield();
  }
  pathThread.join();
  bool varied = false;
  for (int frame = 0; frame < kFrames; ++frame) {
    const auto& want = serial[size_t(frame)];
    const auto& got = threaded[size_t(frame)];
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(got[i].kind, want[i].kind) << "frame " << frame << " query " << i;
      EXPECT_NEAR(got[i].t, want[i].t, 1e-4f) << "frame " << frame << " query " << i;
      varied = varied || want[i].kind != serial[0][i].kind || want[i].t != serial[0][i].t;
    }
  }
  EXPECT_TRUE(varied) << "the frames must differ for the test to mean anything";
}

// The snapshot's buffers are refilled in place: a mesh that kept its place keeps the triangles
// its buffer holds unless a search is waiting, and one that moved is copied again, so the path
// finder's thread sees it where it now stands.
TEST_F(FreeSpaceMapPathThreadTest, CopiesMeshTrianglesWhenASearchWaitsOrTheMeshMoved) {
  auto publish = [&](bool searchWaiting) {
    World.Map.PublishSnapshot(*Manager, searchWaiting);
    CFsmSnapshotHolder::CReader shot = World.Map.Snapshots.Get();
    EXPECT_TRUE(shot && shot->Meshes.size() == 1u && !shot->Meshes[0].Triangles.empty());
    return shot && !shot->Meshes.empty() ? std::make_pair(shot->CopiedMeshes,
                                                          shot->Meshes[0].Triangles[0].Corners[0])
                                         : std::make_pair(-1, 0.0f);
  };
  // Every buffer has been filled once: nothing more to copy without a search.
  for (int i = 0; i < 4; ++i) publish(false);
  const auto steady = publish(false);
  EXPECT_EQ(steady.first, 0);
  EXPECT_EQ(publish(true).first, 1);

  const Vector at = Mesh->GetPosition();
  Mesh->SetPosition(Vector(at.x + 7, at.y, at.z, 1));
  Mesh->UpdateLocation();
  const auto moved = publish(false);
  EXPECT_EQ(moved.first, 1);
  EXPECT_FLOAT_EQ(moved.second, steady.second + 7);
  // The other buffers still held the old place: each is copied once more, then none.
  int copies = 0;
  for (int i = 0; i < 4; ++i) {
    const auto later = publish(false);
    copies += later.first;
    EXPECT_FLOAT_EQ(later.second, moved.second);
  }
  EXPECT_LE(copies, 3);
  EXPECT_EQ(publish(false).first, 0);
}

// An item a character carries hangs below it in the object tree: a query that ignores the
// carrier ignores the item too (a bolt leaves its shooter's crossbow unhit), on the main thread
// and in the path finder's snapshot alike; for anyone else the item stands in the way.
TEST_F(FreeSpaceMapPathThreadTest, AQueryIgnoringACarrierIgnoresWhatItCarries) {
  Mesh->ChangeParent(Near);
  ASSERT_EQ(Mesh->belongsTo, Near);
  const struct {
    const char* name;
    const CBaseObject* ignore;
    int kind;
  } cases[] = {{"the carrier ignored", Near, CI_WALL},
               {"the item itself ignored", Mesh, CI_WALL},
               {"someone else ignored", Far, CI_DCMESH},
               {"nothing ignored", nullptr, CI_DCMESH}};
  for (const auto& c : cases)
    EXPECT_EQ(Line(INTERSECT_TURNOFF_CHARACTERS, c.ignore), c.kind) << "live: " << c.name;

  World.Map.PublishSnapshot(*Manager);
  std::vector<int> kinds;
  std::thread pathThread([&] {
    CFsmQueryContextScope queries(FSM_CONTEXT_PATHFINDER);
    for (const auto& c : cases) kinds.push_back(Line(INTERSECT_TURNOFF_CHARACTERS, c.ignore));
  });
  pathThread.join();
  ASSERT_EQ(kinds.size(), std::size(cases));
  for (size_t i = 0; i < kinds.size(); ++i)
    EXPECT_EQ(kinds[i], cases[i].kind) << "snapshot: " << cases[i].name;
}

}  // namespace
