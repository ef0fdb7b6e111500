// Paths, flags and cameras: what survives of their angles and scale, where a copied point lands,
// the camera track's splines, the camera's view box and the path's box as its flags move.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "properties/GlobalFeel.h"
#include "properties/RenderingFeel.h"
#include "render/Gizmos.h"
#include "support/GLCallRecorder.h"
#include "support/GLWindowFixture.h"
#include "world/WorldFixture.h"
#include "world/math/BoundingBox.h"
#include "world/objects/CameraObject.h"
#include "world/templates/CameraTemplate.h"
#include "world/objects/FlagObject.h"
#include "world/templates/FlagTemplate.h"
#include "world/templates/GroupTemplate.h"
#include "world/objects/PathObject.h"
#include "world/templates/PathTemplate.h"

namespace {

// Builds small paths with flag and camera points in a test world and checks the state the objects
// reach on their own as they are turned, moved, copied or given children. SetUp registers one
// template of each kind and points the two global settings at members of the fixture, so a test
// changes a setting by writing to that member. A test usually makes the path first and then its
// points as children, whose later moves act on the path's splines and box. The drawing tests run
// the same fixture on a GL window and count the recorded Begin calls.
class PathObjects : public test_support::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    // The casts give the braced list a single element type; the four template classes differ, so
    // without them the list would not compile.
    for (CBaseTemplate* t : {static_cast<CBaseTemplate*>(&PathT), static_cast<CBaseTemplate*>(&FlagT),
                             static_cast<CBaseTemplate*>(&CameraT),
                             static_cast<CBaseTemplate*>(&GroupT)}) {
      t->SetDefaults();
      Templates.PutTemplate(t, -1);
    }
    // The old pointers are kept because the new ones lead to members of this fixture, which die
    // with it; TearDown must put the old ones back before that.
    SavedGlobals = gGlobalFeel;
    gGlobalFeel = &Globals;
    SavedRendering = gRenderingFeel;
    gRenderingFeel = &Rendering;
  }
  void TearDown() override {
    // Tests set this switch directly and no old value is saved, so it is put back to off here;
    // otherwise one test's setting would carry over into the next.
    gRenderTextDisplay = false;
    gRenderingFeel = SavedRendering;
    gGlobalFeel = SavedGlobals;
    WorldFixture::TearDown();
  }

  CPathObject* NewPath(const Vector& at) {
    auto* path = static_cast<CPathObject*>(Make(PathT));
    path->SetPosition(at);
    return path;
  }
  // T has to be the class that the template t makes, since the static_cast checks nothing. The
  // point is made as a child of the path first and placed afterwards, so `at` is read in the
  // path's own space, and points follow one another in the order of these calls.
  template <typename T>
  T* Point(CBaseTemplate& t, CPathObject* path, const Vector& at) {
    auto* point = static_cast<T*>(Make(t, path));
    point->SetPosition(at);
    return point;
  }
  // Row 3 of the matrix is its translation, which gives the place in the world, while Position is
  // relative to the owner.
  static Vector World(const CBaseObject* o) { return o->renderMatrix[3]; }

  // The registry owns them once put there.
  CPathTemplate& PathT = *new CPathTemplate(-1, "PathT", nullptr);
  CFlagTemplate& FlagT = *new CFlagTemplate(-1, "FlagT", nullptr);
  CCameraTemplate& CameraT = *new CCameraTemplate(-1, "CameraT", nullptr);
  CGroupTemplate& GroupT = *new CGroupTemplate(-1, "GroupT", nullptr);
  CGlobalFeel Globals;
  CGlobalFeel* SavedGlobals = nullptr;
  CRenderingFeel Rendering;
  CRenderingFeel* SavedRendering = nullptr;
};

