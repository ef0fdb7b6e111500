// The guard's patrol in the running demo: asked by the level's script, Riverside's guard walks
// between his posts on either side of the first house through the path finder, round the house
// and never through it; provoked, he goes for the player.
#include <gtest/gtest.h>

#include <cmath>

#include "DemoGameFixture.h"
#include "characters/BaseCharacterObject.h"
#include "navigation/Pathfinder.h"
#include "script/LuaSystem.h"
#include "world/manager/ObjectManager.h"

namespace {

class GuardPatrolDemo : public test_support::DemoGameFixture {
 protected:
  const char* FolderPrefix() const override { return "dunvarrow-patrol"; }
};

// The first house's cottage: 8 by 8 units around its position.
constexpr float kHouseX = 4030, kHouseZ = 3980, kHalf = 4;

TEST_F(GuardPatrolDemo, TheGuardWalksRoundTheHouseBetweenHisPostsAndGoesForThePlayer) {
  ASSERT_NE(gObjectManager, nullptr);
  auto* guard = dynamic_cast<CBaseCharacterObject*>(gObjectManager->FindObjectByName("guard"));
  auto* player = dynamic_cast<CBaseCharacterObject*>(gObjectManager->FindObjectByName("player"));
  ASSERT_NE(guard, nullptr);
  ASSERT_NE(player, nullptr);
  const sPathfinderCounts before = CPathfinder::GetCounts();
  gLua.DoString("PatrolTheGuard()");
  EXPECT_EQ(CountConsoleLines("Riverside: the guard begins his patrol"), 1);

  // Out to the far post and back to the near one.
  bool north = false, south = false;
  for (int pass = 0; pass < 3000 && CountConsoleLines("reaches post 1") < 2; ++pass) {
    ASSERT_TRUE(RunMainLoopPass(&exitCode));
    const float x = guard->Position.x, z = guard->Position.z;
    ASSERT_FALSE(std::fabs(x - kHouseX) < kHalf && std::fabs(z - kHouseZ) < kHalf)
        << "through the house at " << x << " " << z;
    if (std::fabs(x - kHouseX) < kHalf) (z > kHouseZ ? north : south) = true;
  }
  EXPECT_EQ(CountConsoleLines("Riverside: the guard reaches post 2"), 1);
  EXPECT_EQ(CountConsoleLines("Riverside: the guard reaches post 1"), 2);
  EXPECT_TRUE(north || south);
  EXPECT_GT(CountConsoleLines("Riverside: the guard patrols at"), 4);
  EXPECT_EQ(CountConsoleLines("finds no way"), 0);
  const sPathfinderCounts after = CPathfinder::GetCounts();
  EXPECT_GE(after.found - before.found, 2);
  EXPECT_EQ(after.error, before.error);

  // Provoked by the player, who stands far off by the river: the guard leaves his patrol and
  // comes for him.
  gLua.DoString("local g = gObjectManager:FindObjectByName('guard')"
                " g:OnAttacked(gObjectManager:FindObjectByName('player'))");
  ASSERT_TRUE(RunMainLoopPass(&exitCode));
  EXPECT_EQ(CountConsoleLines("Riverside: the guard goes for player"), 1);
  auto gap = [&] {
    const float dx = guard->Position.x - player->Position.x;
    const float dz = guard->Position.z - player->Position.z;
    return std::sqrt(dx * dx + dz * dz);
  };
  const float start = gap();
  EXPECT_GT(start, 20);
  for (int pass = 0; pass < 1000 && gap() > start - 15; ++pass)
    ASSERT_TRUE(RunMainLoopPass(&exitCode));
  EXPECT_LE(gap(), start - 15);
  EXPECT_EQ(CountConsoleLines("LUA: error in"), 0);
}

}  // namespace
