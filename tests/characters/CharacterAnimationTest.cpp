// The character's animation choice: the grid of clips by standard animation and weapon category,
// the overrides, sequences and random picks, the play request that leaves a running loop alone,
// the channel synchronisation and the idle choice.
#include <gtest/gtest.h>

#include "characters/MovementModesFixture.h"
#include "core/Random.h"

namespace {

using test_support::CTestCharacter;
using test_support::CTestCharacterTemplate;
using test_support::CTestSwordTemplate;
using test_support::Seconds;

// Goes with the play requests, which need an event argument although these tests expect nothing
// from it.
const eventtype kNoEvent{gEventNone, 0};

// The clips have different lengths, so the duration that a play request returns also tells which
// clip was chosen: 2.0 idle, 0.8 run, 0.7 run with the sword, 1.5 special.
class CharacterAnimationTest : public test_support::MovementModesFixture {
 protected:
  void SetUp() override {
    MovementModesFixture::SetUp();
    Idle = Guard.AddClip(CategA_Idle, 0, "idle", 2.0f);
    Run = Guard.AddClip(10, 0, "run", 0.8f);
    // The same animation number as the run, under weapon category 1; the weapon in hand decides
    // between the two.
    RunSword = Guard.AddClip(10, 1, "run_sword", 0.7f);
    // Added with animation number -1, this clip has no cell in the grid and is reached by its
    // name, through the overrides.
    Special = Guard.AddClip(-1, 0, "special", 1.5f);
    Character = MakeCharacter(Guard);
  }
  CTestCharacterTemplate& Guard = Keep(new CTestCharacterTemplate("Guard"));
  CTestCharacter* Character = nullptr;
  int Idle = -1, Run = -1, RunSword = -1, Special = -1;
};

TEST_F(CharacterAnimationTest, ALoopAlreadyPlayingIsLeftAloneUnlessRestarted) {
  // The first argument is a channel mask: 1 is channel 0, 2 is channel 1, and 3 both. The return
  // value is the clip's length when something started and 0 when it was left alone.
  EXPECT_FLOAT_EQ(
      Character->ActivateAnimationByUniidIfDiff(3, CategA_Idle, ACTANIM_LOOP, kNoEvent, -1, -1, -1),
      2.0f);
  ASSERT_EQ(Character->channels[0].slot, Idle);
  ASSERT_EQ(Character->channels[1].slot, Idle);
  Now(11);
  EXPECT_EQ(
      Character->ActivateAnimationByUniidIfDiff(3, CategA_Idle, ACTANIM_LOOP, kNoEvent, -1, -1, -1),
      0.0f);
  // The start times still read 10 although the clock stands at 11, so the loop was not begun again
  // unnoticed.
  EXPECT_EQ(Character->channels[0].start, Seconds(10));
  EXPECT_EQ(Character->channels[1].start, Seconds(10));
  EXPECT_FLOAT_EQ(Character->ActivateAnimationByUniidIfDiff(
                      3, CategA_Idle, ACTANIM_LOOP | ACTANIM_RESTART, kNoEvent, -1, -1, -1),
                  2.0f);
  EXPECT_EQ(Character->channels[0].start, Seconds(11));
  EXPECT_EQ(Character->channels[1].start, Seconds(11));
  // Without the loop flag the same animation plays again.
  Now(12);
  // Mask 1 restarts channel 0 alone; channel 1 keeps its start of 11.
  EXPECT_FLOAT_EQ(
      Character->ActivateAnimationByUniidIfDiff(1, CategA_Idle, 0, kNoEvent, -1, -1, -1), 2.0f);
  EXPECT_EQ(Character->channels[0].start, Seconds(12));
  EXPECT_EQ(Character->channels[1].start, Seconds(11));
}

TEST_F(CharacterAnimationTest, OverridesServeTheirCountThenGo) {
  // The count is the number of plays the override serves before its name is cleared. Asking for
  // the duration does not use one up.
  Character->OverrideAttackAnimation("special", 2);
  EXPECT_FLOAT_EQ(Character->GetAnimationTimeByUniid(CategA_Override_Attack), 1.5f);  // no use
  for (int use = 0; use < 2; ++use)
    EXPECT_FLOAT_EQ(Character->ActivateAnimationByUniidIfDiff(1, CategA_Override_Attack, 0,
                                                              kNoEvent, -1, -1, -1),
                    1.5f)
        << use;
  EXPECT_EQ(Character->AttackAnimationOverride, "");
  // With the override gone the attack entry has no clip to fall back on here, so the request
  // returns 0.
  EXPECT_EQ(
      Character->ActivateAnimationByUniidIfDiff(1, CategA_Override_Attack, 0, kNoEvent, -1, -1, -1),
      0.0f);

  // A count of 0 sets no limit: three picks leave the name in place.
  Character->OverrideAttackAnimation("special", 0);
  for (int use = 0; use < 3; ++use)
    EXPECT_EQ(Character->ChooseAnimationClip(CategA_Override_Attack, 0, 0, -1, -1), Special);
  EXPECT_EQ(Character->AttackAnimationOverride, "special");

  // The idle override wins the idle choice; a name the mesh does not know gives no clip.
  Character->OverrideIdleAnimation("special", 0);
  EXPECT_EQ(Character->ChooseIdleAnimation(), CategA_Override_Idle);
  EXPECT_EQ(Character->ChooseAnimationClip(CategA_Override_Idle, 0, 0, -1, -1), Special);
  Character->OverrideIdleAnimation("nowhere", 0);
  EXPECT_EQ(Character->ChooseAnimationClip(CategA_Override_Idle, 0, 0, -1, -1), -1);

  // Death takes its override over the grid.
  const int death = Guard.AddClip(CategA_Death, 0, "death", 3.0f);
  EXPECT_EQ(Character->ChooseAnimationClip(CategA_Death, 0, 0, -1, -1), death);
  Character->OverrideDeathAnimation("special");
  EXPECT_EQ(Character->ChooseAnimationClip(CategA_Death, 0, 0, -1, -1), Special);
}

TEST_F(CharacterAnimationTest, SequencesPickFirstMiddleAndLastInsideTheList) {
  // Step 0 takes the first clip and step steps-1 the last. Steps between share one middle clip, 1
  // + steps mod (clips - 2), which depends on the number of steps and not on the step: 5 clips and
  // 4 steps give 1 + 4 mod 3 = 2. With -7 steps no later step is the last one, so all three take
  // index 3.
  struct Case {
    int clips;
    int steps;
    std::vector<int> want;  // list index for steps 0 to 3
  };
  const Case cases[] = {
      {3, 4, {0, 1, 1, 2}}, {5, 4, {0, 2, 2, 4}},
      {2, 4, {0, 1, 1, 1}},                         // no middle clip: the last
      {1, 4, {0, 0, 0, 0}}, {5, -7, {0, 3, 3, 3}},  // 1 + (-7 mod 3), never below the list
  };
  int uniid = 100;
  for (const Case& c : cases) {
    std::vector<int> slots;
    for (int i = 0; i < c.clips; ++i)
      slots.push_back(Guard.AddClip(uniid, 0, ("attack" + std::to_string(i)).c_str(), 1.0f));
    for (int step = 0; step < 4; ++step)
      EXPECT_EQ(Character->ChooseAnimationClip(uniid, 0, ACTANIM_SEQUENCE, step, c.steps),
                slots[size_t(c.want[size_t(step)])])
          << c.clips << " clips, step " << step << " of " << c.steps;
    // A new animation number for each case; otherwise the clips would pile up in one cell and the
    // list lengths would be wrong.
    ++uniid;
  }
}

TEST_F(CharacterAnimationTest, ASeededStreamPicksAFixedSequence) {
  // Three clips share one cell, so each choice needs a roll.
  int slots[3];
  for (int i = 0; i < 3; ++i) slots[i] = Guard.AddClip(91, 2, "activity", 1.0f);
  RandomSetSeed(RANDOM_ROLLS, 1);
  // Stream 1 from seed 1 gives 41, 18467, 6334, 26500, 19169: a roll of 1 + value mod 3.
  const int want[] = {2, 2, 1, 1, 2};
  // The roll counts from 1 and the array from 0: 41 mod 3 is 2, the roll is 3, and the third clip
  // is index 2. 6334 mod 3 is 1, so index 1.
  for (int w : want) EXPECT_EQ(Character->ChooseAnimationClip(91, 2, 0, -1, -1), slots[w]);
}

TEST_F(CharacterAnimationTest, OutsideTheGridThereIsNoClip) {
  struct Case {
    int uniid, category;
  };
  // Category -2 is tried because -1, which other calls here pass, leaves the category to the
  // character. Number -1 finds nothing either, although the special clip was added under it.
  for (const Case& c : {Case{CategA_Idle, 3}, Case{CategA_Idle, -2}, Case{MAX_CATEG_A, 0},
                        Case{137, 0}, Case{141, 0}, Case{-1, 0}}) {
    EXPECT_EQ(
        Character->ActivateAnimationByUniidIfDiff(3, c.uniid, 0, kNoEvent, c.category, -1, -1),
        0.0f)
        << c.uniid << " " << c.category;
  }
  // A refused request leaves the channel empty and does not store a bad slot.
  EXPECT_EQ(Character->channels[0].slot, -1);
  EXPECT_EQ(Character->GetAnimationTimeByUniid(137), 0.0f);
  EXPECT_FLOAT_EQ(Character->GetAnimationTimeByUniid(10), 0.8f);
}

TEST_F(CharacterAnimationTest, AWeaponChangeRestartsTheRunUnderItsCategory) {
  Debug.Report_started_animations = 1;
  // Mask 2 starts the run on channel 1 alone, leaving channel 0 for SynchroniseActionChannel to
  // fill. The Lines call after it drops this start's own report.
  Character->ActivateAnimationByUniidIfDiff(2, 10, ACTANIM_LOOP, kNoEvent, -1, -1, -1);
  Lines();
  Character->SynchroniseActionChannel();
  EXPECT_EQ(Character->channels[0].slot, Run);
  EXPECT_EQ(Character->ChannelRecords[0].Animation, 10);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"guard: anim run @ 1 (10.00:S)"}));
  // Both channels already agree: nothing more.
  Character->SynchroniseActionChannel();
  EXPECT_TRUE(Lines().empty());

  auto& sword = Keep(new CTestSwordTemplate);
  // Changing the weapon touches no channel by itself: the duration follows at once, but the clips
  // change at the next synchronisation, on both channels.
  Character->CurrentWeapon = Spawn(sword, "sword");
  EXPECT_FLOAT_EQ(Character->GetAnimationTimeByUniid(10), 0.7f);
  Now(11);
  Character->SynchroniseActionChannel();
  EXPECT_EQ(Character->channels[0].slot, RunSword);
  EXPECT_EQ(Character->channels[1].slot, RunSword);
  EXPECT_EQ(Character->ChannelRecords[0].WeaponCategory, 1);
  EXPECT_EQ(Character->ChannelRecords[1].WeaponCategory, 1);
  EXPECT_EQ(Character->channels[1].looped, 1);

  // Outside AM_FREE the action channel keeps its own animation.
  Character->CurrentWeapon = nullptr;
  // With the weapon gone, a synchronisation in the free mode would go back to the plain run; the
  // sword's clip staying shows that the attack mode blocks it.
  Character->CurrentActionMode = AM_ATTACK;
  Character->SynchroniseActionChannel();
  EXPECT_EQ(Character->channels[0].slot, RunSword);
}

