// The action-mode machine: which modes may interrupt which, the weapon change on the clock, real
// attacks released at the switch time and repeated as a sequence, the attack animation table,
// reloads and their console texts, hits, the idle activity and scripted animations.
#include <gtest/gtest.h>

#include <algorithm>

#include "characters/MovementModesFixture.h"
#include "characters/WeaponModuleObject.h"
#include "characters/WeaponModuleTemplate.h"
#include "core/Random.h"
#include "world/ItemFixture.h"
#include "world/manager/CombatEffect.h"
#include "world/manager/EffectHooks.h"

namespace {

using test_support::CTestCharacterTemplate;
using test_support::CTestItemTemplateOf;
using test_support::gLife;
using test_support::Seconds;

// A character with the real action machine; the attack may be forbidden by the test.
class CActionCharacter : public CBaseCharacterObject {
 public:
  // Draw is left empty, so the character can be spawned and stepped through its actions without
  // rendering anything.
  void Draw(int) override {}
  // The machine asks this before it starts an attack. The flag is a plain public field, so a test
  // turns the refusal on and off between two StartAction calls on the same character.
  bool IsAttackForbidden() const override { return AttackForbidden; }
  bool AttackForbidden = false;
};

class CActionCharacterTemplate : public CTestCharacterTemplate {
 public:
  using CTestCharacterTemplate::CTestCharacterTemplate;
  // SetUp casts the result of Spawn to CActionCharacter without a check, which holds because this
  // override creates exactly that type. The template is bound before the object is handed back.
  CBaseObject* CreateObject() override {
    auto* object = new CActionCharacter;
    object->BindTemplate(this);
    return object;
  }
};

// Each test gets one non-player character with empty hands, standing in MM_RUN and AM_FREE, with
// the clock at 10 seconds. Actions are driven by hand: Now moves the clock, PlayAction lets the
// machine look at it, and StepAttacks runs the attack objects. Nothing advances between those
// calls, so a test can stop just before a switch time and check that nothing has happened yet.
class ActionModesTest : public test_support::MovementModesFixture {
 protected:
  void SetUp() override {
    MovementModesFixture::SetUp();
    // The Guard handlers write their own names through Record, and the tests count those names in
    // gLife. The Potion handlers are empty, so giving or changing items leaves no entries there.
    gLua.DoString(
        "function Guard:OnAttack() Record('OnAttack') end"
        " function Guard:OnAttackPerformed() Record('OnAttackPerformed') end"
        " function Guard:OnOutOfAmmo() Record('OnOutOfAmmo') end"
        " Potion = {}"
        " function Potion:OnEnable() end"
        " function Potion:OnDisable() end"
        " function Potion:OnSetDamage() end"
        " function Potion:OnPickedUp(who) end");
    // The lengths are in seconds and decide the times used in the tests. A hide of 0.25 started at
    // 10 ends at 10.25, and a draw of 0.5 started then ends at 10.75. Changing a length here moves
    // the expected times of each test that plays the clip.
    struct Clip {
      int uniid;
      const char* name;
      float length;
    };
    const Clip clips[] = {
        {CategA_Idle, "idle", 2},             {CategA_Draw, "draw", 0.5f},
        {CategA_Hide, "hide", 0.25f},         {CategA_Block, "block", 1},
        {CategA_Attack, "attack", 1},         {CategA_Attack_Special_1, "special", 1},
        {CategA_Reload, "reload", 0.75f},     {CategA_Hit, "hit", 0.5f},
        {CategA_Hit_Idle, "hit_idle", 0.75f}, {CategA_Idle_Activity, "idle_activity", 1.5f},
        {CategA_wo_Ammo, "click", 0.5f},
    };
    // All the weapon categories get the same clips, so a start does not fail for want of an
    // animation, whichever weapon is held. The tests tell the sets apart by the WeaponCategory of
    // the channel record instead.
    for (int category = 0; category < CTestCharacterTemplate::kCategories; ++category) {
      for (const Clip& c : clips) Hero.AddClip(c.uniid, category, c.name, c.length);
      // The sneak, run and squat attacks (93 to 116), and the ultra-squat ones.
      for (int uniid = CategA_Attack_Sneak_F; uniid < CategA_Hit_Idle; ++uniid)
        Hero.AddClip(uniid, category, "directed", 1);
      for (int uniid = CategA_Attack_UltraSquat_F; uniid < CategA_Attack_UltraSquat_F + 8; ++uniid)
        Hero.AddClip(uniid, category, "directed", 1);
    }
    // With uniid -1 this clip belongs to no action number. The override test reaches it by its
    // name.
    Hero.AddClip(-1, 0, "attack_override", 1);
    // Sword and Sword2 share category 1, which makes a change between them a change within one
    // animation set. The bow has category 2, so a change from sword to bow goes through a hide in
    // one set and a draw in the other.
    Sword.Category = 1;
    Sword.Range = 2;
    Sword2.Category = 1;
    Bow.Category = 2;
    Bow.Weapon_type = 1;
    Bow.Series = 1;
    // The same text "B" on the bow and on the bolts is what makes the bolts ammunition for this
    // bow. The reload test depends on this match.
    std::snprintf(Bow.Ammo_types, sizeof Bow.Ammo_types, "B");
    std::snprintf(Bolts.Ammo_type, sizeof Bolts.Ammo_type, "B");
    Bolts.Size = 10;
    C = static_cast<CActionCharacter*>(Spawn(Hero, "guard"));
    Manager->AddObjectToCharactersList(C);
    C->CurrentMovementMode = MM_RUN;
    C->CurrentActionMode = AM_FREE;
    // The visual random stream is seeded so that random choices among animations come out the same
    // on each run.
    RandomSetSeed(RANDOM_VISUAL, 1);
    // Spawning and setting up may already have written console lines and script records. Both logs
    // are emptied last, so a test counts only what it caused itself.
    Lines();
    gLife.clear();
  }
  template <class T>
  T* Give(CBaseTemplate& t, const char* name) {
    // The item is spawned with C as its holder, so C has to exist before this is called. The cast
    // at the end gives null when the template creates another type than the one asked for.
    CBaseObject* o = Manager->SpawnObjectByTemplate(&t, C);
    std::snprintf(o->Name, sizeof o->Name, "%s", name);
    return dynamic_cast<T*>(o);
  }
  CWeaponObject* Hold(CBaseTemplate& t, const char* name) {
    auto* weapon = Give<CWeaponObject>(t, name);
    // The weapon is put in the hand directly, without a draw action, so the current action mode
    // and the clock stay as they were.
    C->SetCurrentWeapon(weapon);
    return weapon;
  }
  CWeaponModuleObject* GiveBolts(const char* name, int bullets) {
    auto* module = Give<CWeaponModuleObject>(Bolts, name);
    // Bullets are counted per module, which lets a test carry one nearly empty and one full module
    // of the same template.
    module->CurrentBullets = bullets;
    return module;
  }
  // The attack made now steps, the clock goes to the end of its animation, the switch releases
  // it, it fires and ends, and the action's end follows.
  void RunAttackTo(double end) {
    // This first step happens while the clock still stands at the attack's start, so the attack is
    // waiting when the switch time comes.
    StepAttacks();
    Now(end);
    C->PlayAction();
    StepAttacks();
    // A second PlayAction is needed because the first one only released the attack. It fires and
    // ends in the step between them, and this call then finds it ended and finishes the action.
    C->PlayAction();
  }
  // The attack's own step, as the world's walk over the Attacks list runs it.
  void StepAttacks() {
    for (CCombatEffect* a = Manager->Attacks.first; a;) {
      // The next attack is read before the update, so the walk can go on even if the update takes
      // this one off the list.
      CCombatEffect* next = a->AttacksNode.next;
      gEffectHooks.UpdateAttack(a, gGlobalTimer.GetTime());
      a = next;
    }
  }
  int Playing(int channel) const { return C->ChannelRecords[channel].Animation; }
  // The whole line has to match, including the time with its six decimals, so a message logged at
  // another moment does not count.
  bool Logged(const std::vector<std::string>& lines, const std::string& text) const {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
  }
  int CountAttacks() const {
    int n = 0;
    for (CCombatEffect* a = Manager->Attacks.first; a; a = a->AttacksNode.next) ++n;
    return n;
  }

