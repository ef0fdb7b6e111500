// The player's movement request (crouching and standing up, jumping, the noise, the stuck jump)
// and the action commands, on the flat test ground.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "characters/CharacterPlacementFixture.h"
#include "characters/MovementModes.h"
#include "world/manager/WorldDialogs.h"

namespace {

using test_support::gCharacterCalls;
using CPlayer = test_support::CWalkingCharacter;

// The conversations asked for, by owner name.
struct CDialogsProbe : CWorldDialogs {
  // The mask is kept beside the owner's name, so a request to talk to "near" with mask 2 is stored
  // as "near 2", the form that the talk column of the command table compares.
  bool StartDialog(const char* ownerName, CBaseObject*, int mask, const char*,
                   const CGameTime&) override {
    Started.push_back(std::string(ownerName) + " " + std::to_string(mask));
    return true;
  }
  void Update(const CGameTime&) override {}
  void ObjectNotified(const CBaseObject*, const eventtype&) override {}
  void ReplaceParticipant(CBaseObject*, CBaseObject*) override {}
  bool IsParticipant(const CBaseObject*) const override { return false; }
  void RemoveParticipant(const CBaseObject*) override {}
  bool IsDialogRunning() const override { return false; }
  std::vector<std::string> Started;
};

// Each test drives Hero through ControlPlayerMovement or ControlPlayerAction and then reads the
// outcome from his mode fields, from the shared call log gCharacterCalls or from the dialog probe.
// The log is global, so a test that counts in it has to clear it first.
class PlayerControlTest : public test_support::CharacterPlacementFixture {
 protected:
  void SetUp() override {
    CharacterPlacementFixture::SetUp();
    Walkers.AddClip(CategA_Idle, 0, "Idle", 1.0f);
    // The 1.0 of this clip enters the attack timing: together with a Time_to_use of 0.5 it gives
    // the 1.5 seconds between two attacks.
    Walkers.AddClip(CategA_Attack, 1, "Attack", 1.0f);
    SavedDialogs = gWorldDialogs;
    // The probe is a member of the fixture while the pointer is global, so TearDown must put the
    // saved one back before the probe dies with the test.
    gWorldDialogs = &Dialogs;
    Hero = Place("hero", 4100, 0.01f, 4100, true);
    // Hero is placed 0.01 above the ground, so the grounded state is set by hand; the movement
    // tests start from a standing player.
    Hero->OnGround = true;
  }
  void TearDown() override {
    gWorldDialogs = SavedDialogs;
    // The command table leaves its last target selected, and that character belongs to the test's
    // scene, so the selection is dropped before the base fixture takes the scene down.
    Manager->SelectedObject = nullptr;
    CharacterPlacementFixture::TearDown();
  }
  // Makes one movement request and returns its result bits, such as OBSTACLE_NO_MOVEMENT. Clearing
  // RotatedThisFrame first lets several requests in one test each count as a new frame.
  int Control(const Vector& wish, int flags, float turn = 0) {
    Hero->RotatedThisFrame = false;
    return Hero->ControlPlayerMovement(wish, turn, 0, flags);
  }
  // Compares whole entries, so "action 4" does not match a longer text that merely starts with it.
  int Count(const std::string& call) const {
    return int(std::count(gCharacterCalls.begin(), gCharacterCalls.end(), call));
  }
  test_support::CTestSwordTemplate& Swords = Keep(new test_support::CTestSwordTemplate);
  CDialogsProbe Dialogs;
  CWorldDialogs* SavedDialogs = nullptr;
  CPlayer* Hero = nullptr;
};

TEST_F(PlayerControlTest, ALowCeilingKeepsThePlayerCrouchedUntilThereIsRoom) {
  Hero->CurrentMovementMode = MM_SQUAT;  // crouched, the key let go
  Hero->CurrentActionMode = AM_FREE;
  // A ceiling from 20 units up: room to crouch (15 high), none to stand (20).
  Build({test_support::kFlatGround, {810, 1028, 810, 830, 1030, 830}});
  Control(Vector(0, 0, 0, 0), 0);
  EXPECT_EQ(Hero->CurrentMovementMode, MM_SQUAT);
  // A second request with the same input shows that the refusal lasts and that the first attempt
  // left nothing behind that lets him up on the next frame.
  Control(Vector(0, 0, 0, 0), 0);
  EXPECT_EQ(Hero->CurrentMovementMode, MM_SQUAT);
  EXPECT_NEAR(Hero->Position.y, 0.01f, 1e-3f) << "still under the ceiling";
  // Building the ground again without the second triangle takes the ceiling away; the request that
  // follows is the same as before, so only the room above him can change the answer.
  Build({test_support::kFlatGround});
  Control(Vector(0, 0, 0, 0), 0);
  EXPECT_EQ(Hero->CurrentMovementMode, MM_SQUAT_FINISH) << "room to stand: he stands up";
}

TEST_F(PlayerControlTest, JumpIsRefusedBackwardsAndOnSteepGround) {
  // The wish is the same in all three cases, so only the flags and the ground normal decide. A
  // unit normal with y 0.3 would belong to ground tilted by about 73 degrees.
  const struct {
    const char* name;
    int flags;
    float normalY;
    int mode;
  } cases[] = {
      {"forward", MOVE_JUMP | MOVE_FORWARD, 1.0f, MM_JUMP_START},
      {"backward", MOVE_JUMP | MOVE_BACKWARD, 1.0f, MM_RUN},
      {"steep", MOVE_JUMP | MOVE_FORWARD, 0.3f, MM_RUN},
  };
  for (const auto& c : cases) {
    // The first case leaves MM_JUMP_START behind, so the mode is set again; a refused jump then
    // shows as MM_RUN unchanged.
    Hero->CurrentMovementMode = MM_RUN;
    Hero->GroundPlane = Vector(0, c.normalY, 0, 0);
    Control(Vector(0, 0, 1, 0), c.flags);
    EXPECT_EQ(Hero->CurrentMovementMode, c.mode) << c.name;
  }
}

TEST_F(PlayerControlTest, AJumpStuckInMidAirEndsGroundedOnTheSameFrame) {
  // At 30 units up the ground is out of reach, so the grounded state expected below can only come
  // from the handling of the stuck jump.
  Hero->MoveToPosition(Vector(4100, 30, 4100, 1), 0, nullptr, 1);
  Hero->CurrentMovementMode = MM_JUMP;
  Hero->CurrentMovementDirection = 1;
  Hero->OnGround = false;
  FrameSeconds = 0;  // no time to move in
  const int result = Control(Vector(0, 0, 1, 0), MOVE_FORWARD);
  // Tested as a bit, since the result may carry other flags as well.
  EXPECT_TRUE(result & OBSTACLE_NO_MOVEMENT);
  EXPECT_TRUE(Hero->OnGround);
}

TEST_F(PlayerControlTest, RunningIsHeardWithinTheRunNoiseRange) {
  Walkers.Run_noise_range = 40;
  Walkers.Walk_noise_range = 5;
  CObjectManager::NoiseMultiplier = 1;
  // The guard stands 30 units away along x, between the two ranges: beyond the walk's 5 and within
  // the run's 40, with the multiplier at 1 leaving both as they are.
  CPlayer* guard = Place("guard", 4130, 0.01f, 4100);
  Control(Vector(0, 0, 1, 0), MOVE_FORWARD);
  EXPECT_EQ(guard->StimulusRecords[2].Source, nullptr) << "a walk is not heard 30 units away";
  Control(Vector(0, 0, 1, 0), MOVE_FORWARD | MOVE_RUN);
  EXPECT_EQ(guard->StimulusRecords[2].Source, Hero);
  // The multiplier is static and would outlast this test.
  CObjectManager::NoiseMultiplier = 0;
}

TEST_F(PlayerControlTest, AttacksComeOncePerAnimationAndTimeToUse) {
  Swords.Time_to_use = 0.5f;
  Hero->CurrentWeapon = Spawn(Swords, "sword");
  int attacks = 0;
  for (int i = 0; i < 6; ++i) {  // a press every half second from 10 to 12.5
    Now(10 + 0.5 * i);
    // Freed before every press, so that a refused attack is due to the weapon's timing and not to
    // an action mode left from the previous press.
    Hero->CurrentActionMode = AM_FREE;
    gCharacterCalls.clear();
    Hero->ControlPlayerAction(1);
    // The log was cleared for this press, so at most its own attack is added. The attack at 10
    // blocks 10.5 and 11, the one at 11.5 blocks 12 and 12.5, and the next could come only at 13.
    attacks += Count("action 4");
  }
  EXPECT_EQ(attacks, 2) << "at 10 and at 11.5";
  Hero->CurrentWeapon = nullptr;
}

TEST_F(PlayerControlTest, TheCommandsFollowWeaponTargetAndDistance) {
  CPlayer* near = Place("near", 4110, 0.01f, 4100);
  CPlayer* far = Place("far", 4200, 0.01f, 4100);
  CBaseObject* sword = Spawn(Swords, "sword");
  // Near is 10 units from Hero and far is 100, which is what separates the two cases of command 2.
  // An empty call or talk means that none may happen.
  const struct {
    const char* name;
    int command;
    CBaseObject* weapon;
    CBaseObject* target;
    int mode;
    const char* call;
    const char* talk;
  } cases[] = {
      {"1 without a weapon talks", 1, nullptr, near, MM_RUN, "", "near 2"},
      {"1 with a weapon attacks", 1, sword, near, MM_RUN, "action 4", ""},
      {"2 talks near", 2, nullptr, near, MM_RUN, "", "near 2"},
      {"2 does not talk far", 2, nullptr, far, MM_RUN, "", ""},
      {"4 blocks with a weapon", 4, sword, nullptr, MM_RUN, "action 5", ""},
      {"4 without one does not", 4, nullptr, nullptr, MM_RUN, "", ""},
      {"6 puts the weapon away", 6, sword, nullptr, MM_RUN, "action 2", ""},
      {"nothing beyond mode 6", 1, sword, near, MM_FALL, "", ""},
      {"nothing for 7", 7, sword, near, MM_RUN, "", ""},
  };
  for (const auto& c : cases) {
    Hero->CurrentWeapon = c.weapon;
    Hero->CurrentMovementModeObject = c.weapon;
    Hero->CurrentMovementMode = c.mode;
    Hero->CurrentActionMode = AM_FREE;
    // An attack in an earlier case may have moved the ready time ahead; zeroing it keeps the cases
    // independent of their order.
    if (c.weapon) static_cast<CWeaponObject*>(c.weapon)->ReadyTime = CGameTime();
    Manager->SelectedObject = c.target;
    gCharacterCalls.clear();
    Dialogs.Started.clear();
    Hero->ControlPlayerAction(c.command);
    // Other entries in the log are passed over. The actions are joined without a separator, so a
    // second, unwanted action would make the text differ from the expected one.
    std::string calls;
    for (const std::string& s : gCharacterCalls)
      if (s.rfind("action", 0) == 0) calls += s;
    EXPECT_EQ(calls, c.call) << c.name;
    EXPECT_EQ(Dialogs.Started.empty() ? "" : Dialogs.Started[0], c.talk) << c.name;
  }
  Hero->CurrentWeapon = nullptr;
  Hero->CurrentMovementModeObject = nullptr;
}

}  // namespace