// A half roll is the same view written with other angles: the pitch gains 180 and the heading
// becomes 180 minus itself, so (10, 30, 180) gives 10 + 180 = 190 and 180 - 30 = 150. A roll of
// 179.6 still counts as a half, while 90 is simply dropped. Angles are wrapped into one turn, -90
// to 270 and 400 to 40. An infinite or NaN angle becomes 0, and the last row shows that the half
// roll adds nothing to such angles.
TEST_F(PathObjects, ACameraDropsItsRollAndTakesAHalfRollAsTheViewTurnedAbout) {
  auto* camera = static_cast<CCameraObject*>(Make(CameraT));
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    Vector given;
    float x, y;
  } cases[] = {{{10, 30, 180, 1}, 190, 150}, {{10, 30, 90, 1}, 10, 30},
               {{10, 30, 179.6f, 1}, 190, 150}, {{-90, 400, 0, 1}, 270, 40},
               {{inf, nan, 0, 1}, 0, 0},        {{nan, inf, 180, 1}, 0, 0}};
  for (const auto& c : cases) {
    camera->SetRotation(Vector(1, 2, 3, 1));  // something else first, so the call is not skipped
    camera->SetRotation(c.given);
    EXPECT_NEAR(camera->Rotation.x, c.x, 1e-3) << c.given.x << " " << c.given.y << " " << c.given.z;
    EXPECT_NEAR(camera->Rotation.y, c.y, 1e-3) << c.given.x << " " << c.given.y << " " << c.given.z;
    EXPECT_EQ(camera->Rotation.z, 0);
  }
  // A huge angle comes back at once, wrapped into a turn.
  camera->SetRotation(Vector(1e30f, -1e30f, 1e30f, 1));
  // Only the range is checked: neighbouring floats near 1e30 lie far more than a turn apart, so no
  // particular angle could be expected.
  EXPECT_GE(camera->Rotation.x, 0);
  EXPECT_LT(camera->Rotation.x, 360);
  EXPECT_GE(camera->Rotation.y, 0);
  EXPECT_LT(camera->Rotation.y, 360);
}

// The pitch of 20 and the roll of 30 are zeroed and the heading of 45 stays; the scale of 3 is
// refused and remains 1. Both kinds of object go through the same base-class calls.
TEST_F(PathObjects, PathsAndFlagsKeepOnlyTheirHeadingAndAreNeverScaled) {
  CPathObject* path = NewPath(Vector(0, 0, 0, 1));
  auto* flag = Point<CFlagObject>(FlagT, path, Vector(0, 0, 0, 1));
  for (CBaseObject* o : {static_cast<CBaseObject*>(path), static_cast<CBaseObject*>(flag)}) {
    o->SetRotation(Vector(20, 45, 30, 1));
    EXPECT_EQ(o->Rotation.x, 0);
    EXPECT_EQ(o->Rotation.y, 45);
    EXPECT_EQ(o->Rotation.z, 0);
    o->SetScale(Vector(3, 3, 3, 1));
    EXPECT_EQ(o->Scale.x, 1);
  }
}

