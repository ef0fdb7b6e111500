// The in-game camera controller: modes, ApplyCamera and its transitions by their timing curves,
// the angle blends, the camera settings and their transitions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "properties/GlobalFeel.h"
#include "properties/PropertySchema.h"
#include "properties/SceneMainFeel.h"
#include "render/control/CameraControlFixture.h"
#include "render/control/GameControl.h"
#include "render/GameCamera.h"

namespace {

// Drives the camera controller through its two kinds of change, a new camera pose and new
// settings, each either at once or over time. A test sets a mode and a target, ApplyCamera places
// the camera or switches to a transition mode, and UpdateCamera, called after the clock has been
// advanced, moves the camera along the curve and finally restores the mode. UseNewSettings works
// alike for the settings, but its transition moves on only while the camera is in a suitable mode.
// The tests write the controller's fields directly to reach a starting state.
class GameControlTest : public test_support::CameraControlFixture {
 protected:
  // Writes the target fields without a Use call, so the mode the test has set stays. Pitch and
  // roll are 0.
  void Target(float yaw, float x = 0, float zoom = 100) {
    Control.TargetPosition = Vector(x, 0, 0, 1);
    Control.TargetRotation = Vector(0, yaw, 0, 1);
    Control.TargetZoom = zoom;
  }
};

TEST(CameraInterpolation, KindsAtHalfTime) {
  const struct {
    int kind;
    float expected;
  } cases[] = {{0, 0.5f}, {1, 0.5f}, {2, 0.70710678f}, {3, 0.29289322f}, {4, 0.5f}, {9, 0.5f}};
  // At half time kinds 0, 1 and 4 and the unknown kind 9 all give 0.5; kinds 2 and 3 mirror each
  // other, their values adding up to 1.
  for (const auto& c : cases) EXPECT_NEAR(CameraInterpolation(c.kind, 0.5f), c.expected, 1e-6);
  // A quarter of the way tells the sine curve of kind 4 from a straight line: (sin(-45 degrees) +
  // 1) / 2 is about 0.146, not 0.25.
  EXPECT_NEAR(CameraInterpolation(4, 0.25f), (std::sin(-0.25f * 3.14159265f) + 1) / 2, 1e-6);
}

TEST(CanonicaliseCameraAngles, FoldsARollOfAboutHalfATurn) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float in[3], out[3];
  } cases[] = {
      {{10, 30, 179.6f}, {190, 150, 359.6f}},  // folded
      {{10, 30, 179.4f}, {10, 30, 179.4f}},    // only wrapped
      {{-10, 400, 360}, {350, 40, 0}},
      {{10, 200, 180}, {190, 340, 0}},         // yaw 180 - 200 wraps to 340
      {{1e30f, -inf, std::nanf("")}, {-1, 0, 0}},
  };
  // Folding adds 180 to pitch and roll and replaces yaw by 180 - yaw, which is the same
  // orientation: 10, 30, 179.6 becomes 190, 150, 359.6.
  for (const auto& c : cases) {
    float r[4] = {c.in[0], c.in[1], c.in[2], 1};
    CanonicaliseCameraAngles(r);
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(r[i] >= 0 && r[i] < 360) << i;
      // An expected -1 asks only for the range: the remainder of a number as large as 1e30 has no
      // useful value. Infinity and NaN must come out as 0.
      if (c.out[i] >= 0) {
        EXPECT_NEAR(r[i], c.out[i], 1e-3) << c.in[2] << " angle " << i;
      }
    }
  }
}

TEST_F(GameControlTest, ApplyAtOnceHitsTheTargetAndKeepsTheMode) {
  Control.UseLockedCamera(CVector3(5, 6, 7), CVector3(10, 380, 0), 42);
  EXPECT_EQ(Control.Mode, 1);
  for (int kind : {0, 1, 4}) {
    // Moved away each time, so that every kind has to place the camera itself and not profit from
    // the one before.
    Camera->camPosition[0] = 0;
    Control.ApplyCamera(0, kind);
    EXPECT_EQ(Control.Mode, 1);
    EXPECT_FLOAT_EQ(Camera->camPosition[0], 5);
    EXPECT_FLOAT_EQ(Camera->camPosition[2], 7);
    EXPECT_FLOAT_EQ(Camera->camRotation[1], 20);  // canonicalised
    EXPECT_FLOAT_EQ(Camera->camZoom, 42);
    EXPECT_EQ(Camera->useRoll, 1);
  }
  // A NaN time places at once too: it must not start a transition that never ends.
  Control.ApplyCamera(std::nanf(""), 1);
  EXPECT_EQ(Control.Mode, 1);
}

