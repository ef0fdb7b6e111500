// The game cameras on an offscreen window: angle wraps, the frustum from the camera settings and
// the scene's visibility, motion, directions, the saved items and the frame's clear colour.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "core/ChunkFile.h"
#include "platform/Platform.h"
#include "properties/GlobalFeel.h"
#include "properties/PropertySchema.h"
#include "properties/SceneMainFeel.h"
#include "render/GameCamera.h"
#include "render/control/GameControl.h"
#include "render/RenderShader.h"
#include "sound/SoundEngine.h"
#include "world/manager/ObjectManager.h"
#include "world/scene/Scene.h"
#include "world/templates/TemplateManager.h"
#include "support/GLReadBack.h"
#include "support/GLWindowFixture.h"

namespace {

// The frustum's sides at the near plane, from a projection the camera loaded.
struct sFrustum {
  float left, right, bottom, top;
};
// Undoes the usual frustum matrix, where m[0] is 2 near / width and m[8] is (right + left) /
// width. With near 1, m[0] = 1 and m[8] = 1, the width and the sum are both 2, which gives left 0
// and right 2.
sFrustum FrustumAt(const Matrix& p, float zNear) {
  const float width = 2 * zNear / p.m[0], height = 2 * zNear / p.m[5];
  const float sumX = p.m[8] * width, sumY = p.m[9] * height;
  return {(sumX - width) / 2, (sumX + width) / 2, (sumY - height) / 2, (sumY + height) / 2};
}

// Points the global settings at members of the fixture, so each test can change them freely. The
// cameras are made in the tests themselves, after the settings are in place.
class GameCameraTest : public test_support::GLWindowFixture {
 protected:
  void SetUp() override {
    BuildAllPropertySchemas();
    GLWindowFixture::SetUp();
    // The old pointers are kept for TearDown, because the members die with the fixture and the
    // globals must not point at them afterwards.
    SavedScene = gSceneMainFeel;
    SavedGlobals = gGlobalFeel;
    gSceneMainFeel = &Scene;
    gGlobalFeel = &Globals;
    Control = std::make_unique<CGameControl>();
    ClearGlobalFogColor();
  }
  // Also resets the fog override and the full-screen flag, which are global, so a test that stops
  // early does not affect the next one.
  void TearDown() override {
    Control.reset();
    ClearGlobalFogColor();
    GameCamera::FullScreenInterface = false;
    gSceneMainFeel = SavedScene;
    gGlobalFeel = SavedGlobals;
    GLWindowFixture::TearDown();
  }

  CSceneMainFeel Scene;
  CGlobalFeel Globals;
  std::unique_ptr<CGameControl> Control;  // holds the current camera settings
  CSceneMainFeel* SavedScene = nullptr;
  CGlobalFeel* SavedGlobals = nullptr;
};

TEST_F(GameCameraTest, AddedAnglesWrapIntoAFullTurn) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    // Index into camRotation: 0 is pitch, 1 yaw and 2 roll.
    int axis;
    // A negative expected value means that only the range is checked.
    float start, added, expected;
  } cases[] = {
      {1, 10, -30, 340},  {0, 0, 725, 5},     {2, 350, 20, 10},
      {1, 0, 1e30f, -1},  {1, 0, -1e30f, -1},  // huge: anywhere in the turn, at once
      {0, 0, inf, 0},     {0, 0, -inf, 0},    {2, 0, std::nanf(""), 0},
  };
  // 10 - 30 = -20 becomes 340, and 725 becomes 5 after two full turns. Infinity and NaN give 0, so
  // a bad input does not stay in the angle.
  for (const auto& c : cases) {
    TPPGameCamera camera(0, 0);
    camera.camRotation[c.axis] = c.start;
    if (c.axis == 0) camera.AddPitch(c.added);
    if (c.axis == 1) camera.AddYaw(c.added);
    if (c.axis == 2) camera.AddRoll(c.added);
    const float angle = camera.camRotation[c.axis];
    EXPECT_TRUE(angle >= 0 && angle < 360) << c.added;
    if (c.expected >= 0) {
      EXPECT_NEAR(angle, c.expected, 1e-3) << c.added;
    }
    if (c.axis != 1) {
      // A new camera starts at yaw 180, and changing pitch or roll must leave that alone.
      EXPECT_FLOAT_EQ(camera.camRotation[1], 180.0f) << "yaw is only wrapped";
    }
  }
}

