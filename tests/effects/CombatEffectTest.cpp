// Attacks through their states, special effects started by name and by effect string, and the
// records' references to objects that die, are replaced or are saved and loaded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "characters/BaseCharacterObject.h"
#include "characters/MovementModes.h"
#include "mesh/animation/EventNames.h"
#include "effects/CombatEffect.h"
#include "properties/GameDebugFeel.h"
#include "properties/GlobalFeel.h"
#include "support/FakeCounter.h"
#include "support/FakeEffectElements.h"
#include "world/ItemFixture.h"
#include "world/SavedWorld.h"
#include "world/manager/CharacterHooks.h"
#include "world/manager/EffectElement.h"
#include "world/manager/ObjectManager.h"

namespace {

using test_support::CFakeElement;
using test_support::gElementCalls;
using test_support::gElementsAlive;
using test_support::gElementsMade;

// Drives attacks and special effects by hand through the manager's walk, with fake elements that
// record what is made and called. Records come off their lists either when a test deletes them or
// when the walk retires them, so a pointer may be used just until then.
class CombatEffectTest : public test_support::ItemFixture {
 protected:
  void SetUp() override {
    ItemFixture::SetUp();
    // The special effects string is shared by the whole program, so it is saved here and restored
    // in TearDown.
    SavedGlobals = gGlobalFeel->Special_effects;
    gGlobalFeel->Special_effects = "";
    gGameDebugFeel->Report_attack_results = 0;
    Hero = MakeCharacter("hero");
    Foe = MakeCharacter("foe");
    // The three items start at different moments: the untagged glow on the attack's first step,
    // the flash when it fires, the spark in phase 2.
    Crossbow.Effect_params = "#(glow)#AT(flash)#P2(spark)";
    Crossbow.Allow_shooting_without_target = 0;
    // Sets the frame time to the starting clock of 10 without moving it on.
    Frame(0);
  }
  void TearDown() override {
    gGameDebugFeel->Report_attack_results = 0;
    gGlobalFeel->Special_effects = SavedGlobals;
    ItemFixture::TearDown();
  }

  // Moves the game time on and runs the frame's walks over attacks and effects.
  void Frame(double seconds = 0.1) {
    Clock += seconds;
    // The frame time is set before the walk and to the same value, so an element that asks for the
    // time agrees with the one passed in.
    gTimedEventManager.SetFrameTime(test_support::Seconds(Clock));
    Manager->UpdateAttacksAndEffects(test_support::Seconds(Clock));
  }
  // Fills in the record directly instead of making a full attack, so no range, ammunition or sight
  // rule interferes. Without startedByScript it waits in state 1 until someone releases it.
  CCombatEffect* Attack(int startedByScript, CBaseObject* target) {
    auto* attack = new CCombatEffect;
    attack->SetSource(Hero);
    attack->SetTarget(target);
    attack->WeaponTemplate = &Crossbow;
    attack->StartedByScript = startedByScript;
    Manager->AddObjectToAttacksList(attack);
    return attack;
  }
  bool Made(const std::string& kind) const {
    // Looks for the kind with its colon at the start of the entry, so parameters are ignored and a
    // longer kind with the same beginning does not match.
    for (const std::string& made : gElementsMade)
      if (made.rfind(kind + ":", 0) == 0) return true;
    return false;
  }
  int Attacks() const {
    int n = 0;
    for (CCombatEffect* a = Manager->Attacks.first; a; a = a->AttacksNode.next) ++n;
    return n;
  }
  int Effects() const {
    int n = 0;
    for (CCombatEffect* e = Manager->Effects.first; e; e = e->EffectsNode.next) ++n;
    return n;
  }
  // A special effect the Effects list owns, as scripts start them.
  CSpecialEffect* StartOn(CBaseObject* object, const char* name) {
    object->StartSpecialEffect(name, 0, nullptr);
    // Relies on a new effect being appended at the end of the list, so call it with a name that
    // really starts something.
    return static_cast<CSpecialEffect*>(Manager->Effects.last);
  }