// A copy is linked in right after its source. With a point behind the source it lands halfway to
// it: between (10, 0, 0) and (20, 4, 20) that is (15, 2, 10). All the expected places are in the
// path's space, so the path's offset and its turn of 90 must not leak into them.
TEST_F(PathObjects, ACopiedPointGoesBehindItsSource) {
  CPathObject* path = NewPath(Vector(100, 0, 200, 1));
  path->SetRotation(Vector(0, 90, 0, 1));  // the points' places are turned in the world
  auto* first = Point<CFlagObject>(FlagT, path, Vector(0, 0, 0, 1));
  auto* middle = Point<CFlagObject>(FlagT, path, Vector(10, 0, 0, 1));
  auto* last = Point<CFlagObject>(FlagT, path, Vector(20, 4, 20, 1));

  CBaseObject* half = middle->Duplicate(nullptr);
  ASSERT_NE(half, nullptr);
  EXPECT_EQ(half->belongsTo, path);
  EXPECT_EQ(middle->next, half);
  EXPECT_EQ(half->next, last);
  EXPECT_NEAR(half->Position.x, 15, 1e-3);
  EXPECT_NEAR(half->Position.y, 2, 1e-3);
  EXPECT_NEAR(half->Position.z, 10, 1e-3);

  // The order of the two copies matters. The point before the last is now the copy at (15, 2, 10),
  // so the new one lands at (24, 5.6, 28); measured from the middle point it would be (28, 7.2,
  // 36).
  CBaseObject* beyond = last->Duplicate(nullptr);
  ASSERT_NE(beyond, nullptr);
  EXPECT_EQ(last->next, beyond);
  // From the point before the last (the copy of the middle) on by 1.8 of the segment.
  EXPECT_NEAR(beyond->Position.x, 15 + 1.8f * 5, 1e-3);
  EXPECT_NEAR(beyond->Position.y, 2 + 1.8f * 2, 1e-3);
  EXPECT_NEAR(beyond->Position.z, 10 + 1.8f * 10, 1e-3);
  // Neither insertion may disturb the link in front of its source.
  EXPECT_EQ(first->next, middle);

  // A path's only point has no segment to give a direction, so its copy lands on the same spot.
  // The world places are compared here, by the squared length of their difference.
  CPathObject* lonely = NewPath(Vector(50, 0, 50, 1));
  auto* only = Point<CCameraObject>(CameraT, lonely, Vector(5, 1, 5, 1));
  CBaseObject* copy = only->Duplicate(nullptr);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->belongsTo, lonely);
  EXPECT_NEAR(Vector(World(copy), World(only)).length2(), 0, 1e-6) << "the only point's copy";
}

// The loop adds the first camera again at the end, so the curve has four knots, a, b, c and a, at
// t = 0, 1/3, 2/3 and 1. Each heading is moved by whole turns to lie closest to the one before it:
// 10 becomes 370 after 350, and 100 becomes 460 after 370. From 460 back to the first, 350 is 110
// away and 710 is 250 away, so 350 is taken.
TEST_F(PathObjects, ALoopedTrackOfThreeCamerasBuildsSplinesBackToTheFirst) {
  CPathObject* path = NewPath(Vector(0, 0, 0, 1));
  path->Camera_path = 1;
  path->Path_type = CPathObject::PATH_SPLINE;
  path->Path_looped = 1;
  auto* a = Point<CCameraObject>(CameraT, path, Vector(0, 10, 0, 1));
  Point<CFlagObject>(FlagT, path, Vector(500, 0, 500, 1));  // flags take no part
  auto* b = Point<CCameraObject>(CameraT, path, Vector(30, 10, 0, 1));
  auto* c = Point<CCameraObject>(CameraT, path, Vector(30, 10, 30, 1));
  a->SetRotation(Vector(10, 350, 0, 1));
  b->SetRotation(Vector(20, 10, 0, 1));
  // The zoom is written straight into the field, so it has to be set before the SetRotation below,
  // whose rebuild carries it into the z of the rotation curve.
  c->Camera_zoom = 45;
  c->SetRotation(Vector(30, 100, 0, 1));  // the last move rebuilds the splines
  // This stops the test if a curve is missing, because the lambda below dereferences both.
  ASSERT_TRUE(path->PositionCurve && path->RotationCurve);
  const auto at = [](const std::unique_ptr<CCurve>& curve, float t) { return curve->PositionAt(t); };
  EXPECT_NEAR(at(path->PositionCurve, 1.0f / 3).x, 30, 1e-3) << "the second camera";
  EXPECT_NEAR(at(path->PositionCurve, 1.0f / 3).z, 0, 1e-3);
  EXPECT_NEAR(at(path->PositionCurve, 2.0f / 3).z, 30, 1e-3);
  EXPECT_NEAR(at(path->PositionCurve, 1).x, 0, 1e-3) << "back at the first";
  // Headings 350, 10 and 100 enter as 350, 370 and 460, and the first again for the loop.
  EXPECT_NEAR(at(path->RotationCurve, 0).y, 350, 1e-3);
  EXPECT_NEAR(at(path->RotationCurve, 1.0f / 3).y, 370, 1e-3);
  EXPECT_NEAR(at(path->RotationCurve, 2.0f / 3).y, 460, 1e-3);
  EXPECT_NEAR(at(path->RotationCurve, 2.0f / 3).z, 45, 1e-3) << "the zoom";
  EXPECT_NEAR(at(path->RotationCurve, 1).y, 350, 1e-3) << "the short way back from 460";

  // Splines need the spline type, the camera path option and at least two cameras, and each of the
  // first three rows lacks one of these. The last row has them all without a loop, so looping is
  // not required.
  const struct {
    int type, looped, cameraPath;
    bool oneCamera, built;
  } cases[] = {{CPathObject::PATH_LINEAR, 1, 1, false, false},
               {CPathObject::PATH_SPLINE, 0, 0, false, false},
               {CPathObject::PATH_SPLINE, 0, 1, true, false},
               {CPathObject::PATH_SPLINE, 0, 1, false, true}};
  for (const auto& k : cases) {
    CPathObject* track = NewPath(Vector(0, 0, 0, 1));
    track->Path_type = k.type;
    track->Path_looped = k.looped;
    track->Camera_path = k.cameraPath;
    Point<CCameraObject>(CameraT, track, Vector(1, 0, 0, 1));
    if (!k.oneCamera) Point<CCameraObject>(CameraT, track, Vector(2, 0, 0, 1));
    // The explicit call makes the result depend on the finished track, whatever was built while
    // the cameras were being added.
    track->RebuildCameraSplines();
    EXPECT_EQ(bool(track->PositionCurve), k.built) << k.type << k.looped << k.cameraPath;
    EXPECT_EQ(bool(track->RotationCurve), k.built);
  }
}