// With a visibility of 1000, a setting of 600 is cut to 500, 0.01 is raised to 0.1, and 10 passes
// unchanged.
TEST_F(GameCameraTest, NearPlaneStaysWithinTheVisibility) {
  const struct {
    float nearClip, expected;
  } cases[] = {{600, 500}, {0.01f, 0.1f}, {10, 10}};
  Scene.Visibility_end = 1000;
  for (const auto& c : cases) {
    Control->Settings.NearClipPlane = c.nearClip;
    TPPGameCamera camera(0, 0);
    camera.SetViewportSize(kWidth, kHeight);
    EXPECT_FLOAT_EQ(camera.NearPlane(1000), c.expected);
    // The loaded projection's near plane: with the far plane at infinity, m14 is -2 near.
    EXPECT_NEAR(-camera.projectionMatrix.m[14] / 2, c.expected, c.expected * 1e-3);
  }
}

TEST_F(GameCameraTest, OffCentreShiftsAndUnderwaterSqueezesTheFrustum) {
  // At 90 degrees, aspect 1 and near plane 1 the sides lie at -1 and 1. An offCentreX of 1 moves
  // them by half the width, to 0 and 2, and leaves bottom and top as they are.
  Control->Settings.CurrentFOV = 90;
  TPPGameCamera camera(0, 0);
  camera.aspect = 1;
  camera.offCentre = 1;
  camera.offCentreX = 1;
  camera.SetFrustum(1, 100);
  sFrustum f = FrustumAt(camera.projectionMatrix, 1);
  EXPECT_NEAR(f.left, 0, 1e-5);
  EXPECT_NEAR(f.right, 2, 1e-5);
  EXPECT_NEAR(f.bottom, -1, 1e-5);
  EXPECT_NEAR(f.top, 1, 1e-5);

  // Under water the sides are centred again although offCentre is still set, and a squeeze of 1
  // keeps their full size.
  camera.underwater = 1;
  camera.squeezeX = camera.squeezeY = 1;
  camera.SetFrustum(1, 100);
  f = FrustumAt(camera.projectionMatrix, 1);
  EXPECT_NEAR(f.left, -1, 1e-5);
  EXPECT_NEAR(f.right, 1, 1e-5);
  // Half the squeeze factor brings the right side from 1 to 0.5.
  camera.squeezeX = 0.5f;
  camera.SetFrustum(1, 100);
  EXPECT_NEAR(FrustumAt(camera.projectionMatrix, 1).right, 0.5f, 1e-5);
}

TEST_F(GameCameraTest, HasMovedPastATenThousandth) {
  const struct {
    // Position in the values array below: 0 to 3 are camPosition, 4 to 7 camRotation and 8 is
    // camZoom.
    int index;
    float change;
    bool moved;
  } cases[] = {{0, 0.00005f, false}, {0, 0.0002f, true}, {5, 0.0002f, true}, {8, 0.0002f, true},
               {8, -0.00005f, false}};
  for (const auto& c : cases) {
    TPPGameCamera camera(0, 0);
    camera.camPosition[0] = camera.camZoom = 1;  // small values keep the change exact enough
    camera.camRotation[1] = 1;
    // HasMoved compares with the state stored here, so it must be false until a value changes.
    camera.SaveState();
    EXPECT_FALSE(camera.HasMoved());
    float* values[9] = {&camera.camPosition[0], &camera.camPosition[1], &camera.camPosition[2],
                        &camera.camPosition[3], &camera.camRotation[0], &camera.camRotation[1],
                        &camera.camRotation[2], &camera.camRotation[3], &camera.camZoom};
    *values[c.index] += c.change;
    EXPECT_EQ(camera.HasMoved(), c.moved) << c.index << " " << c.change;
  }
}

