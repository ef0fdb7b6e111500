// Making, firing and resolving attacks: the values an attack takes from its weapon and attacker,
// the roll against the accuracy, the damage's falloff with distance and across a splash, the
// quarters a splash reaches, blocking, the line of sight, a bullet's spread and what each hit
// tells the scripts, also when those scripts delete the objects involved.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "characters/MovementModesFixture.h"
#include "characters/WeaponModuleObject.h"
#include "characters/WeaponModuleTemplate.h"
#include "core/Random.h"
#include "effects/AttackResolution.h"
#include "navigation/FreeSpaceMap.h"
#include "support/FakeEffectElements.h"
#include "world/manager/CombatEffect.h"
#include "world/manager/ObjectManager.h"

namespace {

using test_support::CTestCharacter;
using test_support::CTestCharacterTemplate;
using test_support::gCharacterCalls;
using test_support::gLife;

// Fighters stand around this x and z, so the offsets the tests subtract, up to 15, still leave
// positive coordinates.
constexpr float kCentre = 4000;

// A map with nothing in it but what the test asks for: a wall that blocks every sight.
class CWalledMap : public CFreeSpaceMap {
 public:
  bool IsLineOfSight(const CBaseCharacterObject*, const CBaseObject*, int,
                     const Vector*) const override {
    // Wall is false by default, so a test that says nothing about sight gets a clear view.
    return !Wall;
  }
  // A blow traced past its aim meets the wall halfway, when there is one to meet.
  int IntersectLine(const Vector&, const Vector&, float* t, Vector*, int, const COctBox*,
                    const CBaseCharacterObject*, const CBaseObject*,
                    const CBaseObject*) const override {
    // The caller may pass no t. With Scenery set the trace ends at 0.5 of the segment, otherwise
    // at 1, its full length, and the return value tells the two apart.
    if (t) *t = Scenery ? 0.5f : 1;
    return Scenery ? CI_WALL : CI_NONE;
  }
  // Wall and Scenery are independent: the first answers the sight test, the second the trace, so a
  // blow can meet scenery while the view stays clear.
  bool Wall = false;
  bool Scenery = false;
};

// The fighters' script class records every attack event with its arguments.
class CFighterTemplate : public CTestCharacterTemplate {
 public:
  explicit CFighterTemplate(const char* name) : CTestCharacterTemplate(name) {
    // This name has to match the Lua table that SetUp builds, or none of the recording functions
    // would be called.
    LUA_class = "Fighter";
  }
};

// Puts an attacker at the centre facing +z, a victim 5 units ahead of him and a blade in the
// attacker's hands. Script callbacks leave their lines in gLife, read through Events(), while the
// engine's own reports are read through Lines(). A test changes the template fields first and then
// makes the attack, since an attack takes its values when it is created.
class AttackResolution : public test_support::MovementModesFixture {
 protected:
  void SetUp() override {
    MovementModesFixture::SetUp();
    Blade.LUA_class = "Blade";
    Blade.Range = 2;
    Blade.Damage = 12;
    Blade.Accuracy = 100;
    Blade.Detonation_trigger = CCombatEffect::DETONATE_AT_TARGET;
    // The globals steer the callbacks. Reply is what ApplyDamageWrp returns, Doom names a fighter
    // who deletes himself inside his own callback, and Doom2 names another object to delete,
    // cleared at once so that it happens a single time. Kept holds the last precise hit beyond the
    // call. The classes must exist before the fighters and the blade are spawned below.
    gLua.DoString(
        "Fighter = {} Blade = {} Post = {}"
        " Reply = 0"
        " local function name(o) return o and o.Name or 'none' end"
        " function Fighter:ApplyDamageWrp(kind, amount, b, attacker, text, n)"
        "   Record(string.format('%s ApplyDamageWrp %g %g %g %s %s %s', self.Name, kind, amount,"
        "                        b, name(attacker), text, tostring(n)))"
        "   if Doom == self.Name then DeleteObject(self) end"
        "   if Doom2 then DeleteObject(Find(Doom2)) Doom2 = nil end"
        "   return Reply"
        " end"
        " function Fighter:OnAttacked(a) Record(self.Name .. ' OnAttacked ' .. name(a)) end"
        " function Fighter:OnGenerateNoise(r) Record(string.format('%s noise %g', self.Name, r)) end"
        " function Fighter:OnAttacked2(a, hit)"
        "   Record(string.format('%s OnAttacked2 %s %s', self.Name, name(a), tostring(hit ~= nil)))"
        "   Kept = hit"
        "   if Doom == self.Name then DeleteObject(self) end"
        " end"
        " function Fighter:OnAttackRollMiss(c) Record(self.Name .. ' OnAttackRollMiss ' .. name(c)) end"
        " function Fighter:OnAttackTargetMiss(n) Record(self.Name .. ' OnAttackTargetMiss ' .. n) end"
        " function Blade:OnSetDamage() self.Damage = 7 end"
        " function Post:OnHit(hit) Record(self.Name .. ' OnHit ' .. tostring(hit ~= nil)) end"
        " function Post:OnMiss(hit) Record(self.Name .. ' OnMiss ' .. tostring(hit ~= nil)) end");
    // With reporting on, the roll and the accuracy are written out as text, which lets the tests
    // check the exact roll used.
    Debug.Report_attack_results = 1;
    Attacker = MakeFighter("attacker", kCentre, kCentre);
    Victim = MakeFighter("victim", kCentre, kCentre + 5);
    Sword = MakeWeapon(Attacker);
    // The manager now points at a member of this fixture, so TearDown has to take that pointer
    // back. Spawning the fighters and the blade also left events and log lines, which are dropped
    // next so that a test sees just what it caused.
    Manager->FreeSpaceMap = &Map;
    gLife.clear();
    Lines();
  }
  void TearDown() override {
    // Comes before the base teardown, so that nothing done there still goes through Map.
    Manager->FreeSpaceMap = Manager->OwnFreeSpaceMap;
    MovementModesFixture::TearDown();
  }