TEST_F(GameControlTest, TransitionMovesByItsCurveAndEndsInItsMode) {
  const struct {
    int kind;
    float expectedX;  // at half time, from 0 to 100
  } cases[] = {{0, 50}, {1, 50}, {2, 70.710678f}, {3, 29.289322f}, {4, 50}};
  for (const auto& c : cases) {
    Camera->camPosition[0] = 0;
    // From 350 to 10 the short way is 20 degrees up through 360, not 340 degrees down.
    Camera->camRotation[1] = 350;
    Camera->camZoom = 100;
    Control.Mode = 2;
    Target(10, 100, 200);
    Control.ApplyCamera(2, c.kind);
    EXPECT_EQ(Control.Mode, 4);
    EXPECT_TRUE(Control.IsInTransition());
    Advance(1);
    Control.UpdateCamera();
    EXPECT_NEAR(Camera->camPosition[0], c.expectedX, 1e-3) << c.kind;
    if (c.kind == 1) {
      // 350 to 10 passes 0: the blend gives 360, which the canonicalisation turns into 0.
      EXPECT_NEAR(Camera->camRotation[1], 0, 1e-3);
      EXPECT_NEAR(Camera->camZoom, 150, 1e-3);
    }
    // Just past the 2 seconds in total, so rounding cannot leave the transition unfinished. The
    // pose must then be the target itself, not the curve's last value.
    Advance(1.01);
    Control.UpdateCamera();
    EXPECT_EQ(Control.Mode, 2);
    EXPECT_FLOAT_EQ(Camera->camPosition[0], 100);
    EXPECT_FLOAT_EQ(Camera->camRotation[1], 10);
  }
}

TEST_F(GameControlTest, ModesAndTheirTransitions) {
  const struct {
    int mode, during, after;
  } cases[] = {{0, 6, 0}, {1, 7, 1}, {2, 4, 2}, {3, 5, 3}, {8, 8, 8}};
  // Modes 0 to 3 each have a transition mode of their own, which is how the controller knows where
  // to return. Mode 8 has none and stays as it is.
  for (const auto& c : cases) {
    Control.Mode = c.mode;
    Control.ApplyCamera(1, 1);
    EXPECT_EQ(Control.Mode, c.during);
    EXPECT_EQ(Control.IsInTransition(), c.during >= 4 && c.during <= 7);
    Advance(1.5);
    Control.UpdateCamera();
    EXPECT_EQ(Control.Mode, c.after);
  }
  for (int mode = 0; mode <= 10; ++mode) {
    Control.Mode = mode;
    EXPECT_EQ(Control.IsInTransition(), mode >= 4 && mode <= 7) << mode;
    // Mode 0 comes first and switches mouse look on, so the later modes show that the call clears
    // it there and does not merely ignore the request.
    Control.SetMouseLookMode(true);
    EXPECT_EQ(Control.GetMouseLookMode(), mode == 0) << mode;
    EXPECT_EQ(Control.MouseLook, mode == 0) << mode;
  }
}

TEST_F(GameControlTest, FreeCameraOutsideThirdPersonKeepsTheControllersPitchAndZoom) {
  Control.Pitch = -20;
  Control.Zoom = 300;
  for (int system : {0, 1}) {
    Globals.Control_system = system;
    Control.Mode = 1;
    Control.UseFreeCamera(CVector3(1, 2, 3), CVector3(30, 40, 0), 50);
    EXPECT_EQ(Control.Mode, 0);
    // With system 0 the pitch and zoom passed in are used, with system 1 the controller's own -20
    // and 300. The yaw comes from the call in both cases.
    EXPECT_FLOAT_EQ(Control.TargetRotation.x, system ? -20 : 30);
    EXPECT_FLOAT_EQ(Control.TargetZoom, system ? 300 : 50);
    EXPECT_FLOAT_EQ(Control.TargetRotation.y, 40);
  }
}

