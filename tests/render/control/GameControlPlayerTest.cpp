// The player camera of mode 0 (limits, pivot, speed zoom, eased movement), the free-fly camera,
// the wheel zoom and the back shock.
#include <gtest/gtest.h>

#include <cmath>

#include "render/control/CameraControlFixture.h"

namespace {

using PlayerCamera = test_support::CameraControlFixture;

// Each horizontal mouse unit turns the yaw by 0.2 degrees, so 2000 units make 400 degrees and must
// wrap. Vertical movement, however large, stays within the default pitch limits of 310 and 325.
TEST_F(PlayerCamera, DefaultsTurnTheYawFreelyAndHoldPitchAndZoom) {
  AddPlayer();
  const struct {
    float horizontal, vertical;
  } moves[] = {{100, 0}, {-700, 300}, {2000, -900}, {5, 40}, {0, -4000}};
  float yaw = Camera->camRotation[1];
  for (const auto& m : moves) {
    Control.AddMouseDelta(m.vertical, m.horizontal);
    Frame(0.02f);
    // The 3600 keeps the argument of fmod positive, since fmod returns a negative result for a
    // negative one. A yaw of 0 moved by -140 then gives 220.
    yaw = std::fmod(yaw + 0.2f * m.horizontal + 3600.0f, 360.0f);
    EXPECT_NEAR(Camera->camRotation[1], yaw, 1e-3) << m.horizontal;
    EXPECT_GE(Camera->camRotation[0], 310.0f - 1e-4f);
    EXPECT_LE(Camera->camRotation[0], 325.0f + 1e-4f);
    EXPECT_FLOAT_EQ(Camera->camZoom, 250.0f);
  }
}

TEST_F(PlayerCamera, YawLimitsTakeTheNearerEndOfTheArc) {
  AddPlayer();
  const struct {
    float min, max, yaw, expected;
  } cases[] = {{90, 180, 200, 180}, {90, 180, 350, 180}, {90, 180, 60, 90},
               {90, 180, 10, 90},   {90, 180, 120, 120}, {90, 270, 60, 270}};
  for (const auto& c : cases) {
    // The yaw is written straight to the camera with no mouse input, so a change comes from the
    // limits applied in the update. A yaw of 120 lies inside 90 to 180 and stays as it is.
    Control.Settings.IsometricCameraMinYRotation = c.min;
    Control.Settings.IsometricCameraYRotation = c.max;
    Camera->camRotation[1] = c.yaw;
    Frame(0.02f);
    EXPECT_FLOAT_EQ(Camera->camRotation[1], c.expected) << c.min << ".." << c.max << " " << c.yaw;
  }
}

TEST_F(PlayerCamera, PivotStandsAboveTheGroundAndDropsForACrouch) {
  AddPlayer();
  Control.Settings.CameraFwTranslation = 0;
  Player.DrawOffsetY = -3;  // the ground lies 3 below the position
  const struct {
    int mode, crouching;
    float lowered;
  } cases[] = {{0, 0, 0}, {3, 0, 5}, {0, 1, 5}, {2, 0, 0}};
  for (const auto& c : cases) {
    Player.CurrentMovementMode = c.mode;
    Player.Crouching = c.crouching;
    Frame(0.02f);
    // The height is the position's 50, the ground offset of -3 and a pivot height of 18, so 65
    // when standing. Crouching or movement mode 3 takes off 5, and mode 2 does not. The forward
    // shift is zeroed above so that x stays at the player's 1000.
    EXPECT_FLOAT_EQ(Camera->camPosition[1], 50 - 3 + 18 - c.lowered) << c.mode << c.crouching;
    EXPECT_FLOAT_EQ(Camera->camPosition[0], 1000);
  }
}

TEST_F(PlayerCamera, ForwardShiftFollowsTheViewHeading) {
  AddPlayer();
  Camera->camRotation[1] = 90;
  Frame(0.02f);
  // Yaw 90 looks along -x: the pivot moves 10 that way.
  EXPECT_NEAR(Camera->camPosition[0], 990, 1e-3);
  EXPECT_NEAR(Camera->camPosition[2], 1000, 1e-3);
}

TEST_F(PlayerCamera, PitchTranslationOnlyAppliesToAnUpwardPitch) {
  AddPlayer();
  Control.Settings.CameraFwTranslation = 0;
  Control.Settings.XRotationTranslation = CVector3(0, 40, 0);
  Frame(0.02f);
  EXPECT_FLOAT_EQ(Camera->camPosition[1], 68) << "the default pitch 325 wraps above 180";
  // Equal limits pin the pitch at 90 whatever it was before. At that pitch a quarter of the 40 is
  // applied, raising the camera from 68 to 78.
  Control.Settings.IsometricCameraMinXRotation = 90;
  Control.Settings.IsometricCameraXRotation = 90;
  Frame(0.02f);
  EXPECT_FLOAT_EQ(Camera->camPosition[1], 68 + 40 * 0.25f);
}

TEST_F(PlayerCamera, SpeedZoomEasesOutOverOneSecondOfMovement) {
  AddPlayer();
  Globals.Use_NCMSZ = 1;
  Globals.NCMSZ_acceleration = 1;
  Player.MovedThisFrame = true;
  Frame(0.5f);
  EXPECT_NEAR(Camera->camZoom, 255, 1e-3) << "half way the sine ease is half";
  Frame(0.5f);
  EXPECT_FLOAT_EQ(Camera->camZoom, 260);
  EXPECT_FLOAT_EQ(Camera->camRotation[0], 345) << "and the pitch by NCMSZ_max_x_rotation";
  Frame(0.5f);
  EXPECT_FLOAT_EQ(Camera->camZoom, 260) << "the progress stops at 1";
  Player.MovedThisFrame = false;
  Frame(2.0f);
  EXPECT_FLOAT_EQ(Camera->camZoom, 250);
}

TEST_F(PlayerCamera, EasedPositionJumpsWhenThePivotIsTooFar) {
  AddPlayer();
  Globals.Use_nonlinear_camera_movement = 1;
  Globals.Camera_mov_acceleration = 100;
  Globals.Camera_mov_max_velocity = 1000;
  Frame(0.1f);  // the first frame finds the camera far away
  EXPECT_FLOAT_EQ(Camera->camPosition[0], 1000);
  EXPECT_FLOAT_EQ(Camera->camPosition[2], 1010) << "yaw 180 looks along +z";
  // 50 to go: the camera accelerates towards the pivot instead of jumping.
  Player.Position.x += 50;
  Player.MovedThisFrame = true;
  Frame(0.1f);
  // One step of 0.1 s at acceleration 100 gives a velocity of 10, and that velocity moves the
  // camera by 1, from 1000 to 1001.
  EXPECT_NEAR(Camera->camPosition[0], 1000 + 100 * 0.1f * 0.1f, 1e-3);
  EXPECT_GT(Control.PositionVelocity[0], 0);
  // 150 to go: beyond the jump distance.
  Player.Position.x += 150;
  Frame(0.1f);
  EXPECT_FLOAT_EQ(Camera->camPosition[0], 1200);
  // The jump also clears the velocity. Otherwise the speed built up before it would carry the
  // camera past the pivot in the next frame.
  EXPECT_EQ(Control.PositionVelocity[0], 0);
}

// The decelerations stay at their default of 0, where a braking distance or time computed by
// division would not be finite. Both easing variants are run with the pivot, yaw and pitch inputs
// changing each frame, so that position, rotation and zoom all pass through the easing.
TEST_F(PlayerCamera, ZeroDecelerationsNeverMakeANaN) {
  AddPlayer();
  Globals.Use_nonlinear_camera_movement = 1;
  for (int variant : {0, 1}) {
    Globals.NL_rotation_and_zoom = variant;
    Globals.Camera_mov_acceleration = Globals.Camera_rot_acceleration = 50;
    Globals.Camera_zoom_acceleration = 50;
    for (int i = 0; i < 5; ++i) {
      Player.MovedThisFrame = true;
      Player.Position.x += 1;
      Control.AddMouseDelta(10, 30);
      Frame(0.05f);
    }
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(std::isfinite(Camera->camPosition[i])) << variant;
      EXPECT_TRUE(std::isfinite(Camera->camRotation[i])) << variant;
      EXPECT_TRUE(std::isfinite(Control.PositionVelocity[i])) << variant;
      EXPECT_TRUE(std::isfinite(Control.RotationVelocity[i])) << variant;
    }
    EXPECT_TRUE(std::isfinite(Camera->camZoom)) << variant;
  }
}

