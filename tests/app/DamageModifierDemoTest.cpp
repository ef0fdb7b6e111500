// Damage modifiers in the running demo: the player stepping into Riverside's torch basin catches
// fire for three seconds, which the level's script tells at its start and stop, and the fire
// drains his life by five a second.
#include <gtest/gtest.h>

#include "DemoGameFixture.h"
#include "characters/BaseCharacterObject.h"
#include "characters/DamageModifier.h"
#include "script/LuaSystem.h"
#include "world/manager/ObjectManager.h"

namespace {

class DamageModifierDemo : public test_support::DemoGameFixture {
 protected:
  const char* FolderPrefix() const override { return "dunvarrow-damage"; }
};

TEST_F(DamageModifierDemo, TheTorchBasinSetsThePlayerOnFireAndHisLifeDrains) {
  ASSERT_NE(gObjectManager, nullptr);
  auto* player = dynamic_cast<CBaseCharacterObject*>(gObjectManager->FindObjectByName("player"));
  CBaseObject* basin = gObjectManager->FindObjectByName("torch_basin");
  ASSERT_NE(player, nullptr);
  ASSERT_NE(basin, nullptr);
  ASSERT_NO_FATAL_FAILURE(RunFor(0.5));
  player->SetPlayerCharacter(true);
  // Nothing walks him there yet: the move is put in the basin's middle, where the test boxes are
  // asked.
  player->MoveToPosition(basin->Position, player->GroundMaterial, nullptr, 1);
  EXPECT_EQ(CountConsoleLines("Riverside: player steps into the torch basin"), 1);
  EXPECT_EQ(CountConsoleLines("Riverside: player's damage 3 starts, Life 30"), 1);
  const CDamageModifier& fire = *player->DamageModifiers[CDamageModifier::kFire];
  EXPECT_TRUE(fire.Active);
  EXPECT_EQ(player->DamageLook, CDamageModifier::LOOK_BURNING);
  // He steps out again: the fire burns on for its time.
  Vector out = basin->Position;
  out.z += 6;
  player->MoveToPosition(out, player->GroundMaterial, nullptr, 1);
  EXPECT_TRUE(fire.Active);
  ASSERT_NO_FATAL_FAILURE(RunFor(3.5));
  EXPECT_FALSE(fire.Active);
  EXPECT_EQ(player->DamageLook, 0);
  EXPECT_EQ(CountConsoleLines("Riverside: player's damage 3 stops"), 1);
  EXPECT_NEAR(gLua.GetObjectNumber(player, "Life"), 15, 1);
  EXPECT_EQ(CountConsoleLines("LUA: error in"), 0);
}

}  // namespace