  // The templates are made by member initializers, which run after the base fixture is constructed
  // and before SetUp. Keep can therefore be called here, and SetUp can already fill the templates
  // in.
  CActionCharacterTemplate& Hero = Keep(new CActionCharacterTemplate("Hero"));
  using CWeaponKind = CTestItemTemplateOf<CWeaponTemplate>;
  CWeaponKind& Sword = Keep(new CWeaponKind("Sword"));
  CWeaponKind& Sword2 = Keep(new CWeaponKind("Axe"));
  CWeaponKind& Bow = Keep(new CWeaponKind("Bow"));
  CTestItemTemplateOf<CWeaponModuleTemplate>& Bolts =
      Keep(new CTestItemTemplateOf<CWeaponModuleTemplate>("Bolts"));
  CActionCharacter* C = nullptr;
};

TEST_F(ActionModesTest, CanChangeActionFollowsTheRulesOfEachCurrentMode) {
  Hold(Sword, "sword");
  struct Case {
    int current, requested;
    bool hitEnabled, breaksHit, performsHit, movementBreaksHit, want;
  };
  // The rows come in groups that differ by one flag. From AM_ATTACK, a hit gets in when HitEnabled
  // and Performs_hit_action_during_attack are both set, and clearing either one refuses it. From
  // AM_HIT, an attack needs Attack_breaks_hit_action, while AM_ATTACK_EQUIVALENT follows
  // Movement_activity_breaks_hit_action. A hit may follow a hit, and 12 and -3, which are no
  // modes, are refused.
  const Case cases[] = {
      {AM_HIT, AM_FREE, true, false, true, false, true},
      {AM_RELOAD, AM_FREE, true, false, true, false, true},
      {AM_BLOCK, AM_HIT, true, false, true, false, false},
      {AM_ATTACK, AM_HIT, true, false, true, false, true},
      {AM_ATTACK, AM_HIT, true, false, false, false, false},
      {AM_ATTACK, AM_HIT, false, false, true, false, false},
      {AM_IMPORTANT_MOVEMENT, AM_HIT, true, false, true, false, true},
      {AM_DROWNING, AM_HIT, true, false, true, false, false},
      {AM_ATTACK, AM_BLOCK, true, false, true, false, false},
      {AM_HIT, AM_ATTACK, true, true, true, false, true},
      {AM_HIT, AM_ATTACK, true, false, true, false, false},
      {AM_HIT, AM_ATTACK_EQUIVALENT, true, false, true, true, true},
      {AM_HIT, AM_ATTACK_EQUIVALENT, true, false, true, false, false},
      {AM_HIT, AM_IMPORTANT_MOVEMENT, true, false, true, false, false},
      {AM_HIT, AM_BLOCK, true, false, true, false, false},
      {AM_HIT, AM_HIDE_WEAPON, true, false, true, false, true},
      {AM_HIT, AM_HIT, true, false, true, false, true},
      {AM_HIT, 12, true, false, true, false, false},
      {AM_HIT, -3, true, false, true, false, false},
  };
  for (const Case& c : cases) {
    // The mode is written straight into the field, because going through StartAction would itself
    // be subject to the rules under test and would start animations.
    C->CurrentActionMode = c.current;
    C->HitEnabled = c.hitEnabled;
    Sword.Attack_breaks_hit_action = c.breaksHit;
    Sword.Performs_hit_action_during_attack = c.performsHit;
    C->CurrentActionModeWeaponTemplate = &Sword;
    Hero.Movement_activity_breaks_hit_action = c.movementBreaksHit;
    EXPECT_EQ(C->CanChangeAction(c.requested), c.want) << c.current << " -> " << c.requested;
  }
  // A refused start leaves the current action as it was; a number of no mode is only stored.
  C->CurrentActionMode = AM_BLOCK;
  C->StartAction(AM_HIT);
  EXPECT_EQ(C->CurrentActionMode, AM_BLOCK);
  // Reporting is turned on only now. From AM_FREE the number 12 is accepted, and since it has no
  // mode name the log prints the digits.
  Debug.Report_action_modes = 1;
  C->CurrentActionMode = AM_FREE;
  C->StartAction(12);
  EXPECT_EQ(C->CurrentActionMode, 12);
  EXPECT_TRUE(Logged(Lines(), "(guard) Current action mode: 12 @ 10.000000"));
}

TEST_F(ActionModesTest, WeaponChangeSwapsHandsAtTheSwitchTimes) {
  Debug.Report_action_modes = 1;
  CWeaponObject* sword = Hold(Sword, "sword");
  CWeaponObject* bow = Give<CWeaponObject>(Bow, "bow");
  C->SetPlayerCharacter(true);
  C->CurrentActionModePhase = 1;
  // CurrentActionModeWeapon holds the weapon that is to come, while CurrentWeapon keeps the old
  // one until the hide reaches its switch time. Between 10.25 and 10.75 the hand is empty, so code
  // that reads CurrentWeapon during a change must accept null.
  C->CurrentActionModeWeapon = bow;
  C->StartAction(AM_HIDE_WEAPON);
  EXPECT_EQ(C->CurrentActionMode, AM_HIDE_WEAPON);
  EXPECT_EQ(Playing(0), CategA_Hide);
  Now(10.2);
  C->PlayAction();
  EXPECT_EQ(C->CurrentWeapon, sword);
  Now(10.25);
  C->PlayAction();  // the hide ends as the sword leaves the hand: the draw follows
  EXPECT_EQ(C->CurrentWeapon, nullptr);
  EXPECT_EQ(C->CurrentActionMode, AM_DRAW_WEAPON);
  EXPECT_EQ(C->ChannelRecords[0].WeaponCategory, 2) << "drawn in the new weapon's set";
  Now(10.7);
  C->PlayAction();
  EXPECT_EQ(C->CurrentWeapon, nullptr);
  Now(10.75);
  C->PlayAction();
  EXPECT_EQ(C->CurrentWeapon, bow);
  EXPECT_EQ(C->CurrentActionMode, AM_FREE);
  // Lines empties the console log as it returns it, so it is read once and the copy is searched
  // three times.
  const auto lines = Lines();
  EXPECT_TRUE(Logged(lines, "(guard) Current action mode: AM_HIDE_WEAPON @ 10.000000"));
  EXPECT_TRUE(Logged(lines, "(guard) Current action mode: AM_DRAW_WEAPON @ 10.250000"));
  EXPECT_TRUE(Logged(lines, "(guard) Current action mode: AM_FREE @ 10.750000"));

  // A non-player changing between two weapons of one animation set does it at once.
  C->SetPlayerCharacter(false);
  C->SetCurrentWeapon(sword);
  CWeaponObject* axe = Give<CWeaponObject>(Sword2, "axe");
  // The record is cleared so that the check for CategA_Hide below speaks of this start alone and
  // not of an animation left over from the change above.
  C->ChannelRecords[0] = {-1, 0};
  C->CurrentActionModeWeapon = axe;
  C->StartAction(AM_HIDE_WEAPON);
  EXPECT_EQ(C->CurrentWeapon, axe);
  EXPECT_EQ(C->CurrentActionMode, AM_FREE);
  EXPECT_NE(Playing(0), CategA_Hide);

  // Drawing with nothing to draw ends free within the same call.
  C->CurrentActionMode = AM_FREE;
  C->CurrentActionModeWeapon = nullptr;
  C->StartAction(AM_DRAW_WEAPON);
  EXPECT_EQ(C->CurrentActionMode, AM_FREE);
}

TEST_F(ActionModesTest, AttackWaitsForTheSwitchTimeAndASequenceOfThreeStops) {
  Debug.Report_action_modes = 1;
  Sword.Number_of_attacks = 3;
  Hold(Sword, "sword");
  C->CurrentActionModeRepetition = 0;
  C->StartAction(AM_ATTACK);
  CCombatEffect* attack = C->CurrentActionModeAttack;
  ASSERT_NE(attack, nullptr);
  EXPECT_EQ(C->CurrentActionMode, AM_ATTACK);
  EXPECT_EQ(C->CurrentActionModePhase, 3);
  StepAttacks();
  EXPECT_EQ(attack->AttackState, CCombatEffect::ATTACK_WAITING);
  // The attack clip lasts 1 second from 10, so the switch time is 11. At 10.99 neither PlayAction
  // nor the attack's own step may let it fire.
  Now(10.99);
  C->PlayAction();
  StepAttacks();
  EXPECT_EQ(attack->AttackState, CCombatEffect::ATTACK_WAITING) << "held until the switch time";
  // The count starts at one because StartAction has already made the first attack. The pass at 11
  // ends it and starts the second, the pass at 12 starts the third, and the pass at 13 ends in
  // AM_FREE and adds nothing.
  int attacks = 1;
  double t = 11;
  // The limit of ten passes turns a sequence that does not stop into a failed check instead of an
  // endless loop.
  for (int guard = 0; guard < 10 && C->CurrentActionMode == AM_ATTACK; ++guard) {
    Now(t);
    C->PlayAction();  // releases
    StepAttacks();    // fires and ends
    C->PlayAction();  // the end: the next of the sequence starts
    if (C->CurrentActionMode == AM_ATTACK) ++attacks;
    StepAttacks();
    t += 1;
  }
  EXPECT_EQ(attacks, 3);
  EXPECT_EQ(C->CurrentActionMode, AM_FREE);
  EXPECT_EQ(C->CurrentActionModeRepetition, 3);
  const auto lines = Lines();
  // The " @" belongs to the search text so that AM_ATTACK_EQUIVALENT would not be counted as an
  // attack.
  const auto isAttack = [](const std::string& l) {
    return l.find("AM_ATTACK @") != std::string::npos;
  };
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), isAttack), 3);
  EXPECT_EQ(std::count(gLife.begin(), gLife.end(), "OnAttack"), 3);
  // A non-player without an attack target is not told its attack was performed.
  EXPECT_EQ(std::count(gLife.begin(), gLife.end(), "OnAttackPerformed"), 0);
}

