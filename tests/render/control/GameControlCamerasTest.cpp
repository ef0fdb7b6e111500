// The scripted cameras (linked, associated, object and path cameras, the matrix decomposition)
// and the walk input handed to the player by each control system.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "render/control/CameraControlFixture.h"
#include "support/GLReadBack.h"
#include "characters/BaseCharacterTemplate.h"
#include "world/objects/CameraObject.h"
#include "world/objects/MeshObject.h"
#include "world/templates/MeshTemplate.h"
#include "world/objects/PathObject.h"

namespace {

const float kPi = 3.14159265358979f;

// Draw is overridden to do nothing, so a test can place a mesh object and read its matrix without
// rendering anything.
class Prop : public CMeshObject {
 public:
  void Draw(int) override {}
};

// Places an object's own and world placement at once, as a top-level object has them.
void Place(CBaseObject& o, const Vector& position, const Vector& rotation) {
  // Position, Rotation and renderMatrix have to agree, because the camera tests set the first two
  // and then compare against angles and offsets taken from the matrix. The scale of ones keeps
  // lengths unchanged.
  o.Position = position;
  o.Rotation = rotation;
  o.renderMatrix.BuildLocationMatrix(position, rotation, Vector(1, 1, 1, 1));
}

using Cameras = test_support::CameraControlFixture;

TEST(MatrixToCameraAngles, FoldsAZeroYawAndAStraightView) {
  const float c = std::cos(10 * kPi / 180), s = std::sin(10 * kPi / 180);
  // Pitch 10 and yaw exactly 0 decompose to (190, 180, 180), which folds back.
  const Matrix pitched(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 5, 6, 7, 1);
  Vector position, rotation;
  MatrixToCameraAngles(pitched, position, rotation);
  EXPECT_NEAR(rotation.x, 10, 1e-3);
  EXPECT_NEAR(rotation.y, 0, 1e-3);
  EXPECT_NEAR(rotation.z, 0, 1e-3);
  EXPECT_FLOAT_EQ(position.x, 5);
  EXPECT_FLOAT_EQ(position.z, 7);

  // Looking straight along the first axis the roll folds into the pitch.
  const Matrix straight(0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1);
  MatrixToCameraAngles(straight, position, rotation);
  EXPECT_NEAR(rotation.x, 90, 1e-3);
  EXPECT_NEAR(rotation.y, 270, 1e-3);
  EXPECT_NEAR(rotation.z, 0, 1e-3);
}

// The link is set up once and the pose is taken from the object again in the frame. With both
// offsets zero the camera ends exactly at the object's position and angles, and the last argument
// becomes the zoom unchanged.
TEST_F(Cameras, LinkedCameraRidesTheObjectWithItsZoom) {
  Prop prop;
  Place(prop, Vector(100, 20, 300, 1), Vector(20, 40, 0, 1));
  Control.UseLinkedCamera(&prop, Vector(0, 0, 0, 1), Vector(0, 0, 0, 1), 75);
  EXPECT_EQ(Control.Mode, 3);
  Frame(0.02f);
  EXPECT_FLOAT_EQ(Camera->camPosition[0], 100);
  EXPECT_FLOAT_EQ(Camera->camPosition[1], 20);
  EXPECT_FLOAT_EQ(Camera->camPosition[2], 300);
  EXPECT_NEAR(Camera->camRotation[0], 20, 1e-3);
  EXPECT_NEAR(Camera->camRotation[1], 40, 1e-3);
  EXPECT_FLOAT_EQ(Camera->camZoom, 75);
  // The object moves; the camera follows with the offset along the object's axes.
  Control.UseLinkedCamera(&prop, Vector(0, 0, 10, 1), Vector(0, 0, 0, 1), 75);
  Place(prop, Vector(200, 20, 300, 1), Vector(0, 90, 0, 1));
  Frame(0.02f);
  // The expected point uses the matrix built after the move, so a pose remembered from the time of
  // the linking call would fail here. The w of 1 makes the product include the object's
  // translation.
  const Vector expected = prop.renderMatrix * Vector(0, 0, 10, 1);
  EXPECT_NEAR(Camera->camPosition[0], expected.x, 1e-3);
  EXPECT_NEAR(Camera->camPosition[2], expected.z, 1e-3);
}

// Two results of one link differ. The target values fold the roll of 10 into pitch and yaw, with
// the yaw negated, and leave z at 0. The frame update writes the pose to the camera with its roll
// intact.
TEST_F(Cameras, LinkedTargetFoldsTheRollAway) {
  Prop prop;
  Place(prop, Vector(0, 0, 0, 1), Vector(0, 30, 10, 1));
  Vector position, pose;
  MatrixToCameraAngles(prop.renderMatrix, position, pose);
  // The expectations below add a literal 10 for the roll, so they hold only if the decomposition
  // really returns 10 here.
  ASSERT_NEAR(pose.z, 10, 1e-3);
  Control.UseLinkedCamera(&prop, Vector(0, 0, 0, 1), Vector(0, 0, 0, 1), 40);
  EXPECT_NEAR(Control.TargetRotation.x, pose.x + 10, 1e-3);
  EXPECT_NEAR(Control.TargetRotation.y, -(pose.y + 10), 1e-3);
  EXPECT_EQ(Control.TargetRotation.z, 0);
  EXPECT_EQ(Control.TargetZoom, 40);
  Frame(0.02f);
  EXPECT_NEAR(Camera->camRotation[2], 10, 1e-3) << "the linked frames keep the roll";
}

TEST_F(Cameras, AssociatedCameraOfTheTemplateByNameIgnoringCase) {
  CMeshTemplate tmpl;
  CMeshTemplate::sAssociatedCamera entry;
  entry.position = Vector(1, 2, 3, 1);
  entry.size = 30;
  entry.name = "Portrait";
  tmpl.associatedCameras.push_back(entry);
  Prop prop;
  prop.Template = &tmpl;
  Place(prop, Vector(100, 0, 100, 1), Vector(0, 0, 0, 1));
  // A name that matches no entry leaves the mode at 0, so no half-applied camera results.
  Control.UseAssociatedCamera(&prop, "missing");
  EXPECT_EQ(Control.Mode, 0);
  Control.UseAssociatedCamera(&prop, "PORTRAIT");
  EXPECT_EQ(Control.Mode, 3);
  // The entry's size becomes a zoom by dividing by tan(30 degrees): 30 / 0.57735 is about 51.96.
  // The entry's position is an offset from the object, so x is 100 + 1 and z is 100 + 3.
  EXPECT_NEAR(Control.TargetZoom, 30 / std::tan(30 * kPi / 180), 1e-3);
  EXPECT_NEAR(Control.TargetPosition.x, 101, 1e-3);
  EXPECT_NEAR(Control.TargetPosition.z, 103, 1e-3);
  // The template lives on this test's stack, so it is detached before the object's destructor
  // runs.
  prop.Template = nullptr;
}

TEST_F(Cameras, ObjectCameraStandsAtItsViewSize) {
  CCameraObject object;
  Place(object, Vector(10, 20, 30, 1), Vector(0, 0, 0, 1));
  Control.UseObjectCamera(&object, 5);
  EXPECT_EQ(Control.Mode, 2);
  // 51.9615 equals 30 / tan(30 degrees), the same conversion from size to zoom as for associated
  // cameras. The second argument of UseObjectCamera is added on top, giving 56.9615.
  EXPECT_NEAR(Control.TargetZoom, 51.9615f + 5, 1e-3);
  // A duration of 0 puts the camera at the target at once, which is why the checks below need no
  // Frame call.
  Control.ApplyCamera(0, 1);
  EXPECT_FLOAT_EQ(Camera->camPosition[1], 20);
  EXPECT_NEAR(Camera->camZoom, 56.9615f, 1e-3);
  // A null object does not reset the mode, which stays at 2 from the call before.
  Control.UseObjectCamera(nullptr);
  EXPECT_EQ(Control.Mode, 2);
}

TEST_F(Cameras, ObjectCameraFramesWhatItIsAimedAt) {
  // A camera object looking along -x, then turned away, at a red square across the x axis. The
  // game camera stands the view size's distance behind the object (at x 152, then 48), so the
  // square at x 20 is in view only the first time.
  Camera->SetViewportSize(kWidth, kHeight);
  // At yaw 90 the camera is at 100 + 52 and looks towards smaller x, so it meets the square at 20.
  // At yaw 270 it is at 100 - 52 = 48 and looks towards larger x, which leaves the square behind
  // it and the clear colour in the pixel.
  const struct {
    float yaw;
    test_support::Pixel centre;
  } cases[] = {{90, {255, 0, 0}}, {270, {0, 0, 0}}};
  for (const auto& c : cases) {
    CCameraObject object;
    Place(object, Vector(100, 0, 0, 1), Vector(0, c.yaw, 0, 1));
    Control.UseObjectCamera(&object);
    Control.ApplyCamera(0, 1);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Depth, lighting, texturing and culling are switched off so that the pixel is exactly the
    // glColor value and the quad's winding does not matter.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_CULL_FACE);
    glColor3f(1, 0, 0);
    glBegin(GL_QUADS);
    glVertex3f(20, -30, -30);
    glVertex3f(20, -30, 30);
    glVertex3f(20, 30, 30);
    glVertex3f(20, 30, -30);
    glEnd();
    EXPECT_TRUE(test_support::PixelNear(test_support::ReadPixel(32, 32), c.centre)) << c.yaw;
  }
}

// The legs of 10 and 30 make a path 40 long. The tests run it in 4 seconds, so the camera should
// cover 10 units a second on both legs, however unequal they are.
class PathCameras : public test_support::CameraControlFixture {
 protected:
  // Three points 10 and 30 apart along x.
  void SetUp() override {
    CameraControlFixture::SetUp();
    Path = std::make_unique<CPathObject>();
    for (float x : {0.0f, 10.0f, 40.0f}) {
      auto* point = new CCameraObject;
      Place(*point, Vector(x, 5, 0, 1), Vector(0, 90, 0, 1));
      Path->AddChild(point);
    }
  }
  void TearDown() override {
    // The path goes first, while the fixture's object manager and feel globals are still
    // installed. The base TearDown puts the saved ones back.
    Path.reset();
    CameraControlFixture::TearDown();
  }
  std::unique_ptr<CPathObject> Path;
};

TEST_F(PathCameras, LinearPathRunsAtConstantSpeedOverItsLength) {
  Control.UsePathCamera(Path.get());
  Control.ApplyCamera(4, 1);
  EXPECT_EQ(Control.Mode, 8);
  // The times add up: 1 s reaches 10, exactly the middle point, and 2.5 s reaches 25, half way
  // along the second leg. Giving each leg equal time would put the camera elsewhere.
  const struct {
    float dt, x;
  } steps[] = {{1.0f, 10}, {1.5f, 25}};
  for (const auto& s : steps) {
    Frame(s.dt);
    EXPECT_NEAR(Camera->camPosition[0], s.x, 1e-3);
    EXPECT_NEAR(Camera->camRotation[1], 90, 1e-3);
    EXPECT_NEAR(Camera->camZoom, 51.9615f, 1e-3);
  }
}

// After the full 4 seconds the open path stays at 40. The looped one is back at 0 and a second
// later at 10, so it jumps to the first point and spends no time on a leg back. Each pass calls
// UsePathCamera and ApplyCamera again to restart the run.
TEST_F(PathCameras, OpenPathHoldsItsEndAndALoopedOneStartsOver) {
  for (int looped : {0, 1}) {
    Path->Path_looped = looped;
    Control.UsePathCamera(Path.get());
    Control.ApplyCamera(4, 1);
    Frame(4.0f);
    EXPECT_NEAR(Camera->camPosition[0], looped ? 0 : 40, 1e-3) << looped;
    Frame(1.0f);
    EXPECT_NEAR(Camera->camPosition[0], looped ? 10 : 40, 1e-3) << looped;
  }
}

TEST_F(PathCameras, PathWithoutLengthLeavesTheCamera) {
  // With all points at one place the path length is 0, so there is no distance to divide the run
  // by. The x is read after ApplyCamera, so the test covers only what the frame does.
  for (CBaseObject* o = Path->objfirst; o; o = o->next) Place(*o, Vector(7, 5, 0, 1), o->Rotation);
  Control.UsePathCamera(Path.get());
  Control.ApplyCamera(4, 1);
  const float x = Camera->camPosition[0];
  Frame(1.0f);
  EXPECT_EQ(Camera->camPosition[0], x);
}

class Steering : public test_support::CameraControlFixture {
 protected:
  void SetUp() override {
    CameraControlFixture::SetUp();
    // Speeds are in degrees per second. At Walk's default dt of 0.1 they allow 18 degrees a frame
    // when standing and 72 when running, the limits seen in the console-like cases.
    Template.Turn_speed = 180;
    Template.Run_turn_speed = 720;
    Player.Template = &Template;
    AddPlayer();
    Camera->camRotation[1] = 0;
  }
  void TearDown() override {
    // Template is a member of this class and Player of its base, so Template is destroyed first.
    // Clearing the pointer keeps the player from outliving the template it refers to.
    Player.Template = nullptr;
    CameraControlFixture::TearDown();
  }
  // One frame of the walk input with the player facing the yaw.
  void Walk(float x, float z, float playerYaw, float dt = 0.1f) {
    Player.Rotation.y = playerYaw;
    Player.Wishes.clear();
    Player.Turns.clear();
    Player.Flags.clear();
    Control.AddWalkDirection(x, z);
    Frame(dt);
    ASSERT_EQ(Player.Wishes.size(), 1u);
  }
  CBaseCharacterTemplate Template;
};

// Input (0, -1) is forward. With the camera at yaw 30 it becomes (-0.5, -0.866), a heading of -150
// for a player whose yaw 0 faces +z. The whole turn is requested in one frame, without the
// template's turn speed limiting it.
TEST_F(Steering, ThirdPersonWalksRelativeToTheView) {
  Camera->camRotation[1] = 30;
  Walk(0, -1, 0);
  const float a = 30 * kPi / 180;
  EXPECT_NEAR(Player.Wishes[0].x, -std::sin(a), 1e-5);
  EXPECT_NEAR(Player.Wishes[0].z, -std::cos(a), 1e-5);
  EXPECT_EQ(Player.Flags[0], 1);
  EXPECT_NEAR(Player.Turns[0], 30 - 180, 1e-4);
  Walk(1, 1, 0);
  EXPECT_EQ(Player.Flags[0], 2 | 8);
}

TEST_F(Steering, ConsoleLikeTurnsOnTheSpotThenWalks) {
  Globals.Control_system = 3;
  // Forward with the camera at yaw 0 heads for 180.
  const struct {
    float playerYaw;
    bool moving;
    float turn;
    bool walks;
  } cases[] = {
      {60, false, 18, false},   // 120 off: on the spot
      {150, false, 18, false},  // 30 off, standing: turning only
      {179.5f, false, 0.5f, true},
      {100, true, 72, false},   // 80 off while running: keeps running along the turn
  };
  for (const auto& c : cases) {
    // Moving selects the turn speed and whether a large angle stops the walk. At 100 the player is
    // 80 off, turns by the limit of 72 and walks along 172. At 179.5 the remaining 0.5 is under
    // the limit, so the turn completes and walking starts.
    Player.Moving = c.moving;
    Walk(0, -1, c.playerYaw);
    EXPECT_NEAR(Player.Turns[0], c.turn, 1e-3) << c.playerYaw;
    EXPECT_EQ(Player.Flags[0], 1);
    const Vector& w = Player.Wishes[0];
    const float length = std::sqrt(w.x * w.x + w.z * w.z);
    if (c.moving) {
      EXPECT_NEAR(length, 1, 1e-5);
      EXPECT_NEAR(std::atan2(w.x, w.z) * 180 / kPi, c.playerYaw + c.turn, 1e-3);
    } else {
      EXPECT_NEAR(length, c.walks ? 1 : 0, 1e-5) << c.playerYaw;
    }
  }
}

TEST_F(Steering, OtherSystemsPassTheInput) {
  const struct {
    int system;
  } cases[] = {{4}, {5}};  // walk-to-target without a target, and an unknown system
  for (const auto& c : cases) {
    Globals.Control_system = c.system;
    Control.SetInputFlags(0x200);
    Control.SetInputValue(2);
    // Walk clears the wishes, turns and flags but not the actions, so the previous case's action
    // is removed here.
    Player.Actions.clear();
    Walk(-1, -1, 77);
    // The wish is the raw input, neither rotated by the camera or the player's yaw of 77 nor
    // normalised. The input flags arrive unchanged, and the input value arrives as an action
    // command.
    EXPECT_FLOAT_EQ(Player.Wishes[0].x, -1);
    EXPECT_FLOAT_EQ(Player.Wishes[0].z, -1);
    EXPECT_EQ(Player.Turns[0], 0);
    EXPECT_EQ(Player.Flags[0], 0x200);
    EXPECT_EQ(Player.Actions, std::vector<int>{2});
  }
}

TEST_F(Steering, WalkToTargetHeadsForThePoint) {
  Globals.Control_system = 4;
  // The target is 100 ahead of the player in z. The wish therefore points to +z although the input
  // says -1, and the turn of -0.5 takes the player's yaw back to 0.
  World.MovementTargetPoint = CVector3(1000, 50, 1100);  // straight along +z
  Walk(0, -1, 0.5f);
  EXPECT_NEAR(Player.Wishes[0].z, 1, 1e-5);
  EXPECT_NEAR(Player.Turns[0], -0.5f, 1e-4);
}

}  // namespace
