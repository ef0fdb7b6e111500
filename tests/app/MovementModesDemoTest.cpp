// The movement modes in the running demo: Riverside's guard turns on the spot to face the gate at
// the start of the level, and says so once the turn is over; a character the script kills plays
// its death.
#include <gtest/gtest.h>

#include <cmath>

#include "DemoGameFixture.h"
#include "characters/BaseCharacterObject.h"
#include "characters/MovementModes.h"
#include "mesh/animation/AnimationDefinition.h"
#include "script/LuaSystem.h"
#include "world/manager/ObjectManager.h"

namespace {

class MovementModesDemo : public test_support::DemoGameFixture {
 protected:
  const char* FolderPrefix() const override { return "dunvarrow-movement"; }
  // Runs the game for the seconds of game time.
};

// Needs the guard of the character templates and the characters' frame update, which call the
// movement step each frame.
TEST_F(MovementModesDemo, TheGuardTurnsToTheGateAndAKilledCharacterPlaysDeath) {
  ASSERT_NE(gObjectManager, nullptr);
  auto* guard = dynamic_cast<CBaseCharacterObject*>(gObjectManager->FindObjectByName("guard"));
  ASSERT_NE(guard, nullptr);
  CBaseObject* gate = gObjectManager->FindObjectByName("gate_trigger");
  ASSERT_NE(gate, nullptr);
  EXPECT_EQ(CountConsoleLines("Riverside: the guard turns towards the gate"), 1);
  ASSERT_NO_FATAL_FAILURE(RunFor(2.0));
  EXPECT_EQ(CountConsoleLines("Riverside: the guard faces the gate"), 1);
  EXPECT_EQ(guard->CurrentMovementMode, MM_RUN);
  // He faces the gate: its direction from him and his heading agree.
  const Vector& from = guard->Position;
  const Vector& to = gate->Position;
  const double want = std::atan2(to.x - from.x, to.z - from.z) * 180.0 / M_PI;
  const double turned = std::remainder(guard->GetRotation().y - want, 360.0);
  EXPECT_NEAR(turned, 0.0, 0.5);

  gLua.DoString("KillCharacter(gObjectManager:FindObjectByName('guard'))");
  EXPECT_EQ(CountConsoleLines("Riverside: guard dies"), 1);
  EXPECT_TRUE(guard->Dead);
  EXPECT_EQ(guard->CurrentMovementMode, MM_DEAD);
  EXPECT_EQ(guard->ChannelRecords[0].Animation, CategA_Death);
  CAnimationDefinition* death = MeshDefinition(*guard, guard->channels[0].slot);
  ASSERT_NE(death, nullptr);
  EXPECT_EQ(death->name, "death");
  EXPECT_EQ(CountConsoleLines("LUA: error in"), 0);
}

}  // namespace