// A camera that takes a child tells the editor's views, which this program lacks: the camera's
// view and its track stay as they were.
TEST_F(PathObjects, ACameraThatTakesAChildKeepsItsViewAndItsTrack) {
  CPathObject* path = NewPath(Vector(0, 0, 0, 1));
  path->Camera_path = 1;
  path->Path_type = CPathObject::PATH_SPLINE;
  auto* a = Point<CCameraObject>(CameraT, path, Vector(0, 10, 0, 1));
  auto* b = Point<CCameraObject>(CameraT, path, Vector(30, 10, 0, 1));
  b->SetRotation(Vector(20, 10, 0, 1));
  ASSERT_TRUE(path->PositionCurve && path->RotationCurve);
  // Only the address is kept, to be compared later with the path's current curve; it is not
  // dereferenced.
  const CCurve* track = path->PositionCurve.get();
  const Vector place = World(b);

  CBaseObject* child = Make(GroupT, b);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->belongsTo, b);
  EXPECT_EQ(path->PositionCurve.get(), track) << "the track was not rebuilt";
  EXPECT_EQ(World(b).x, place.x);
  EXPECT_EQ(World(b).z, place.z);
  EXPECT_EQ(b->Rotation.x, 20);
  // No line of this test sets the zoom, so 30 is the value the camera was made with.
  EXPECT_EQ(b->Camera_zoom, 30);
  EXPECT_EQ(b->objCount, 1);
  EXPECT_EQ(a->objCount, 0);
}

// The box starts at the camera, z = 0, and reaches forward; it extends half of its depth to each
// side. At a field of view of 60 the depth of 51.96 equals 30 / tan(30°), and half of it is 25.98.
// Angles of 0, 180 and -20 have no usable tangent for this, so the depth falls back to the zoom
// itself, 30, and the half width to 15.
TEST_F(PathObjects, TheCameraBoxReachesAsFarAsTheZoomSeesAndStaysFinite) {
  auto* camera = static_cast<CCameraObject*>(Make(CameraT));
  camera->Camera_zoom = 30;
  const struct {
    float fov, half, depth;
  } cases[] = {{60, 25.98f, 51.96f}, {0, 15, 30}, {180, 15, 30}, {-20, 15, 30}};
  for (const auto& c : cases) {
    Globals.TPP_FOV = c.fov;
    CBoundingBox box;
    camera->GetMyBoundingBox(box);
    EXPECT_NEAR(box.max.x, c.half, 0.01) << c.fov;
    EXPECT_NEAR(box.min.y, -c.half, 0.01) << c.fov;
    EXPECT_NEAR(box.min.z, 0, 1e-6) << c.fov;
    EXPECT_NEAR(box.max.z, c.depth, 0.01) << c.fov;
  }
}

