// Characters in a saved game of the running demo: Riverside saved while the guard strikes at the
// poisoned player, who holds the crossbow loaded from his bolts, and loaded back.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <cmath>
#include <string>
#include <vector>

#include "DemoGameFixture.h"
#include "characters/BaseCharacterObject.h"
#include "characters/DamageModifier.h"
#include "characters/MovementModes.h"
#include "characters/WeaponModuleObject.h"
#include "characters/WeaponObject.h"
#include "script/LuaSystem.h"
#include "world/manager/ObjectManager.h"

namespace {

class CharacterSaveDemo : public test_support::DemoGameFixture {
 protected:
  const char* FolderPrefix() const override { return "dunvarrow-character-save"; }
  template <class T = CBaseCharacterObject>
  static T* Find(const char* name) {
    return dynamic_cast<T*>(gObjectManager->FindObjectByName(name));
  }
  // What a character carries, by name, in order.
  static std::vector<std::string> Inventory(CBaseObject* holder) {
    std::vector<std::string> names;
    for (CBaseObject* o = holder->objfirst; o; o = o->next)
      if (dynamic_cast<CItemObject*>(o)) names.push_back(o->Name);
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(CharacterSaveDemo, TheGuardStillStrikesAndTheCrossbowIsStillLoadedAfterALoad) {
  ASSERT_NE(gObjectManager, nullptr);
  CBaseCharacterObject* guard = Find("guard");
  CBaseCharacterObject* player = Find("player");
  auto* crossbow = Find<CWeaponObject>("chest_crossbow");
  auto* bolts = Find<CItemObject>("chest_bolts");
  ASSERT_NE(guard, nullptr);
  ASSERT_NE(player, nullptr);
  ASSERT_NE(crossbow, nullptr);
  ASSERT_NE(bolts, nullptr);
  ASSERT_NO_FATAL_FAILURE(RunFor(2.0));

  // The player steps up to the guard and strikes at him with the chest's sword; the guard
  // answers.
  const Vector& axis = guard->renderMatrix[2];
  const float across = std::sqrt(axis.x * axis.x + axis.z * axis.z);
  ASSERT_GT(across, 0);
  const Vector ahead(guard->Position.x + 6 * axis.x / across, guard->Position.y,
                     guard->Position.z + 6 * axis.z / across, 1);
  player->TeleportV(ahead, player->Rotation, 0);
  gLua.DoString("StrikeForThePlayer()");
  ASSERT_NO_FATAL_FAILURE(RunFor(0.25));
  ASSERT_EQ(CountConsoleLines("Riverside: the guard answers player's attack"), 1);
  player->SetPlayerCharacter(true);
  // Then he takes the crossbow and its bolts from the chest and holds it, loaded, and he is
  // poisoned, slowly, for a minute.
  ASSERT_TRUE(player->TakeItem(bolts, false, -1, nullptr));
  ASSERT_TRUE(player->TakeItem(crossbow, false, -1, nullptr));
  player->SetCurrentWeapon(crossbow);
  ASSERT_EQ(player->CurrentWeapon, crossbow);
  ASSERT_NE(crossbow->CurrentAmmo, nullptr);
  player->StartDamageEffect(CDamageModifier::kPoison, 0.01f, 60);
  for (int i = 0; i < 200 && guard->CurrentActionMode != AM_ATTACK; ++i)
    ASSERT_NO_FATAL_FAILURE(RunFor(0.02));
  ASSERT_EQ(guard->CurrentActionMode, AM_ATTACK);

  const int saved = crossbow->CurrentAmmo ? crossbow->CurrentAmmo->CurrentBullets : -1;
  const std::string loadedName = crossbow->CurrentAmmo ? crossbow->CurrentAmmo->Name : "";
  const std::vector<std::string> inventory = Inventory(player);
  const int32_t phase = guard->CurrentActionModePhase;
  const CGameTime attackEnd = guard->CurrentActionModeEndTime;
  gSceneLoader.SaveGame("guard-strikes", false);

  gSceneLoader.LoadGame("guard-strikes");
  ASSERT_NO_FATAL_FAILURE(Serve());
  guard = Find("guard");
  player = Find("player");
  ASSERT_NE(guard, nullptr);
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(guard->CurrentActionMode, AM_ATTACK);
  EXPECT_EQ(guard->CurrentActionModePhase, phase);
  EXPECT_EQ(guard->CurrentActionModeEndTime.Value, attackEnd.Value);
  auto* held = dynamic_cast<CWeaponObject*>(player->CurrentWeapon);
  ASSERT_NE(held, nullptr);
  EXPECT_STREQ(held->Name, "chest_crossbow");
  ASSERT_NE(held->CurrentAmmo, nullptr);
  EXPECT_EQ(held->CurrentAmmo->Name, loadedName);
  EXPECT_EQ(held->CurrentAmmo->CurrentBullets, saved);
  EXPECT_EQ(Inventory(player), inventory);
  EXPECT_TRUE(gObjectManager->IsOnPlayerCharactersList(player));
  EXPECT_TRUE(player->DamageModifiers[CDamageModifier::kPoison]->Active);
  EXPECT_EQ(CountConsoleLines("LUA: error in"), 0);
}

// The Toll House's save point a few steps from the arrival saves the game when the player steps
// into the column of light it plays: the light tells it once, though he stays. Nothing walks him
// there yet: he is put in the light's middle.
TEST_F(CharacterSaveDemo, TheTollHousesSavePointSavesTheGame) {
  // The player character goes along to the Toll House.
  CBaseCharacterObject* walker = Find("player");
  ASSERT_NE(walker, nullptr);
  walker->SetPlayerCharacter(true);
  gSceneLoader.SwitchLevel("tollhouse", "arrival", false);
  ASSERT_NO_FATAL_FAILURE(Serve());
  ASSERT_NO_FATAL_FAILURE(RunFor(0.5));
  CBaseCharacterObject* player = Find("player");
  CBaseObject* point = gObjectManager->FindObjectByName("save_point");
  ASSERT_NE(player, nullptr);
  ASSERT_NE(point, nullptr);
  const std::filesystem::path save = userFolder / "saves" / "savepoint" / "-(MAIN)-.savegame";
  EXPECT_FALSE(std::filesystem::exists(save)) << "the arrival lies outside it";
  ASSERT_NO_FATAL_FAILURE(RunFor(0.5));
  EXPECT_EQ(CountConsoleLines("save_point: the game is saved"), 0);
  player->TeleportV(point->Position, player->Rotation, 0);
  ASSERT_NO_FATAL_FAILURE(RunFor(1.0));
  ASSERT_NO_FATAL_FAILURE(Serve());
  EXPECT_EQ(CountConsoleLines("save_point: the game is saved"), 1);
  EXPECT_TRUE(std::filesystem::exists(save));
  EXPECT_EQ(CountConsoleLines("LUA: error in"), 0);
}

}  // namespace