TEST_F(ActionModesTest, AttackIsRefusedWhenForbiddenOrEmptyHandedAndClicksWithoutAmmo) {
  C->AttackForbidden = true;
  Hold(Sword, "sword");
  C->StartAction(AM_ATTACK);
  EXPECT_EQ(C->CurrentActionMode, AM_FREE);
  // The flag is taken back first, so the second refusal can only come from the empty hand.
  C->AttackForbidden = false;
  C->SetCurrentWeapon(nullptr);
  C->StartAction(AM_ATTACK);
  EXPECT_EQ(C->CurrentActionMode, AM_FREE);
  EXPECT_EQ(CountAttacks(), 0);

  C->SetPlayerCharacter(true);
  Hold(Bow, "bow");  // no bolts at all
  C->StartAction(AM_ATTACK);
  EXPECT_EQ(C->CurrentActionMode, AM_ATTACK);
  EXPECT_EQ(Playing(0), CategA_wo_Ammo);
  // The mode is AM_ATTACK although no attack object exists, because only the click animation
  // plays. Code that handles this mode has to expect a null CurrentActionModeAttack.
  EXPECT_EQ(C->CurrentActionModeAttack, nullptr);
  EXPECT_EQ(CountAttacks(), 0);
  Lines();
  // The click lasts 0.5 seconds. Its end tries a reload like the end of a real attack, but the
  // click left CurrentActionModeWeaponTemplate at zero, so text #2 appears and the mode falls back
  // to AM_FREE.
  Now(10.5);
  C->PlayAction();
  EXPECT_EQ(C->CurrentActionMode, AM_FREE);
  const char* noTemplate =
      "StartAction(AM_RELOAD): - cannot reload #2 [CurrentActionModeWeaponTemplate == 0]";
  EXPECT_TRUE(Logged(Lines(), noTemplate));
}