TEST_F(PlayerCamera, RotationAndZoomVariantMovesTowardsThePivot) {
  AddPlayer();
  Globals.Use_nonlinear_camera_movement = 1;
  Globals.NL_rotation_and_zoom = 1;
  Globals.Camera_mov_acceleration = 100;
  Globals.Camera_mov_max_velocity = 1000;
  // The deceleration is 0 as by default: a camera at rest still starts towards the pivot.
  Camera->camPosition[0] = 900;
  // Height 68 and z 1010 are already the pivot's values, 50 + 18 and 1000 + 10, so only x has a
  // distance to cover. The velocity becomes 100 * 0.1 = 10 and the step 1, from 900 to 901.
  Camera->camPosition[1] = 68;
  Camera->camPosition[2] = 1010;
  Frame(0.1f);
  EXPECT_NEAR(Control.PositionVelocity[0], 10, 1e-3);
  EXPECT_NEAR(Camera->camPosition[0], 901, 1e-3);
}

// Under the default control system the wheel is ignored. Under system 1 it adds to the zoom and
// the result is clamped: 230 + 300 stops at 250, and 250 - 1000 stops at the minimum of 100 set
// here.
TEST_F(PlayerCamera, WheelZoomNeedsANonThirdPersonSystem) {
  Control.Settings.IsometricCameraMinDistance = 100;
  Control.Zoom = 200;
  Control.AddZoom(30);
  EXPECT_FLOAT_EQ(Control.Zoom, 200);
  Globals.Control_system = 1;
  Control.AddZoom(30);
  EXPECT_FLOAT_EQ(Control.Zoom, 230);
  Control.AddZoom(300);
  EXPECT_FLOAT_EQ(Control.Zoom, 250);
  Control.AddZoom(-1000);
  EXPECT_FLOAT_EQ(Control.Zoom, 100);
}

