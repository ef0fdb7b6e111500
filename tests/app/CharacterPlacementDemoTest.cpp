// Placement in the running demo: Riverside's ferry deck carries the player and the ferryman who
// stand on it across the river to the far jetty, and the player teleported under the river's
// surface starts drowning. Walking along Riverside's jetty, his footsteps are those of wood.
#include <gtest/gtest.h>

#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "DemoGameFixture.h"
#include "app/InputTestSupport.h"
#include "characters/BaseCharacterObject.h"
#include "properties/GameDebugFeel.h"
#include "render/Camera.h"
#include "script/LuaSystem.h"
#include "terrain/Terrain.h"
#include "world/manager/ObjectManager.h"
#include "world/objects/MeshObject.h"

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

// Riverside's jetty is of planks, their texture's ground material wood. The player running
// up and down it stands on wood, also where only the edge of his box rests on the planks, and his
// run's wood steps are heard. Where the sound goes to a wave file
// (DUNVARROW_FOOTSTEP_WAVE names it), the sound reaches it.
TEST_F(CharacterPlacementDemo, OnTheJettyHisFootstepsAreHeard) {
  CBaseCharacterObject* player = Character("player");
  auto* jetty = dynamic_cast<CMeshObject*>(gObjectManager->FindObjectByName("jetty"));
  ASSERT_TRUE(player && jetty && gGameDebugFeel && gMainCamera);
  EXPECT_EQ(jetty->GetTriangleGroundMaterial(0), 1) << "the planks' texture is wood";
  const int report = gGameDebugFeel->Report_played_sounds_in_sound_blocks_from_animations;
  gGameDebugFeel->Report_played_sounds_in_sound_blocks_from_animations = 1;
  // At the jetty's land end (it reaches 6 units either way of its middle along x), facing
  // along it towards the river (-x), the camera behind him.
  const Vector at = jetty->renderMatrix[3];
  player->TeleportV(Vector(at.x + 5, 1, at.z, 1), Vector(0, 90, 0, 1), 1);
  gMainCamera->camRotation[1] = 90;
  for (int i = 0; i < 10; i++) ASSERT_TRUE(RunMainLoopPass(&exitCode));
  const int wood = CountConsoleLines("Playing sound \"step_wood");
  // He runs up and down the planks, turning short of either end, until a wood step is heard.
  bool onPlanks = false;
  const auto heard = [&] { return CountConsoleLines("Playing sound \"step_wood") > wood; };
  test_support::InputWindow::Key(SDL_SCANCODE_W, true);
  for (int pass = 0; pass < 400 && !heard() && player->Position.y > 0.2f; ++pass) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(RunMainLoopPass(&exitCode));
    if (player->OnGround) onPlanks |= player->GroundMaterial == 1;
    if (player->Position.x < at.x - 3) gMainCamera->camRotation[1] = 270;
    if (player->Position.x > at.x + 3) gMainCamera->camRotation[1] = 90;
  }
  test_support::InputWindow::Key(SDL_SCANCODE_W, false);
  // The sound thread reports the keys it played a little later.
  for (int i = 0; i < 10; i++) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(RunMainLoopPass(&exitCode));
  }
  gGameDebugFeel->Report_played_sounds_in_sound_blocks_from_animations = report;
  EXPECT_GT(player->Position.y, 0.2f) << "he stayed on the jetty";
  EXPECT_TRUE(onPlanks) << "standing on the planks, he stands on wood";
  EXPECT_GE(CountConsoleLines("Playing sound \"step_wood") - wood, 1) << "his steps on the planks";
  const char* wave = std::getenv("DUNVARROW_FOOTSTEP_WAVE");
  if (!wave) return;
  // The wave output writes as it mixes: past its 44-byte header, some sample is not silent.
  std::ifstream file(wave, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 44u) << wave;
  size_t loud = 0;
  for (size_t i = 44; i + 1 < bytes.size(); i += 2) {
    const int16_t sample = int16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8);
    loud += sample > 64 || sample < -64;
  }
  EXPECT_GT(loud, 0u) << "the footsteps are heard";
}

// Riverside's ferryman, guard and player are set down on its level ground by the start of the
// game: each stands on it and is drawn where he stands, not a cell up and lowered back. Set down
// over the jetty, the ferryman is drawn on its planks.
TEST_F(CharacterPlacementDemo, TheCharactersSetDownOnTheGroundStandOnIt) {
  ASSERT_NE(gObjectManager, nullptr);
  CTerrain* terrain = gObjectManager->Terrain;
  ASSERT_NE(terrain, nullptr);
  for (const char* name : {"ferryman", "guard", "player"}) {
    SCOPED_TRACE(name);
    CBaseCharacterObject* c = Character(name);
    ASSERT_NE(c, nullptr);
    const float ground = terrain->GetHeightAt(c->Position.x, c->Position.z);
    EXPECT_TRUE(c->OnGround);
    EXPECT_NEAR(c->Position.y, ground, 0.25f);
    EXPECT_NEAR(c->Position.y + c->DrawOffsetY, ground, 0.25f) << "drawn on the ground";
    EXPECT_GT(c->DrawOffsetY, -0.25f);
  }
  CBaseCharacterObject* ferryman = Character("ferryman");
  auto* jetty = dynamic_cast<CMeshObject*>(gObjectManager->FindObjectByName("jetty"));
  ASSERT_NE(jetty, nullptr);
  const Vector at = jetty->renderMatrix[3];
  ferryman->TeleportV(Vector(at.x + 2, jetty->worldBox.max.y + 1, at.z, 1), Vector(0, 0, 0, 1),
                      0);
  for (int i = 0; i < 10; i++) ASSERT_TRUE(RunMainLoopPass(&exitCode));
  EXPECT_NEAR(ferryman->Position.y + ferryman->DrawOffsetY, jetty->worldBox.max.y, 0.1f);
}

}  // namespace
