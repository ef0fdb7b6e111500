// The collision solvers on maps of blocks: the player sliding along walls, into corners and up
// ledges, the box that cannot be placed; the general solver following the ground cell by cell,
// meeting characters and walls; and the bounded rescue of characters stuck where they stand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "characters/CharacterPlacementFixture.h"

namespace {

using test_support::CPlacedCharacter;
using test_support::kFlatGround;

class CollisionSolversTest : public test_support::CharacterPlacementFixture {
 protected:
  struct sStep {
    bool moved;
    int result;
    CVector3 d, velocity;
  };
  sStep Player(CPlacedCharacter* c, const CVector3& wish) {
    sStep s{false, -1, wish, {}};
    s.moved = c->PlayerCollisionSolver(s.d, s.result, s.velocity, false, false, nullptr);
    return s;
  }
  sStep General(CPlacedCharacter* c, const CVector3& wish) {
    sStep s{false, -1, wish, {}};
    s.moved = c->GeneralCollisionSolver(s.d, s.result, s.velocity, false, false, nullptr);
    return s;
  }
  int CountLines(const std::string& text) {
    int n = 0;
    for (const std::string& line : Lines()) n += line == text;
    return n;
  }
};

// Walls 16 cells high: along x from world x 4030, along z from world z 4030.
const test_support::sFsmTestBlock kWallX{806, 1024, 780, 810, 1040, 840};
const test_support::sFsmTestBlock kWallZ{780, 1024, 806, 805, 1040, 810};

TEST_F(CollisionSolversTest, ThePlayerSlidesAlongAWallAndStopsInACorner) {
  Build({kFlatGround, kWallX});
  CPlacedCharacter* hero = Stand("hero", 4020, 0.01f, 4002.5f, true);
  // Half his width (2.5) and the plane's 0.005 before the wall.
  const float atWall = 4030 - 2.5f - 0.005f;
  sStep s = Player(hero, CVector3(10, -1, 10));
  EXPECT_TRUE(s.moved);
  EXPECT_NEAR(hero->Position.x, atWall, 1e-3f);
  EXPECT_NEAR(hero->Position.z, 4012.5f, 1e-3f) << "the slide keeps the move along the wall";
  EXPECT_NEAR(hero->Position.y, 0.005f, 1e-3f);
  EXPECT_TRUE(hero->OnGround);
  EXPECT_EQ(s.result, 0);
  EXPECT_NEAR(s.d.z, 10, 1e-3f);
  EXPECT_EQ(s.velocity.y, 0) << "grounded, wishing no rise";
  EXPECT_TRUE(hero->AtRest);
  EXPECT_EQ(s.velocity.x, 0) << "at rest: the velocity is spent";

  Build({kFlatGround, kWallX, kWallZ});
  hero->MoveToPosition(Vector(4022, 0.01f, 4020, 1), 0, nullptr, 0);
  s = Player(hero, CVector3(10, -1, 10));
  EXPECT_NEAR(hero->Position.x, atWall, 1e-3f);
  EXPECT_NEAR(hero->Position.z, atWall, 1e-3f);
  // Into the corner again: he stays on the line where the walls meet.
  s = Player(hero, CVector3(5, -1, 5));
  EXPECT_FALSE(s.moved);
  EXPECT_NEAR(hero->Position.x, atWall, 1e-3f);
  EXPECT_NEAR(hero->Position.z, atWall, 1e-3f);
}

// A thin wall standing on the flat ground from (x0, z0) to (x1, z1), 80 units high: its two
// triangles, as a leaf of their own in every column its ground plan covers.
void AddWall(CFreeSpaceMap& map, float x0, float z0, float x1, float z1) {
  const int first = map.TriangleList.Triangles.count;
  const CVector3 a(x0, 0, z0), b(x1, 0, z1), c(x1, 80, z1), d(x0, 80, z0);
  map.AddTriangle(a, b, c, false, 0, 1);
  map.AddTriangle(a, c, d, false, 0, 1);
  const int indices = map.Indices.count;
  map.Indices.Add(first);
  map.Indices.Add(first + 1);
  const auto cell = [](float v) { return int(std::floor(v / 5)); };
  for (int x = cell(std::min(x0, x1)); x <= cell(std::max(x0, x1)); ++x) {
    for (int z = cell(std::min(z0, z1)); z <= cell(std::max(z0, z1)); ++z) {
      sFsmSector* sector = map.MakeSector(x / 32, z / 32);
      sFsmCell& column = sector->Cells[sFsmSector::ColumnIndex(x, z)];
      // The column's leaves stay together: the ground's are copied to the end, the wall's after.
      const int leaves = map.Leaves.count;
      for (int i = 0; i < column.count; ++i) map.Leaves.Add(map.Leaves.data[column.first + i]);
      map.Leaves.Add(sFsmLeaf{1024, 1040, indices, 2});
      column = {leaves, column.count + 1};
    }
  }
}

// Two walls meeting at a crease: a wedge opening along -x with its walls at the angle to the x
// axis, its tip at (4030, 4020); and a wall along z at x 4030 folded inwards at z 4020 by the
// angle, its two planes nearly parallel. The player walks into them for a few steps. However
// sharp the crease or however nearly parallel the planes, he ends at a finite place in front of
// the walls, never pushed back beyond where he started, and no farther than he wished to go.
TEST_F(CollisionSolversTest, ThePlayerWalkingIntoACreaseEndsInFrontOfItNeverBeyondHisStart) {
  const struct {
    const char* name;
    bool wedge;
    float degrees;
    CVector3 start, wish;
  } cases[] = {
      {"acute crease", true, 20, {4010, 0.01f, 4020}, {15, -1, 0}},
      {"acute crease, slanting in", true, 20, {4010, 0.01f, 4020}, {12, -1, 3}},
      {"sharp crease", true, 5, {3980, 0.01f, 4020}, {40, -1, 0}},
      {"a slot narrowing to a crease, its walls nearly parallel", true, 2, {3940, 0.01f, 4020},
       {15, -1, 0.2f}},
      {"nearly parallel planes", false, 0.05f, {4020, 0.01f, 4020}, {15, -1, 1}},
      {"nearly parallel planes, along the fold", false, 0.01f, {4020, 0.01f, 4015}, {10, -1, 10}},
      {"nearly parallel planes, back along", false, 0.01f, {4020, 0.01f, 4025}, {10, -1, -10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Build({kFlatGround});
    const float t = std::tan(c.degrees * 3.14159265f / 180);
    if (c.wedge) {
      AddWall(World.Map, 3930, 4020 + 100 * t, 4030, 4020);
      AddWall(World.Map, 3930, 4020 - 100 * t, 4030, 4020);
    } else {
      AddWall(World.Map, 4030, 3960, 4030, 4020);
      AddWall(World.Map, 4030, 4020, 4030 - 60 * t, 4080);
    }
    CPlacedCharacter* hero = Stand(c.name, c.start.x, c.start.y, c.start.z, true);
    const CVector3 start(hero->Position);
    for (int step = 0; step < 3; ++step) Player(hero, c.wish);
    const CVector3 at(hero->Position);
    ASSERT_TRUE(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z));
    const CVector3 moved = at - start;
    const CVector3 flatWish(c.wish.x, 0, c.wish.z);
    EXPECT_LE(CVector3(moved.x, 0, moved.z).length(), 3 * flatWish.length() + 1e-3f);
    EXPECT_GE(moved.x * flatWish.x + moved.z * flatWish.z, -1e-3f) << "pushed back";
    EXPECT_LE(at.x, 4030 - 2.5f + 1e-2f) << "through the crease";
    if (c.wedge) {
      EXPECT_LE(std::fabs(at.z - 4020), (4030 - at.x) * t + 1e-2f) << "through a wall";
    }
    EXPECT_LE(std::fabs(moved.y), 1) << "lifted or sunk";
    Manager->RemoveObjectFromCharactersList(hero);
    hero->SetPlayerCharacter(false);
  }
}

// A ledge one cell (5 units) high from world x 4030: the step of the settings decides.
TEST_F(CollisionSolversTest, ThePlayerStepsUpALedgeLowerThanTheStep) {
  const struct {
    float step;
    float x, y;
  } cases[] = {{8, 4030, 5.005f}, {3, 4030 - 2.5f - 0.005f, 0.005f}};
  for (const auto& c : cases) {
    Build({kFlatGround, {806, 1024, 780, 830, 1024, 840}});
    Globals.Step = c.step;
    CPlacedCharacter* hero = Stand("hero", 4027, 0.01f, 4002.5f, true);
    Player(hero, CVector3(3, -0.5f, 0));
    EXPECT_NEAR(hero->Position.x, c.x, 1e-3f) << c.step;
    EXPECT_NEAR(hero->Position.y, c.y, 1e-3f) << c.step;
    Manager->RemoveObjectFromCharactersList(hero);
    hero->SetPlayerCharacter(false);
  }
}

TEST_F(CollisionSolversTest, ABoxThatCannotBePlacedLeavesThePlayerWhereHeIs) {
  // A wall's face at x 4000 runs through his box (3998.5 to 4003.5) however high he steps.
  CPlacedCharacter* hero = Stand("hero", 4001, 20, 4002.5f, true);
  Build({kFlatGround, {800, 1024, 790, 810, 1040, 810}});
  Lines();
  sStep s = Player(hero, CVector3(0, 0, 0));
  EXPECT_FALSE(s.moved);
  EXPECT_EQ(CountLines("FLAP, FLAP, FLAP!"), 1);
  EXPECT_EQ(hero->Position.y, 20);
  EXPECT_EQ(s.d.x, 0);
}

// The guard walks 30 units along x over ground that changes from world x 4020 on.
TEST_F(CollisionSolversTest, TheGeneralSolverFollowsTheGroundAndRefusesWhatItCannotDo) {
  const test_support::sFsmTestBlock before{780, 1023, 780, 803, 1023, 840};
  const struct {
    const char* name;
    test_support::sFsmTestBlock after;
    float frame;
    float x, y;
    bool moved;
    int result;
  } cases[] = {
      {"flat", {804, 1023, 780, 840, 1023, 840}, 0.1f, 4032.5f, 0.01f, true, 0},
      {"a cell up", {804, 1023, 780, 840, 1024, 840}, 0.1f, 4032.5f, 5.01f, true, 0},
      {"a cell down", {804, 1022, 780, 840, 1022, 840}, 0.1f, 4032.5f, -4.99f, true, 0},
      {"a wall", {801, 1023, 780, 840, 1030, 840}, 0.1f, 4002.5f, 0.01f, false, 0x18},
      {"no time", {804, 1023, 780, 840, 1023, 840}, 0, 4002.5f, 0.01f, false, 8},
  };
  for (const auto& c : cases) {
    Build({before, c.after});
    FrameSeconds = c.frame;
    CPlacedCharacter* guard = Stand(c.name, 4002.5f, 0.01f, 4002.5f);
    const sStep s = General(guard, CVector3(30, 0, 0));
    EXPECT_EQ(s.moved, c.moved) << c.name;
    EXPECT_EQ(s.result, c.result) << c.name;
    EXPECT_NEAR(guard->Position.x, c.x, 1e-3f) << c.name;
    EXPECT_NEAR(guard->Position.y, c.y, 1e-3f) << c.name;
    EXPECT_EQ(s.d.y, 0) << c.name;
    EXPECT_TRUE(guard->OnGround && guard->GroundSnap) << c.name;
    if (c.moved) { EXPECT_NEAR(s.velocity.x, 300, 0.1f) << c.name; }
    if (!c.moved) { EXPECT_EQ(s.velocity.x, 0) << c.name; }
    Manager->RemoveObjectFromCharactersList(guard);
  }
}

TEST_F(CollisionSolversTest, ACharacterInTheWayCountsThreeOrFiveForAPlayer) {
  CPlacedCharacter* guard = Stand("guard", 4002.5f, 0.01f, 4002.5f);
  CPlacedCharacter* other = Stand("other", 4022.5f, 0.01f, 4002.5f);
  sStep s = General(guard, CVector3(30, 0, 0));
  EXPECT_EQ(s.result, 3);
  EXPECT_TRUE(s.moved) << "up to the other";
  EXPECT_LT(guard->Position.x, 4015);
  EXPECT_FALSE(guard->AtRest);
  other->SetPlayerCharacter(true);
  s = General(guard, CVector3(30, 0, 0));
  EXPECT_EQ(s.result & 5, 5);
}

// Two guards spawned at one place: the second is moved out in steps of a tenth of a unit, the
// first found nearest being (-5.1, 0, +5.1), where its cells no longer meet the first's; then it
// makes its move.
TEST_F(CollisionSolversTest, ACharacterSpawnedInsideAnotherIsRescuedStepByStep) {
  Stand("first", 4002.5f, 0.01f, 4002.5f);
  CPlacedCharacter* second = Stand("second", 4002.5f, 0.01f, 4002.5f);
  Lines();
  General(second, CVector3(1, 0, 0));
  EXPECT_NEAR(second->Position.x, 3997.4f + 1, 1e-3f);
  EXPECT_NEAR(second->Position.z, 4007.6f, 1e-3f);
  const std::vector<std::string> lines = Lines();
  auto has = [&](const std::string& text) {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
  };
  EXPECT_TRUE(has("second: (10.000000) Rescue from bad lock attempt 0."));
  EXPECT_TRUE(has("second: (10.000000) Rescue from bad lock attempt 1."));
  EXPECT_TRUE(has("second: (10.000000) Position: 4002.50 0.01 4002.50 + -0.01"));
  EXPECT_TRUE(has("[Bad lock with character first]"));
  EXPECT_TRUE(has("second: Bad lock unresolved.")) << "attempt 0 fails";
  EXPECT_TRUE(has("second: (10.000000) Moved to: 3997.40 0.01 4007.60 + -0.01"));
}

// Inside rock reaching farther than the last attempt searches: five attempts, and the step ends.
TEST_F(CollisionSolversTest, ACharacterWithNoFreePlaceEndsItsStepUnresolved) {
  CPlacedCharacter* guard = Stand("guard", 4002.5f, 50, 4002.5f);
  Build({{770, 1000, 770, 830, 1060, 830}});
  Lines();
  const sStep s = General(guard, CVector3(1, 0, 0));
  EXPECT_FALSE(s.moved);
  EXPECT_EQ(s.result, 8);
  EXPECT_EQ(CountLines("guard: Bad lock unresolved."), CBaseCharacterObject::kRescueAttempts);
  EXPECT_EQ(guard->Position.y, 50);
}

}  // namespace

namespace {

// A moving mesh that leaves a character stuck: its own short climb fails, the character's rescue
// searches on, and only a character the rescue cannot free is hurt.
TEST_F(CollisionSolversTest, AMeshFreesAStuckCharacterThroughItsRescueOrHurtsIt) {
  gLua.DoString("function Guard:ApplyDamageStd(text) Record(text) end");
  auto& doorT = Keep(new test_support::CTestMeshTemplate("Door"));
  auto* door = static_cast<CMeshObject*>(Spawn(doorT, "door"));
  const struct {
    const char* name;
    test_support::sFsmTestBlock rock;
    bool hurt;
  } cases[] = {
      {"rock 20 high: free above it", {790, 1024, 790, 810, 1027, 810}, false},
      {"rock all round", {740, 1000, 740, 860, 1060, 860}, true},
  };
  for (const auto& c : cases) {
    CPlacedCharacter* guard = Stand(c.name, 4002.5f, 2, 4002.5f);
    if (c.rock.y0 < 1023) {
      Build({c.rock});
    } else {
      Build({kFlatGround, c.rock});
    }
    test_support::gLife.clear();
    door->FreeStuckCharacter(guard, guard->Position);
    EXPECT_EQ(test_support::gLife.size(), c.hurt ? 1u : 0u) << c.name;
    if (c.hurt) { EXPECT_EQ(test_support::gLife[0], "HitDCObject") << c.name; }
    if (!c.hurt) { EXPECT_GE(guard->Position.y, 20) << c.name; }
    Manager->RemoveObjectFromCharactersList(guard);
  }
}

}  // namespace