  // Gives the fighter his place before the scripts learn his name. The recorded lines identify
  // fighters by that name, so a test should keep the names distinct.
  CTestCharacter* MakeFighter(const char* name, float x, float z, float heading = 0) {
    CTestCharacter* c = MakeCharacter(FighterT, name);
    Place(c, x, z, heading);
    test_support::NameForScripts(c);
    return c;
  }
  // Returns null when the spawned object is not a weapon. The holder's name is cut to 40
  // characters before the suffix is added.
  CWeaponObject* MakeWeapon(CBaseObject* holder) {
    auto* weapon = dynamic_cast<CWeaponObject*>(Manager->SpawnObjectByTemplate(&Blade, holder));
    if (weapon) std::snprintf(weapon->Name, sizeof weapon->Name, "%.40s_blade", holder->Name);
    return weapon;
  }
  // Stands the object at (x, z), facing the heading (degrees; 0 faces +z, 90 faces +x).
  static void Place(CBaseObject* o, float x, float z, float heading = 0) {
    // UpdateLocation comes last because it has to work from the new position and the new rotation
    // together.
    o->SetPosition(Vector(x, 0, z, 1));
    o->SetRotation(Vector(0, heading, 0, 1));
    o->UpdateLocation();
  }
  // The next roll of the combat stream will be the one given.
  static void NextRoll(int roll) {
    // Tries seeds until the first roll of one gives the wanted value, then sets that seed again
    // because the trial used the roll up. Call it right before the code under test: another draw
    // from RANDOM_ROLLS in between would take the prepared value.
    for (int seed = 1; seed < 1000000; ++seed) {
      RandomSetSeed(RANDOM_ROLLS, seed);
      if (int(RandomRoll(1, 100)) != roll) continue;
      RandomSetSeed(RANDOM_ROLLS, seed);
      return;
    }
    FAIL() << "no seed rolls " << roll;
  }
  // The result can be null, so callers assert on it first. The tests delete the attack themselves,
  // as no update walk runs here to retire it.
  CCombatEffect* Attack(CBaseObject* target = nullptr) {
    return CreateAttack(Attacker, target, Sword, 0);
  }
  std::vector<std::string> Events() {
    std::vector<std::string> events;
    // Swapping empties gLife, so a call returns what was recorded since the previous one. Call it
    // once per step and keep the result if several checks need it.
    events.swap(gLife);
    return events;
  }
  // Compares whole lines, so a wrong amount or name in an otherwise matching event counts as
  // absent.
  static bool Has(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& line : lines)
      if (line == text) return true;
    return false;
  }

  // Keep returns a reference to the template it is given, so a test can change a field here and
  // the next attack made from the blade uses it.
  test_support::CTestSwordTemplate& Blade = Keep(new test_support::CTestSwordTemplate);
  CFighterTemplate& FighterT = Keep(new CFighterTemplate("fighter"));
  CWalledMap Map;
  test_support::CProbeTemplate& PostT = Keep(new test_support::CProbeTemplate("post", "Post"));
  CTestCharacter* Attacker = nullptr;
  CTestCharacter* Victim = nullptr;
  CWeaponObject* Sword = nullptr;
};

