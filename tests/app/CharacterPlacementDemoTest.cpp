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

  // Both are put down over the deck side by side and stand there: the player, a player
  // character, falls onto it; the ferryman stands on the floor of the cell above it. Nobody puts
  // them on the deck: the movement step finds it under them and makes riders of them.
  const CBoundingBox box = deck->worldBox;
  const Vector centre = deck->renderMatrix[3];
  const float kPlayerOffset = -4.5f, kFerrymanOffset = 5.5f;
  player->TeleportV(Vector(centre.x + kPlayerOffset, box.max.y + 1, centre.z, 1),
                    Vector(0, 0, 0, 1), 0);
  ferryman->TeleportV(Vector(centre.x + kFerrymanOffset, box.max.y + 1, centre.z + 1, 1),
                      Vector(0, 0, 0, 1), 0);
  for (int i = 0; i < 20; i++) ASSERT_TRUE(RunMainLoopPass(&exitCode));
  EXPECT_EQ(player->Platform, deck);
  EXPECT_EQ(ferryman->Platform, deck);
  EXPECT_EQ(CountConsoleLines("add to platform @"), 2);
  ASSERT_EQ(deck->riders.size(), 2u);
  EXPECT_TRUE(player->OnGround);
  EXPECT_NEAR(player->Position.y, 0.4f, 0.05f) << "on the deck's planks";
  const float playerAt = player->Position.x - centre.x;
  const float ferrymanAt = std::hypot(ferryman->Position.x - centre.x,
                                      ferryman->Position.z - centre.z);

  const int rescues = CountConsoleLines("Rescue from bad lock attempt");
  gLua.DoString("FerryAcross(200)");
  EXPECT_EQ(CountConsoleLines("Riverside: the ferry casts off"), 1);
  const char* landed = "global.lua: ferry_raft_deck lands at ferry_landing";
  for (int i = 0; i < 400 && CountConsoleLines(landed) == 0; i++) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(RunMainLoopPass(&exitCode));
  }
  ASSERT_EQ(CountConsoleLines(landed), 1);
  // The deck went from its start to the landing and its riders moved with it: each still stands
  // as far from its middle, across the river, and nobody had to be rescued from it on the way.
  const Vector end = deck->renderMatrix[3];
  const struct {
    CBaseCharacterObject* rider;
    float distance;
  } riders[] = {{player, std::fabs(playerAt)}, {ferryman, ferrymanAt}};
  for (const auto& r : riders) {
    SCOPED_TRACE(r.rider->Name);
    const float dx = r.rider->Position.x - end.x, dz = r.rider->Position.z - end.z;
    EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), r.distance, 0.1f);
    EXPECT_LT(r.rider->Position.x, 3940) << "across the river";
    EXPECT_EQ(r.rider->Platform, deck);
  }
  EXPECT_EQ(CountConsoleLines("Rescue from bad lock attempt"), rescues) << "nobody was rescued";
  EXPECT_NEAR(end.x, landing->renderMatrix[3].x, 1.0f);

  // Under the river's surface, deeper than three quarters of his height.
  const float x = 3955, z = 4040;
  const float water = gObjectManager->Terrain->GetWaterLevel(Vector(x, 0, z, 1));
  ASSERT_GT(water, -FLT_MAX) << "the river";
  // The start's settling step lifts the characters out of the ground cells they were put in;
  // the teleport must need no rescue of its own.
  const int drowningRescues = CountConsoleLines("Rescue from bad lock");
  player->TeleportV(Vector(x, water - 4.5f, z, 1), Vector(0, 0, 0, 1), 1);
  EXPECT_TRUE(player->DamageModifiers[1]->Active);
  EXPECT_EQ(player->DamageModifiers[1]->Value, 50);
  EXPECT_EQ(CountConsoleLines("Rescue from bad lock"), drowningRescues);
  EXPECT_EQ(CountConsoleLines("LUA: error in"), 0);
}

}  // namespace
