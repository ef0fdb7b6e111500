// The projectile: its launch and flight frames, its flight by trajectory, its impact on a wall
// with the hit's frames, the impact and hit items, and its end once it carries nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "effects/EffectKinds.h"
#include "effects/ProjectileElement.h"
#include "navigation/FreeSpaceMap.h"
#include "support/FakeCounter.h"
#include "world/ItemFixture.h"
#include "world/manager/CombatEffect.h"
#include "world/manager/EffectElement.h"

namespace {

using test_support::Seconds;

::testing::AssertionResult SameRows(const Matrix& m, const CVector3& r0, const CVector3& r1,
                                    const CVector3& r2) {
  // Compares only the three axis rows, and the tests check the position in row 3 on its own. The
  // first row that is off by more than 1e-4 is named in the failure.
  const CVector3 rows[3] = {r0, r1, r2};
  for (int i = 0; i < 3; ++i)
    if ((CVector3(m[i]) - rows[i]).length() > 1e-4f)
      return ::testing::AssertionFailure() << "row " << i << " is (" << m[i].x << ", " << m[i].y
                                           << ", " << m[i].z << ")";
  return ::testing::AssertionSuccess();
}

// A wall across the whole world at z = 50, facing -z, of the material 3.
class CWallMap : public CFreeSpaceMap {
 public:
  // Stands in for the world's collision search. It returns the fraction t of the line at which it
  // meets the wall and the wall's plane, and it leaves the material in the shared context, as the
  // return value only tells the kind of hit.
  int IntersectLine(const Vector& from, const Vector& to, float* t, Vector* plane, int flags,
                    const COctBox*, const CBaseCharacterObject*, const CBaseObject*,
                    const CBaseObject*) const override {
    lastFlags = flags;
    // Only a line that starts before the wall and reaches it counts. So to.z is greater than
    // from.z and the division below is sound, and a flight that starts on or behind the wall, such
    // as the one from z = 500, meets nothing. A line from 0 to 60 gives t = 50 / 60.
    if (!(from.z < kWall && to.z >= kWall)) return CI_NONE;
    *t = (kWall - from.z) / (to.z - from.z);
    *plane = Vector(0, 0, -1, kWall);
    Context().Material = 3;
    return CI_WALL;
  }
  static constexpr float kWall = 50;
  // Mutable because the search is const but must record the flags it was called with.
  mutable int lastFlags = 0;
};

class ProjectileElementTest : public test_support::ItemFixture {
 protected:
  void SetUp() override {
    ItemFixture::SetUp();
    Hero = MakeCharacter("hero");
    // The flights search the manager's map, so the wall replaces it for the test.
    Manager->FreeSpaceMap = &Map;
    // Two items under different keys: "BE" starts a flare and "HT" a quake, so counting the two
    // element types tells which item an impact started.
    Crossbow.Effect_params = "BE(flare)#HT(quake)";
    Effect.SetSource(Hero);
    Effect.WeaponTemplate = &Crossbow;
    Effect.TargetPoint = CVector3(0, 0, 100);
  }
  // Elements go first, while the effect, the hero and the map they may refer to still exist. The
  // effect then lets go of its source and of the object hit before the base fixture takes the
  // world down.
  void TearDown() override {
    while (!Effect.Elements.empty()) Effect.Elements.front()->Remove(&Effect);
    Effect.Source.Clear();
    Effect.PreciseHit.object.Clear();
    ItemFixture::TearDown();
  }
  // A projectile of the trajectory from the origin along +z at 100 units a second, carrying
  // one element unless told otherwise.
  CProjectileElement* Launch(int trajectory, bool carrying = true,
                             CVector3 from = CVector3(0, 0, 0)) {
    auto* projectile = new CProjectileElement;
    projectile->SetTiming(4, 0, 10);
    projectile->Init(&Effect, trajectory, 100, 0, from, CVector3(0, 0, 1));
    // The carried element lives 100 s, longer than the projectile's 10, so the flight does not end
    // early for want of something to carry. It is attached before the first running update, which
    // would otherwise finish the projectile.
    if (carrying) {
      auto* carried = new CEffectElement;
      carried->SetTiming(4, 0, 100);
      carried->Attach(&Effect, projectile);
    }
    projectile->UpdateState(&Effect, Seconds(0));  // starts running
    return projectile;
  }
  // Compares exact types, so an element of a derived kind is not counted as its base.
  int Count(const std::type_info& type) const {
    int n = 0;
    for (CEffectElement* element : Effect.Elements) n += typeid(*element) == type;
    return n;
  }