TEST_F(ActionModesTest, AttackAnimationByOverrideMovementDirectionAndPhase) {
  Hold(Sword, "sword");
  Hero.Special_attack_type = 1;
  struct Case {
    int mode, direction, flags;
    bool override;
    int want;
  };
  // Directions 1 to 8 pick from the sneak set and 10 to 17 from the run set, so in MM_RUN
  // direction 17 gives CategA_Attack_Run_F + 7. Directions 0 and 9 belong to neither and give the
  // plain attack. Squatting has a set for 1 to 8 only, so 10 falls back to the plain attack there
  // too. The first row would be a sneak attack without its override.
  const Case cases[] = {
      {MM_RUN, 1, 0, true, CategA_Override_Attack},
      {MM_SQUAT, 1, 0, false, CategA_Attack_Squat_F},
      {MM_SQUAT, 8, 0, false, CategA_Attack_Squat_F + 7},
      {MM_SQUAT, 3, kUltraCrouchFlag, false, CategA_Attack_UltraSquat_F + 2},
      {MM_SQUAT, 10, 0, false, CategA_Attack},
      {MM_RUN, 1, 0, false, CategA_Attack_Sneak_F},
      {MM_RUN, 8, 0, false, CategA_Attack_Sneak_F + 7},
      {MM_RUN, 10, 0, false, CategA_Attack_Run_F},
      {MM_RUN, 17, 0, false, CategA_Attack_Run_F + 7},
      {MM_RUN, 9, 0, false, CategA_Attack},
      {MM_RUN, 0, 0, false, CategA_Attack},
      {MM_JUMP, 1, 0, false, CategA_Attack_Special_1},
  };
  for (const Case& c : cases) {
    C->CurrentActionMode = AM_FREE;
    C->CurrentMovementMode = c.mode;
    C->CurrentMovementDirection = c.direction;
    C->MovementFlags = c.flags;
    if (c.override) C->OverrideAttackAnimation("attack_override", 0);
    // Both channels are cleared for each row. The rows for directions 9 and 0 want the same
    // animation, so a start that played nothing could otherwise pass on the result of the row
    // before.
    C->ChannelRecords[0] = C->ChannelRecords[1] = {-1, 0};
    C->StartAction(AM_ATTACK);
    EXPECT_EQ(Playing(0), c.want) << c.mode << " " << c.direction;
    EXPECT_EQ(Playing(1), c.want) << c.mode << " " << c.direction;
    C->OverrideAttackAnimation("", 0);
  }
}

