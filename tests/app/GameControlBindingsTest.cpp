// The camera controller's rows as scripts call them: the game package registers the class, the
// application package gives it its members.
#include <gtest/gtest.h>

#include <string>

#include "app/Game.h"
#include "platform/Platform.h"
#include "render/Camera.h"
#include "render/GameCamera.h"
#include "render/control/GameControl.h"
#include "script/ScriptFixture.h"
#include "script/game/GamePackage.h"
#include "support/GLTestWindow.h"

namespace {

// A controller with a main game camera (in a GL window, since placing the camera applies its
// view) handed to scripts as "control".
class GameControlBindingsTest : public test_support::ScriptFixture {
 protected:
  sGamePackageHooks SavedHooks;
  static void SetUpTestSuite() { test_support::RegisterGLTestWindowClass("ControlBindings"); }

  void SetUp() override {
    SavedHooks = gGamePackageHooks;  // the program's own, which later tests start games with
    // The controller's rows come with the application package, opened inside the game package.
    gGamePackageHooks.OpenApplicationBindings = OpenApplicationBindings;
    ScriptFixture::SetUp();
    Window = Sys_CreateWindowEx(0, "ControlBindings", "GL test", WS_CAPTION | WS_SYSMENU, 0, 0,
                                64, 64, nullptr, nullptr, nullptr);
    ASSERT_NE(Window, nullptr);
    SavedCamera = gMainCamera;
    Camera = new GameCamera(64, 64);
    gMainCamera = Camera;
    SetCameraPose(10, 20, 30, 40);
    Control.FrameTime = &FrameTime;
    Hand("control", &Control, "CGameControl");
  }

  void TearDown() override {
    gMainCamera = SavedCamera;
    delete Camera;
    if (Window) {
      Sys_DestroyWindow(Window);
      test_support::GLTestWindowSlots().erase(Window);
    }
    ScriptFixture::TearDown();
    gGamePackageHooks = SavedHooks;
  }

  void SetCameraPose(float x, float y, float z, float zoom) {
    Camera->camPosition[0] = x;
    Camera->camPosition[1] = y;
    Camera->camPosition[2] = z;
    Camera->camRotation[0] = 5;
    Camera->camRotation[1] = 6;
    Camera->camRotation[2] = 0;
    Camera->camZoom = zoom;
  }