// The two distances are percentages of the range and the least damage is a percentage of the full
// damage. With a range of 100, distance 75 lies halfway between 50 and 100, so the factor is
// halfway between 1 and 0.2, which is 0.6. In the degenerate rows the step sits at the nearest
// distance: with 80 and 40, distance 80 still gives 1 and distance 90 gives 0.2.
TEST(AttackFalloff, TheRangeFactorFallsLinearlyBetweenItsTwoDistances) {
  struct sCase {
    int decreases;
    float nearest, farthest, least, range, distance, factor;
  } cases[] = {
      {1, 50, 100, 20, 100, 40, 1.0f},   {1, 50, 100, 20, 100, 75, 0.6f},
      {1, 50, 100, 20, 100, 120, 0.2f},  {1, 50, 100, 20, 100, 50, 1.0f},
      {1, 50, 100, 20, 100, 100, 0.2f},  {0, 50, 100, 20, 100, 120, 1.0f},
      // No range, or the two distances the wrong way round: a step, never a division by zero.
      {1, 50, 100, 20, 0, 0, 1.0f},      {1, 50, 100, 20, 0, 30, 0.2f},
      {1, 50, 50, 20, 100, 40, 1.0f},    {1, 50, 50, 20, 100, 60, 0.2f},
      {1, 80, 40, 20, 100, 80, 1.0f},    {1, 80, 40, 20, 100, 90, 0.2f},
  };
  for (const sCase& c : cases) {
    // A fresh template for each row keeps a value from one case from leaking into the next.
    CWeaponTemplate t(-1, "w", nullptr);
    t.Damage_decreases_with_distance = c.decreases;
    t.Distance_perc_for_max_damage = c.nearest;
    t.Distance_perc_for_min_damage = c.farthest;
    t.Min_damage_perc = c.least;
    const float f = RangeFactor(t, c.range, c.distance);
    // Checked separately so that a division by zero shows up as such and not merely as a wrong
    // factor.
    EXPECT_TRUE(std::isfinite(f));
    EXPECT_NEAR(f, c.factor, 1e-5) << c.nearest << " " << c.farthest << " " << c.range << " at "
                                   << c.distance;
  }
}

// With a radius of 10, kind 0 follows one minus the squared share of the radius: at 5 that is 1 -
// 0.25 = 0.75. Kind 1 is linear, 0.5 at the same distance, and kind 2 stays at 1 even on the rim,
// where the other two reach 0.
TEST(AttackFalloff, ASplashFallsOffByItsKind) {
  struct sCase {
    int kind;
    float distance, factor;
  } cases[] = {{0, 5, 0.75f}, {0, 10, 0}, {0, 0, 1}, {1, 5, 0.5f}, {1, 10, 0}, {2, 5, 1}, {2, 10, 1}};
  for (const sCase& c : cases)
    EXPECT_NEAR(SplashFalloff(c.kind, c.distance, 10), c.factor, 1e-6)
        << "kind " << c.kind << " at " << c.distance;
}