  CWallMap Map;
  CBaseCharacterObject* Hero = nullptr;
  CCombatEffect Effect;
};

TEST_F(ProjectileElementTest, ALevelLinearFlightLooksAlongItsWayWithItsUpPointingDown) {
  CProjectileElement* projectile = Launch(CProjectileElement::TRAJECTORY_LINEAR);
  // The rows are side, up and direction. The up row is (0, -1, 0) for a level flight.
  EXPECT_TRUE(SameRows(projectile->matrix, {-1, 0, 0}, {0, -1, 0}, {0, 0, 1}));
  // 0.25 s at 100 units a second is 25 units, still short of the wall at 50.
  projectile->UpdateState(&Effect, Seconds(0.25));
  EXPECT_NEAR(projectile->Position.z, 25, 1e-3);
  EXPECT_NEAR(projectile->matrix[3].z, 25, 1e-3);
  EXPECT_NEAR(projectile->previousPosition.z, 25, 1e-3) << "no hit: the step is kept";
  // A turn of 90 degrees about Y takes the third row from +z to +x.
  EXPECT_TRUE(SameRows(CProjectileElement::LaunchRotationMatrix({0, 90, 0}, {0, 0, 0}),
                       {0, 0, -1}, {0, 1, 0}, {1, 0, 0}));
}

TEST_F(ProjectileElementTest, AnImpactFramesTheHitOffTheSurfaceAndComesToRest) {
  CProjectileElement* projectile = Launch(CProjectileElement::TRAJECTORY_LINEAR);
  // 0.6 s would carry the projectile to z = 60, so this single step crosses the wall and must be
  // cut back to 50.
  projectile->UpdateState(&Effect, Seconds(0.6));
  const sPreciseHitWrp& hit = Effect.PreciseHit;
  ASSERT_EQ(hit.valid, 1);
  EXPECT_NEAR((hit.point - CVector3(0, 0, 50)).length(), 0, 1e-3);
  EXPECT_TRUE(SameRows(hit.matrix, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}));
  EXPECT_TRUE(SameRows(hit.tmatrix, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}));
  // Both hit frames stand 0.1 in front of the wall along its normal, at 49.9, while the hit point
  // and the projectile itself are at 50.
  EXPECT_NEAR((CVector3(hit.matrix[3]) - CVector3(0, 0, 49.9f)).length(), 0, 1e-3);
  EXPECT_NEAR((CVector3(hit.tmatrix[3]) - CVector3(0, 0, 49.9f)).length(), 0, 1e-3);
  EXPECT_TRUE(SameRows(projectile->matrix, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}))
      << "the launch rotation at the point";
  EXPECT_NEAR(projectile->Position.z, 50, 1e-3);
  // Turning the trajectory to static is what keeps the projectile at the wall in later updates.
  EXPECT_EQ(projectile->trajectory, CProjectileElement::TRAJECTORY_STATIC);
  EXPECT_EQ(Map.lastFlags, 0x420);
  // Element 0 is the projectile and element 1 what it carries, whose own end would have been at
  // 100 s.
  EXPECT_EQ(Effect.Elements[1]->endTime, CGameTime(CBaseObject::GetGameTicks()))
      << "what it carries is stopped now";
  projectile->UpdateState(&Effect, Seconds(0.7));
  EXPECT_NEAR(projectile->Position.z, 50, 1e-3) << "at rest";
}