TEST_F(GameCameraTest, EachKindReportsTheSizeOfItsOwnRecord) {
  // Kind 5 is expected to be a GameCamera. The caller owns the camera that Create returns.
  std::unique_ptr<CCamera> made(CCamera::Create(5));
  auto* game = dynamic_cast<GameCamera*>(made.get());
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(game->GetObjectSize(), int(sizeof(GameCamera)));
  // The size must come from the real class even when asked through a GameCamera pointer.
  std::unique_ptr<GameCamera> third(new TPPGameCamera(0, 0));
  EXPECT_EQ(third->GetObjectSize(), int(sizeof(TPPGameCamera))) << "seen through its base";
}

TEST_F(GameCameraTest, DirectionsFollowTheRotation) {
  TPPGameCamera camera(0, 0);
  // Yaw 0 looks along -z, and yaw 90 turns the view to -x.
  camera.camRotation[1] = 0;
  Vector d = camera.GetDirection();
  EXPECT_NEAR(d.x, 0, 1e-6);
  EXPECT_NEAR(d.z, -1, 1e-6);
  EXPECT_FLOAT_EQ(d.w, 1);
  camera.camRotation[1] = 90;
  d = camera.GetDirection();
  EXPECT_NEAR(d.x, -1, 1e-6);
  EXPECT_NEAR(d.y, 0, 1e-6);
  EXPECT_NEAR(d.z, 0, 1e-6);

  // The aim direction runs through the targetter's point: with 0 it is the forward direction,
  // with a positive value it points lower.
  camera.camRotation[0] = 20;
  camera.ApplyView();
  Globals.Manual_targetter_Y = 0;
  const Vector forward = camera.GetDirection(), aim = camera.GetAimDirection();
  EXPECT_NEAR(aim.x, forward.x, 1e-5);
  EXPECT_NEAR(aim.y, forward.y, 1e-5);
  EXPECT_NEAR(aim.z, forward.z, 1e-5);
  EXPECT_FLOAT_EQ(aim.w, 0);
  Globals.Manual_targetter_Y = 0.5f;
  // The margin of 0.01 is far above rounding error, so the aim must really point lower.
  EXPECT_LT(camera.GetAimDirection().y, forward.y - 0.01f);
}

TEST_F(GameCameraTest, UnderwaterLowersTheTargetButNotTheEye) {
  Control->Settings.NearClipPlane = 0.5f;
  TPPGameCamera camera(0, 0);
  camera.camPosition[1] = 50;
  camera.ApplyView();
  // A copy, since the second ApplyView may write the camera's eye again.
  const Vector eye = camera.eyePosition;
  camera.underwater = 1;
  camera.ApplyView();
  // The pivot is at height 50, and under water the view aims 2 lower, at 48.
  const Vector target(camera.camPosition[0], 48, camera.camPosition[2], 1);
  // In view space the target must lie in the middle of the picture, camZoom in front of the eye.
  // With the eye unmoved, the view can only have tilted.
  const Vector seen = camera.viewMatrix * target;
  EXPECT_NEAR(seen.x, 0, 1e-2);
  EXPECT_NEAR(seen.y, 0, 1e-2);
  EXPECT_NEAR(seen.z, -camera.camZoom, 1e-2);
  EXPECT_FLOAT_EQ(camera.eyePosition.y, eye.y);
}

TEST_F(GameCameraTest, ListenerTakesThePivotAndTheInverseTurn) {
  TPPGameCamera camera(0, 0);
  camera.camPosition[0] = 12;
  camera.camRotation[1] = 90;
  camera.UpdateListener();
  float matrix[16], position[4];
  int changes = 0;
  gSoundEngine.GetDevice()->GetListener(matrix, position, &changes);
  EXPECT_FLOAT_EQ(position[0], 12);
  // The test sets only the x of the pivot; 18 is the height a new camera starts with.
  EXPECT_FLOAT_EQ(position[1], 18);
  // Ry(-90): its third column starts with sin(-90).
  EXPECT_NEAR(matrix[8], -1, 1e-6);
  EXPECT_NEAR(matrix[0], 0, 1e-6);
}