TEST_F(AttackResolution, AnAttackTakesItsValuesFromTheWeaponTheModuleAndTheAttacker) {
  Blade.Range = 12;
  Blade.Attack_noise_range = 3;
  // The attacker's modifier is added to the weapon's damage, not multiplied: 12 + 2 gives the 14
  // expected below, where a product would give 24.
  FighterT.Damage_modifier = 2;
  CCombatEffect* attack = Attack(Victim);
  ASSERT_NE(attack, nullptr);
  EXPECT_TRUE(Manager->IsOnAttacksList(attack));
  // The attack's range is expected to be 3 more than the 12 set on the weapon, so the two must not
  // be treated as the same number.
  EXPECT_EQ(attack->Range, 15);
  EXPECT_EQ(attack->GetSource(), Attacker);
  EXPECT_EQ(attack->GetTarget(), Victim);
  EXPECT_EQ(attack->GetWeapon(), Sword);
  EXPECT_EQ(attack->DetonationTrigger, CCombatEffect::DETONATE_AT_TARGET);
  EXPECT_EQ(attack->AttackNoiseRange, 3);
  EXPECT_EQ(attack->Damage, 14);
  EXPECT_EQ(attack->Accuracy, 100);
  EXPECT_EQ(attack->StartedByScript, 0);
  EXPECT_STREQ(attack->AttackType, "A");
  // The blade's script set its damage value, which ApplyDamageWrp gets by reference.
  ASSERT_GE(attack->DamageScriptRef, 0);
  NextRoll(1);
  // ApplyHit is called directly, without firing. The recorded line carries two separate damage
  // values: 14 is the amount the engine worked out, and the closing 7 is what Blade:OnSetDamage
  // stored.
  ApplyHit(*attack, Victim, true, 1);
  EXPECT_TRUE(Has(Events(), "victim ApplyDamageWrp 0 14 0 attacker A 7"));
  delete attack;

  // A loaded module gives the shot's own values.
  auto& bolts = Keep(
      new test_support::CKindTemplate<CWeaponModuleObject, CWeaponModuleTemplate>("Bolts", "Blade"));
  // The trigger, noise range and type all differ from the blade's, so the checks below can tell
  // which of the two an attack took them from.
  bolts.Detonation_trigger = CCombatEffect::DETONATE_ON_CONTACT;
  bolts.Attack_noise_range = 8;
  std::snprintf(bolts.Attack_type, sizeof bolts.Attack_type, "F");
  std::snprintf(bolts.Ammo_type, sizeof bolts.Ammo_type, "B");
  // Until here the blade named no ammunition type and could attack without any. Listing the
  // module's type makes it a weapon that uses ammunition, which the refusals at the end depend on.
  std::snprintf(Blade.Ammo_types, sizeof Blade.Ammo_types, "B");
  auto* module = dynamic_cast<CWeaponModuleObject*>(Manager->SpawnObjectByTemplate(&bolts, Attacker));
  ASSERT_NE(module, nullptr);
  // A loaded module needs bullets left: with 5 the attack is made, and with 0 further down the
  // same attacker gets null.
  module->CurrentBullets = 5;
  Sword->CurrentAmmo = module;
  attack = Attack(Victim);
  ASSERT_NE(attack, nullptr);
  EXPECT_EQ(attack->ModuleTemplate, &bolts);
  EXPECT_EQ(attack->DetonationTrigger, CCombatEffect::DETONATE_ON_CONTACT);
  EXPECT_EQ(attack->AttackNoiseRange, 8);
  EXPECT_STREQ(attack->AttackType, "F");
  delete attack;

  // A character without ammunition for its weapon, and any other object with a weapon that uses
  // ammunition, make no attack.
  module->CurrentBullets = 0;
  EXPECT_EQ(Attack(Victim), nullptr);
  // The post is no character, so the ammunition rule for other objects applies to it and it gets
  // no attack.
  EXPECT_EQ(CreateAttack(Spawn(PostT, "post"), Victim, Sword, 1), nullptr);
}

// The blow as its update fires and detonates it.
void FireAndDetonate(CCombatEffect& attack) {
  // The two steps follow each other directly, so a roll prepared before the call serves both, and
  // the record survives for the test to inspect.
  Fire(attack);
  DetonateImmediately(attack);
}

// A roll of 100 misses even when the accuracy is 100, so full accuracy still leaves one roll in a
// hundred that fails.
TEST_F(AttackResolution, AtFullAccuracyARollOfAHundredMissesAndNinetyNineHits) {
  CCombatEffect* attack = Attack(Victim);
  ASSERT_NE(attack, nullptr);
  NextRoll(100);
  FireAndDetonate(*attack);
  EXPECT_EQ(attack->Result, CCombatEffect::RESULT_ROLL_MISSED);
  // The miss sets the stored accuracy to 0, while the report line further down still shows the 100
  // that the roll was compared with.
  EXPECT_EQ(attack->Accuracy, 0);
  // The whole list is compared, which fixes the order and also shows that no damage event was
  // sent. The victim hears of the attack even though it missed.
  EXPECT_EQ(Events(), (std::vector<std::string>{"victim OnAttacked attacker",
                                                "victim OnAttacked2 attacker true",
                                                "attacker OnAttackRollMiss victim"}));
  EXPECT_TRUE(Has(Lines(), "Attack roll = 100.00, accuracy = 100.00"));
  delete attack;

  attack = Attack(Victim);
  ASSERT_NE(attack, nullptr);
  NextRoll(99);
  FireAndDetonate(*attack);
  EXPECT_EQ(attack->Result, CCombatEffect::RESULT_HIT);
  EXPECT_STREQ(CCombatEffect::GetResultName(attack->Result), "HIT!");
  const std::vector<std::string> events = Events();
  EXPECT_TRUE(Has(events, "victim ApplyDamageWrp 0 12 0 attacker A 7"));
  EXPECT_FALSE(Has(events, "attacker OnAttackRollMiss victim"));
  EXPECT_TRUE(Has(Lines(), "Attack roll = 99.00, accuracy = 100.00"));
  delete attack;
}