TEST_F(PlayerCamera, BackShockPushesOutToThePeakAndReturns) {
  AddPlayer();
  // Collisions are off so that the zoom checked below is only the base 250 plus the shock.
  Control.Settings.EnableCameraCollisions = false;
  Control.StartBackShockEffect(Time, 1.0f, 10.0f, 0.25f);
  // The peak lies at 0.25 of the 1 s duration. The way back is not linear: at 0.5 s a third of the
  // return time has passed, but half of the push is already gone.
  const struct {
    double at;
    float added;
  } cases[] = {{0.125, 5}, {0.25, 10}, {0.5, 5}, {1.0, 0}};
  const CGameTime start = Time;
  for (const auto& c : cases) {
    // Each time is set from the start instead of being added to the last one, so the cases do not
    // depend on each other's steps.
    Time.Value = start.Value + int64_t(c.at * 1e9);
    Control.UpdateCamera();
    EXPECT_NEAR(Camera->camZoom, 250 + c.added, 1e-3) << c.at;
    EXPECT_TRUE(Control.ShockActive);
  }
  // At exactly 1 s the effect still counts as active with nothing added. It ends on the first
  // update after that.
  Advance(0.01);
  Control.UpdateCamera();
  EXPECT_FALSE(Control.ShockActive);
  EXPECT_FLOAT_EQ(Camera->camZoom, 250);

  // With a duration of 0 the effect ends on its first update and adds nothing, so the elapsed
  // fraction is never taken of a zero length.
  Control.StartBackShockEffect(Time, 0.0f, 10.0f);
  Control.UpdateCamera();
  EXPECT_FALSE(Control.ShockActive);
  EXPECT_FLOAT_EQ(Camera->camZoom, 250);
}

// AddPlayer is not called, and that makes the camera fly freely. At 80 units a second, 0.5 s moves
// it 40 along -x and 0.25 s moves it 20 along -z. The pitch of 0 keeps the flight level, and Frame
// clears the walk input after each step.
TEST_F(PlayerCamera, FreeFlyWithoutAPlayerMovesEightyUnitsASecond) {
  Camera->camRotation[0] = 0;
  Camera->camRotation[1] = 90;  // looking along -x
  const float x = Camera->camPosition[0], z = Camera->camPosition[2];
  Control.AddWalkDirection(0, -1);
  Frame(0.5f);
  EXPECT_NEAR(Camera->camPosition[0], x - 40, 1e-3);
  EXPECT_NEAR(Camera->camPosition[2], z, 1e-3);
  Control.AddWalkDirection(1, 0);  // right of -x is -z
  Frame(0.25f);
  EXPECT_NEAR(Camera->camPosition[2], z - 20, 1e-3);
  Control.AddMouseDelta(0, 50);
  Frame(0.1f);
  EXPECT_NEAR(Camera->camRotation[1], 100, 1e-4);
}

}  // namespace