// Saved items go through a real chunk file in the user folder.
class GameCameraSaveTest : public GameCameraTest {
 protected:
  // A file of the test's own: ctest runs the tests of the suite side by side, in one user folder.
  std::string Path() const {
    return Sys_GetUserFolder() + "game-camera-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".chunks";
  }
  // Transfer serves both directions, and the mode of the file decides which. Load must open the
  // same chunk name. A failed ASSERT here leaves only this helper, not the test that called it.
  void Save(TPPGameCamera& camera) {
    CChunkFile file;
    ASSERT_TRUE(file.Open(CChunkFile::MODE_WRITE, Path().c_str()));
    file.BeginChunk("ADDS");
    camera.Transfer(file);
    file.EndChunk("ADDS");
    ASSERT_TRUE(file.Close());
  }
  void Load(TPPGameCamera& camera) {
    CChunkFile file;
    ASSERT_TRUE(file.Open(CChunkFile::MODE_READ, Path().c_str()));
    file.BeginChunk("ADDS");
    camera.Transfer(file);
    file.EndChunk("ADDS");
    EXPECT_FALSE(file.IsDamaged());
    file.Close();
  }
  // Removes the file after a failed test too, so a later run cannot read an old one.
  void TearDown() override {
    std::remove(Path().c_str());
    GameCameraTest::TearDown();
  }
};

TEST_F(GameCameraSaveTest, EveryItemRoundTrips) {
  Sys_MakeFolders(Sys_GetUserFolder());
  TPPGameCamera saved(0, 0);
  saved.cameraKind = 7;
  // Each element gets a value of its own, so that items swapped in the file would show.
  for (int i = 0; i < 4; ++i) {
    saved.camPosition[i] = 1.5f + i;
    saved.camRotation[i] = 10.25f + i;
  }
  saved.camZoom = 77;
  saved.width = 640;
  saved.height = 480;
  saved.aspect = 1.25f;
  saved.renderMode = 3;
  saved.drawMode = 9;
  for (int i = 0; i < 16; ++i) {
    saved.viewMatrix.m[i] = float(i) * 0.5f;
    saved.lastModelview.m[i] = float(i) + 100;
    saved.lastProjection.m[i] = float(i) - 100;
  }
  saved.gridFlag = 0;
  saved.camFOV = 0.75f;
  saved.useRoll = 1;
  saved.startZoom = 0;
  saved.zoomDelta = -3.5f;
  saved.relativeOffset = Vector(1, 2, 3, 4);
  saved.gotoFlag = 1;
  saved.continueFlag = 2;
  saved.simpleFlag = 3;
  for (int i = 0; i < 4; ++i) saved.followValue[i] = uint8_t(40 + i);
  Save(saved);

  TPPGameCamera loaded(0, 0);
  Load(loaded);
  // Not set above: 6 is the type a TPPGameCamera gives itself.
  EXPECT_EQ(loaded.cameraType, 6);
  EXPECT_EQ(loaded.cameraKind, 7);
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(loaded.camPosition[i], saved.camPosition[i]);
    EXPECT_FLOAT_EQ(loaded.camRotation[i], saved.camRotation[i]);
    EXPECT_EQ(loaded.followValue[i], saved.followValue[i]);
  }
  EXPECT_FLOAT_EQ(loaded.camZoom, 77);
  EXPECT_EQ(loaded.width, 640);
  EXPECT_EQ(loaded.height, 480);
  EXPECT_FLOAT_EQ(loaded.aspect, 1.25f);
  EXPECT_EQ(loaded.renderMode, 3);
  EXPECT_EQ(loaded.drawMode, 9);
  for (int i = 0; i < 16; ++i) {
    EXPECT_FLOAT_EQ(loaded.viewMatrix.m[i], saved.viewMatrix.m[i]);
    EXPECT_FLOAT_EQ(loaded.lastModelview.m[i], saved.lastModelview.m[i]);
    EXPECT_FLOAT_EQ(loaded.lastProjection.m[i], saved.lastProjection.m[i]);
  }
  EXPECT_EQ(loaded.gridFlag, 0);
  EXPECT_FLOAT_EQ(loaded.camFOV, 0.75f);
  EXPECT_EQ(loaded.useRoll, 1);
  EXPECT_EQ(loaded.startZoom, 0);
  EXPECT_FLOAT_EQ(loaded.zoomDelta, -3.5f);
  EXPECT_FLOAT_EQ(loaded.relativeOffset.z, 3);
  EXPECT_FLOAT_EQ(loaded.relativeOffset.w, 4);
  EXPECT_EQ(loaded.gotoFlag, 1);
  EXPECT_EQ(loaded.continueFlag, 2);
  EXPECT_EQ(loaded.simpleFlag, 3);
  // A camera saved above water must leave the global fog override off when it is loaded.
  EXPECT_EQ(loaded.underwater, 0);
  EXPECT_EQ(gGlobalFogColor.override, 0);
}