// The block ability is subtracted from the damage of 12. With 20 nothing is left, so the attacker
// is told of a miss and no damage event is sent. With 5 the victim takes 12 - 5 = 7.
TEST_F(AttackResolution, ABlockingDefendersWeaponTakesItsBlockAbilityOffTheBlow) {
  Victim->CurrentActionMode = AM_BLOCK;
  // The block value comes from the defender's current weapon. It shares the Blade template with
  // the attacker's sword, so one assignment in the loop sets it.
  Victim->CurrentWeapon = MakeWeapon(Victim);
  for (float block : {20.0f, 5.0f}) {
    Blade.Block_ability = block;
    CCombatEffect* attack = Attack(Victim);
    ASSERT_NE(attack, nullptr);
    NextRoll(1);
    FireAndDetonate(*attack);
    const std::vector<std::string> events = Events();
    if (block > 12) {
      EXPECT_NE(attack->Result, CCombatEffect::RESULT_HIT);
      EXPECT_TRUE(Has(events, "attacker OnAttackRollMiss victim"));
      for (const std::string& e : events) EXPECT_EQ(e.find("ApplyDamageWrp"), std::string::npos);
    } else {
      // The two sevens are unrelated: the first is the reduced damage, the last is the value set
      // by the blade's script.
      EXPECT_TRUE(Has(events, "victim ApplyDamageWrp 0 7 0 attacker A 7"));
    }
    delete attack;
  }
}

TEST_F(AttackResolution, ANonPlayerCannotStrikeWhatHeCannotSee) {
  // Just the sight test is blocked. The victim remains in reach and in front, so the result can
  // have no other cause.
  Map.Wall = true;
  CCombatEffect* attack = Attack(Victim);
  ASSERT_NE(attack, nullptr);
  FireAndDetonate(*attack);
  EXPECT_EQ(attack->Result, CCombatEffect::RESULT_NO_LINE_OF_SIGHT);
  EXPECT_STREQ(CCombatEffect::GetResultName(attack->Result), "No Line Of Sight");
  // The victim appears nowhere in the list: an attack stopped by the sight test does not tell him
  // that he was attacked.
  EXPECT_EQ(Events(), (std::vector<std::string>{"attacker OnAttackTargetMiss 0"}));
  delete attack;
}

// No roll is prepared here because both attacks fail on geometry, before the accuracy could
// matter.
TEST_F(AttackResolution, OutOfRangeAndOutOfAngleTheBlowCannotHit) {
  Place(Victim, kCentre, kCentre + 30);  // five cells between them, a reach of one
  CCombatEffect* attack = Attack(Victim);
  ASSERT_NE(attack, nullptr);
  FireAndDetonate(*attack);
  EXPECT_EQ(attack->Result, CCombatEffect::RESULT_OUT_OF_RANGE);
  EXPECT_EQ(Events(), (std::vector<std::string>{"attacker OnAttackTargetMiss 0"}));
  delete attack;

  // The distance is 5 again, which is within reach, but he now stands at 90 degrees to the
  // attacker's heading of 0, so the angle alone decides.
  Place(Victim, kCentre + 5, kCentre);  // beside him
  attack = Attack(Victim);
  ASSERT_NE(attack, nullptr);
  FireAndDetonate(*attack);
  EXPECT_EQ(attack->Result, CCombatEffect::RESULT_INVALID_ANGLE);
  // Failing on the angle also drops the target from the attack, so later code has to expect null
  // here.
  EXPECT_EQ(attack->GetTarget(), nullptr);
  EXPECT_EQ(Events(), (std::vector<std::string>{"attacker OnAttackTargetMiss 0"}));
  delete attack;
}

// A missed bullet is moved in proportion to how badly the roll failed. At accuracy 40 a roll of 70
// is 30/60, or half, of the way to the worst miss. With about 60 units to the target the full
// spread is 0.33 * 60 = 19.8, so each axis may be off by up to 0.5 * 19.8 / 2 = 4.95.
TEST_F(AttackResolution, AMissedBulletLandsWithinHalfItsSpreadOnXAndZ) {
  Blade.Detonation_trigger = CCombatEffect::DETONATE_ON_CONTACT;
  Blade.Accuracy = 40;
  Place(Victim, kCentre, kCentre + 60);
  int moved = 0;
  for (int seed = 1; seed <= 200; ++seed) {
    RandomSetSeed(RANDOM_ROLLS, seed);
    // Looks at the roll this seed will give and then seeds again, so that Fire draws the same one
    // and the test knows what to expect.
    const float roll = RandomRoll(1, 100);
    RandomSetSeed(RANDOM_ROLLS, seed);
    CCombatEffect* attack = Attack(Victim);
    ASSERT_NE(attack, nullptr);
    // Copied before firing because Fire moves TargetPoint itself when the bullet misses.
    const CVector3 aim = attack->TargetPoint;
    const float length = 0.33f * (aim - attack->SourcePoint).length();
    // The attack is fired but not detonated, since the shifted aim is all that is measured.
    Fire(*attack);
    const CVector3 off = attack->TargetPoint - aim;
    EXPECT_EQ(off.y, 0);
    if (roll <= 40) {
      // A roll equal to the accuracy still hits, and a hit keeps the aim exactly.
      EXPECT_EQ(off.length(), 0) << "roll " << roll;
    } else {
      const float half = (roll - 40) / 60 * length / 2 + 1e-3f;
      EXPECT_LE(std::fabs(off.x), half) << "roll " << roll;
      EXPECT_LE(std::fabs(off.z), half) << "roll " << roll;
      moved += off.length() > 0;
    }
    delete attack;
  }
  // About 60 percent of the rolls miss, roughly 120 of 200. Without this check a Fire that moved
  // nothing would satisfy all the upper bounds above.
  EXPECT_GT(moved, 50);
  Events();
}