  HWND Window = nullptr;
  CCamera* SavedCamera = nullptr;
  GameCamera* Camera = nullptr;
  CGameTime FrameTime;
  CGameControl Control;
};

TEST_F(GameControlBindingsTest, OverloadsAndDefaultsReachTheirOperations) {
  // Locked where it is, then placed.
  ASSERT_EQ(Run("control:UseLockedCamera()"), "");
  EXPECT_EQ(Control.Mode, 1);
  EXPECT_FLOAT_EQ(Control.TargetPosition.y, 20);
  EXPECT_FLOAT_EQ(Control.TargetZoom, 40);
  ASSERT_EQ(Run("control:UseLockedCamera(CVector3:instance(1, 2, 3), CVector3:instance(4, 5, 6), 7)"),
            "");
  EXPECT_EQ(Control.Mode, 1);
  EXPECT_FLOAT_EQ(Control.TargetPosition.y, 2);
  EXPECT_FLOAT_EQ(Control.TargetRotation.z, 6);
  EXPECT_FLOAT_EQ(Control.TargetZoom, 7);

  // Without arguments the camera is placed at once: the target becomes the camera's pose.
  ASSERT_EQ(Run("control:ApplyCamera()"), "");
  EXPECT_FLOAT_EQ(Camera->camPosition[1], 2);
  EXPECT_EQ(Control.Mode, 1);
  // With a time it blends, linearly unless told otherwise.
  ASSERT_EQ(Run("control:ApplyCamera(2.5)"), "");
  EXPECT_EQ(Control.Mode, 7);
  EXPECT_FLOAT_EQ(Control.TransitionDuration, 2.5f);
  EXPECT_EQ(Control.InterpolationKind, CAMERA_INTERPOLATION_LINEAR);
  ASSERT_EQ(Run("control:UseLockedCamera() control:ApplyCamera(1, CAMERA_INTERPOLATION_SINE)"), "");
  EXPECT_EQ(Control.InterpolationKind, CAMERA_INTERPOLATION_SINE);

  // Both free forms.
  Control.Mode = 1;
  ASSERT_EQ(Run("control:UseFreeCamera()"), "");
  EXPECT_EQ(Control.Mode, 0);
  Control.Mode = 1;
  ASSERT_EQ(Run("control:UseFreeCamera(CVector3:instance(8, 9, 10), CVector3:instance(0, 0, 0), 3)"),
            "");
  EXPECT_EQ(Control.Mode, 0);
  EXPECT_FLOAT_EQ(Control.TargetPosition.x, 8);
  ASSERT_EQ(Run("control:UseFreeCameraDelta(CVector3:instance(1, 0, 0), CVector3:instance(0, 0, 0), 1)"),
            "");
  EXPECT_FLOAT_EQ(Control.TargetPosition.x, Camera->camPosition[0] + 1);

  // The shock's strength defaults to half and is clamped.
  ASSERT_EQ(Run("control:StartBackShockEffect(CGameTime:instance(1), 0.5, 2)"), "");
  EXPECT_TRUE(Control.ShockActive);
  EXPECT_FLOAT_EQ(Control.ShockPeak, 0.5f);
  ASSERT_EQ(Run("control:StartBackShockEffect(CGameTime:instance(1), 0.5, 2, 7)"), "");
  EXPECT_FLOAT_EQ(Control.ShockPeak, 1.0f);

  ASSERT_EQ(Run("s = CCameraSettings:instance() s.MaxFOV = 2 control:UseNewSettings(s)"), "");
  EXPECT_FLOAT_EQ(Control.Settings.MaxFOV, 2);
  EXPECT_EQ(Eval("control:IsPropertyTransitionActive()"), "nil");
  ASSERT_EQ(Run("control:UseNewSettings(s, 3)"), "");
  EXPECT_EQ(Eval("control:IsPropertyTransitionActive()"), "1");

  ASSERT_EQ(Run("control.ForceObjectBlending = 1"), "");
  EXPECT_TRUE(Control.ForceObjectBlending);
  // Nil objects are accepted and change nothing.
  Control.Mode = 0;
  ASSERT_EQ(Run("control:UseObjectCamera(nil) control:UseAssociatedCamera(nil, nil)"), "");
  EXPECT_EQ(Control.Mode, 0);
}

TEST_F(GameControlBindingsTest, NilReferencesAreRefused) {
  const char* calls[] = {
      "control:UseNewSettings(nil)",
      "control:StartBackShockEffect(nil, 1, 1)",
      "control:UseLinkedCamera(nil, nil, Vector:instance(0, 0, 0, 1), 1)",
      "control:UseLinkedCamera(nil, Vector:instance(0, 0, 0, 1), nil, 1)",
      "control:UseFreeCameraDelta(nil, CVector3:instance(0, 0, 0), 1)",
  };
  for (const char* call : calls) ExpectRaises(call, "error (nil passed as reference)");
  // The overloads fall back to the form without arguments, which names the function.
  ExpectRaises("control:UseLockedCamera(nil, CVector3:instance(0, 0, 0), 1)",
               "error in function 'UseLockedCamera'.");
  EXPECT_EQ(Control.Mode, 0);
}

TEST_F(GameControlBindingsTest, CameraGettersAreViewsThatFollowTheCamera) {
  ASSERT_EQ(Run("p = control:GetCameraPosition() r = control:GetCameraRotation() "
                "e = control:GetRotatedCameraPosition()"),
            "");
  EXPECT_EQ(Eval("p.y"), "20");
  EXPECT_EQ(Eval("r.x"), "5");
  EXPECT_EQ(Eval("control:GetCameraZoom()"), "40");
  SetCameraPose(11, 21, 31, 41);
  Camera->eyePosition = Vector(1, 2, 3, 1);
  EXPECT_EQ(Eval("p.y"), "21");
  EXPECT_EQ(Eval("e.z"), "3");
  // A view is the engine's: a script cannot delete it, nor write the camera through it.
  EXPECT_EQ(Run("CVector3.tolua_raw_delete(p)"), "");
  EXPECT_EQ(Eval("p.x"), "11");
  for (const char* write : {"p.x = 99", "r.y = 99", "e.z = 99"})
    ExpectRaises(write, "read-only variable");
  EXPECT_EQ(Eval("p.x .. ' ' .. r.y .. ' ' .. e.z"), "11 6 3");
}

}  // namespace
