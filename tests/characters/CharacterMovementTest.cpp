// The movement step on the flat test ground: the speed table, the velocity integration (jump
// push, gravity, constant velocity, flying, the settling of a stopped world), the legs' turn and
// the ground animation choice, turning towards a point, and the step's report lines.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "characters/CharacterPlacementFixture.h"
#include "characters/MovementModes.h"
#include "render/CameraController.h"

namespace {

using CWalker = test_support::CWalkingCharacter;

// Drives single movement steps on characters placed by the fixture and compares the resulting
// speed, velocity, position, rotation and animation with hand-worked numbers. A test writes its
// speeds and limits into the shared Walkers template, places a character, sets the state a step
// starts from and calls the step directly. One frame lasts a tenth of a second unless a test
// changes FrameSeconds, so a speed of 100 means 10 units or degrees a call. No frame loop runs
// between calls, so tests that step one character repeatedly clear RotatedThisFrame themselves
// where the turn matters. Globals pointed at local objects must be put back before the test
// returns.
class CharacterMovementTest : public test_support::CharacterPlacementFixture {
 protected:
  // The base SetUp runs first, then the clips go into Walkers, so that the animation a step
  // chooses has a clip behind it.
  void SetUp() override {
    CharacterPlacementFixture::SetUp();
    for (int uniid : {int(CategA_Idle), int(CategA_Walk_F), int(CategA_Turn_L),
                      int(CategA_Turn_R), int(CategA_Squat_Idle), int(CategA_IdleTargetting)})
      Walkers.AddClip(uniid, 0, "clip", 1.0f);
    // Directional animations are eight consecutive ids counted from a base, so each base needs all
    // of its offsets 0 to 7.
    for (int i = 0; i < 8; ++i)
      for (int base : {int(CategA_Sneak_F), int(CategA_Run_F), int(CategA_Run_Attack_F),
                       int(CategA_Squat_F), int(CategA_UltraSquat_F)})
        Walkers.AddClip(base + i, 0, "clip", 1.0f);
  }
};

// Every speed field gets its own number, so a result names the field it came from. On the ground
// (kind 0) backward wins over strafing: MOVE_RUN | B | R gives Run_B_speed, 3. Walking has one
// speed for all directions, and no gait flag means sneaking. Kind 1 takes a direction code instead
// of flags: 0 and 1 both give the forward jump, and codes from 9 up use the running jump speeds.
// Kinds 2 and 5 give 0.
TEST_F(CharacterMovementTest, TheSpeedTableFollowsKindFlagsAndCodes) {
  Walkers.Run_F_speed = 1, Walkers.Run_LR_speed = 2, Walkers.Run_B_speed = 3;
  Walkers.Walk_speed = 4;
  Walkers.Croach_F_speed = 5, Walkers.Croach_LR_speed = 6, Walkers.Croach_B_speed = 7;
  Walkers.Sneak_F_speed = 8, Walkers.Sneak_LR_speed = 9, Walkers.Sneak_B_speed = 10;
  Walkers.Jump_F_speed = 11, Walkers.Jump_B_speed = 12, Walkers.Jump_LR_speed = 13;
  Walkers.Jump_run_F_speed = 14, Walkers.Jump_run_B_speed = 15, Walkers.Jump_run_LR_speed = 16;
  Walkers.UltraCroach_F_speed = 17, Walkers.UltraCroach_LR_speed = 18;
  Walkers.UltraCroach_B_speed = 19;
  CWalker* c = Place("c", 4002.5f, 0.01f, 4002.5f);
  const int B = MOVE_BACKWARD, L = MOVE_STRAFE_LEFT, R = MOVE_STRAFE_RIGHT;
  const struct {
    int kind, flags;
    float speed;
  } cases[] = {
      {0, MOVE_RUN, 1},          {0, MOVE_RUN | L, 2},         {0, MOVE_RUN | B | R, 3},
      {0, MOVE_WALK | B, 4},     {0, MOVE_SQUAT, 5},           {0, MOVE_SQUAT | R, 6},
      {0, MOVE_SQUAT | B, 7},    {0, 0, 8},                    {0, L, 9},
      {0, B | L, 10},            {1, 0, 11},                   {1, 1, 11},
      {1, 2, 12},                {1, 7, 12},                   {1, 8, 12},
      {1, 3, 13},                {1, 6, 13},                   {1, 9, 14},
      {1, 10, 14},               {1, 11, 15},                  {1, 16, 15},
      {1, 17, 15},               {1, 12, 16},                  {1, 15, 16},
      {3, 0, 5},                 {3, L, 6},                    {3, B | R, 7},
      {3, MOVE_ULTRASQUAT, 17},  {3, MOVE_ULTRASQUAT | R, 18}, {3, MOVE_ULTRASQUAT | B | L, 19},
      {2, MOVE_RUN, 0},          {5, MOVE_RUN, 0},
  };
  for (const auto& k : cases)
    EXPECT_EQ(c->GetMovementSpeed(k.kind, k.flags), k.speed) << k.kind << " " << k.flags;

  // The weapon in hand scales the table's result: Run_F_speed 1 times 0.5 gives 0.5, while a kind
  // without a speed stays 0.
  test_support::CTestSwordTemplate& swords = Keep(new test_support::CTestSwordTemplate);
  swords.Character_velocity_multiplier = 0.5f;
  c->CurrentWeapon = Spawn(swords, "sword");
  EXPECT_EQ(c->GetMovementSpeed(0, MOVE_RUN), 0.5f);
  EXPECT_EQ(c->GetMovementSpeed(2, 0), 0);
  c->CurrentWeapon = nullptr;
}

// Code 0 means no direction has been taken yet. The first step with a wish changes it to 1 and
// gives the push; later steps find it set and add nothing, so the horizontal speed stays 100
// instead of growing to 200 and 300. The speed can be asked for before the code is set because
// codes 0 and 1 both read Jump_F_speed.
TEST_F(CharacterMovementTest, AJumpStraightUpIsPushedOnceByTheFirstDirection) {
  Walkers.Jump_F_speed = 100;
  CWalker* c = Place("jumper", 4100, 40, 4100, true);
  c->CurrentMovementMode = MM_JUMP;
  c->CurrentMovementDirection = 0;
  const CVector3 forward = CVector3(c->GetGlobalDirVector()).normalized();
  for (int frame = 0; frame < 3; ++frame) {
    // Stands in for the start of a new frame, as the previous step may have left the flag set.
    c->RotatedThisFrame = false;
    c->MoveAndRotateCharacter(forward, c->GetMovementSpeed(1, c->CurrentMovementDirection),
                              MOVE_FORWARD, 0);
    EXPECT_EQ(c->CurrentMovementDirection, 1) << frame;
    EXPECT_NEAR(CVector3(c->CurrentVelocity).lengthXZ(), 100, 1e-3f) << frame;
    EXPECT_EQ(c->AdditionalVelocity.length(), 0) << frame;
  }
  // Let go of forward: the code stays, so pressing again pushes no more.
  c->MoveAndRotateCharacter(CVector3(0, 0, 0), 100, 0, 0);
  EXPECT_EQ(c->CurrentMovementDirection, 1);
}

// The guard's vertical velocity must be exactly 0, while the player is judged by his position:
// gravity may act on him, but the ground has to hold him within 0.01. Both must still advance, the
// guard by 20 * 0.1 = 2 units along x.
TEST_F(CharacterMovementTest, GravityHoldsNonPlayersOnTheGroundAndPullsAtThePlayer) {
  CWalker* guard = Place("guard", 4002.5f, 0.01f, 4002.5f);
  guard->OnGround = true;
  guard->MoveAndRotateCharacter(CVector3(1, 0, 0), 20, 0, 0);
  EXPECT_EQ(guard->CurrentVelocity.y, 0) << "grounded without an impulse: no gravity";
  EXPECT_GT(guard->Position.x, 4002.5f);

  CWalker* hero = Place("hero", 4100, 0.01f, 4100, true);
  hero->OnGround = true;
  const float y = hero->Position.y;
  hero->MoveAndRotateCharacter(CVector3(0, 0, 1), 50, 0, 0);
  EXPECT_NEAR(hero->Position.y, y, 0.01f) << "the solver keeps him on the ground";
  EXPECT_GT(hero->Position.z, 4100);
  EXPECT_TRUE(hero->OnGround);
}

TEST_F(CharacterMovementTest, AConstantVelocityNeverOvershootsTheWish) {
  CWalker* hero = Place("hero", 4100, 0.01f, 4100, true);
  // A speed of 100 would cover 10 units in this frame, but the wish is only 2 long, so the step
  // has to stop at z 4102.
  hero->MoveAndRotateCharacter(CVector3(0, 0, 2), 100, MOVE_CONSTANT_VELOCITY, 0);
  EXPECT_LE(CVector3(hero->Position).lengthXZ() - CVector3(4100, 0, 4100).lengthXZ(), 2.0f);
  EXPECT_NEAR(hero->Position.z, 4102, 0.01f);
}

// The body turns the full 50 degrees at once and the legs lag behind. The twist is first cut to
// the threshold of 45, then reduced by 90 * 0.1 = 9, leaving 36. The turn clip plays on channel 1,
// while the walking clip of a moving character is on channel 0.
TEST_F(CharacterMovementTest, TurningOnTheSpotTurnsTheLegsAndMovingClearsTheTwist) {
  Walkers.Legs_threshold_angle = 45;
  Walkers.Legs_speed = 90;
  CWalker* c = Place("c", 4100, 0.01f, 4100);
  c->AtRest = true;
  c->MoveAndRotateCharacter(CVector3(0, 0, 0), 0, 0, 50);
  EXPECT_TRUE(c->LegsTurning);
  EXPECT_EQ(c->ChannelRecords[1].Animation, CategA_Turn_L);
  EXPECT_NEAR(c->LegsTwist, 45 - 9, 1e-3f) << "limited to the threshold, then a step of 9";
  EXPECT_NEAR(c->Rotation.y, 50, 1e-3f);

  CWalker* d = Place("d", 4150, 0.01f, 4150);
  d->OnGround = true;
  // The same turn of 50 with a real move: the twist is dropped at once instead of being worked off
  // in steps of 9.
  d->MoveAndRotateCharacter(CVector3(1, 0, 0), 20, 0, 50);
  EXPECT_EQ(d->LegsTwist, 0);
  EXPECT_EQ(d->ChannelRecords[0].Animation, CategA_Sneak_F) << "the legs walk, they do not turn";

  // Legs that cannot move end their turn at once.
  Walkers.Legs_speed = 0;
  CWalker* e = Place("e", 4050, 0.01f, 4150);
  e->AtRest = true;
  e->MoveAndRotateCharacter(CVector3(0, 0, 0), 0, 0, -60);
  EXPECT_FALSE(e->LegsTurning);
  // A leg speed of zero must not leave an infinite or NaN twist behind.
  EXPECT_TRUE(std::isfinite(e->LegsTwist));
}

// Friction takes 100 * 0.1 = 10 off the speed each frame: 25, 15, 5, then 0 and not -5. The fourth
// frame shows that a stopped flyer stays stopped instead of being pushed backwards.
TEST_F(CharacterMovementTest, AFlyingCharacterSlowsByTheAirFrictionUntilItStops) {
  Globals.Air_friction = 100;
  CWalker* bird = Place("bird", 4100, 50, 4100);
  bird->AttackFlags = AF_ATT_FLYING;
  bird->CurrentVelocity = CVector3(25, 0, 0);
  const float expected[] = {15, 5, 0, 0};
  for (float v : expected) {
    bird->MoveAndRotateCharacter(CVector3(0, 0, 0), 0, 0, 0);
    EXPECT_NEAR(bird->CurrentVelocity.length(), v, 0.01f);
  }
  EXPECT_NEAR(bird->Position.y, 50, 0.01f) << "no gravity in flight";
}

TEST_F(CharacterMovementTest, AStoppedWorldOrAParalysedCharacterDoesNotStep) {
  int32_t filter = 0x200;
  const int32_t* saved = CObjectManager::FilterFlags;
  CWalker* c = Place("c", 4100, 0.01f, 4100);
  // FilterFlags is a shared pointer and now refers to a local variable, so it is restored right
  // after the call. The second case then runs under the normal flags, and only Paralyzed can hold
  // the character back.
  CObjectManager::FilterFlags = &filter;
  EXPECT_EQ(c->MoveAndRotateCharacter(CVector3(1, 0, 0), 50, 0, 30), 0);
  CObjectManager::FilterFlags = saved;
  c->Paralyzed = true;
  EXPECT_EQ(c->MoveAndRotateCharacter(CVector3(1, 0, 0), 50, 0, 30), 0);
  EXPECT_EQ(c->Position.x, 4100);
  EXPECT_EQ(c->Rotation.y, 0);
  // A refused step still leaves the frame's rotation marked as used, although the angle has not
  // changed.
  EXPECT_TRUE(c->RotatedThisFrame);
}

TEST_F(CharacterMovementTest, NoTimeOrNoNumberMovesNothingAndKeepsTheVelocity) {
  CWalker* c = Place("c", 4100, 20, 4100, true);
  c->CurrentVelocity = CVector3(3, 4, 5);
  // With a frame of zero length, a velocity worked out as distance over time would divide by zero.
  // The step has to report OBSTACLE_NO_MOVEMENT, tested as a bit because others may be set with
  // it, and leave a finite velocity.
  FrameSeconds = 0;
  EXPECT_TRUE(c->MoveAndRotateCharacter(CVector3(1, 0, 0), 50, 0, 0) & OBSTACLE_NO_MOVEMENT);
  EXPECT_EQ(c->Position.x, 4100);
  EXPECT_TRUE(std::isfinite(c->CurrentVelocity.length()));
  FrameSeconds = 0.1f;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Wish, speed and turn are all bad in one call; none of them may reach the position or the
  // rotation, where a NaN would spread into every later step.
  c->MoveAndRotateCharacter(CVector3(nan, 0, 1), inf, 0, nan);
  EXPECT_TRUE(std::isfinite(c->Position.x) && std::isfinite(c->Position.y) &&
              std::isfinite(c->Position.z));
  EXPECT_TRUE(std::isfinite(c->Rotation.y));
}

// Walking codes run from 1 and running codes from 10, each in the order of the clips. The clip is
// therefore the base plus code - 1 or code - 10: running back and left gives 16, so CategA_Run_F +
// 6. Walking forward has a clip of its own, but walking backward borrows the sneaking one.
// Squatting comes either from the mode or from MOVE_SQUAT in running mode.
TEST_F(CharacterMovementTest, TheGroundAnimationFollowsModeFlagsAndDirection) {
  const int F = MOVE_FORWARD, B = MOVE_BACKWARD, L = MOVE_STRAFE_LEFT, R = MOVE_STRAFE_RIGHT;
  const struct {
    int mode, flags, code, animation;
  } cases[] = {
      {MM_RUN, MOVE_RUN | F, 10, CategA_Run_F},
      {MM_RUN, MOVE_RUN | B | L, 16, CategA_Run_F + 6},
      {MM_RUN, MOVE_RUN | F | R, 15, CategA_Run_F + 5},
      {MM_RUN, MOVE_ATTACK | MOVE_RUN | B, 11, CategA_Run_Attack_F + 1},
      {MM_RUN, MOVE_SQUAT | L, 3, CategA_Squat_F + 2},
      {MM_RUN, R, 4, CategA_Sneak_F + 3},
      {MM_RUN, MOVE_WALK | F, 1, CategA_Walk_F},
      {MM_RUN, MOVE_WALK | B, 2, CategA_Sneak_F + 1},
      {MM_SQUAT, F | MOVE_ULTRASQUAT, 1, CategA_UltraSquat_F},
      {MM_SQUAT, B | R, 8, CategA_Squat_F + 7},
  };
  for (const auto& k : cases) {
    CWalker* c = Place("c", 4100, 0.01f, 4100);
    c->CurrentMovementMode = k.mode;
    c->ChooseGroundAnimation(k.flags);
    EXPECT_EQ(c->CurrentMovementDirection, k.code) << k.flags;
    EXPECT_EQ(c->ChannelRecords[0].Animation, k.animation) << k.flags;
    // The next case places another character at the same spot, so this one leaves the list first.
    Manager->RemoveObjectFromCharactersList(c);
  }
}

// The pose needs several things together: a ranged weapon in the player's hand, the targetting
// setting switched on, a character as the selected object and a hero at rest. The step then moves
// the end time of the pose past the current time and sets direction code 9, which lies between the
// walking and running codes.
TEST_F(CharacterMovementTest, APlayerWithARangedWeaponKeepsTheTargettingPoseAtACharacter) {
  test_support::CTestSwordTemplate& bows = Keep(new test_support::CTestSwordTemplate);
  bows.Weapon_type = 1;
  bows.Category = 0;
  CWalker* hero = Place("hero", 4100, 0.01f, 4100, true);
  CWalker* guard = Place("guard", 4150, 0.01f, 4100);
  hero->CurrentWeapon = Spawn(bows, "bow");
  CCameraController* savedControl = CObjectManager::GameControl;
  struct CAutomatic : CCameraController {
    void ResetCameraToPlayer() override {}
  } control;
  control.Settings.TargettingSystem = 1;
  CObjectManager::GameControl = &control;
  Manager->SelectedObject = guard;
  hero->AtRest = true;
  hero->MoveAndRotateCharacter(CVector3(0, 0, 0), 0, 0, 0);
  EXPECT_GT(hero->TargettingEndTime, gGlobalTimer.GetTime());
  EXPECT_EQ(hero->ChannelRecords[1].Animation, CategA_IdleTargetting);
  EXPECT_EQ(hero->CurrentMovementDirection, 9);
  // The selection and the camera control are shared, and control lives on this test's stack, so
  // both are reset before it returns.
  Manager->SelectedObject = nullptr;
  CObjectManager::GameControl = savedControl;
  hero->CurrentWeapon = nullptr;
}

TEST_F(CharacterMovementTest, TurningTowardsAPointIsBoundedByTheTurnSpeed) {
  Walkers.Turn_speed = 100;  // 10 degrees a frame
  CWalker* c = Place("c", 4100, 0.01f, 4100);
  // Ten units ahead and ten against the left vector put the point exactly 45 degrees to the right,
  // whichever way the character faces.
  const CVector3 point = CVector3(c->Position) + CVector3(c->GetGlobalDirVector()) * 10 -
                         CVector3(c->GetGlobalLeftVector()) * 10;  // 45 degrees to the right
  int frames = 0;
  // Only calls that answer false are counted. Four turns of 10 leave 5 degrees, the fifth call
  // takes those and still answers false, and the sixth finds the character facing the point. The
  // limit of 20 keeps a turn that never arrives from looping forever.
  while (!c->TryToRotateTowardsPoint(point) && frames < 20) {
    ++frames;
    c->RotatedThisFrame = false;
  }
  EXPECT_EQ(frames, 5) << "45 degrees at 10 a frame";
  EXPECT_TRUE(c->TryToRotateTowardsPoint(point));
}

TEST_F(CharacterMovementTest, TheReportLinesComeUnderTheirSwitch) {
  CWalker* c = Place("c", 4100, 0.01f, 4100, true);
  Debug.Report_movement_params = 1;
  // Lines() hands over what has gathered since the last call, so this one throws away anything
  // reported before the step.
  Lines();
  c->MoveAndRotateCharacter(CVector3(0, 0, 1), 50, 0, 0);
  std::string all;
  for (const std::string& line : Lines()) all += line + "\n";
  for (const char* text : {"Entering CurrentVelocity = ", "Entering AdditionalVelocity = ",
                           "Entering moveDir = ", "Current nMDir = ", "translation = ",
                           "Resulting CurrentVelocity = "})
    EXPECT_NE(all.find(text), std::string::npos) << text;
  Debug.Report_movement_params = 0;
  // Without this the second step would count as part of the same frame; cleared, it differs from
  // the first in the switch, and the silence can be put down to that.
  c->RotatedThisFrame = false;
  c->MoveAndRotateCharacter(CVector3(0, 0, 1), 50, 0, 0);
  EXPECT_TRUE(Lines().empty());
}

}  // namespace