  test_support::FakeEffectKinds Kinds;
  double Clock = 10;
  CBaseCharacterObject* Hero = nullptr;
  CBaseCharacterObject* Foe = nullptr;
  std::string SavedGlobals;
};

// The states run from 1, waiting for release, through 2, ready to fire, to 3, fired. A script's
// attack is in state 2 after its first frame. One from an action mode stays in 1 however many
// frames pass, until the test plays the action and sets 2.
TEST_F(CombatEffectTest, AScriptAttackFiresTheFrameAfterItsCreationAModeAttackWhenReleased) {
  struct sCase {
    int startedByScript;
    int framesBeforeFiring;  // after the first
  };
  for (const sCase& c : {sCase{1, 0}, sCase{0, 3}}) {
    SCOPED_TRACE(c.startedByScript);
    gElementsMade.clear();
    CCombatEffect* attack = Attack(c.startedByScript, Foe);
    Frame();
    EXPECT_EQ(gElementsMade, std::vector<std::string>{"glow:"}) << "the untagged items start";
    EXPECT_EQ(attack->AttackState, c.startedByScript ? 2 : 1);
    for (int i = 0; i < c.framesBeforeFiring; ++i) Frame();
    EXPECT_FALSE(Made("flash")) << "not fired yet";
    if (!c.startedByScript) {
      EXPECT_EQ(attack->AttackState, 1) << "waits for the action's release";
      attack->AttackState = 2;
    }
    // Cleared so that the next comparison holds just what firing does: the glow already running is
    // told of the release, and the new flash is not.
    gElementCalls.clear();
    Frame();
    EXPECT_TRUE(Made("flash")) << "the AT items start as it fires";
    EXPECT_EQ(gElementCalls, std::vector<std::string>{"glow ReleaseAt"});
    EXPECT_EQ(attack->AttackState, 3);
    delete attack;
  }
  EXPECT_EQ(gElementsAlive, 0);
}

TEST_F(CombatEffectTest, AnAttackGoesTheFrameAfterItsLastElementEndedAndReportsItsResult) {
  gGameDebugFeel->Report_attack_results = 1;
  CCombatEffect* attack = Attack(1, Foe);
  // The result is set by hand, as the test needs a known text in the report.
  attack->Result = CCombatEffect::RESULT_ROLL_MISSED;
  Frame();
  Frame();
  ASSERT_EQ(attack->AttackState, 3);
  ASSERT_EQ(gElementsAlive, 2);
  // The glow lasts one second more, the flash two.
  attack->Elements[0]->StopAt(test_support::Seconds(Clock + 1));
  attack->Elements[1]->StopAt(test_support::Seconds(Clock + 2));
  Lines();
  Frame(1.5);
  EXPECT_EQ(gElementsAlive, 1);
  Frame(1);
  EXPECT_EQ(gElementsAlive, 0) << "the last element ended and was removed";
  EXPECT_EQ(Attacks(), 1) << "the record waits for the next frame";
  EXPECT_TRUE(Lines().empty());
  Frame();
  EXPECT_EQ(Attacks(), 0);
  char expected[128];
  // The line carries the time of the frame that removed the record, not of the one in which its
  // last element ended.
  std::snprintf(expected, sizeof expected, "%f: hero result = Roll Missed", Clock);
  EXPECT_EQ(Lines(), std::vector<std::string>{expected});
}

// A shot at nothing still passes to state 3, so the state alone does not tell whether the release
// items started.
TEST_F(CombatEffectTest, OnlyATargetOrShootingWithoutOneStartsTheReleaseItems) {
  struct sCase {
    bool target;
    int allowWithoutTarget;
    bool flash;
  };
  for (const sCase& c : {sCase{false, 0, false}, sCase{false, 1, true}, sCase{true, 0, true}}) {
    SCOPED_TRACE(testing::Message() << c.target << c.allowWithoutTarget);
    gElementsMade.clear();
    Crossbow.Allow_shooting_without_target = c.allowWithoutTarget;
    CCombatEffect* attack = Attack(1, c.target ? Foe : nullptr);
    Frame();
    Frame();
    EXPECT_EQ(Made("flash"), c.flash);
    EXPECT_EQ(attack->AttackState, 3);
    delete attack;
  }
}

TEST_F(CombatEffectTest, AbortingAnAttackFinishesItsPhaseBoundElementsAndPhasesStartTheirItems) {
  CCombatEffect* attack = Attack(1, Foe);
  Frame();
  Frame();
  ASSERT_EQ(attack->Elements.size(), 2u);
  // StartAttackPhase finds the attack through this pointer, which the hand-made record does not
  // set by itself.
  Hero->CurrentActionModeAttack = attack;
  Hero->StartAttackPhase(2);
  EXPECT_TRUE(Made("spark")) << "P2 items";
  EXPECT_EQ(std::count(gElementCalls.begin(), gElementCalls.end(), "glow phase 2"), 1);

  Hero->CurrentActionMode = AM_ATTACK;
  // Put back to 2 so that the movement interrupts an attack that counts as not yet fired. The
  // abort moves it to 3, which keeps it from firing later.
  attack->AttackState = 2;
  Hero->StartMovement(0, Vector(0, 0, 0, 0));
  EXPECT_EQ(attack->AttackState, 3);
  for (const CEffectElement* element : attack->Elements) {
    const auto* fake = static_cast<const CFakeElement*>(element);
    // The untagged glow and the P2 spark belong to the attack's phases; the flash flies on.
    EXPECT_EQ(element->state == CEffectElement::STATE_FINISHED, fake->Kind != "flash")
        << fake->Kind;
  }
  delete attack;
  EXPECT_EQ(Hero->CurrentActionModeAttack, nullptr) << "the character lets go of it";
}

// A plain name is looked up in the object's template string and in the global one, and both
// contribute, the template first. A name starting with # is read as an effect string itself: its
// FX items start whatever their case, and the BE item does not.
TEST_F(CombatEffectTest, SpecialEffectsStartTheirNamedItemsOrTheTaggedItemsOfAString) {
  Potion.Special_effects = "#Item-floater(glow)#Item-taken(no-commons)#other(x)";
  gGlobalFeel->Special_effects = "#Item-floater(halo)#Item-taken(flash)#Appear(y)";
  CItemObject* flask = MakeItem(Potion, "flask");
  struct sCase {
    const char* name;  // null: StartCommon 0
    std::vector<std::string> made;
  };
  const sCase cases[] = {
      {nullptr, {"glow:", "halo:"}},
      {"Item-taken", {}},  // the template's string keeps the common one out
      {"#FX(spark) size=2#fx(smoke)#BE(bolt)", {"spark: size=2", "smoke:"}},
      {"#FX", {}},
      {"#FX(unknown)", {}},
      {"Nothing-of-that-name", {}},
  };
  for (const sCase& c : cases) {
    SCOPED_TRACE(c.name ? c.name : "StartCommon");
    gElementsMade.clear();
    // The effect lives for one pass of the loop, and its destruction takes the elements with it,
    // which the count after the loop confirms.
    CSpecialEffect effect;
    if (c.name)
      effect.Start(flask, c.name, 5, 0, nullptr);
    else
      EXPECT_TRUE(effect.StartCommon(flask, CSpecialEffect::ITEM_FLOATER, 5, 0));
    EXPECT_EQ(gElementsMade, c.made);
    EXPECT_EQ(effect.Running, !c.made.empty());
    // The anchor carries what started; one that carries nothing went at once.
    EXPECT_EQ(effect.Elements.size(), c.made.empty() ? 0u : c.made.size() + 1);
    // An effect that started nothing is still on the list, so being listed does not mean that it
    // is running.
    EXPECT_TRUE(Manager->IsOnEffectsList(&effect));
  }
  EXPECT_EQ(gElementsAlive, 0);
  CSpecialEffect none;
  EXPECT_FALSE(none.StartCommon(flask, 4, 5, 0)) << "outside the table";
}

TEST_F(CombatEffectTest, ASpecialEffectRunsUntilItsElementsEndAndFollowsItsObject) {
  gGlobalFeel->Special_effects = "#Burn(fire)";
  CSpecialEffect* effect = StartOn(Foe, "Burn");
  ASSERT_TRUE(effect->Running);
  // Moving the object does not touch the effect. The next walk reads the new position.
  Foe->SetPosition(Vector(300, 0, 300));
  Foe->UpdateLocation();
  Frame();
  EXPECT_NEAR(effect->SourcePoint.x, 300, 50);
  EXPECT_NEAR(effect->TargetPoint.z, 300, 50);
  // What rides on the anchor is drawn where the object now is, not where it stood at the start
  // (an item's floater starts before the item is placed).
  Matrix anchor;
  // Row 3 of the matrix holds the translation, and it has to agree with the effect's updated
  // target point.
  effect->Elements[1]->GetAnchorMatrix(anchor);
  EXPECT_NEAR(anchor[3].x, effect->TargetPoint.x, 0.01f);
  EXPECT_NEAR(anchor[3].z, effect->TargetPoint.z, 0.01f);
  // An element that ends with an event of its object ends when the object sends it.
  ASSERT_EQ(effect->Elements.size(), 2u);
  CEffectElement* fire = effect->Elements[1];
  fire->endEvent = gEventNames.GetCode("DEATH");
  // Sent to a different object first, to show that the event's code alone does not end the
  // element.
  SendEventToObjectEffects(Hero, fire->endEvent);
  EXPECT_EQ(fire->endTime, CGameTime::MAX_TIME) << "another object's event";
  SendEventToObjectEffects(Foe, fire->endEvent);
  EXPECT_EQ(fire->endTime, test_support::Seconds(Clock));
  effect->Stop();
  EXPECT_FALSE(effect->Started);
  // The event and Stop both ended the fire, yet one StopAt call is expected between them.
  EXPECT_EQ(std::count(gElementCalls.begin(), gElementCalls.end(), "fire StopAt"), 1);
  // The anchor, which nothing stops from outside, ends the frame after what it carried.
  Frame();
  Frame();
  EXPECT_EQ(Effects(), 0) << "ended: the walk retired the record nobody keeps";
  EXPECT_EQ(gElementsAlive, 0);
}

TEST_F(CombatEffectTest, AReplacedCharacterTakesOverEveryReference) {
  gGlobalFeel->Special_effects = "#Burn(fire)";
  CCombatEffect* attack = Attack(1, Foe);
  Frame();
  CSpecialEffect* effect = StartOn(Foe, "Burn");
  CBaseCharacterObject* successor = MakeCharacter("successor");
  ASSERT_NE(gCharacterHooks.changeCharacter, nullptr);
  gElementCalls.clear();
  // Foe was the attack's target but both source and target of the burn, so the change has to reach
  // each role and leave Hero as the attacker.
  gCharacterHooks.changeCharacter(*Manager, Foe, successor, 0);
  EXPECT_EQ(attack->GetTarget(), successor);
  EXPECT_EQ(attack->GetSource(), Hero);
  EXPECT_EQ(effect->GetSource(), successor);
  EXPECT_EQ(effect->GetTarget(), successor);
  EXPECT_EQ(std::count(gElementCalls.begin(), gElementCalls.end(), "glow replaced"), 1);
  EXPECT_EQ(std::count(gElementCalls.begin(), gElementCalls.end(), "fire replaced"), 1);
  delete attack;
}

TEST_F(CombatEffectTest, ObjectsThatDieLeaveNoReferenceBehind) {
  gGlobalFeel->Special_effects = "#Burn(fire)";
  // The target of a running attack.
  CCombatEffect* attack = Attack(1, Foe);
  Frame();
  // A precise hit naming an object that is neither source nor target, and a script's clone of
  // one whose object dies before it is passed on.
  CItemObject* crate = MakeItem(Potion, "crate");
  CItemObject* barrel = MakeItem(Potion, "barrel");
  sPreciseHitWrp hit;
  hit.object.Set(crate);
  // The effect keeps its own PreciseHit, whose object reference has to be cleared when the crate
  // dies.
  Hero->StartSpecialEffect("Burn", 0, &hit);
  auto* onHero = static_cast<CSpecialEffect*>(Manager->Effects.last);
  auto* kept = new sPreciseHitWrp;
  kept->object.Set(barrel);
  gElementCalls.clear();
  Manager->DeleteObject(Foe);
  Manager->DeleteObject(crate);
  Manager->DeleteObject(barrel);
  EXPECT_EQ(attack->GetTarget(), nullptr);
  EXPECT_EQ(attack->GetSource(), Hero);
  // One call is expected for three deletions, since Foe was the one of them that the attack
  // referred to.
  EXPECT_EQ(std::count(gElementCalls.begin(), gElementCalls.end(), "glow removed"), 1);
  EXPECT_EQ(onHero->PreciseHit.object.Get(), nullptr);
  // The kept hit is passed on after the barrel's death, so its reference must already be null and
  // the new effect must take it over as null.
  Hero->StartSpecialEffect("Burn", 0, kept);
  EXPECT_EQ(static_cast<CSpecialEffect*>(Manager->Effects.last)->PreciseHit.object.Get(), nullptr);
  delete kept;
  Frame();
  Frame();
  EXPECT_EQ(attack->AttackState, 3);
  delete attack;
}

TEST_F(CombatEffectTest, AnAttackThatDestroysItsAttackerLeavesNoEffectOnIt) {
  gGlobalFeel->Special_effects = "#Burn(fire)";
  Crossbow.Effect_params = "#AT(destroy-attacker)#AT(flash)";
  CCombatEffect* attack = Attack(1, Foe);
  // A second attack by the same attacker is due to fire in the same frame. It has to cope with
  // losing its source during the walk.
  CCombatEffect* other = Attack(1, Foe);
  CSpecialEffect* onHero = StartOn(Hero, "Burn");
  ASSERT_TRUE(onHero->Running);
  Frame();
  Frame();  // fires: the flag is set and the attacker goes at the end of the step
  EXPECT_EQ(Manager->FindObjectByName("hero"), nullptr);
  EXPECT_EQ(attack->GetSource(), nullptr);
  EXPECT_EQ(attack->GetWeapon(), nullptr);
  // The flag is lowered once the attacker is gone, so a later step does not try to destroy him
  // again.
  EXPECT_FALSE(attack->DestroySource);
  EXPECT_EQ(other->GetSource(), nullptr);
  Frame();
  EXPECT_EQ(Effects(), 0) << "the effect on the dead attacker went with the walk";
  delete attack;
  delete other;
}

TEST_F(CombatEffectTest, AnEffectThatDestroysItsObjectTakesTheObjectsOwnEffectsOutOfTheWalk) {
  gGlobalFeel->Special_effects = "#Burn(destroy-attacker)#Burn(fire)";
  Potion.Special_effects = "#Item-floater(glow)";
  CItemObject* flask = MakeItem(Potion, "flask");
  CSpecialEffect* burn = StartOn(flask, "Burn");
  ASSERT_TRUE(burn->DestroySource);
  flask->OnStatus(0, 1, 0);
  flask->PostInit(0);
  // The order matters: the floater must directly follow burn for the deletion to hit the record
  // that the walk would visit next.
  ASSERT_EQ(Manager->Effects.last, flask->FloatingEffect.get()) << "the walk's next after burn";
  // A walk that had noted its next record before running burn's step would go on into the deleted
  // floater.
  Frame();  // burn's step deletes the flask, and the flask its floater
  EXPECT_EQ(Manager->FindObjectByName("flask"), nullptr);
  EXPECT_EQ(Effects(), 0);
  EXPECT_EQ(gElementsAlive, 0);
}

TEST_F(CombatEffectTest, SavedGamesHoldNoAttacksAndOnlyItemsStartTheirEffectsAgain) {
  Potion.Special_effects = "#Item-floater(glow)";
  CItemObject* flask = MakeItem(Potion, "flask");
  flask->OnStatus(0, 1, 0);
  flask->PostInit(0);
  ASSERT_NE(flask->FloatingEffect, nullptr);
  ASSERT_TRUE(flask->FloatingEffect->Running);
  gGlobalFeel->Special_effects = "#Burn(fire)";
  StartOn(Hero, "Burn");
  // Leaves an unfinished attack, with the attacker pointing at it, in the world that is about to
  // be saved.
  Hero->CurrentActionModeAttack = Attack(0, Foe);
  Frame();
  test_support::CSavedWorld saved("effects");
  saved.Save(*Manager);
  saved.Load(Manager);
  EXPECT_EQ(Attacks(), 0);
  // Objects are looked up by name again, since the pointers from before loading must not be used.
  auto* loaded = dynamic_cast<CItemObject*>(Manager->FindObjectByName("flask"));
  ASSERT_NE(loaded, nullptr);
  // Loading alone does not bring the floater back. The item starts it anew here, while Hero's burn
  // has nobody to restart it.
  loaded->PostInit(0);
  ASSERT_EQ(Effects(), 1) << "only the item's floater";
  EXPECT_EQ(Manager->Effects.first, loaded->FloatingEffect.get());
  EXPECT_EQ(loaded->FloatingEffect->GetSource(), loaded);
  auto* hero = dynamic_cast<CBaseCharacterObject*>(Manager->FindObjectByName("hero"));
  ASSERT_NE(hero, nullptr);
  EXPECT_EQ(hero->CurrentActionModeAttack, nullptr);
}

}  // namespace
