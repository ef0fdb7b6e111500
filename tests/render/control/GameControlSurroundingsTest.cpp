// Around the camera: collision against the free-space map, occluders fading out and back,
// characters blended at the eye, and the underwater view.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "render/control/CameraControlFixture.h"
#include "world/objects/GroupObject.h"

namespace {

// Checks how the camera controller reacts to what lies around the eye. Each test chooses the
// settings and the answers the test map, ground or clock will give, lets the controller place the
// camera, then reads the camera, the arguments the map recorded and the fade state of the objects.
// Steps within a test build on the camera and fade state that earlier frames left, so their order
// matters.
class Occluder : public CGroupObject {
 public:
  void Draw(int) override {}
};

class Surroundings : public test_support::CameraControlFixture {
 protected:
  void SetUp() override {
    CameraControlFixture::SetUp();
    AddPlayer();
    Control.Settings.EnableCameraCollisions = false;
  }
  void TearDown() override {
    // Wall is a member of the fixture and dies with it, so it must be off the world's faded list
    // first. The call also runs after tests that never faded it.
    World.RemoveObjectFromFadedList(&Wall);
    CameraControlFixture::TearDown();
  }
  // The eye's distance from the pivot the collision sweep starts at.
  float PivotEyeDistance() const {
    const Vector& e = Camera->eyePosition;
    const Vector& p = Player.Position;
    const Vector pivot(p.x, p.y + Control.Settings.TPPHeight, p.z, 1);
    return Vector(pivot, e).length();
  }
  const sBlendChannel& Fade(const CBaseObject& o) const { return o.blend.channels[1]; }

