// The toll collector's frost shot, phantom guard and watch over his counter in the running demo:
// the shot locks the player in a crystal of ice, the summons brings a guard beside him for ten
// seconds, and a crossing of the line before his counter calls the guard up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "DemoGameFixture.h"
#include "characters/BaseCharacterObject.h"
#include "characters/DamageModifier.h"
#include "effects/IceCrystalElement.h"
#include "effects/LineOfSightElement.h"
#include "script/LuaSystem.h"
#include "world/manager/CombatEffect.h"
#include "world/manager/ObjectManager.h"
#include "world/templates/BaseTemplate.h"

namespace {

// The first ring of the phantom's places lies 20 units from the collector; a fallback to an outer
// ring would put the guard 40 to 200 units away.
constexpr float kBeside = 20.5f;

class TollCollectorFrostDemo : public test_support::DemoGameFixture {
 protected:
  const char* FolderPrefix() const override { return "dunvarrow-tollhouse-frost"; }
  void GoToTheTollHouse() {
    ASSERT_NO_FATAL_FAILURE(DemoGameFixture::GoToTheTollHouse());
    Player = dynamic_cast<CBaseCharacterObject*>(gObjectManager->FindObjectByName("player"));
    Collector = gObjectManager->FindObjectByName("toll_collector");
    ASSERT_NE(Player, nullptr);
    ASSERT_NE(Collector, nullptr);
  }
  // The characters of the guard's template standing within the distance of the collector.
  int GuardsBesideTheCollector(float distance) const {
    int n = 0;
    for (CListedCharacter* c = gObjectManager->Characters.first; c; c = c->CharactersNode.next) {
      auto* character = dynamic_cast<CBaseCharacterObject*>(c);
      if (!character || !character->Template || std::string(character->Template->Name) != "Guard") continue;
      n += CBaseObject::distance(character, Collector) < distance;
    }
    return n;
  }
  CBaseCharacterObject* Player = nullptr;
  CBaseObject* Collector = nullptr;
};

TEST_F(TollCollectorFrostDemo, TheFrostShotLocksThePlayerInIce) {
  ASSERT_NO_FATAL_FAILURE(GoToTheTollHouse());
  gLua.DoString("gObjectManager:FindObjectByName('toll_collector'):CastSpell('frost')");
  ASSERT_NO_FATAL_FAILURE(RunFor(0.3));
  EXPECT_EQ(CountConsoleLines("tollhouse: player is frozen for 6 s"), 1);
  CDamageModifier* freeze = Player->DamageModifiers[CDamageModifier::kFreeze];
  ASSERT_NE(freeze, nullptr);
  EXPECT_TRUE(freeze->Active);
  EXPECT_TRUE(Player->Paralyzed);
  CIceCrystalElement* ice = nullptr;
  for (CEffectElement* element : freeze->Elements)
    if (auto* crystal = dynamic_cast<CIceCrystalElement*>(element)) ice = crystal;
  ASSERT_NE(ice, nullptr);
  EXPECT_EQ(ice->pointCount, 96);
  EXPECT_NEAR(ice->where[3].x, Player->locationMatrix[3].x, 1e-3);
  EXPECT_NE(ice->texture, 0) << "cristal.tga is in the demo's textures";
  ASSERT_NO_FATAL_FAILURE(RunFor(6.5));
  EXPECT_FALSE(freeze->Active);
  EXPECT_FALSE(Player->Paralyzed);
}

TEST_F(TollCollectorFrostDemo, APhantomGuardStandsForTenSeconds) {
  ASSERT_NO_FATAL_FAILURE(GoToTheTollHouse());
  EXPECT_EQ(GuardsBesideTheCollector(kBeside), 0);
  gLua.DoString("gObjectManager:FindObjectByName('toll_collector'):SummonPhantomGuard()");
  ASSERT_NO_FATAL_FAILURE(RunFor(0.5));
  EXPECT_EQ(CountConsoleLines("tollhouse: the toll_collector summons a phantom guard"), 1);
  EXPECT_EQ(GuardsBesideTheCollector(kBeside), 1);
  // He stands on the hall's floor as the collector does, not a cell above it.
  for (CListedCharacter* c = gObjectManager->Characters.first; c; c = c->CharactersNode.next) {
    auto* guard = dynamic_cast<CBaseCharacterObject*>(c);
    if (guard && guard != Collector && guard != Player) {
      EXPECT_NEAR(guard->Position.y, Collector->GetPosition().y, 0.05) << guard->Name;
    }
  }
  // One at a time: a second call while he stands calls up none.
  gLua.DoString("gObjectManager:FindObjectByName('toll_collector'):SummonPhantomGuard()");
  ASSERT_NO_FATAL_FAILURE(RunFor(0.5));
  EXPECT_EQ(GuardsBesideTheCollector(kBeside), 1);
  ASSERT_NO_FATAL_FAILURE(RunFor(10));
  EXPECT_EQ(GuardsBesideTheCollector(kBeside), 0) << "the phantom is gone after its ten seconds";
}

TEST_F(TollCollectorFrostDemo, HisWatchLiesBeforeTheCounterAndACrossingCallsUpTheGuard) {
  ASSERT_NO_FATAL_FAILURE(GoToTheTollHouse());
  CLineOfSightElement* watch = nullptr;
  for (CCombatEffect* e = gObjectManager->Effects.first; e; e = e->EffectsNode.next)
    for (CEffectElement* element : e->Elements)
      if (auto* line = dynamic_cast<CLineOfSightElement*>(element))
        if (e->GetSource() == Collector) watch = line;
  ASSERT_NE(watch, nullptr);
  CVector3 from, to;
  watch->LineEnds(from, to);
  // Across the hall, between the counter and the door, at the height of a body's middle: the
  // demo's humans are under 1.5 units tall, and a line above their heads would see nobody.
  EXPECT_NEAR(from.y, 1, 0.05);
  EXPECT_NEAR(from.z, 5012, 0.01);
  EXPECT_NEAR(to.z, 5012, 0.01);
  EXPECT_LT(std::min(from.x, to.x), 5005);
  EXPECT_GT(std::max(from.x, to.x), 5030);
  // What the line meets comes to him as a crossing.
  watch->See(Collector, Player);
  watch->See(Collector, Player);
  ASSERT_NO_FATAL_FAILURE(RunFor(0.3));
  EXPECT_EQ(CountConsoleLines("tollhouse: the toll_collector sees someone cross before his counter"),
            1);
  EXPECT_EQ(GuardsBesideTheCollector(kBeside), 1);
}

// The hall's floor lies on a boundary of the free-space map's cells: whoever stands on it takes
// the cell above and is not lifted a cell to fit.
TEST_F(TollCollectorFrostDemo, TheHallsCharactersStandOnItsFloor) {
  ASSERT_NO_FATAL_FAILURE(GoToTheTollHouse());
  ASSERT_NO_FATAL_FAILURE(RunFor(0.3));
  for (CBaseObject* c : {static_cast<CBaseObject*>(Player), Collector}) {
    auto* character = dynamic_cast<CBaseCharacterObject*>(c);
    ASSERT_NE(character, nullptr);
    EXPECT_NEAR(character->Position.y, 0, 0.05) << character->Name;
    EXPECT_NEAR(character->Position.y + character->DrawOffsetY, 0, 0.05) << character->Name;
  }
}

TEST_F(TollCollectorFrostDemo, ThePlayerWalkingThroughHisWatchIsSeen) {
  ASSERT_NO_FATAL_FAILURE(GoToTheTollHouse());
  ASSERT_NO_FATAL_FAILURE(RunFor(0.3));
  EXPECT_EQ(CountConsoleLines("tollhouse: the toll_collector sees someone cross before his counter"),
            0);
  // Onto the line before the counter, then back towards the door.
  Player->TeleportV(Vector(5022, Player->Position.y, 5012, 1), Player->Rotation, 0);
  ASSERT_NO_FATAL_FAILURE(RunFor(0.3));
  EXPECT_EQ(CountConsoleLines("tollhouse: the toll_collector sees someone cross before his counter"),
            1);
  Player->TeleportV(Vector(5022, Player->Position.y, 5006, 1), Player->Rotation, 0);
  ASSERT_NO_FATAL_FAILURE(RunFor(0.3));
  EXPECT_EQ(CountConsoleLines("tollhouse: the toll_collector sees someone cross before his counter"),
            1) << "standing off the line raises no second crossing";
}

}  // namespace