TEST_F(AttackResolution, AnAdditionalEffectAndTheHitReactionFollowTheDamage) {
  Blade.Additional_effect_type = 1;  // freeze enemy
  Blade.Additional_effect_parameter = 3;
  Blade.Time_of_effect = 4;
  // ApplyDamageWrp now answers 1 instead of 0, so the engine has a non-zero reply when the hit
  // reaction is checked.
  gLua.DoString("Reply = 1");
  CCombatEffect* attack = Attack(Victim);
  ASSERT_NE(attack, nullptr);
  NextRoll(1);
  FireAndDetonate(*attack);
  std::vector<std::string> events = Events();
  EXPECT_TRUE(Has(events, "victim ApplyDamageWrp 0 12 0 attacker A 7"));
  // The additional effect arrives as a second damage event with its own kind, 4, then the
  // parameter 3 and the time 4. Its last argument is nil because the blade's script value goes
  // with the main damage alone.
  EXPECT_TRUE(Has(events, "victim ApplyDamageWrp 4 3 4 attacker A nil"));
  EXPECT_EQ(attack->Result, CCombatEffect::RESULT_HIT);
  EXPECT_TRUE(Has(gCharacterCalls, "action " + std::to_string(AM_HIT)));

  // The dead take the damage without the additional effect and fall under the blow.
  gCharacterCalls.clear();
  // He dies after the first hit has been checked, and the recorded calls were cleared just before,
  // so an AM_HIT left from that hit cannot be mistaken for a new one.
  Victim->Dead = 1;
  ApplyHit(*attack, Victim, false, 1);
  events = Events();
  EXPECT_TRUE(Has(events, "victim ApplyDamageWrp 0 12 0 attacker A 7"));
  EXPECT_FALSE(Has(events, "victim ApplyDamageWrp 4 3 4 attacker A nil"));
  EXPECT_FALSE(Has(events, "victim OnAttacked2 attacker true"));
  // The fall shows as a movement mode and not as the AM_HIT action that a living victim performs.
  EXPECT_EQ(Victim->CurrentMovementMode, MM_DEAD_HIT);
  EXPECT_FALSE(Has(gCharacterCalls, "action " + std::to_string(AM_HIT)));
  delete attack;
}

// Sets off splashes at the attacker's own position. Damages_attacker is 0, so he stands at the
// centre of the blast without taking part.
class SplashResolution : public AttackResolution {
 protected:
  void SetUp() override {
    AttackResolution::SetUp();
    Blade.Splash_radius = 10;
    Blade.Damages_attacker = 0;
    CBoundingBox form;
    // The centre of the attacker's tile form serves as the blast point, so the distances in the
    // tests are simply the offsets from him.
    Attacker->GetTileForm(form);
    Point = form.GetCenter();
  }
  // The fighters the splash damaged, as "<name> <damage>".
  std::vector<std::string> Damaged() {
    // Splits the recorded lines into words, so "victim ApplyDamageWrp 0 9 0 attacker A 7" becomes
    // "victim 9". Reading them drains Events(), so a test that also needs other events must not
    // call both.
    std::vector<std::string> damaged;
    for (const std::string& e : Events()) {
      std::istringstream words(e);
      std::string name, event, kind, amount;
      words >> name >> event >> kind >> amount;
      if (event == "ApplyDamageWrp") damaged.push_back(name + " " + amount);
    }
    return damaged;
  }
  CVector3 Point;
};

