// Placing characters: the bookkeeping of a move (events, terrain blocks, platform riders,
// perception), ground snapping with the fall timer, water, the push between overlapping
// characters, the status text, and the start tile.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "characters/CharacterPlacementFixture.h"
#include "properties/SceneMainFeel.h"
#include "terrain/Terrain.h"

namespace {

using test_support::CPlacedCharacter;
using test_support::Seconds;
using test_support::gCharacterCalls;
using test_support::gLife;

class CharacterPlacementTest : public test_support::CharacterPlacementFixture {
 protected:
  bool ListedIn(const CBaseCharacterObject* c, float x, float z) {
    sTerrainBlockSlot* slot = World.TerrainHolder->GetBlockSlotAt(Vector(x, 0, z, 1));
    for (CBaseCharacterObject* o = slot ? slot->FirstCharacter : nullptr; o;
         o = o->TerrainSlotLink.Next)
      if (o == c) return true;
    return false;
  }
  int Count(const std::vector<std::string>& lines, const std::string& prefix) {
    int n = 0;
    for (const std::string& line : lines) n += line.rfind(prefix, 0) == 0;
    return n;
  }
};

TEST_F(CharacterPlacementTest, AMoveRaisesItsEventOncePerRunAndFilesTheCharacterInItsBlock) {
  Characters.Send_movement_events = 1;
  CPlacedCharacter* guard = Stand("guard", 4002.5f, 0.01f, 4002.5f);
  EXPECT_EQ(gLife, std::vector<std::string>{"starts"});
  EXPECT_TRUE(ListedIn(guard, 4002.5f, 4002.5f));
  gLife.clear();

  // The same place without the forcing bit, or a place that is not a number, changes nothing.
  guard->Moving = false;
  guard->MoveToPosition(guard->Position, 0, nullptr, 0);
  guard->MoveToPosition(Vector(NAN, 0, 4002.5f, 1), 0, nullptr, 1);
  guard->MoveToPosition(Vector(4002.5f, 0, INFINITY - INFINITY, 1), 0, nullptr, 1);
  EXPECT_TRUE(gLife.empty());
  EXPECT_FALSE(guard->Moving);
  EXPECT_EQ(guard->Position.x, 4002.5f);

  // A run of moves starts once; a run after the character stopped starts again.
  guard->MoveToPosition(Vector(4010, 0.01f, 4002.5f, 1), 0, nullptr, 0);
  guard->MoveToPosition(Vector(4020, 0.01f, 4002.5f, 1), 0, nullptr, 0);
  EXPECT_EQ(gLife, std::vector<std::string>{"starts"});
  EXPECT_EQ(guard->PreviousPosition.x, 4010);
  guard->Moving = false;
  guard->MoveToPosition(Vector(4030, 0.01f, 4002.5f, 1), 0, nullptr, 0);
  EXPECT_EQ(gLife.size(), 2u);

  // Over the block edge at x 4160 the character changes lists.
  guard->MoveToPosition(Vector(4162, 0.01f, 4002.5f, 1), 0, nullptr, 0);
  EXPECT_FALSE(ListedIn(guard, 4030, 4002.5f));
  EXPECT_TRUE(ListedIn(guard, 4162, 4002.5f));
  Characters.Send_movement_events = 0;
  guard->Moving = false;
  guard->MoveToPosition(Vector(4150, 0.01f, 4002.5f, 1), 0, nullptr, 0);
  EXPECT_EQ(gLife.size(), 2u) << "no events without Send_movement_events";
  EXPECT_TRUE(ListedIn(guard, 4150, 4002.5f));
}

TEST_F(CharacterPlacementTest, PerceptionFollowsTheMovesOfPlayersAndOthers) {
  CPlacedCharacter* guard = Stand("guard", 4002.5f, 0.01f, 4002.5f);
  EXPECT_TRUE(gCharacterCalls.empty()) << "no player yet: nobody to see";
  CPlacedCharacter* hero = Stand("hero", 4040, 0.01f, 4040, true);
  gCharacterCalls.clear();
  guard->MoveToPosition(Vector(4005, 0.01f, 4002.5f, 1), 0, nullptr, 0);
  hero->MoveToPosition(Vector(4045, 0.01f, 4040, 1), 0, nullptr, 0);
  hero->Paralyzed = true;
  hero->MoveToPosition(Vector(4050, 0.01f, 4040, 1), 0, nullptr, 0);
  EXPECT_EQ(gCharacterCalls, (std::vector<std::string>{"guard looks", "guard looks"}));
}

TEST_F(CharacterPlacementTest, PlatformRidersAreLoggedWhenTheyComeAndGo) {
  test_support::CTestMeshTemplate& raftT = Keep(new test_support::CTestMeshTemplate("Raft"));
  raftT.Is_platform = 1;
  raftT.Has_dynamic_collisions = 1;
  auto* raft = static_cast<CMeshObject*>(Spawn(raftT, "raft"));
  CPlacedCharacter* hero = Stand("hero", 4002.5f, 0.01f, 4002.5f, true);
  Lines();
  hero->MoveToPosition(Vector(4005, 0.01f, 4002.5f, 1), 0, raft, 0);
  hero->MoveToPosition(Vector(4006, 0.01f, 4002.5f, 1), 0, raft, 0);
  std::vector<std::string> lines = Lines();
  EXPECT_EQ(Count(lines, "add to platform @ 10.0"), 1);
  EXPECT_EQ(Count(lines, "remove from platform"), 0);
  EXPECT_EQ(raft->riders, std::vector<CBaseObject*>{hero});
  EXPECT_EQ(hero->Platform, raft);
  hero->MoveToPosition(Vector(4010, 0.01f, 4002.5f, 1), 0, nullptr, 0);
  lines = Lines();
  EXPECT_EQ(Count(lines, "remove from platform @ 10.0"), 1);
  EXPECT_TRUE(raft->riders.empty());
  EXPECT_EQ(hero->Platform, nullptr);
}

// Ten units above the ground a player is out of the snap's reach (5) and his fall timer runs;
// another character is within reach (20) and is drawn down onto the ground.
TEST_F(CharacterPlacementTest, TheGroundHoldsOthersFartherDownThanPlayers) {
  CPlacedCharacter* hero = Stand("hero", 4002.5f, 0.01f, 4002.5f, true);
  CPlacedCharacter* guard = Stand("guard", 4042.5f, 0.01f, 4042.5f);
  EXPECT_NEAR(hero->DrawOffsetY, -0.01f, 1e-4f);
  EXPECT_NEAR(hero->CurrentMatrix.m[13], 0, 1e-4f);

  for (CPlacedCharacter* c : {hero, guard}) {
    c->OnGround = false;
    c->GroundSnap = true;
    c->MoveToPosition(Vector(c->Position.x, 10, c->Position.z, 1), 7, nullptr, 0);
  }
  EXPECT_TRUE(hero->FallPending);
  EXPECT_EQ(hero->FallTime.Value, (Seconds(10) + Seconds(Globals.Time_to_enter_fall_mode)).Value);
  EXPECT_EQ(hero->GroundMaterial, 7) << "snapping, not airborne";
  EXPECT_FALSE(guard->FallPending);
  EXPECT_FLOAT_EQ(guard->DrawOffsetY, -10);
  EXPECT_FLOAT_EQ(guard->CurrentMatrix.m[13], 0);
  EXPECT_EQ(guard->GroundMaterial, 0) << "the ground's material";

  // The timer is armed once: a second move while pending keeps it.
  Now(11);
  hero->MoveToPosition(Vector(hero->Position.x, 11, hero->Position.z, 1), 0, nullptr, 0);
  EXPECT_EQ(hero->FallTime.Value, (Seconds(10) + Seconds(Globals.Time_to_enter_fall_mode)).Value);
  hero->CurrentMovementMode = MM_RUN;
  hero->PlayMovement();
  EXPECT_EQ(hero->CurrentMovementMode, MM_FALL);

  // Not held on the ground and not on it: airborne.
  guard->GroundSnap = false;
  guard->MoveToPosition(Vector(guard->Position.x, 12, guard->Position.z, 1), 0, nullptr, 0);
  EXPECT_EQ(guard->GroundMaterial, 255);
  EXPECT_EQ(guard->DrawOffsetY, 0);
}

TEST_F(CharacterPlacementTest, DeepWaterDrownsAPlayerAndBurningWaterHurtsHim) {
  gLua.DoString("function Guard:ApplyDamageStd(text) Record(text) end");
  ASSERT_TRUE(World.TerrainHolder->CreateBlock(25, 25));
  // Water 16 units up over the cell at x and z 4000 to 4010.
  sTerrainCell& cell = World.TerrainHolder->GetBlock(25, 25)->Cell(0, 0);
  cell.SecondTexture = 4;
  cell.WaterLevel = 640;
  ASSERT_FLOAT_EQ(World.TerrainHolder->GetWaterLevel(Vector(4005, 0, 4005, 1)), 16);
  CPlacedCharacter* hero = Stand("hero", 4020, 0.01f, 4020, true);
  CDamageModifier* drowning = hero->DamageModifiers[1];
  Settings.Water_damage = 1;
  const struct {
    float x, y;
    bool drowns;
  } steps[] = {{4005, 0.01f, true},  // 16 above his feet, 20 high: over three quarters
               {4005, 4.5f, false},  // 11.5 above
               {4005, 0.5f, true},
               {4020, 0.01f, false}};
  for (const auto& s : steps) {
    hero->MoveToPosition(Vector(s.x, s.y, 4005, 1), 0, nullptr, 0);
    EXPECT_EQ(drowning->Active != 0, s.drowns) << s.x << " " << s.y;
  }
  hero->MoveToPosition(Vector(4005, 0.01f, 4005, 1), 0, nullptr, 0);
  EXPECT_EQ(drowning->Value, 50);
  EXPECT_NEAR(drowning->EndTime.TimeDifference(drowning->StartTime), 10000, 1e-3);
  CPlacedCharacter* guard = Stand("guard", 4007, 0.01f, 4007);
  EXPECT_FALSE(guard->DamageModifiers[1]->Active) << "water hurts only players";

  Settings.Water_damage = 2;
  hero->DamageModifiers[1]->Reset();
  gLife.clear();
  hero->MoveToPosition(Vector(4005, 14, 4005, 1), 0, nullptr, 0);  // 2 deep: 0.1 of his height
  hero->MoveToPosition(Vector(4005, 15.5f, 4005, 1), 0, nullptr, 0);  // 0.5 deep: too little
  hero->DamageModifiers[3]->Active = 1;
  hero->MoveToPosition(Vector(4005, 14, 4005, 1), 0, nullptr, 0);  // already burning
  EXPECT_EQ(gLife, std::vector<std::string>{"MovementFire"});
  EXPECT_FALSE(drowning->Active);
}

TEST_F(CharacterPlacementTest, OverlappingCharactersPushThePlayerApartAndTheStatusTextShows) {
  CPlacedCharacter* hero = Stand("hero", 4002.5f, 0.01f, 4002.5f, true);
  CPlacedCharacter* guard = Stand("guard", 4000, 0.01f, 4002.5f);
  CPlacedCharacter* sleeper = Stand("sleeper", 4040, 0.01f, 4040);
  hero->MoveToPosition(Vector(4003, 0.01f, 4002.5f, 1), 0, nullptr, 0);
  EXPECT_FLOAT_EQ(hero->AdditionalVelocity.x, 100);
  EXPECT_FLOAT_EQ(hero->AdditionalVelocity.z, 0);
  EXPECT_STREQ(gMovementDebugText, "Material = 000 S__. AbvGr = -0.01");

  // A dead character pushes nobody, and one at the very same place has no direction to push.
  hero->AdditionalVelocity = CVector3(0, 0, 0);
  guard->Dead = 1;
  sleeper->MoveToPosition(Vector(4040, 0.01f, 4040, 1), 0, nullptr, 1);
  hero->OnGround = true;
  hero->MoveToPosition(Vector(4040, 0.01f, 4040, 1), 0, nullptr, 0);
  EXPECT_EQ(hero->AdditionalVelocity.x, 0);
  EXPECT_EQ(hero->AdditionalVelocity.z, 0);
  EXPECT_STREQ(gMovementDebugText, "Material = 000 SG_. AbvGr = -0.01");
  hero->MoveToPosition(Vector(4040, 5.0f, 4040, 1), 0, nullptr, 0);
  EXPECT_FLOAT_EQ(hero->AdditionalVelocity.z, 0) << "a cell above still overlaps";
}

// The start tile inside a wall: raised five times, reported, dropped anyway; on a low wall the
// character ends standing on its top.
TEST_F(CharacterPlacementTest, TheStartTileClimbsOutOfWallsAndDropsToTheGround) {
  const struct {
    const char* name;
    int wallTop;  // the wall's highest cell
    int raises;
    bool reported;
    float y;
    bool valid;
  } cases[] = {
      {"in a low wall", 1025, 2, false, 10.01f, true},
      {"in a wall too high to leave", 1040, 5, true, 0.01f, false},
  };
  for (const auto& c : cases) {
    Build({test_support::kFlatGround, {795, 1024, 795, 805, c.wallTop, 805}});
    CPlacedCharacter* guard = Stand(c.name, 4002.5f, 0.01f, 4002.5f);
    gCharacterCalls.clear();
    Lines();
    const bool valid = guard->SetStartingTile();
    EXPECT_EQ(valid, c.valid) << c.name;
    EXPECT_NEAR(guard->Position.y, c.y, 1e-3f) << c.name;
    std::vector<std::string> expected(size_t(c.raises), std::string(c.name) + " placed");
    expected.push_back(std::string(c.name) + " placed");  // the drop
    expected.push_back("settle");
    EXPECT_EQ(gCharacterCalls, expected) << c.name;
    EXPECT_EQ(Count(Lines(), "Character " + std::string(c.name) + " has invalid starting position. "),
              c.reported ? 1 : 0)
        << c.name;
    EXPECT_TRUE(guard->AtRest);
    EXPECT_EQ(guard->StartPosition.y, 0.01f) << c.name;
    Manager->RemoveObjectFromCharactersList(guard);
  }
}

}  // namespace