TEST_F(GameCameraSaveTest, LoadedUnderwaterSwitchesTheWaterFogEvenWhenAlreadyUnder) {
  Sys_MakeFolders(Sys_GetUserFolder());
  TPPGameCamera saved(0, 0);
  saved.SetUnderwater(true);
  ASSERT_EQ(gGlobalFogColor.override, 1);
  Save(saved);
  // Saving does not clear the override. It is reset so that only the load can switch it on again.
  ClearGlobalFogColor();

  TPPGameCamera loaded(0, 0);
  loaded.underwater = 1;  // under water already, but the override is off
  Load(loaded);
  EXPECT_EQ(loaded.underwater, 1);
  EXPECT_EQ(gGlobalFogColor.override, 1);
  EXPECT_FLOAT_EQ(gGlobalFogColor.color[1], Scene.Water_fog_color.y);
}

// The frame clears to the scene root's background colour; a full-screen interface screen
// clears to transparent black; under water to the water fog colour.
TEST_F(GameCameraTest, FrameClearsToTheSceneBackground) {
  CObjectManager* savedManager = gObjectManager;
  CTemplateManager* savedTemplates = gTemplateManager;
  CTemplateManager templates;
  // The manager is set up with these templates, so they are installed before Init and stay until
  // after the manager is deleted.
  gTemplateManager = &templates;
  auto* manager = new CObjectManager;
  manager->Init();
  ASSERT_NE(manager->GetScene(), nullptr);
  manager->GetScene()->BackgroundColor = Vector(0, 1, 0, 1);

  TPPGameCamera camera(0, 0);
  camera.SetViewportSize(kWidth, kHeight);
  camera.BeginFrame();
  EXPECT_TRUE(test_support::PixelNear(test_support::ReadPixel(32, 32), {0, 255, 0}));
  GameCamera::FullScreenInterface = true;
  camera.BeginFrame();
  EXPECT_TRUE(test_support::PixelNear(test_support::ReadPixel(32, 32), {0, 0, 0}));
  GameCamera::FullScreenInterface = false;
  Scene.Water_fog_color = Vector(1, 0, 0, 1);
  // Sets only the flag, so the red must come from BeginFrame choosing the water fog colour over
  // the green background.
  camera.underwater = 1;
  camera.BeginFrame();
  EXPECT_TRUE(test_support::PixelNear(test_support::ReadPixel(32, 32), {255, 0, 0}));
  EXPECT_EQ(camera.useRoll, 1);
  // The global points into the camera itself, so it is valid only while this camera lives.
  EXPECT_EQ(gCurrentViewMatrix, &camera.viewMatrix);

  // The manager goes first, while the template manager still exists; then the old globals return.
  delete manager;
  gObjectManager = savedManager;
  gTemplateManager = savedTemplates;
}

TEST_F(GameCameraTest, SceneTakesItsBackgroundFromTheFogAtGameStart) {
  const struct {
    int fogMode;
    float expectedGreen;
  } cases[] = {{1, 0.5f}, {0, 0.0f}};
  for (const auto& c : cases) {
    Scene.Fog_mode = c.fogMode;
    Scene.Fog_color = Vector(0, 0.5f, 0, 1);
    CScene scene;
    // Starts white, so both cases must change it: with fog on the background takes the fog colour,
    // green 0.5, and with fog off it turns black.
    scene.BackgroundColor = Vector(1, 1, 1, 1);
    scene.OnStatus(0, 0, 0);
    EXPECT_FLOAT_EQ(scene.BackgroundColor.y, c.expectedGreen);
    EXPECT_FLOAT_EQ(scene.BackgroundColor.x, 0);
  }
}

}  // namespace