// The victim at 5 of 10 gets 12 * 0.75 = 9. The fighter at exactly 10 has a factor of 0, and the
// one at 15 lies outside the radius.
TEST_F(SplashResolution, TheSplashFallsOffWithTheDistanceFromItsPoint) {
  Blade.Splash_damage = 0;  // square
  MakeFighter("edge", kCentre - 10, kCentre);
  MakeFighter("beyond", kCentre, kCentre - 15);
  CCombatEffect* attack = Attack();
  ASSERT_NE(attack, nullptr);
  ResolveAttack(*attack, true, Point, nullptr);
  const std::vector<std::string> events = Events();
  EXPECT_TRUE(Has(events, "victim ApplyDamageWrp 0 9 0 attacker A 7"));  // 0.75 of 12
  // Being on the rim with nothing left of the damage is reported to the attacker as a miss,
  // whereas someone beyond the radius produces no event at all.
  EXPECT_TRUE(Has(events, "attacker OnAttackRollMiss edge"));
  for (const std::string& e : events) {
    EXPECT_EQ(e.find("edge ApplyDamageWrp"), std::string::npos);
    EXPECT_EQ(e.find("beyond"), std::string::npos);
  }
  delete attack;
}

TEST_F(SplashResolution, TheQuartersSelectorChoosesWhoIsReached) {
  // Constant damage makes everyone who is reached take the full 12, so the quarter is the one
  // thing that decides between a hit and none.
  Blade.Splash_damage = 2;  // constant
  Blade.Splash_damage_front_quarter_angle = 90;
  CTestCharacter* others[] = {MakeFighter("behind", kCentre, kCentre - 6),
                              MakeFighter("east", kCentre + 6, kCentre),
                              MakeFighter("west", kCentre - 6, kCentre)};
  // Where each stands as seen from the attacker: in front 0, behind 1, left 2, right 3.
  std::string at[4];
  // The table is filled from the engine's own classification, so the test need not assume whether
  // east counts as left or right. The assertions below make sure that all four positions are
  // taken.
  at[Attacker->Get2ndObjectPosition(Victim, 90, nullptr)] = "victim";
  for (CTestCharacter* c : others) at[Attacker->Get2ndObjectPosition(c, 90, nullptr)] = c->Name;
  ASSERT_EQ(at[0], "victim");
  ASSERT_EQ(at[1], "behind");
  ASSERT_FALSE(at[2].empty());
  ASSERT_FALSE(at[3].empty());
  // The positions each selector accepts, in the order front, behind, left, right.
  const char* accepted[] = {"1000", "0010", "0001", "0100", "1010",
                            "1001", "1011", "1111", "0000"};
  for (uint32_t selector = 0; selector <= 8; ++selector) {
    Blade.Splash_damage_quarters = selector;
    CCombatEffect* attack = Attack();
    ASSERT_NE(attack, nullptr);
    ResolveAttack(*attack, true, Point, nullptr);
    const std::vector<std::string> damaged = Damaged();
    // Equality checks both directions, so a fighter hit outside the chosen quarters fails the test
    // just as a missed one does.
    for (int position = 0; position < 4; ++position)
      EXPECT_EQ(Has(damaged, at[position] + " 12"), accepted[selector][position] == '1')
          << "selector " << selector << ", position " << position;
    delete attack;
  }
}

// The first damage event deletes "behind", who stands 6 units away and so within the radius. The
// splash must notice that he is gone before it gets to him, or it would use a dead object.
TEST_F(SplashResolution, ACharacterDeletedByAnotherHitsScriptIsSkipped) {
  MakeFighter("behind", kCentre, kCentre - 6);
  gLua.DoString("Doom2 = 'behind'");
  CCombatEffect* attack = Attack();
  ASSERT_NE(attack, nullptr);
  ResolveAttack(*attack, true, Point, nullptr);
  const std::vector<std::string> damaged = Damaged();
  EXPECT_TRUE(Has(damaged, "victim 9"));  // 0.75 of 12
  // A prefix match at position 0 would mean that he took damage himself.
  for (const std::string& d : damaged) EXPECT_NE(d.rfind("behind", 0), 0u) << d;
  EXPECT_EQ(Manager->FindObjectByName("behind"), nullptr);
  delete attack;
}

TEST_F(AttackResolution, ScriptsMayDeleteTheVictimOrTheTargetMidAttack) {
  // The victim's own event deletes him: nothing further reaches him.
  gLua.DoString("Doom = 'victim'");
  CCombatEffect* attack = Attack(Victim);
  ASSERT_NE(attack, nullptr);
  // A roll of 1 would hit, so the missing damage event can come only from the deletion and not
  // from a miss.
  NextRoll(1);
  FireAndDetonate(*attack);
  std::vector<std::string> events = Events();
  EXPECT_TRUE(Has(events, "victim OnAttacked2 attacker true"));
  for (const std::string& e : events) EXPECT_EQ(e.find("ApplyDamageWrp"), std::string::npos);
  EXPECT_EQ(attack->GetTarget(), nullptr);
  // The precise hit the script kept outlives him.
  gLua.DoString("Record(tostring(Kept ~= nil)) Kept = nil collectgarbage('collect')");
  // The script still holds a usable hit after the object in it is gone, and forcing a collection
  // then checks that releasing it late does no harm.
  EXPECT_EQ(Events(), (std::vector<std::string>{"true"}));
  delete attack;

  // A target deleted between the attack's making and its firing leaves a blow at nothing.
  CTestCharacter* other = MakeFighter("other", kCentre, kCentre + 5);
  attack = Attack(other);
  ASSERT_NE(attack, nullptr);
  // Children are detached before the object is deleted, while the attack still refers to it.
  other->DeleteChildrenAndDetach();
  delete other;
  FireAndDetonate(*attack);
  EXPECT_EQ(attack->Result, CCombatEffect::RESULT_NO_TARGET);
  EXPECT_EQ(Events(), (std::vector<std::string>{"attacker OnAttackTargetMiss 0"}));
  delete attack;
}

