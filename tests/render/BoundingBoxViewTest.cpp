// The box visibility tests against the current context's frustum and clip planes, which the
// renderer hands the maths.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/Platform.h"
#include "render/GLContext.h"
#include "support/GLTestWindow.h"
#include "world/math/MathTestSupport.h"
#include "world/math/BoundingBox.h"

namespace {

const CBoundingBox kUnit(CVector3(0, 0, 0), CVector3(1, 1, 1));

Matrix Location(const Vector& position, const Vector& rotation = Vector(0, 0, 0)) {
  Matrix m;
  m.BuildLocationMatrix(position, rotation, Vector(1, 1, 1));
  return m;
}

// The planes of a view volume looking down -z from the origin: 45 degrees to each side, near 1.
void SetViewVolume(sGLContext& context) {
  const float planes[6][4] = {{0, 0, -1, -1}, {0, 0, 1, 100}, {1, 0, -1, 0},
                              {-1, 0, -1, 0}, {0, 1, -1, 0},  {0, -1, -1, 0}};
  std::copy(&planes[0][0], &planes[0][0] + 24, &context.frustumPlanes[0][0]);
  for (sGLClipPlane& clip : context.clipPlanes) clip = sGLClipPlane{};
}

// A context record made current without a GL behind it, for the tests that read only planes.
class BoundingBoxFrustum : public ::testing::Test {
 protected:
  void SetUp() override {
    savedSlot = gGLCurrentSlot;
    saved = gGLContexts[kSlot];
    gGLContexts[kSlot] = sGLContext{};
    gGLContexts[kSlot].inUse = 1;
    SetViewVolume(gGLContexts[kSlot]);
    gGLCurrentSlot = kSlot;
  }
  void TearDown() override {
    gGLContexts[kSlot] = saved;
    gGLCurrentSlot = savedSlot;
  }

  static const int kSlot = MAX_GL_CONTEXTS - 1;
  sGLContext saved;
  int savedSlot = -1;
  const CBoundingBox box{CVector3(-1, -1, -1), CVector3(1, 1, 1)};
};

TEST_F(BoundingBoxFrustum, ObjectMatrixFirstThenTheView) {
  const Matrix identity = IdentityMatrix();
  EXPECT_TRUE(box.IsVisibleIn(identity, Location(Vector(0, 0, -10))));
  EXPECT_FALSE(box.IsVisibleIn(identity, Location(Vector(0, 0, 10))));      // behind the eye
  EXPECT_FALSE(box.IsVisibleIn(identity, Location(Vector(30, 0, -10))));    // far to the right
  EXPECT_TRUE(box.IsVisibleIn(identity, Location(Vector(10.5f, 0, -10))));  // partly inside
  EXPECT_FALSE(box.IsVisibleIn(identity, Location(Vector(0, 0, -200))));    // beyond far

  // Turned about y and then carried in front of the eye; the other order would put it behind.
  const Matrix view = Location(Vector(0, 0, -10));
  const Matrix turn = Location(Vector(0, 0, 0), Vector(0, 180, 0));
  const Matrix behind = Location(Vector(0, 0, 10));
  EXPECT_TRUE(box.IsVisibleIn(view, turn));
  EXPECT_FALSE(box.IsVisibleIn(behind, turn));
  EXPECT_TRUE(box.TestFrustum(view * turn));

  EXPECT_FALSE(CBoundingBox().IsVisibleIn(identity, Location(Vector(0, 0, -10))));
}

TEST_F(BoundingBoxFrustum, DefinedClipPlanesCullThroughTheObjectMatrix) {
  const Matrix identity = IdentityMatrix();
  sGLClipPlane& clip = gGLContexts[kSlot].clipPlanes[3];
  const float keepRight[4] = {1, 0, 0, -5};  // x >= 5 in the object's parent space
  std::copy(keepRight, keepRight + 4, clip.plane);
  EXPECT_TRUE(box.IsVisibleIn(identity, Location(Vector(0, 0, -10))));  // not defined yet
  clip.defined = 1;
  EXPECT_FALSE(box.IsVisibleIn(identity, Location(Vector(0, 0, -10))));
  // Moved right by the object matrix: in front of the clip plane; the view does not move it.
  EXPECT_TRUE(box.IsVisibleIn(Location(Vector(-5, 0, 0)), Location(Vector(5, 0, -10))));
}

TEST(BoundingBoxVisibility, WithoutAContextNothingIsCulled) {
  const int saved = gGLCurrentSlot;
  gGLCurrentSlot = -1;
  EXPECT_TRUE(
      CBoundingBox(CVector3(0, 0, 0), CVector3(1, 1, 1)).TestFrustum(Location(Vector(0, 0, 1e6f))));
  EXPECT_TRUE(kUnit.IsVisibleIn(IdentityMatrix(), IdentityMatrix()));
  EXPECT_FALSE(CBoundingBox().IsVisibleIn(IdentityMatrix(), IdentityMatrix()));
  gGLCurrentSlot = saved;
}

// The tests that read the current modelview need a real context.
TEST(BoundingBoxVisibility, CurrentModelviewIsTheView) {
  test_support::RegisterGLTestWindowClass("BoundingBoxTest");
  HWND window = Sys_CreateWindowEx(0, "BoundingBoxTest", "box test", WS_CAPTION, 0, 0, 32, 32,
                                   nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  const int slot = test_support::GLTestWindowSlots()[window];
  ASSERT_GE(slot, 0);
  SetViewVolume(gGLContexts[slot]);

  const CBoundingBox box(CVector3(-1, -1, -1), CVector3(1, 1, 1));
  const Matrix view = Location(Vector(0, 0, -10));
  const Matrix turn = Location(Vector(0, 0, 0), Vector(0, 180, 0));
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(view.m);
  EXPECT_TRUE(box.IsVisible(turn));
  EXPECT_TRUE(box.IsInFrustum());  // the box moved by the view alone
  EXPECT_FALSE(CBoundingBox().IsInFrustum());
  glLoadMatrixf(Location(Vector(0, 0, 10)).m);
  EXPECT_FALSE(box.IsVisible(turn));
  EXPECT_FALSE(box.IsInFrustum());

  Sys_DestroyWindow(window);
  EXPECT_EQ(gGLCurrentSlot, -1);
}

}  // namespace
