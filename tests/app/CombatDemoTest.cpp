// Attacks in the running demo: Riverside's guard answers the player's blow by striking back with
// his sword through his action modes while the player stands within its reach, and each blow
// that hits takes from the player's life.
#include <gtest/gtest.h>

#include <cmath>

#include "DemoGameFixture.h"
#include "characters/BaseCharacterObject.h"
#include "properties/GameDebugFeel.h"
#include "script/LuaSystem.h"
#include "world/manager/ObjectManager.h"

namespace {

class CombatDemo : public test_support::DemoGameFixture {
 protected:
  const char* FolderPrefix() const override { return "dunvarrow-combat"; }
};

TEST_F(CombatDemo, TheGuardAnswersTheStrikeAndHisBlowsLowerThePlayersLife) {
  ASSERT_NE(gObjectManager, nullptr);
  ASSERT_NE(gGameDebugFeel, nullptr);
  auto* guard = dynamic_cast<CBaseCharacterObject*>(gObjectManager->FindObjectByName("guard"));
  auto* player = dynamic_cast<CBaseCharacterObject*>(gObjectManager->FindObjectByName("player"));
  ASSERT_NE(guard, nullptr);
  ASSERT_NE(player, nullptr);
  ASSERT_NO_FATAL_FAILURE(RunFor(2.0));  // he has turned to face the gate
  gGameDebugFeel->Report_attack_results = 1;
  gGameDebugFeel->Report_action_modes = 1;

  // The player steps up right in front of him, within a cell of his reach: unprovoked, the guard
  // does not strike.
  const Vector& axis = guard->renderMatrix[2];
  const float across = std::sqrt(axis.x * axis.x + axis.z * axis.z);
  ASSERT_GT(across, 0);
  const Vector ahead(guard->Position.x + 6 * axis.x / across, guard->Position.y,
                     guard->Position.z + 6 * axis.z / across, 1);
  player->TeleportV(ahead, player->Rotation, 0);
  ASSERT_NO_FATAL_FAILURE(RunFor(2.0));
  EXPECT_EQ(CountConsoleLines("(guard) Current action mode: AM_ATTACK"), 0);
  EXPECT_EQ(gLua.GetObjectNumber(player, "Life"), 0);

  // The level strikes for the player at the guard, who takes him for his attack target and
  // answers. (The player becomes the player character only then: a player character's blow takes
  // his current target, which nothing selects for him yet.)
  gLua.DoString("StrikeForThePlayer()");
  ASSERT_NO_FATAL_FAILURE(RunFor(0.25));
  EXPECT_EQ(CountConsoleLines("Riverside: the guard answers player's attack"), 1);
  player->SetPlayerCharacter(true);
  // A blow a second, nine in ten of them hitting: the first hit comes within a few.
  for (int i = 0; i < 60 && gLua.GetObjectNumber(player, "Life") == 0; ++i)
    ASSERT_NO_FATAL_FAILURE(RunFor(0.25));
  const float life = gLua.GetObjectNumber(player, "Life");
  // The blow's record reports its result as it ends with its last elements (the hit flash, the
  // sword's fading trail), a little after the hit lands.
  for (int i = 0; i < 16 && CountConsoleLines(": guard result = HIT!") == 0; ++i)
    ASSERT_NO_FATAL_FAILURE(RunFor(0.25));
  EXPECT_GT(life, 0);  // he lives through a first blow of 12 out of 30 at least
  EXPECT_LT(life, 30);
  EXPECT_GE(CountConsoleLines("(guard) Current action mode: AM_ATTACK"), 1);
  EXPECT_GE(CountConsoleLines("Riverside: the player's Life is"), 1);
  EXPECT_GE(CountConsoleLines("Attack roll = "), 1);
  EXPECT_GE(CountConsoleLines(": guard result = HIT!"), 1);
  EXPECT_EQ(CountConsoleLines("LUA: error in"), 0);
}

}  // namespace