TEST_F(CharacterAnimationTest, TheIdleChoiceFollowsModeTargettingAndDialog) {
  auto& swordTemplate = Keep(new CTestSwordTemplate);
  CBaseObject* sword = Spawn(swordTemplate, "sword");
  struct Case {
    int mode;
    bool armed, targetting, forbidden, ultra, dialog;
    int want;
  };
  // Targetting needs a weapon, a running time and no attack ban. It beats the dialog idle, which
  // shows in the running mode and not when squatting. The ultra flag matters when squatting and is
  // ignored in the run mode.
  const Case cases[] = {
      {MM_SQUAT, true, true, false, false, false, CategA_Squat_Idle_Targetting},
      {MM_SQUAT, true, true, true, false, false, CategA_Squat_Idle},
      {MM_SQUAT, false, true, false, true, false, CategA_UltraSquat_Idle},
      {MM_SQUAT, true, false, false, false, true, CategA_Squat_Idle},
      {MM_RUN, true, true, false, false, true, CategA_IdleTargetting},
      {MM_RUN, false, true, false, false, true, CategA_Idle_Dialog},
      {MM_RUN, true, false, false, true, false, CategA_Idle},
  };
  for (const Case& c : cases) {
    // One character serves all rows, so each field is set again for every case and nothing carries
    // over.
    Character->CurrentMovementMode = c.mode;
    Character->CurrentWeapon = c.armed ? sword : nullptr;
    // The clock stands at 10: an end of 10.5 is still ahead, while an end equal to the present
    // moment counts as over.
    Character->TargettingEndTime = Seconds(c.targetting ? 10.5 : 10);
    Character->AttackForbidden = c.forbidden;
    Character->MovementFlags = c.ultra ? kUltraCrouchFlag : 0;
    // A global that outlives the test; the last row leaves it false.
    gDialogManager.DialogRunning = c.dialog;
    EXPECT_EQ(Character->ChooseIdleAnimation(), c.want)
        << c.mode << c.armed << c.targetting << c.forbidden << c.ultra << c.dialog;
  }
}