TEST_F(PathObjects, MovingAFlagGrowsItsPathsBox) {
  CPathObject* path = NewPath(Vector(1000, 0, 1000, 1));
  CBoundingBox box;
  path->GetMyBoundingBox(box);
  EXPECT_EQ(box.max.x, 10) << "no points: the marker's box";
  auto* flag = Point<CFlagObject>(FlagT, path, Vector(0, 0, 0, 1));
  Point<CFlagObject>(FlagT, path, Vector(20, 0, 0, 1));
  // This is a copy, so it still holds the old extent after the flag has moved.
  const COctBox before = path->GetTileBox();
  flag->SetPosition(Vector(-200, 0, 0, 1));
  path->GetMyBoundingBox(box);
  // The box is in the path's space, hence -200 and not 800, and the strict comparison asks for
  // some margin beyond the flag itself.
  EXPECT_LT(box.min.x, -200);
  EXPECT_LT(path->GetTileBox().min.x, before.min.x) << "the path's tile box followed";
}

// Pass 3 stands for an editor view and pass 10 for the game. Option bit 0x20 has to be set for a
// path to show, and 0x10 alone does not show a flag, whereas for a camera 0x10 is the bit that
// hides it. A group shows in an editor view without any option, but in the game's pass it needs
// both the text display and a text.
TEST_F(PathObjects, EditorMarkersAreSeenOnlyInTheViewsWhoseOptionsAskForThem) {
  CPathObject* path = NewPath(Vector(0, 0, 0, 1));
  CBaseObject* flag = Point<CFlagObject>(FlagT, path, Vector(0, 0, 0, 1));
  CBaseObject* camera = Make(CameraT);
  auto* group = static_cast<CGroupObject*>(Make(GroupT));
  for (CBaseObject* o : {static_cast<CBaseObject*>(path), flag, camera, static_cast<CBaseObject*>(group)})
    o->Always_visible = 1;  // no view frustum to pass
  const struct {
    CBaseObject* object;
    int pass, options;
    bool text, visible;
    const char* what;
  } cases[] = {
      {path, 3, 0x20, false, true, "path in a view showing paths"},
      {path, 3, 0, false, false, "path without the option"},
      {path, 10, 0x20, false, false, "path in the game's pass"},
      {flag, 3, 0x20 | 0x10, false, true, "flag with both options"},
      {flag, 3, 0x10, false, false, "flag without its option"},
      {flag, 10, 0x20, false, false, "flag in the game's pass"},
      {camera, 3, 0, false, true, "camera in an editor view"},
      {camera, 3, 0x10, false, false, "camera where cameras are hidden"},
      {camera, 10, 0, false, false, "camera in the game's pass"},
      {group, 3, 0, false, true, "group in an editor view"},
      {group, 10, 0, false, false, "group without text display"},
      {group, 10, 0, true, true, "group with its text shown"},
  };
  // The text is set before the loop, so in the row without text display the switch alone is what
  // hides the group.
  group->Render_text = "Ferry landing";
  for (const auto& c : cases) {
    gRenderTextDisplay = c.text;
    EXPECT_EQ(c.object->IsVisible(c.pass, c.options), c.visible) << c.what;
  }
  gRenderTextDisplay = true;
  group->Render_text.clear();
  EXPECT_FALSE(group->IsVisible(10, 0)) << "the display is on but there is no text";
  // The display is still on here, so the empty text alone keeps the group out of culling.
  EXPECT_FALSE(group->IsCullable());
  group->Render_text = "Ferry landing";
  EXPECT_TRUE(group->IsCullable()) << "a shown text makes the group take part in culling";
}

// The editor's drawing of a path, recorded on a real context.
class PathDrawing : public test_support::GLWindowOn<PathObjects> {};