TEST_F(GameControlTest, NewSettingsAtOnceCopyEveryField) {
  CCameraSettings s = CCameraSettings::instance();
  EXPECT_EQ(s.IsometricCameraDistance, 0);
  EXPECT_EQ(s.CurrentFOV, 0);
  s.MaxFOV = 77;
  s.XRotationTranslation = CVector3(1, 2, 3);
  s.CurrentFOV = 45;
  s.NearClipPlane = 2;
  s.TargettingSystem = TS_AUTOMATIC;
  Control.UseNewSettings(s, 0);
  // Comparing the bytes also covers the fields this test does not name, so one left out of the
  // copy is noticed.
  EXPECT_EQ(std::memcmp(&Control.Settings, &s, sizeof s), 0);
  EXPECT_FALSE(Control.IsPropertyTransitionActive());
  EXPECT_TRUE(Control.Snap);
  EXPECT_NEAR(Camera->camFOV, 45 * 3.14159265f / 180, 1e-5) << "the projection was applied";
}

TEST_F(GameControlTest, ChangingTheTargettingSystemRestartsTheAimClock) {
  const CGameTime oldStart(123);
  // The clock must restart at once even when the settings themselves take 2 seconds to change.
  for (float time : {0.0f, 2.0f}) {
    World.AimStart = oldStart;
    World.LastAimUpdate = 456;
    CCameraSettings s = Control.Settings;
    Control.UseNewSettings(s, time);
    EXPECT_EQ(World.AimStart.Value, oldStart.Value) << "the same system keeps the clock";
    EXPECT_EQ(World.LastAimUpdate, 456);

    s.TargettingSystem = Control.Settings.TargettingSystem == TS_MANUAL ? TS_AUTOMATIC : TS_MANUAL;
    // The new start is read from the running timer, so its exact value is unknown; it has to lie
    // between a reading before the call and one after it.
    const CGameTime before = gGlobalTimer.GetTime();
    Control.UseNewSettings(s, time);
    EXPECT_NE(World.AimStart.Value, oldStart.Value) << time;
    EXPECT_GE(World.AimStart.Value, before.Value) << time;
    EXPECT_LE(World.AimStart.Value, gGlobalTimer.GetTime().Value) << time;
    EXPECT_EQ(World.LastAimUpdate, CGlobalTimer::GetFrequencyTicks()) << time;
    Control.UseNewSettings(s, 0);
  }
}

TEST_F(GameControlTest, SettingsTransitionBlendsAndSwitchesOnAtTheEnd) {
  Control.Settings.EnableCameraCollisions = false;
  Control.Settings.IsometricCameraYRotation = 350;
  Control.Settings.IsometricCameraMinYRotation = 10;
  CCameraSettings s = Control.Settings;
  s.EnableCameraCollisions = true;
  s.IsometricCameraYRotation = 10;
  s.IsometricCameraDistance = 500;
  s.AllowXRotation = !Control.Settings.AllowXRotation;
  const float startDistance = Control.Settings.IsometricCameraDistance;
  Control.UseNewSettings(s, 2);
  EXPECT_TRUE(Control.IsPropertyTransitionActive());
  EXPECT_EQ(Control.Settings.AllowXRotation, s.AllowXRotation) << "switches go at once";

  // The transition waits while the camera is in another mode.
  Control.Mode = 3;
  Advance(1);
  Control.UpdateCamera();
  EXPECT_TRUE(Control.IsPropertyTransitionActive());
  EXPECT_FLOAT_EQ(Control.Settings.IsometricCameraDistance, startDistance);

  Control.Mode = 0;
  // The second spent in mode 3 counts, because progress is measured by the clock: the first update
  // back in mode 0 is already halfway through the 2 seconds.
  Control.UpdateCamera();
  // Switching collisions on is the one change held back to the end, while AllowXRotation has
  // already changed.
  EXPECT_FALSE(Control.Settings.EnableCameraCollisions);
  EXPECT_NEAR(std::fmod(Control.Settings.IsometricCameraYRotation, 360.0f), 0, 1e-3)
      << "350 to 10 passes 0";
  EXPECT_NEAR(Control.Settings.IsometricCameraDistance, (startDistance + 500) / 2, 1e-2);
  Advance(1.01);
  Control.UpdateCamera();
  EXPECT_FALSE(Control.IsPropertyTransitionActive());
  EXPECT_TRUE(Control.Settings.EnableCameraCollisions);
  EXPECT_FLOAT_EQ(Control.Settings.IsometricCameraYRotation, 10);

  // Switched off, collisions go at once.
  s.EnableCameraCollisions = false;
  Control.UseNewSettings(s, 2);
  EXPECT_FALSE(Control.Settings.EnableCameraCollisions);
}

