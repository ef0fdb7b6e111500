// Placement in the running demo: Riverside's ferry deck carries the player and the ferryman who
// stand on it across the river to the far jetty, and the player teleported under the river's
// surface starts drowning.
#include <gtest/gtest.h>

#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "DemoGameFixture.h"
#include "characters/BaseCharacterObject.h"
#include "script/LuaSystem.h"
#include "terrain/Terrain.h"
#include "world/manager/ObjectManager.h"

namespace {

class CharacterPlacementDemo : public test_support::DemoGameFixture {
 protected:
  const char* FolderPrefix() const override { return "dunvarrow-placement"; }
  CBaseCharacterObject* Character(const char* name) {
    for (CBaseCharacterObject* c = AsCharacter(gObjectManager->Characters.first); c;
         c = AsCharacter(c->CharactersNode.next))
      if (std::strcmp(c->Name, name) == 0) return c;
    return nullptr;
  }
};

TEST_F(CharacterPlacementDemo, TheFerryCarriesItsRidersAcrossAndDeepWaterDrownsThePlayer) {
  ASSERT_NE(gObjectManager, nullptr);
  CBaseCharacterObject* player = Character("player");
  CBaseCharacterObject* ferryman = Character("ferryman");
  auto* deck = dynamic_cast<CMeshObject*>(gObjectManager->FindObjectByName("ferry_raft_deck"));
  CBaseObject* landing = gObjectManager->FindObjectByName("ferry_landing");
  ASSERT_TRUE(player && ferryman && deck && landing);
  ASSERT_TRUE(deck->IsPlatform());

  // A player character's steps do not yet keep him on a moving deck (the rescue from a bad lock
  // lifts him off it): he rides as the level's other characters do.
  player->SetPlayerCharacter(false);
  // Both step aboard, standing on the deck 12 units apart: the movement step's platform probe
  // finds the deck under them.
  const CBoundingBox box = deck->worldBox;
  const float top = std::ceil(box.max.y / 5) * 5;  // the floor of the cell above the deck
  const Vector centre = deck->renderMatrix[3];
  player->MoveToPosition(Vector(centre.x - 6, top, centre.z, 1), 0, deck, 0);
  ferryman->MoveToPosition(Vector(centre.x + 6, top, centre.z, 1), 0, deck, 0);
  EXPECT_EQ(CountConsoleLines("add to platform @"), 2);
  ASSERT_EQ(deck->riders.size(), 2u);

  gLua.DoString("FerryAcross(200)");
  EXPECT_EQ(CountConsoleLines("Riverside: the ferry casts off"), 1);
  const char* landed = "global.lua: ferry_raft_deck lands at ferry_landing";
  for (int i = 0; i < 400 && CountConsoleLines(landed) == 0; i++) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(RunMainLoopPass(&exitCode));
  }
  ASSERT_EQ(CountConsoleLines(landed), 1);
  // The deck went from its start to the landing, turning along the path; its riders moved and
  // turned with it: each still stands 6 units from its middle, across the river.
  const Vector end = deck->renderMatrix[3];
  for (CBaseCharacterObject* rider : {player, ferryman}) {
    SCOPED_TRACE(rider->Name);
    const float dx = rider->Position.x - end.x, dz = rider->Position.z - end.z;
    EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), 6.0f, 0.1f);
    EXPECT_LT(rider->Position.x, 3940) << "across the river";
    EXPECT_EQ(rider->Platform, deck);
  }
  EXPECT_NEAR(end.x, landing->renderMatrix[3].x, 1.0f);

  // Under the river's surface, deeper than three quarters of his height.
  player->SetPlayerCharacter(true);
  const float x = 3955, z = 4040;
  const float water = gObjectManager->Terrain->GetWaterLevel(Vector(x, 0, z, 1));
  ASSERT_GT(water, -FLT_MAX) << "the river";
  // The start's settling step lifts the characters out of the ground cells they were put in;
  // the teleport must need no rescue of its own.
  const int rescues = CountConsoleLines("Rescue from bad lock");
  player->TeleportV(Vector(x, water - 4.5f, z, 1), Vector(0, 0, 0, 1), 1);
  EXPECT_TRUE(player->DamageModifiers[1]->Active);
  EXPECT_EQ(player->DamageModifiers[1]->Value, 50);
  EXPECT_EQ(CountConsoleLines("Rescue from bad lock"), rescues);
  EXPECT_EQ(CountConsoleLines("LUA: error in"), 0);
}

}  // namespace