// A character begins with the idle on its movement channel alone; entering the free action mode
// gives the action channel the same clip in step, or the idle on both when neither channel plays
// anything of its own. Stepped then, neither channel is empty.
TEST_F(CharacterAnimationTest, TheFreeActionModeFillsTheActionChannel) {
  Character->CurrentMovementMode = -1;
  Character->CurrentActionMode = -1;
  Character->StartMovement(MM_RUN, Vector(0, 0, 0, 0));
  ASSERT_EQ(Character->channels[1].slot, Idle);
  ASSERT_EQ(Character->channels[0].slot, -1);
  Now(11);
  // The qualified name bypasses virtual dispatch, so the base class's StartAction runs even if the
  // test character overrides it.
  Character->CBaseCharacterObject::StartAction(AM_FREE);
  EXPECT_EQ(Character->CurrentActionMode, AM_FREE);
  EXPECT_EQ(Character->channels[0].slot, Idle);
  // An equal origin means equal phase: the action channel joins the idle where it stands, though
  // it enters a second later.
  EXPECT_EQ(Character->channels[0].origin, Character->channels[1].origin);
  EXPECT_EQ(Character->ChannelRecords[0].Animation, CategA_Idle);
  Lines();
  Character->Animate(Seconds(12).Value, 0.1f, 0);
  for (const std::string& line : Lines())
    EXPECT_EQ(line.find("Undefined animation"), std::string::npos) << line;

  // This character never started a movement, so there is no clip to copy and both channels begin
  // the idle at the current second, 11.
  CTestCharacter* fresh = MakeCharacter(Guard, "fresh");
  ASSERT_NE(fresh, nullptr);
  fresh->CBaseCharacterObject::StartAction(AM_FREE);
  EXPECT_EQ(fresh->channels[0].slot, Idle);
  EXPECT_EQ(fresh->channels[1].slot, Idle);
  EXPECT_EQ(fresh->channels[0].start, Seconds(11));

  // The dead stay as they are, and the modes not built yet change nothing.
  CTestCharacter* dead = MakeCharacter(Guard, "dead");
  ASSERT_NE(dead, nullptr);
  dead->Dead = 1;
  // The mode is put to -1 so that a dead character wrongly taken into the free mode would show
  // here as well as in its channel.
  dead->CurrentActionMode = -1;
  dead->CBaseCharacterObject::StartAction(AM_FREE);
  fresh->CBaseCharacterObject::StartAction(AM_HIDE_WEAPON);
  EXPECT_EQ(dead->channels[0].slot, -1);
  EXPECT_EQ(dead->CurrentActionMode, -1);
  EXPECT_EQ(fresh->CurrentActionMode, AM_FREE);
}

}  // namespace
