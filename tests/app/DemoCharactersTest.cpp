// Riverside's characters in the running game: the player, the ferryman and the guard stand where
// the level places them, with the roles their templates give, and the level names the guard's
// perception spheres in the log.
#include <gtest/gtest.h>

#include <cstring>

#include "DemoGameFixture.h"
#include "characters/BaseCharacterObject.h"
#include "characters/BaseCharacterTemplate.h"
#include "world/manager/ObjectManager.h"
#include "world/objects/TestBoxObject.h"

namespace {

// One start for both cases: the first only reads the characters and the log, the second, which
// runs no frame, steps the player through the dialog controller's box and back.
class DemoCharacters : public test_support::SharedDemoGameFixture {};

TEST_F(DemoCharacters, ThePlayerTheFerrymanAndTheGuardStandInRiverside) {
  ASSERT_NE(gObjectManager, nullptr);
  CObjectManager& world = *gObjectManager;
  auto* player = dynamic_cast<CBaseCharacterObject*>(world.FindObjectByName("player"));
  // The ferryman's character draws him: it is the one object of his name.
  CBaseCharacterObject* ferryman = nullptr;
  for (CBaseCharacterObject* c = AsCharacter(world.Characters.first); c;
       c = AsCharacter(c->CharactersNode.next))
    if (std::strcmp(c->Name, "ferryman") == 0) ferryman = c;
  auto* guard = dynamic_cast<CBaseCharacterObject*>(world.FindObjectByName("guard"));
  ASSERT_NE(player, nullptr);
  ASSERT_NE(ferryman, nullptr);
  ASSERT_NE(guard, nullptr);
  EXPECT_EQ(world.FindObjectByName("ferryman"), ferryman) << "no mesh object left at his place";
  for (CBaseCharacterObject* c : {player, ferryman, guard}) {
    SCOPED_TRACE(c->Name);
    EXPECT_TRUE(world.IsOnCharactersList(c));
    ASSERT_NE(dynamic_cast<CBaseCharacterTemplate*>(c->Template), nullptr);
    EXPECT_TRUE(c->DialogOwnerEnabled) << "a new game's start";
    // The guard's script turns him towards the gate as the level begins.
    if (c != guard) { EXPECT_TRUE(c->AtRest) << "a new game's start"; }
  }
  // The player's character is the player character from the start: the level is played, with the
  // camera behind him, not flown.
  EXPECT_EQ(world.PlayerCharacters.first, player);
  EXPECT_STREQ(player->Template->Name, "Player");
  EXPECT_TRUE(guard->TestClass("NPC"));
  EXPECT_FALSE(world.IsOnPlayerCharactersList(guard));
  EXPECT_TRUE(static_cast<CBaseCharacterTemplate*>(guard->Template)->Send_movement_events);

  // The guard watches through two spheres that listen to the player; the ferryman through one.
  for (int i = 0; i < 2; ++i) {
    ASSERT_NE(guard->ActionSpheres[i], nullptr) << i;
    EXPECT_EQ(guard->ActionSpheres[i]->Check_for_player_only, 1);
    EXPECT_TRUE(world.IsOnMoveableTestBoxesList(guard->ActionSpheres[i]));
  }
  EXPECT_EQ(ferryman->ActionSpheres[0], nullptr);
  EXPECT_NE(ferryman->ActionSpheres[1], nullptr);
  EXPECT_EQ(CountConsoleLines(
                "Riverside: the guard watches through SYS:TSHEAR:0:guard, SYS:TSHEAR:1:guard"),
            1);
}

// The dialog controller is a trigger box only to hear the dialogs' events: the player walking
// through it (it stands between him and the river) is no script error.
TEST_F(DemoCharacters, ThePlayerStepsThroughTheDialogControllersBoxQuietly) {
  ASSERT_NE(gObjectManager, nullptr);
  auto* player =
      dynamic_cast<CBaseCharacterObject*>(gObjectManager->FindObjectByName("player"));
  CBaseObject* controller = gObjectManager->FindObjectByName("dialog_controller");
  ASSERT_NE(player, nullptr);
  ASSERT_NE(controller, nullptr);
  const Vector start = player->Position;
  player->MoveToPosition(controller->Position, player->GroundMaterial, nullptr, 1);
  player->MoveToPosition(start, player->GroundMaterial, nullptr, 1);
  EXPECT_EQ(CountConsoleLines("LUA: error in"), 0);
}

}  // namespace