TEST_F(ActionModesTest, ReloadTextsAndTheReloadAfterAnEmptyingAttack) {
  C->SetPlayerCharacter(true);
  CWeaponObject* bow = Hold(Bow, "bow");
  // Nothing to load: the console says so, the asked kind is forgotten and the script hears it.
  bow->NeedReloadingOfType = &Bolts;
  C->StartAction(AM_RELOAD);
  EXPECT_TRUE(Logged(Lines(), "StartAction(AM_RELOAD) - cannot reload #1"));
  EXPECT_EQ(bow->NeedReloadingOfType, nullptr);
  EXPECT_EQ(C->CurrentActionMode, AM_FREE);
  EXPECT_EQ(std::count(gLife.begin(), gLife.end(), "OnOutOfAmmo"), 1);

  // The last bolt of the loaded module goes: the attack's end reloads from the next module.
  CWeaponModuleObject* last = GiveBolts("last", 1);
  CWeaponModuleObject* full = GiveBolts("full", 10);
  // The loaded module has one bolt. Firing at 11 empties it and sets NeedReloadingOfType, and the
  // following PlayAction turns the attack's end into AM_RELOAD. The reload clip of 0.75 seconds
  // ends at 11.75, and only then does CurrentAmmo point to the full module.
  bow->CurrentAmmo = last;
  C->StartAction(AM_ATTACK);
  ASSERT_EQ(C->CurrentActionMode, AM_ATTACK);
  StepAttacks();
  Now(11);
  C->PlayAction();
  StepAttacks();
  EXPECT_EQ(bow->NeedReloadingOfType, &Bolts);
  C->PlayAction();
  EXPECT_EQ(C->CurrentActionMode, AM_RELOAD);
  EXPECT_EQ(Playing(0), CategA_Reload);
  EXPECT_EQ(std::count(gLife.begin(), gLife.end(), "OnAttackPerformed"), 1);
  Now(11.75);
  C->PlayAction();
  EXPECT_EQ(bow->CurrentAmmo, full);
  EXPECT_EQ(C->CurrentActionMode, AM_FREE);

  // "#4": the attack needs no reload; "#3": the weapon left the hand during the attack and the
  // carried one of that template comes back.
  Lines();
  // This attack starts at 11.75, so 12.75 is its end. The full module still has bolts after one
  // shot, which leaves NeedReloadingOfType at zero and gives text #4.
  C->StartAction(AM_ATTACK);
  RunAttackTo(12.75);
  EXPECT_TRUE(
      Logged(Lines(), "StartAction(AM_RELOAD): - cannot reload #4 [NeedReloadingOfType == 0]"));
  C->StartAction(AM_ATTACK);
  C->SetCurrentWeapon(nullptr);
  RunAttackTo(13.75);
  EXPECT_TRUE(
      Logged(Lines(), "StartAction(AM_RELOAD): - cannot reload #3 [GetCurrentWeapon() == 0]"));
  EXPECT_EQ(C->CurrentWeapon, bow);
}

