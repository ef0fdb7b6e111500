// The inventory in the running demo: Riverside's guard holds the sword his carried items gave
// him, and opening the supply chest through the level's script puts the chest's things into the
// player's backpack.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "DemoGameFixture.h"
#include "characters/BaseCharacterObject.h"
#include "characters/MovementModes.h"
#include "characters/WeaponObject.h"
#include "script/LuaSystem.h"
#include "world/templates/BaseTemplate.h"
#include "world/objects/ItemObject.h"
#include "world/manager/ObjectManager.h"

namespace {

class DemoInventory : public test_support::DemoGameFixture {
 protected:
  const char* FolderPrefix() const override { return "dunvarrow-inventory"; }
};

// Needs the level's player and guard, which come with the characters.
TEST_F(DemoInventory, TheGuardHoldsHisSwordAndTheChestsThingsReachThePlayer) {
  ASSERT_NE(gObjectManager, nullptr);
  CObjectManager& world = *gObjectManager;
  auto* guard = dynamic_cast<CBaseCharacterObject*>(world.FindObjectByName("guard"));
  auto* player = dynamic_cast<CBaseCharacterObject*>(world.FindObjectByName("player"));
  ASSERT_NE(guard, nullptr);
  ASSERT_NE(player, nullptr);

  auto* sword = dynamic_cast<CWeaponObject*>(guard->CurrentWeapon);
  ASSERT_NE(sword, nullptr);
  EXPECT_EQ(sword->belongsTo, guard);
  ASSERT_NE(sword->Template, nullptr);
  EXPECT_EQ(sword->Template->GetTemplateName(), "sword");
  EXPECT_EQ(sword->CarryPlace, 2) << "in the hand";
  EXPECT_EQ(CountConsoleLines("Riverside: the guard takes his sword in hand"), 1);

  float potions = 0;
  for (const char* name : {"chest_potion_1", "chest_potion_2"}) {
    auto* potion = dynamic_cast<CItemObject*>(world.FindObjectByName(name));
    ASSERT_NE(potion, nullptr);
    potions += potion->Item_count;
  }
  gLua.DoString("OpenSupplyChest()");
  EXPECT_EQ(CountConsoleLines("Riverside: 5 things from the supply chest go into the backpack"), 1);
  for (const char* name : {"chest_sword", "chest_crossbow", "chest_bolts", "chest_potion_1"}) {
    SCOPED_TRACE(name);
    auto* item = dynamic_cast<CItemObject*>(world.FindObjectByName(name));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->belongsTo, player);
    EXPECT_TRUE(item->flags & CItemObject::FLAG_CARRIED);
    EXPECT_EQ(item->CarryPlace, 1) << "in the backpack";
  }
  // The second potion stacked onto the first when both drew the same size.
  float carried = 0;
  for (CBaseObject* c = player->objfirst; c; c = c->next) {
    auto* item = dynamic_cast<CItemObject*>(c);
    if (item && item->Template && item->Template->GetTemplateName() == "potion")
      carried += item->Item_count;
  }
  EXPECT_FLOAT_EQ(carried, potions);
  EXPECT_EQ(CountConsoleLines("LUA: error in"), 0);
}

// The player's own controls: standing by the supply chest he picks up its first potion (command
// 1 with the potion targeted, no weapon in hand), then presses the chest under the cursor
// (command 2), whose script class opens it through the level's script.
TEST_F(DemoInventory, ThePlayerPicksUpAPotionAndPressesTheSupplyChestOpen) {
  ASSERT_NE(gObjectManager, nullptr);
  CObjectManager& world = *gObjectManager;
  auto* player = AsCharacter(world.PlayerCharacters.first);
  CBaseObject* chest = world.FindObjectByName("supply_chest");
  auto* potion = dynamic_cast<CItemObject*>(world.FindObjectByName("chest_potion_1"));
  ASSERT_TRUE(player && chest && potion);
  ASSERT_TRUE(chest->IsActivated()) << "a usable object";
  ASSERT_EQ(player->CurrentWeapon, nullptr);
  const auto runUntil = [&](const std::function<bool()>& done) {
    for (int i = 0; i < 200 && !done(); ++i) ASSERT_TRUE(RunMainLoopPass(&exitCode));
  };
  runUntil([&] { return player->CurrentMovementMode == MM_RUN; });

  world.SelectedItem = potion;
  player->ControlPlayerAction(1);
  EXPECT_EQ(player->CurrentMovementMode, MM_PICKUP_GROUND);
  runUntil([&] { return potion->belongsTo == player; });
  world.SelectedItem = nullptr;
  EXPECT_EQ(potion->belongsTo, player);
  EXPECT_EQ(CountConsoleLines("things from the supply chest"), 0) << "not opened by a pick-up";

  runUntil([&] { return player->CurrentMovementMode == MM_RUN; });
  world.HoveredObject = chest;
  world.HoveredStamp = world.Registry.GetStamp(chest);
  player->ControlPlayerAction(2);
  EXPECT_EQ(player->CurrentMovementMode, MM_PRESS);
  runUntil([&] { return CountConsoleLines("things from the supply chest go into") > 0; });
  world.HoveredObject = nullptr;
  EXPECT_EQ(CountConsoleLines("things from the supply chest go into the backpack"), 1);
  auto* sword = world.FindObjectByName("chest_sword");
  ASSERT_NE(sword, nullptr);
  EXPECT_EQ(sword->belongsTo, player);
  EXPECT_EQ(CountConsoleLines("LUA: error in"), 0);
}

}  // namespace