// An object that is no character gets OnHit or OnMiss on itself. The exact list shows that neither
// a damage event nor a miss notice to the attacker is sent with it.
TEST_F(AttackResolution, ATargetableObjectIsHitOrMissedByTheRoll) {
  CBaseObject* post = Spawn(PostT, "post");
  Place(post, kCentre, kCentre + 5);
  test_support::NameForScripts(post);
  // The post is entered as targetable explicitly, since spawning and placing it is not relied on
  // for that.
  Manager->AddObjectToTargetableList(post);
  for (int roll : {100, 1}) {
    CCombatEffect* attack = Attack(post);
    ASSERT_NE(attack, nullptr);
    NextRoll(roll);
    FireAndDetonate(*attack);
    EXPECT_EQ(Events(), (std::vector<std::string>{roll == 100 ? "post OnMiss true" : "post OnHit true"}));
    EXPECT_TRUE(Has(Lines(), "Attack roll = " + std::to_string(roll) + ".00, accuracy = 100.00"));
    delete attack;
  }
}

TEST_F(AttackResolution, AHitStartsItsHitItemsOnTheBodyOrOnTheSceneryStruck) {
  test_support::FakeEffectKinds kinds;
  // The two items share the HT tag and differ in their condition: the flare wants a body to be
  // struck, the dust wants the opposite. Whichever starts therefore tells what the blow met.
  Blade.Effect_params = "HT[body](flare)#HT[-body](dust)";
  CCombatEffect* attack = Attack(Victim);
  ASSERT_NE(attack, nullptr);
  NextRoll(1);
  FireAndDetonate(*attack);
  EXPECT_EQ(test_support::gElementsMade, (std::vector<std::string>{"flare:"}));
  EXPECT_FALSE(attack->Elements.empty());  // the anchor carrying the flare
  EXPECT_TRUE(Has(Events(), "victim ApplyDamageWrp 0 12 0 attacker A 7"));
  delete attack;

  // A blow that cannot hit strikes the scenery behind its aim.
  test_support::gElementsMade.clear();
  // From here the trace stops at a wall halfway. The target is then moved beside the attacker, so
  // the blow has no body to hit and goes on to the scenery.
  Map.Scenery = true;
  Place(Victim, kCentre + 5, kCentre);  // out of his angle
  attack = Attack(Victim);
  ASSERT_NE(attack, nullptr);
  FireAndDetonate(*attack);
  EXPECT_EQ(test_support::gElementsMade, (std::vector<std::string>{"dust:"}));
  EXPECT_EQ(Events(), (std::vector<std::string>{"attacker OnAttackTargetMiss 0"}));
  delete attack;
}

// The attack noise is scaled by the attacker's multiplier, 6 * 2 = 12, but the explosion noise is
// not and stays 5.
TEST_F(AttackResolution, APlayersBlowGoesAtHisSelectionAndIsHeardAsFarAsHisNoiseCarries) {
  Attacker->SetPlayerCharacter(true);
  Attacker->NoiseRangeMultiplier = 2;
  Blade.Attack_noise_range = 6;
  Blade.Explosion_noise_range = 5;
  Manager->SelectedObject = Victim;
  CCombatEffect* attack = Attack();  // aimed at nobody: the selection decides
  ASSERT_NE(attack, nullptr);
  NextRoll(1);
  FireAndDetonate(*attack);
  // No target was passed in, so the victim can have come only from the manager's selection.
  EXPECT_EQ(attack->GetTarget(), Victim);
  const std::vector<std::string> events = Events();
  EXPECT_TRUE(Has(events, "attacker noise 12"));  // the attack, doubled by his multiplier
  EXPECT_TRUE(Has(events, "attacker noise 5"));   // the blow landing, as loud for anyone
  EXPECT_TRUE(Has(events, "victim ApplyDamageWrp 0 12 0 attacker A 7"));
  Manager->SelectedObject = nullptr;
  delete attack;
}

}  // namespace