TEST_F(ActionModesTest, HitPlaysByStanceAndAbortsTheRunningAttack) {
  Debug.Report_action_modes = 1;
  Debug.Report_attack_results = 1;
  C->StartAction(AM_HIT);
  EXPECT_EQ(Playing(0), CategA_Hit_Idle);
  EXPECT_EQ(Playing(1), CategA_Hit_Idle);
  EXPECT_TRUE(Logged(Lines(), "(guard) Current action mode: AM_HIT @ 10.000000"));
  // The standing hit lasts 0.75 seconds, so the mode is free again at 10.75 and the attack below
  // can start.
  Now(10.75);
  C->PlayAction();
  EXPECT_EQ(C->CurrentActionMode, AM_FREE);

  Hold(Sword, "sword");
  C->StartAction(AM_ATTACK);
  CCombatEffect* attack = C->CurrentActionModeAttack;
  ASSERT_NE(attack, nullptr);
  // MovedThisFrame chooses between the two forms of the hit. A standing character plays
  // CategA_Hit_Idle on both channels, and a moving one plays CategA_Hit on channel 0 and keeps
  // channel 1 for its movement.
  C->MovedThisFrame = true;
  C->ChannelRecords[1] = {-1, 0};
  Lines();
  C->StartAction(AM_HIT);
  EXPECT_EQ(C->CurrentActionMode, AM_HIT);
  EXPECT_EQ(Playing(0), CategA_Hit);
  EXPECT_NE(Playing(1), CategA_Hit) << "a moving character is hit on the upper body alone";
  EXPECT_EQ(attack->AttackState, CCombatEffect::ATTACK_ENDED);
  EXPECT_TRUE(Logged(Lines(), "guard: Aborting combat effect (start action)"));
}