// The segments are 10 and 3 long. Each takes three GL_LINES batches and the long one two more for
// its barbs, so 2 * 3 + 2 = 8 are expected. Looping adds a third segment from (10, 0, 3) to (0, 0,
// 0), sqrt(109) or about 10.4 long, which has barbs too: 3 * 3 + 2 + 2 = 13.
TEST_F(PathDrawing, ThreePointsDrawTwoCrossesTwoLinesAndArrowsOnLongSegmentsOnly) {
  CPathObject* path = NewPath(Vector(100, 0, 100, 1));
  Point<CFlagObject>(FlagT, path, Vector(0, 0, 0, 1));
  Point<CFlagObject>(FlagT, path, Vector(10, 0, 0, 1));  // 10 long: an arrow head
  Point<CFlagObject>(FlagT, path, Vector(10, 0, 3, 1));  // 3 long: none
  {
    // Each block has its own recorder, so its counts do not include the draws of the block before.
    test_support::GLCallRecorder calls;
    path->DrawTransformed(3);
    // Per segment a cross of two lines and the line itself; two barbs on the long one.
    EXPECT_EQ(calls.Count("Begin", GL_LINES), 2 * 3 + 2);
  }
  {
    test_support::GLCallRecorder calls;
    path->DrawTransformed(10);
    EXPECT_EQ(calls.Count("Begin"), 0) << "nothing in the game's pass";
  }
  path->Path_looped = 1;
  {
    test_support::GLCallRecorder calls;
    path->DrawTransformed(3);
    // The way back from the last point is 10.4 long.
    EXPECT_EQ(calls.Count("Begin", GL_LINES), 3 * 3 + 2 + 2);
  }
}

// Each segment's wall is one line loop, so three points without a way back give two. The path's
// own option and the rendering setting must both be on; either one alone draws no wall.
TEST_F(PathDrawing, AWallPathDrawsItsWallWhereTheRendererAsksForWalls) {
  CPathObject* path = NewPath(Vector(100, 0, 100, 1));
  Point<CFlagObject>(FlagT, path, Vector(0, 0, 0, 1));
  Point<CFlagObject>(FlagT, path, Vector(10, 0, 0, 1));
  Point<CFlagObject>(FlagT, path, Vector(20, 0, 0, 1));
  const struct {
    int wallPath, drawWalls, loops;
  } cases[] = {{1, 1, 2}, {1, 0, 0}, {0, 1, 0}};
  for (const auto& c : cases) {
    path->Wall_path = c.wallPath;
    // The fixture has pointed gRenderingFeel at this member, so the write is what the drawing code
    // reads.
    Rendering.Draw_walls_for_wallpaths = c.drawWalls;
    test_support::GLCallRecorder calls;
    path->DrawTransformed(3);
    EXPECT_EQ(calls.Count("Begin", GL_LINE_LOOP), c.loops) << c.wallPath << c.drawWalls;
  }
}

TEST_F(PathDrawing, AGroupShowsItsTextWhileTheTextDisplayIsOn) {
  auto* group = static_cast<CGroupObject*>(Make(GroupT));
  group->Render_text = "Ferry landing";
  {
    test_support::GLCallRecorder calls;
    group->Draw(10);
    EXPECT_EQ(calls.Count("Begin"), 0) << "no cross and no text in the game's pass";
  }
  // The same group with the same text now draws in the game's pass, so the switch is read at each
  // draw and not when the group is made.
  gRenderTextDisplay = true;
  {
    test_support::GLCallRecorder calls;
    group->Draw(10);
    // The whole text goes out in a single GL_QUADS batch, not one for each letter, so the count
    // stays 1 however long the text is.
    EXPECT_EQ(calls.Count("Begin", GL_QUADS), 1) << "the text, without the cross";
  }
  {
    test_support::GLCallRecorder calls;
    group->Draw(3);
    EXPECT_EQ(calls.Count("Begin", GL_QUADS), 1) << "the text beside the cross";
  }
}

}  // namespace