TEST_F(ProjectileElementTest, TheImpactStartsItsItemsOnceByTriggerAndTrajectory) {
  struct sCase {
    int trajectory;
    int trigger;
    int projectiles;
    int flares;  // "BE"
    int quakes;  // "HT" on the scenery
  };
  // Two projectiles of one effect still start a single flare. The quake needs trigger 3 when the
  // wall is hit, and debris starts no flare but does start the quake.
  const sCase cases[] = {
      {CProjectileElement::TRAJECTORY_LINEAR, 0, 1, 1, 0},
      {CProjectileElement::TRAJECTORY_LINEAR, 0, 2, 1, 0},
      {CProjectileElement::TRAJECTORY_LINEAR, 3, 1, 1, 1},
      {CProjectileElement::TRAJECTORY_DEBRIS, 3, 1, 0, 1},
      {CProjectileElement::TRAJECTORY_DEBRIS, 0, 1, 0, 0},
  };
  for (const sCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.trajectory) + " trigger " + std::to_string(c.trigger) + " x" +
                 std::to_string(c.projectiles));
    Effect.DetonationTrigger = c.trigger;
    for (int i = 0; i < c.projectiles; ++i) {
      CProjectileElement* projectile = Launch(c.trajectory);
      // The debris is given its flight by hand so that it heads for the wall like the others.
      if (c.trajectory == CProjectileElement::TRAJECTORY_DEBRIS)
        projectile->flightVector = CVector3(0, 0, 100);
    }
    // The linear flight meets the wall after 0.5 s, and the loop runs on to show that nothing
    // starts twice. The list is walked by index because an impact adds elements to it during the
    // walk, which could invalidate an iterator. Only projectiles are updated, so the flares and
    // quakes stay countable.
    for (double t = 0.1; t < 1.5; t += 0.1)
      for (size_t i = 0; i < Effect.Elements.size(); ++i)
        if (Effect.Elements[i]->IsProjectile()) Effect.Elements[i]->UpdateState(&Effect, Seconds(t));
    EXPECT_EQ(Count(typeid(CFlareElement)), c.flares);
    EXPECT_EQ(Count(typeid(CQuakeElement)), c.quakes);
    while (!Effect.Elements.empty()) Effect.Elements.front()->Remove(&Effect);
  }
}

// Launch already makes the first running update, so the projectile is finished when it returns.
TEST_F(ProjectileElementTest, AProjectileCarryingNothingEndsAtItsFirstRunningUpdate) {
  CProjectileElement* projectile = Launch(CProjectileElement::TRAJECTORY_LINEAR, false);
  EXPECT_EQ(projectile->state, CEffectElement::STATE_FINISHED);
  EXPECT_EQ(projectile->Position.z, 0) << "it never flew";
}

TEST_F(ProjectileElementTest, AThrowWithParameterAZeroLeavesOneDegreeAboveTheLine) {
  CProjectileElement* projectile = Launch(CProjectileElement::TRAJECTORY_THROWED);
  const CVector3 v = projectile->launchVelocity;
  // Stops the test if there is no throw, as the angle of a zero velocity would say nothing.
  ASSERT_GT(projectile->launchSpeed, 0);
  // The target lies level along +z, so the angle above the line is simply that between the y and z
  // parts of the velocity.
  EXPECT_NEAR(std::atan2(v.y, v.z) * 180 / 3.14159265, 1.0, 1e-3);
  // Straight above the target no throw reaches it: the launch speed is 0, not a number.
  Effect.TargetPoint = CVector3(0, 40, 0);
  CProjectileElement* above = Launch(CProjectileElement::TRAJECTORY_THROWED);
  EXPECT_EQ(above->launchSpeed, 0);
  above->UpdateState(&Effect, Seconds(0.1));
  // A launch speed of 0 must carry through the flight without turning the position into NaN.
  EXPECT_TRUE(std::isfinite(above->Position.y));
}

TEST_F(ProjectileElementTest, HeatSeekFliesStraightForFiveUnitsThenTurnsToTheNearestCharacter) {
  // Far from every other character of the world, which stand about the origin.
  CBaseCharacterObject* foe = MakeCharacter("foe");
  // The flight starts at z = 500, well behind the wall, so the wall cannot end it before the
  // seeking begins.
  foe->SetPosition(Vector(20, 0, 510, 1));
  foe->UpdateLocation();
  // Added only if missing, so that the foe is not listed twice.
  if (!Manager->IsOnCharactersList(foe)) Manager->AddObjectToCharactersList(foe);
  CProjectileElement* projectile =
      Launch(CProjectileElement::TRAJECTORY_HEAT_SEEK, true, CVector3(0, 0, 500));
  // 0.04 s at 100 units a second is 4 units, below the 5 that arm the seeking. The next update, at
  // 8 units, is past them.
  projectile->UpdateState(&Effect, Seconds(0.04));
  EXPECT_FALSE(projectile->seekingArmed);
  EXPECT_LT((projectile->flightVector - CVector3(0, 0, 1)).length(), 1e-6f)
      << "4 units: still straight";
  projectile->UpdateState(&Effect, Seconds(0.08));
  EXPECT_TRUE(projectile->seekingArmed);
  // From about z = 508 the foe lies 20 to the side and only 2 ahead, so a turn towards it makes x
  // the main part of the direction.
  EXPECT_GT(projectile->flightVector.x, 0.5f) << "turned towards the foe";
}

}  // namespace