TEST_F(ActionModesTest, IdleActivityComesAfterTheCyclesAndTheIdleReturns) {
  // A probability of 1 takes the chance out of the choice, so the activity has to come as soon as
  // the cycles are over.
  Hero.Idle_activity_probability = 1;
  Hero.Idle_activity_cycles = 2;
  C->ChannelRecords[0] = C->ChannelRecords[1] = {-1, 0};
  C->StartAction(AM_FREE);
  EXPECT_EQ(Playing(0), CategA_Idle);
  // While idling, CurrentActionModeStartTime lies in the future and tells when the activity is
  // due: 10 plus 2 cycles of 2 seconds is 14. The activity of 1.5 seconds ends at 15.5, and the
  // next is due 4 seconds later, at 19.5.
  EXPECT_EQ(C->CurrentActionModeStartTime, Seconds(14)) << "two idle lengths of 2 s";
  Now(13.9);
  C->PlayAction();
  EXPECT_EQ(Playing(0), CategA_Idle);
  Now(14);
  C->PlayAction();
  EXPECT_EQ(Playing(0), CategA_Idle_Activity);
  EXPECT_EQ(C->CurrentActionModePhase, 1);
  Now(15.5);
  C->PlayAction();
  EXPECT_EQ(Playing(0), CategA_Idle);
  EXPECT_EQ(C->CurrentActionModePhase, 0);
  EXPECT_EQ(C->CurrentActionModeStartTime, Seconds(19.5));

  // An action channel whose animation has no length counts no whole lengths.
  const int still = Hero.AddClip(-1, 0, "still", 0);
  // Both records say that the idle is already playing, so the start keeps the channels as they are
  // and works from their slot and start time. With a length of zero there is nothing to divide by
  // or to add, and the due time stays at the channel's start of 7.
  C->ChannelRecords[0] = C->ChannelRecords[1] = {CategA_Idle, 0};
  C->channels[0].slot = still;
  C->channels[0].start = Seconds(7);
  C->channels[0].looped = 1;
  C->channels[1] = C->channels[0];
  C->StartAction(AM_FREE);
  EXPECT_EQ(C->CurrentActionModeStartTime, Seconds(7));
}

