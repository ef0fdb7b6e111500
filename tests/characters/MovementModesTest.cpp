// The movement-mode machine: the redirections of its starts, the dead character's few modes, the
// alignment, the end script, landings with and without fall damage, the pick-up and press stages
// and what a crouching player makes the others do.
#include <gtest/gtest.h>

#include <cmath>

#include "characters/MovementModesFixture.h"
#include "world/objects/ItemObject.h"

namespace {

using test_support::CKindTemplate;
using test_support::CProbeTemplate;
using test_support::CTestCharacter;
using test_support::CTestCharacterTemplate;
using test_support::CTestSwordTemplate;
using test_support::gCharacterCalls;
using test_support::gLife;
using test_support::Seconds;

// The direction for starts whose direction does not matter to the check.
const Vector kZero(0, 0, 0, 0);

// Every test begins at second 10 with the guard in MM_RUN and its idle playing. The clock moves
// only through Now, so whether a clip is over follows exactly from the lengths listed below.
class MovementModesTest : public test_support::MovementModesFixture {
 protected:
  void SetUp() override {
    MovementModesFixture::SetUp();
    struct Clip {
      int uniid;
      const char* name;
      float length;
    };
    // The tests' times are built on these lengths: a death begun at 10 is over at 12, and a hit
    // begun then ends at 12.5.
    const Clip clips[] = {
        {CategA_Idle, "idle", 2},
        {CategA_Squat_Idle, "squat", 2},
        {CategA_Fall, "fall", 1},
        {CategA_Fall_End, "fall_end", 1.5f},
        {CategA_Fall_Short_End, "fall_short_end", 0.5f},
        {CategA_Jump_Up_1, "jump_up_1", 0.3f},
        {CategA_Jump_Run_F_Start, "jump_f_start", 0.4f},
        {CategA_Jump_Run_F_5, "jump_f_5", 0.3f},
        {CategA_Jump_Up_5, "jump_up_5", 0.3f},
        {CategA_Death, "death", 2},
        {CategA_Dead_Hit, "dead_hit", 0.5f},
        {CategA_Pickup_Ground, "pickup", 1},
        {CategA_Press_Button, "press", 1},
    };
    // The clips are listed for weapon category 0 only. The test sword is of category 1 and has no
    // clips of its own.
    for (const Clip& c : clips) Guard.AddClip(c.uniid, 0, c.name, c.length);
    Character = MakeCharacter(Guard);
    Character->StartMovement(MM_RUN, kZero);  // from the constructed 0: stays MM_RUN, no animation
    // A start of MM_RUN while already in it does nothing, so the mode is made invalid first. The
    // second start then sets the idle going.
    Character->CurrentMovementMode = -1;
    Character->StartMovement(MM_RUN, kZero);
    // Drops what the preparation itself recorded, so each test sees only its own calls and log
    // lines.
    gCharacterCalls.clear();
    Lines();
  }
  // The clip slot the channel plays, by name.
  std::string Playing(int channel) const {
    // A channel without a clip has no definition and reads as \"-\".
    CAnimationDefinition* d = MeshDefinition(*Character, Character->channels[channel].slot);
    return d ? d->name : "-";
  }
  CTestCharacterTemplate& Guard = Keep(new CTestCharacterTemplate("Guard"));
  CTestCharacter* Character = nullptr;
};

// Asking for MM_RUN from a jump or a fall leads to the matching finish mode, so a landing is not
// skipped. Asking for it while running changes nothing and logs nothing.
TEST_F(MovementModesTest, RunRedirectsAfterJumpAndFallAndIsQuietInRun) {
  Debug.Report_movement_modes = 1;
  struct Case {
    int from, want;
  };
  for (const Case& c : {Case{MM_JUMP, MM_JUMP_FINISH}, Case{MM_FALL, MM_FALL_FINISH}}) {
    Character->CurrentMovementMode = c.from;
    Character->StartMovement(MM_RUN, kZero);
    EXPECT_EQ(Character->CurrentMovementMode, c.want) << c.from;
  }
  Character->CurrentMovementMode = MM_RUN;
  Character->CurrentActionMode = AM_FREE;
  Lines();
  // The start time is kept and the clock moved on to 12. Had the repeated start played the idle
  // again, the channel would now say 12.
  const CGameTime started = Character->channels[1].start;
  Now(12);
  Character->StartMovement(MM_RUN, kZero);
  EXPECT_EQ(Character->channels[1].start, started);
  EXPECT_TRUE(Lines().empty());
  // Every other start that is taken is reported under its own name.
  Character->StartMovement(MM_SQUAT, kZero);
  Character->StartMovement(MM_RUN, kZero);
  EXPECT_EQ(Lines(),
            (std::vector<std::string>{"(guard) Current movement mode: MM_SQUAT @ 12.000000",
                                      "(guard) Current movement mode: MM_RUN @ 12.000000"}));
  EXPECT_EQ(Playing(1), "idle");  // stood up: the standing idle, not the crouching one
}

// Direction 9 stands for no direction here: such a jump has no start clip to wait for and falls
// back to MM_RUN.
TEST_F(MovementModesTest, AJumpWithoutDirectionEndsInRun) {
  Character->CurrentMovementDirection = 9;
  Character->StartMovement(MM_JUMP, kZero);
  EXPECT_EQ(Character->CurrentMovementMode, MM_RUN);

  Character->CurrentMovementDirection = 9;
  // Remembers the slot to show that entering MM_JUMP_START without a direction leaves the running
  // clip alone.
  const int before = Character->channels[1].slot;
  Character->StartMovement(MM_JUMP_START, Vector(3, 0, 4, 0));
  EXPECT_EQ(Character->CurrentMovementMode, MM_JUMP_START);
  EXPECT_EQ(Character->channels[1].slot, before);
  // The start direction is stored at unit length: (3, 0, 4) has length 5, so x becomes 3 / 5 =
  // 0.6.
  EXPECT_NEAR(Character->CurrentMovementModeStartDir.x, 0.6f, 1e-6);
  Character->PlayMovement();  // no time has passed
  EXPECT_EQ(Character->CurrentMovementMode, MM_RUN);

  // Walking, the start animation runs first, then the jump.
  Character->CurrentMovementDirection = 1;
  // Now there is a direction and so a start clip of 0.3 s. The mode waits for it: a frame at 10
  // stays in MM_JUMP_START and the frame at 10.31 goes on to MM_JUMP.
  Character->StartMovement(MM_JUMP_START, Vector(0, 0, 1, 0));
  EXPECT_EQ(Playing(1), "jump_up_1");
  Character->PlayMovement();
  EXPECT_EQ(Character->CurrentMovementMode, MM_JUMP_START);
  Now(10.31);  // past the start clip's 0.3 s (a float)
  Character->PlayMovement();
  EXPECT_EQ(Character->CurrentMovementMode, MM_JUMP);
  EXPECT_EQ(Playing(1), "jump_f_start");
  EXPECT_FLOAT_EQ(Character->AdditionalVelocity.y, 1.0f);  // Jump_Y_multiplier
  // The stored direction has z = 1 and the test character reports a speed of 10, which gives 10
  // along z.
  EXPECT_FLOAT_EQ(Character->AdditionalVelocity.z, 10.0f);
  EXPECT_FALSE(Character->GroundSnap);
}

// The three values lie below and just above the table, whose modes run from 0 to 22. The check
// comes before the action is freed, which is why the important action survives.
TEST_F(MovementModesTest, ModesOutsideTheTableChangeNothing) {
  Character->CurrentActionMode = AM_IMPORTANT_MOVEMENT;
  for (int mode : {-1, -20, 23}) Character->StartMovement(mode, kZero);
  EXPECT_EQ(Character->CurrentMovementMode, MM_RUN);
  EXPECT_EQ(Character->CurrentActionMode, AM_IMPORTANT_MOVEMENT);
  EXPECT_TRUE(gCharacterCalls.empty());  // no action freed
}

TEST_F(MovementModesTest, ADeadCharacterTakesOnlyDeathHitAndAlignment) {
  Character->StartMovement(MM_DEAD, kZero);
  ASSERT_TRUE(Character->Dead);
  // Moves past the death clip, which would hold back a hit. The refusals below are then due to the
  // character being dead and not to a clip still playing.
  Now(20);  // the death animation is over
  // Runs one step beyond the table at both ends, so invalid modes are covered as well.
  for (int mode = -1; mode <= 23; ++mode) {
    if (mode == MM_DEAD || mode == MM_DEAD_HIT || mode == MM_ALIGN) continue;
    Character->StartMovement(mode, kZero);
    EXPECT_EQ(Character->CurrentMovementMode, MM_DEAD) << mode;
  }
  Character->StartMovement(MM_DEAD_HIT, kZero);
  EXPECT_EQ(Character->CurrentMovementMode, MM_DEAD_HIT);
  // The hit is still playing, so the mode is put back by hand to try the alignment from MM_DEAD.
  Character->CurrentMovementMode = MM_DEAD;
  Character->StartMovement(MM_ALIGN, kZero);
  EXPECT_EQ(Character->CurrentMovementMode, MM_ALIGN);
}

// The death starts at 10 and its clip lasts 2 s. A hit at 11.5 is ignored, one at exactly 12 is
// taken, and its clip of 0.5 s leads back to MM_DEAD at 12.5.
TEST_F(MovementModesTest, AHitOnTheDeadWaitsForTheDeathAnimation) {
  auto& swordTemplate = Keep(new CTestSwordTemplate);
  // Assigned directly and not through SetCurrentWeapon, so the one recorded weapon call comes from
  // the death.
  Character->CurrentWeapon = Spawn(swordTemplate, "sword");
  Character->StartMovement(MM_DEAD, kZero);
  EXPECT_EQ(Playing(0), "death");
  EXPECT_EQ(Character->CurrentWeapon, nullptr);
  Now(11.5);
  Character->StartMovement(MM_DEAD_HIT, kZero);
  EXPECT_EQ(Character->CurrentMovementMode, MM_DEAD);
  EXPECT_EQ(Playing(0), "death");
  Now(12);
  Character->StartMovement(MM_DEAD_HIT, kZero);
  EXPECT_EQ(Character->CurrentMovementMode, MM_DEAD_HIT);
  EXPECT_EQ(Playing(0), "dead_hit");
  Character->PlayMovement();
  EXPECT_EQ(Character->CurrentMovementMode, MM_DEAD_HIT);
  Now(12.5);
  Character->PlayMovement();
  EXPECT_EQ(Character->CurrentMovementMode, MM_DEAD);
  // Of the three frames played only this one begins in MM_DEAD, so the body settles once in the
  // record.
  Character->PlayMovement();
  // The weapon was dropped once, by the death itself; the body settles each frame.
  EXPECT_EQ(gCharacterCalls, (std::vector<std::string>{"weapon none", "settle"}));
}

// The turn takes the smaller angle. From 350 to 10 it is 20 degrees through 0, so halfway the
// heading is 0 and not the plain average of 180.
TEST_F(MovementModesTest, AlignmentGlidesTheShortWayRound) {
  struct Case {
    bool dead;
    float from, to, halfway;
  };
  // From 90 to -90 both ways round are 180 degrees long, so halfway either 0 or 180 is accepted.
  for (const Case& c : {Case{true, 350, 10, 0}, Case{false, 10, 350, 0}, Case{false, 90, -90, 0}}) {
    Now(10);
    Character->Dead = c.dead;
    Character->CurrentMovementMode = c.dead ? MM_DEAD : MM_RUN;
    Character->SetPosition(Vector(0, 0, 0, 1));
    Character->SetRotation(Vector(0, c.from, 0, 1));
    // For an alignment this field holds the target position, and CurrentMovementModeEndHeight
    // holds the target heading in degrees.
    Character->CurrentMovementModeEndDir = CVector3(10, 0, 20);
    Character->CurrentMovementModeEndHeight = c.to;
    Character->CurrentMovementModePhaseTime = Seconds(2);
    Character->StartMovement(MM_ALIGN, kZero);
    // One of two seconds has passed, so the character is halfway: x is 5 of 10 and z is 10 of 20.
    Now(11);
    Character->PlayMovement();
    EXPECT_NEAR(Character->Position.x, 5, 1e-4);
    EXPECT_NEAR(Character->Position.z, 10, 1e-4);
    // Adding 360 before the remainder brings a negative heading into 0 to 360. A heading near 0
    // may then read as just under 360, so both ends are accepted.
    const float heading = std::fmod(Character->GetRotation().y + 360.0f, 360.0f);
    if (c.from == 90) {
      EXPECT_TRUE(std::fabs(heading) < 1e-3 || std::fabs(heading - 180) < 1e-3) << heading;
    } else {
      EXPECT_TRUE(heading < 1e-3 || heading > 360 - 1e-3)
          << c.from << " to " << c.to << ": " << heading;
    }
    EXPECT_EQ(Character->CurrentMovementMode, MM_ALIGN);
    // The phase ended at 12. A late frame stops at the target and does not run past it, and the
    // mode goes back to MM_DEAD or MM_RUN depending on Dead.
    Now(13);
    Character->PlayMovement();
    EXPECT_NEAR(Character->Position.z, 20, 1e-4);
    EXPECT_EQ(Character->CurrentMovementMode, c.dead ? MM_DEAD : MM_RUN);
  }
  // A phase of no length (scripts write it) ends at the target at once.
  Character->Dead = false;
  // With a length below zero the first frame already counts as the end, although the clock has not
  // moved since the start.
  Character->CurrentMovementModePhaseTime = CGameTime(-5);
  Character->CurrentMovementModeEndDir = CVector3(1, 0, 2);
  Character->StartMovement(MM_ALIGN, kZero);
  Character->PlayMovement();
  EXPECT_NEAR(Character->Position.x, 1, 1e-4);
  EXPECT_EQ(Character->CurrentMovementMode, MM_RUN);
}

// The same alignment driven from Lua: the script fills in the phase time, the target and the end
// script first, because StartMovement takes them as they stand.
TEST_F(MovementModesTest, AScriptTurnsTheCharacterAndHearsWhenTheTurnIsOver) {
  Hand("c", Character, "CBaseCharacterObject");
  Character->SetRotation(Vector(0, 350, 0, 1));
  // As Riverside's script turns its guard towards the gate.
  ASSERT_EQ(Run("local phase = c.CurrentMovementModePhaseTime"
                " phase:Set(1.5)"
                " c.CurrentMovementModePhaseTime = phase"
                " local at = c:GetPosition()"
                " c.CurrentMovementModeEndDir = CVector3:instance(at.x, at.y, at.z)"
                " c.CurrentMovementModeEndHeight = 30"
                " c:SetCurrentMovementModeEndScript('OnModeLeft')"
                " c:StartMovement(MM_ALIGN, CVector3:instance(0, 0, 0))"),
            "");
  EXPECT_EQ(Character->CurrentMovementMode, MM_ALIGN);
  // The phase of 1.5 s began at 10, so this is its last moment. The mode returns to MM_RUN and the
  // end script is called by its method name.
  Now(11.5);
  Character->PlayMovement();
  EXPECT_EQ(Character->CurrentMovementMode, MM_RUN);
  // From 350 to 30 the turn crosses 0, 40 degrees in all, and ends at the value the script asked
  // for.
  EXPECT_NEAR(Character->GetRotation().y, 30, 1e-3);
  EXPECT_EQ(gLife, (std::vector<std::string>{"OnModeLeft"}));
  ASSERT_EQ(Run("c:StartMovement(MM_DEAD, CVector3:instance(0, 0, 0))"), "");
  EXPECT_TRUE(Character->Dead);
  EXPECT_EQ(Playing(0), "death");
}

// The end script belongs to the mode being left and is used up by the next start, even if that
// start is refused. The second start finds the name cleared and runs nothing.
TEST_F(MovementModesTest, TheEndScriptRunsOnceEvenForARefusedStart) {
  // Only the flag is set, so the mode stays MM_RUN and the refusal is visible as no change.
  Character->Dead = true;
  Character->SetCurrentMovementModeEndScript("OnModeLeft");
  Character->StartMovement(MM_SQUAT, kZero);
  Character->StartMovement(MM_SQUAT, kZero);
  EXPECT_EQ(gLife, (std::vector<std::string>{"OnModeLeft"}));
  EXPECT_EQ(Character->CurrentMovementModeEndScript, "");
  EXPECT_EQ(Character->CurrentMovementMode, MM_RUN);
}

// The damage is the drop beyond the threshold times the damage per unit: (25 - 20) * 2 = 10. A
// drop of exactly 20 still calls the script, with an amount of 0, while 19 does not call it.
TEST_F(MovementModesTest, LandingsDamageFromTheThresholdOn) {
  Globals.Fall_damage_threshold = 20;
  Globals.Fall_damage_per_unit = 2;
  struct Case {
    int mode;  // the mode the character is in when it reaches the ground
    int direction;
    float drop;
    const char* damage;  // none: ""
    const char* landing;
  };
  // A hard landing plays fall_end after a jump as well as after a fall. A soft one plays the short
  // end after a fall, and after a jump the clip that goes with its direction.
  const Case cases[] = {
      {MM_FALL, 0, 20, "ApplyDamageWrp 0 0 0 nil A 0", "fall_end"},
      {MM_FALL, 0, 25, "ApplyDamageWrp 0 10 0 nil A 0", "fall_end"},
      {MM_FALL, 0, 19, "", "fall_short_end"},
      {MM_JUMP, 10, 20, "ApplyDamageWrp 0 0 0 nil A 0", "fall_end"},
      {MM_JUMP, 10, 19, "", "jump_f_5"},
      {MM_JUMP, 3, 19, "", "jump_up_5"},
  };
  for (const Case& c : cases) {
    gLife.clear();
    Character->CurrentMovementMode = c.mode;
    Character->CurrentMovementDirection = c.direction;
    Character->CurrentMovementModeStartHeight = 100;
    Character->CurrentMovementModeStage = 3;
    // The drop is measured from the start height of 100 down to this position, so a drop of 25
    // puts the character at 75.
    Character->SetPosition(Vector(0, 100 - c.drop, 0, 1));
    Character->OnGround = true;
    Character->CurrentVelocity = CVector3(0, 0, 0);
    Lines();
    Character->PlayMovement();
    // The finish mode follows the mode left, even where a hard jump landing borrows the clip of a
    // fall.
    EXPECT_EQ(Character->CurrentMovementMode, c.mode == MM_FALL ? MM_FALL_FINISH : MM_JUMP_FINISH);
    EXPECT_EQ(gLife, *c.damage ? std::vector<std::string>{c.damage} : std::vector<std::string>{})
        << c.mode << " " << c.drop;
    EXPECT_EQ(Playing(1), c.landing) << c.mode << " " << c.drop;
    // Only a fall reports its height; a jump is not checked for log lines.
    if (c.mode == MM_FALL) {
      EXPECT_EQ(Lines(),
                (std::vector<std::string>{"Fall value = " + std::to_string(double(c.drop))}));
    }
    Character->CurrentMovementMode = MM_RUN;
  }
}

// Adds a weapon in hand and the two kinds of targets, an item to pick up and a button to press.
// The button is of the script class whose OnUse the fixture records.
class PickupStagesTest : public MovementModesTest {
 protected:
  void SetUp() override {
    // The base setup comes first, because spawning needs its world and the weapon needs its
    // Character.
    MovementModesTest::SetUp();
    Sword = Spawn(Keep(new CTestSwordTemplate), "sword");
    Potion = Spawn(Keep(new CKindTemplate<CItemObject>("Potion", "CItemObject")), "potion");
    Button = Spawn(Keep(new CProbeTemplate("Button", "Button")), "button");
    Character->CurrentWeapon = Sword;
  }
  // Frames of the mode until it is left, at most ten, one second apart.
  void RunMode(int mode, CBaseObject* object) {
    // The target has to be set before the start; the mode clears it again when it is over.
    Character->CurrentMovementModeObject = object;
    Character->StartMovement(mode, kZero);
    // Each frame is one second on, as long as the pick-up and press clips, so a clip is over by
    // the next frame. The limit of ten keeps a mode that does not end from hanging the test.
    for (int frame = 0; frame < 10 && Character->CurrentMovementMode == mode; ++frame) {
      Now(11 + frame);
      Character->PlayMovement();
    }
  }
  CBaseObject* Sword = nullptr;
  CBaseObject* Potion = nullptr;
  CBaseObject* Button = nullptr;
};

TEST_F(PickupStagesTest, TheWeaponIsPutAwayAndDrawnAgainUnlessThePickupSystemKeepsIt) {
  struct Case {
    int mode, pickupSystem;
    std::vector<std::string> calls;
    std::vector<std::string> life;
  };
  // The calls show the order: with the weapon put away, \"action 2\" comes once before the take or
  // press and once after it, to draw again. Setting 0 does this for both modes, 4 only for the
  // pick-up, and 6 for neither.
  const Case cases[] = {
      {MM_PICKUP_GROUND,
       0,
       {"action 0", "action 2", "take potion -1", "action 0", "action 2", "action 0"},
       {}},
      {MM_PICKUP_GROUND,
       4,
       {"action 0", "action 2", "take potion -1", "action 0", "action 2", "action 0"},
       {}},
      {MM_PICKUP_GROUND, 6, {"take potion -1", "action 0"}, {}},
      {MM_PRESS, 0, {"action 0", "action 2", "action 0", "action 2", "action 0"}, {"OnUse"}},
      {MM_PRESS, 4, {"action 0"}, {"OnUse"}},
      {MM_PRESS, 6, {"action 0"}, {"OnUse"}},
  };
  for (const Case& c : cases) {
    // RunMode leaves the clock later than 10, so each case sets it back to begin from the same
    // moment.
    Now(10);
    gCharacterCalls.clear();
    gLife.clear();
    Globals.Pickup_system = c.pickupSystem;
    Character->CurrentWeapon = Sword;
    RunMode(c.mode, c.mode == MM_PRESS ? Button : Potion);
    EXPECT_EQ(gCharacterCalls, c.calls) << c.mode << " " << c.pickupSystem;
    EXPECT_EQ(gLife, c.life) << c.mode << " " << c.pickupSystem;
    // Whether or not it was put away, the sword is in hand at the end, and neither the stash nor
    // the target is left over for the next mode.
    EXPECT_EQ(Character->CurrentWeapon, Sword) << c.mode << " " << c.pickupSystem;
    EXPECT_EQ(Character->CurrentMovementMode, MM_RUN);
    EXPECT_EQ(Character->StashedWeapon, nullptr);
    EXPECT_EQ(Character->CurrentMovementModeObject, nullptr);
  }
}

TEST_F(PickupStagesTest, ATakenWeaponIsUsedAtOnceWhenTheSettingsAskForIt) {
  // One crossbow serves every round, since the test character's TakeItem only records the call and
  // does not move the item.
  CBaseObject* crossbow =
      Spawn(Keep(new CKindTemplate<CWeaponObject, CWeaponTemplate>("Crossbow", "CWeaponObject")),
            "crossbow");
  for (int immediately : {1, 0}) {
    Now(10);
    gCharacterCalls.clear();
    Globals.Pickup_system = 6;
    // With the setting on, the use follows the take directly, before the action is freed. With it
    // off, the weapon is only taken.
    Globals.Immediately_use_taken_weapon = immediately;
    RunMode(MM_PICKUP_GROUND, crossbow);
    std::vector<std::string> want = {"take crossbow -1"};
    if (immediately) want.push_back("use crossbow");
    want.push_back("action 0");  // the busy mode frees the action as the character stands
    EXPECT_EQ(gCharacterCalls, want);
    EXPECT_EQ(Character->CurrentMovementMode, MM_RUN);
  }
  // Where the pick-up puts the weapon in hand away, the use cannot draw the taken one while the
  // pick-up holds the action: it is drawn as the pick-up ends, in place of the one put away.
  for (int immediately : {1, 0}) {
    Now(10);
    gCharacterCalls.clear();
    Globals.Pickup_system = 0;
    Globals.Immediately_use_taken_weapon = immediately;
    Character->CurrentWeapon = Sword;
    RunMode(MM_PICKUP_GROUND, crossbow);
    // The taken weapon replaces the sword as the one to draw at the end, so the stash must be
    // empty in either case.
    EXPECT_EQ(Character->CurrentWeapon, immediately ? crossbow : Sword) << immediately;
    EXPECT_EQ(Character->StashedWeapon, nullptr);
    EXPECT_EQ(Character->CurrentMovementMode, MM_RUN);
  }
  // Without Allow_pickup the modes do not start.
  Guard.Allow_pickup = 0;
  // Allow_pickup sits on the template, so both modes are refused for the character already made.
  Character->StartMovement(MM_PICKUP_GROUND, kZero);
  Character->StartMovement(MM_PRESS, kZero);
  EXPECT_EQ(Character->CurrentMovementMode, MM_RUN);
}

TEST_F(MovementModesTest, ThePlayerCrouchingOrStandingMakesTheOthersLookAgain) {
  CTestCharacter* player = MakeCharacter(Guard, "player");
  MakeCharacter(Guard, "other");
  // Only characters on this list cause the others to look again. The guard from SetUp and
  // \"other\" look, in the order they were added, and the player itself does not.
  Manager->AddObjectToPlayerCharactersList(player);
  player->StartMovement(MM_SQUAT, kZero);
  // Standing up counts like crouching down, so the two starts give two rounds of looks.
  player->StartMovement(MM_SQUAT_FINISH, kZero);
  EXPECT_EQ(gCharacterCalls,
            (std::vector<std::string>{"guard looks", "other looks", "guard looks", "other looks"}));
  gCharacterCalls.clear();
  Character->StartMovement(MM_SQUAT, kZero);  // not the player
  Character->StartMovement(MM_RUN, kZero);
  player->CurrentActionMode = AM_FREE;
  // A paralyzed player asking to crouch makes nobody look, just like the crouch of the guard
  // above, who is no player.
  player->Paralyzed = true;
  player->StartMovement(MM_SQUAT, kZero);
  EXPECT_TRUE(gCharacterCalls.empty());
}

}  // namespace