TEST_F(GameControlTest, TransitionWithoutAnOldYawLimitTakesTheNewOneFromTheStart) {
  CCameraSettings s = Control.Settings;
  // The case depends on the old yaw limit being a full turn, that is, no limit at all, so the test
  // stops if the defaults differ.
  ASSERT_FLOAT_EQ(s.IsometricCameraYRotation, 360);
  s.IsometricCameraYRotation = 90;
  s.IsometricCameraMinYRotation = 30;
  Control.UseNewSettings(s, 2);
  Advance(0.5);
  Control.UpdateCamera();
  // A blend would be only a quarter of the way after 0.5 of 2 seconds; both limits must already
  // have their new values.
  EXPECT_FLOAT_EQ(Control.Settings.IsometricCameraYRotation, 90);
  EXPECT_FLOAT_EQ(Control.Settings.IsometricCameraMinYRotation, 30);
}

TEST_F(GameControlTest, ApplyCurrentSettingsWidensTheLimitsToTheCamera) {
  Camera->camZoom = 400;
  Camera->camRotation[0] = 330;
  Control.ApplyCurrentSettings();
  EXPECT_FLOAT_EQ(Control.Zoom, 400);
  EXPECT_FLOAT_EQ(Control.Settings.IsometricCameraDistance, 400);
  EXPECT_FLOAT_EQ(Control.Settings.IsometricCameraMinDistance, 250);
  EXPECT_FLOAT_EQ(Control.Pitch, 330);
  // 330 is the same angle as -30, but the limits are compared as plain numbers, so the upper one
  // is raised to 330 and the lower one stays at -50.
  EXPECT_FLOAT_EQ(Control.Settings.IsometricCameraXRotation, 330);  // compared as stored
  EXPECT_FLOAT_EQ(Control.Settings.IsometricCameraMinXRotation, -50);
}

TEST_F(GameControlTest, ResetTakesTheGlobalsButKeepsMaxFOV) {
  Globals.TPP_FOV = 75;
  Globals.Isometric_camera_distance = 320;
  Control.Settings.MaxFOV = 33;
  // Starts inside a transition with walk input pending, to show that Reset drops both.
  Control.Mode = 5;
  Control.AddWalkDirection(1, -1);
  Control.Reset();
  EXPECT_EQ(Control.Mode, 0);
  EXPECT_FLOAT_EQ(Control.Settings.CurrentFOV, 75);
  EXPECT_FLOAT_EQ(Control.Settings.IsometricCameraDistance, 320);
  EXPECT_FLOAT_EQ(Control.Settings.MaxFOV, 33);
  EXPECT_FLOAT_EQ(Control.Input.WalkX, 0);
  // The game cameras read the controller's settings.
  TPPGameCamera camera(0, 0);
  EXPECT_FLOAT_EQ(camera.camZoom, 320);
}

TEST_F(GameControlTest, WithoutAPlayerThePoseStays) {
  Control.UseLockedCamera(CVector3(5, 6, 7), CVector3(0, 0, 0), 42);
  // Differs from the locked target's 5, so a call that placed the camera after all would show.
  Camera->camPosition[0] = 9;
  Control.ResetCameraToPlayer();
  EXPECT_FLOAT_EQ(Camera->camPosition[0], 9);
  Control.UseFreeCameraPlayer();
  EXPECT_FLOAT_EQ(Camera->camPosition[0], 9);
  EXPECT_EQ(Control.Mode, 0);
  EXPECT_FLOAT_EQ(Control.TargetPosition.x, 9) << "the target is where the camera stands";
}

}  // namespace