TEST_F(ActionModesTest, ScriptTargetAndScriptedAnimationsMarkTheCharacter) {
  auto* player = static_cast<CActionCharacter*>(Spawn(Hero, "player"));
  Hold(Sword, "sword");
  Sword.Allow_shooting_without_target = 0;
  C->StartAction(AM_ATTACK);
  EXPECT_EQ(C->CurrentActionMode, AM_FREE) << "no target and no shooting without one";
  // The target is set through the script property, so this also covers the way from a Lua
  // assignment to the target that the attack object reports.
  gLua.DoString("Find('guard').CurrentAttackTarget = Find('player')");
  C->StartAction(AM_ATTACK);
  ASSERT_NE(C->CurrentActionModeAttack, nullptr);
  EXPECT_EQ(C->CurrentActionModeAttack->GetTarget(), player);
  RunAttackTo(11);
  // A non-player that has a target does get the callback, unlike the one without a target in the
  // sequence test.
  EXPECT_EQ(std::count(gLife.begin(), gLife.end(), "OnAttackPerformed"), 1);

  EXPECT_GT(C->ActivateAnimation("idle", 0, nullptr, Seconds(11)), 0);
  EXPECT_EQ(C->CurrentActionMode, AM_IMPORTANT_MOVEMENT);
  // An unknown clip returns 0 and also ends AM_IMPORTANT_MOVEMENT. A failed call is therefore not
  // without effect: it releases the character from the scripted animation started just before.
  EXPECT_EQ(C->ActivateAnimation("no such clip", 0, nullptr, Seconds(11)), 0);
  EXPECT_EQ(C->CurrentActionMode, AM_FREE);
}

}  // namespace