  Occluder Wall;
};

TEST_F(Surroundings, CollisionPullsTheZoomInToTheHitButNotBelowTheMinimum) {
  Control.Settings.EnableCameraCollisions = true;
  const struct {
    float minimum, fraction;
  } cases[] = {{0, 0.5f}, {40, 0.5f}, {40, 0.1f}, {0, 1.0f}};
  for (const auto& c : cases) {
    Control.Settings.MinCollisionDistance = c.minimum;
    Map.BoxFraction = c.fraction;
    // The eye the frame would have without collision.
    Control.Settings.EnableCameraCollisions = false;
    // Measured anew for each case with collisions off, because the case before may have left the
    // zoom pulled in.
    Frame(0.02f);
    const float free = PivotEyeDistance();
    Control.Settings.EnableCameraCollisions = true;
    Frame(0.02f);
    // With a free distance of 250, a hit at 0.5 gives 125 for either minimum, while a hit at 0.1
    // gives 25, which the minimum raises to 40.
    const float expected = c.fraction < 1 ? std::fmax(free * c.fraction, c.minimum) : 250.0f;
    EXPECT_NEAR(Camera->camZoom, expected, 1e-3) << c.minimum << " " << c.fraction;
    EXPECT_EQ(Map.BoxFlags, 17);
    EXPECT_EQ(Map.BoxIgnore1, &Player);
    // Both ignore slots name the player, or the sweep could stop at the very character it starts
    // from.
    EXPECT_EQ(Map.BoxIgnore2, &Player);
    EXPECT_FLOAT_EQ(Map.BoxFrom.y, 50 + 18);
  }
}

TEST_F(Surroundings, AnOccluderStaysFadedWhileItHidesThePlayerAndFadesBackAfter) {
  Control.Settings.BlendObjectsCollidingWithCamera = true;
  Map.LineHits = {{&Wall, 0.5f}};
  Frame(0.02f);
  EXPECT_EQ(Map.LineFlags, 110617);
  EXPECT_TRUE(World.IsOnFadedList(&Wall));
  EXPECT_EQ(Wall.fade.state, 0) << "faded this frame, to be confirmed by the next";
  EXPECT_EQ(Fade(Wall).targetValue, 0.5f);
  EXPECT_EQ(Fade(Wall).duration, 0.5f);
  const CVector3 centre(1000, 51, 1000);
  const Vector& eye = Camera->eyePosition;
  // The fade keeps the point where the line was hit. At 0.5 this is halfway between the player's
  // centre and the eye, whichever end the line starts from.
  EXPECT_NEAR(Wall.fade.point.y, centre.y + (eye.y - centre.y) * 0.5f, 1e-3);

  Wall.blend.channels[1].targetValue = 0.25f;  // marks that no new fade starts while it hides
  // Every frame has to find the wall on the line again: being on the list is not enough, as the
  // first frame without hits shows below.
  for (int i = 0; i < 3; ++i) {
    Frame(0.02f);
    EXPECT_EQ(Wall.fade.state, 0);
    EXPECT_TRUE(World.IsOnFadedList(&Wall));
    EXPECT_EQ(Fade(Wall).targetValue, 0.25f);
  }

  Map.LineHits.clear();
  Frame(0.02f);
  EXPECT_EQ(Wall.fade.state, 1);
  EXPECT_FALSE(World.IsOnFadedList(&Wall));
  EXPECT_EQ(Fade(Wall).targetValue, 0.0f);
  EXPECT_EQ(Fade(Wall).duration, 0.5f);
}

TEST_F(Surroundings, FadingNeedsModeZeroOrTheForceSwitch) {
  Control.Settings.BlendObjectsCollidingWithCamera = true;
  Map.LineHits = {{&Wall, 0.5f}};
  Control.UseLockedCamera();
  Frame(0.02f);
  EXPECT_FALSE(World.IsOnFadedList(&Wall));
  Control.ForceObjectBlending = true;
  Frame(0.02f);
  EXPECT_TRUE(World.IsOnFadedList(&Wall));
}

TEST_F(Surroundings, ApplyCameraOutsideModeZeroFadesBackOnlyUnconfirmedOccluders) {
  Occluder still;
  // Both are listed and half faded by hand and no frame runs, so only ApplyCamera can cause the
  // changes checked below.
  for (Occluder* o : {&Wall, &still}) {
    World.AddObjectToFadedList(o);
    o->blend.channels[1].targetValue = 0.5f;
  }
  Wall.fade.state = 0;
  still.fade.state = 2;
  Control.UseLockedCamera();
  Control.ApplyCamera(0, 1);
  EXPECT_EQ(Wall.fade.state, 1);
  EXPECT_FALSE(World.IsOnFadedList(&Wall));
  EXPECT_EQ(Fade(Wall).targetValue, 0.0f);
  EXPECT_EQ(still.fade.state, 2);
  EXPECT_TRUE(World.IsOnFadedList(&still));
  EXPECT_EQ(Fade(still).targetValue, 0.5f);
  // A local object must leave the list before its scope ends; TearDown takes off only Wall.
  World.RemoveObjectFromFadedList(&still);
}

TEST_F(Surroundings, EyeWithinTwoNearPlanesAboveTheWaterIsUnderWater) {
  // A level pitch puts the eye at the pivot's height exactly.
  Control.Settings.IsometricCameraXRotation = Control.Settings.IsometricCameraMinXRotation = 0;
  Frame(0.02f);
  ASSERT_FLOAT_EQ(Camera->eyePosition.y, 68);
  const float eyeY = Camera->eyePosition.y;
  const struct {
    float level;
    bool under;
  } cases[] = {{eyeY - 20, true}, {eyeY - 20.01f, false}, {eyeY + 5, true}, {-FLT_MAX, false}};
  // At an eye height of 68 and a near plane of 10 the limit is a level of 48: 48 itself still
  // counts as under water, 47.99 does not.
  for (const auto& c : cases) {
    Ground.WaterLevel = c.level;
    Frame(0.02f);
    EXPECT_EQ(Camera->underwater != 0, c.under) << c.level - eyeY;
  }
  // The squeeze wobbles with the frame time.
  Ground.WaterLevel = eyeY;
  Time.Value = 1000000000 + 100000000;  // 1.1 s: sin(1.1 * 5 * pi) = -1
  Dt = 0;
  Control.UpdateCamera();
  // With the sine at -1 the factors are 0.95 and 1.1: Y swings twice as far as X and the opposite
  // way.
  EXPECT_NEAR(Camera->squeezeX, 1 - 0.05f, 1e-4);
  EXPECT_NEAR(Camera->squeezeY, 1 + 2 * 0.05f, 1e-4);
}

TEST_F(Surroundings, CharactersBlendOnlyWhenTheEyeIsStrictlyInsideTheirBox) {
  Frame(0.02f);
  const Vector eye = Camera->eyePosition;
  Player.HasBox = true;
  const struct {
    float lowY;
    uint8_t mode;
    float distance;
  } cases[] = {{eye.y - 1, 1, 0}, {eye.y, 0, 0}, {eye.y + 3, 0, 3}};
  // The box is 2 high. Starting 1 below the eye it encloses it; starting at the eye's height it
  // only touches it, which gives distance 0 but no blending.
  for (const auto& c : cases) {
    Player.Box = CBoundingBox(CVector3(eye.x - 1, c.lowY, eye.z - 1),
                              CVector3(eye.x + 1, c.lowY + 2, eye.z + 1));
    Control.BlendCharactersNearCamera();
    EXPECT_EQ(Player.fade.mode, c.mode) << c.lowY - eye.y;
    EXPECT_NEAR(Player.fade.distance, c.distance, 1e-3);
  }
  // The box around the eye grows by the factor times the near plane (10): 2.9 falls 0.1 short of
  // the box 3 above the eye, 3.1 reaches into it.
  Control.Settings.CameraCollisionsDistance = 0.29f;
  Control.BlendCharactersNearCamera();
  EXPECT_EQ(Player.fade.mode, 0);
  EXPECT_NEAR(Player.fade.distance, 0.1f, 1e-4);
  Control.Settings.CameraCollisionsDistance = 0.31f;
  Control.BlendCharactersNearCamera();
  EXPECT_EQ(Player.fade.mode, 1);
}

}  // namespace
