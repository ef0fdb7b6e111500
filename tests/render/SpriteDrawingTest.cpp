// The sprite helpers: the camera turns by kind against independent rotations, pivots by their
// pixels, a singular modelview, the sphere's strips, the debug box's balanced stack, the Euler
// matrix against the location matrix, and the texture-slot release.
#include <gtest/gtest.h>

#include <cmath>

#include "render/RenderStatistics.h"
#include "render/SpriteDrawing.h"
#include "render/TextureManager.h"
#include "support/GLCallRecorder.h"
#include "support/GLReadBack.h"
#include "support/GLWindowFixture.h"

namespace {

using test_support::GLCallRecorder;
using test_support::PixelNear;
using test_support::ReadPixel;

const float kWhite[4] = {1, 1, 1, 1};
const Vector kOrigin(0, 0, 0, 1);
const Vector kUnit(1, 1, 1, 1);

// The upper 3 by 3 of a * b (GL order: b applies first).
void ExpectRotationIdentity(const Matrix& a, const Matrix& b, const char* what) {
  // Element 4 * j + i is column j, row i. The translation in elements 12 to 14 is not compared, so
  // two matrices that only move differently pass as equal.
  const Matrix product = a * b;
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(product.m[4 * j + i], i == j ? 1.0f : 0.0f, 1e-4) << what << " " << i << j;
    }
  }
}

TEST(SpriteTurnTest, KindOneUndoesAnyTurnOfTheModelviewAndKeepsNoTranslation) {
  // All three angles and the position are non-zero, so neither a missing axis nor a copied
  // translation could pass unseen.
  const Matrix modelview = BuildMatrixFromEuler(Vector(3, -2, -9, 1), Vector(30, 40, 50, 1), kUnit);
  const Matrix turn = FaceCameraTurn(modelview, FACE_CAMERA_XYZ);
  ExpectRotationIdentity(modelview, turn, "xyz");
  EXPECT_FLOAT_EQ(turn.m[12], 0);
  EXPECT_FLOAT_EQ(turn.m[14], 0);
}

TEST(SpriteTurnTest, AxisKindsUnderTheIdentityTurnByNothing) {
  const Matrix identity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  for (int kind : {FACE_CAMERA_Y, FACE_CAMERA_X, FACE_CAMERA_Z}) {
    // With no turn in the modelview the sprite already faces the camera, so the result for each
    // axis must be the identity.
    const Matrix turn = FaceCameraTurn(identity, kind);
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(turn.m[k], identity.m[k], 1e-6) << kind << " " << k;
  }
}

TEST(SpriteTurnTest, RotateYUndoesAYawOfTheCamera) {
  // 135 degrees lies past a quarter turn, where the cosine is negative; a turn that lost that sign
  // would still pass at 30 and -60.
  for (float yaw : {30.0f, 135.0f, -60.0f}) {
    const Matrix modelview = BuildMatrixFromEuler(kOrigin, Vector(0, yaw, 0, 1), kUnit);
    ExpectRotationIdentity(modelview, FaceCameraTurn(modelview, FACE_CAMERA_Y), "yaw");
  }
}

TEST(SpriteTurnTest, ASingularModelviewGivesFiniteValues) {
  // Only the x column of the upper part is non-zero, so the matrix has no inverse and two of its
  // axes have no length. Dividing by such a length would give infinities or NaN.
  const Matrix flat(1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -5, 1);
  for (int kind = 0; kind <= 4; ++kind) {
    const Matrix turn = FaceCameraTurn(flat, kind);
    for (float v : turn.m) EXPECT_TRUE(std::isfinite(v)) << kind;
  }
}

TEST(SpriteTurnTest, EulerMatrixMatchesTheLocationMatrix) {
  // The three scales differ, so swapping the order of scaling and turning would change the result;
  // with equal scales it would not show.
  const Vector position(1, 2, 3, 1), angles(10, 200, 290, 1), scales(2, 0.5f, 3, 1);
  Matrix location;
  location.BuildLocationMatrix(position, angles, scales);
  const Matrix euler = BuildMatrixFromEuler(position, angles, scales);
  for (int k = 0; k < 16; ++k) EXPECT_NEAR(euler.m[k], location.m[k], 1e-5) << k;
}

// ---------------------------------------------------------------------------------------------
// Drawn

class SpriteDrawingTest : public test_support::GLWindowFixture {
 protected:
  // The projection spans -2 to 2, which makes 16 window pixels to a unit. Depth test and culling
  // are off, so a sprite shows whatever its depth and whichever side faces the viewer.
  void SetUp() override {
    GLWindowFixture::SetUp();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-2, 2, -2, 2, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  void TearDown() override {
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    GLWindowFixture::TearDown();
  }
  static GLint StackDepth() {
    GLint depth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    return depth;
  }
};

// Window pixels 8, 24, 40, 56 are the centres of the quarters -2..-1, -1..0, 0..1, 1..2.
TEST_F(SpriteDrawingTest, APivotPutsTheOriginAtTheRectanglesCorner) {
  // The sizes are half extents: 0.5 gives a square one unit wide. With the pivot at 0, 0 it covers
  // -1 to 0, so pixel 24 is lit and 8 and 40 stay black; with the pivot at 1, 1 it covers 0 to 1,
  // where pixel 40 lies.
  DrawFacingSprite(0, 0.5f, 0.5f, 0, kWhite, 0, 0, 0, 0);
  EXPECT_TRUE(PixelNear(ReadPixel(24, 24), {255, 255, 255}));
  EXPECT_TRUE(PixelNear(ReadPixel(40, 40), {0, 0, 0}));
  EXPECT_TRUE(PixelNear(ReadPixel(8, 8), {0, 0, 0}));
  glClear(GL_COLOR_BUFFER_BIT);
  DrawFacingSprite(0, 0.5f, 0.5f, 0, kWhite, 0, 0, 1, 1);
  EXPECT_TRUE(PixelNear(ReadPixel(40, 40), {255, 255, 255}));
  EXPECT_TRUE(PixelNear(ReadPixel(24, 24), {0, 0, 0}));
  EXPECT_TRUE(PixelNear(ReadPixel(56, 56), {0, 0, 0}));
}

TEST_F(SpriteDrawingTest, AxisKindsUnderTheIdentityDrawTheRectangleUnturned) {
  for (int kind : {FACE_CAMERA_Y, FACE_CAMERA_X, FACE_CAMERA_Z}) {
    glClear(GL_COLOR_BUFFER_BIT);
    // A wide, flat rectangle: turned about any axis, its corner region would change.
    DrawAxisFacingSprite(0, 1.5f, 0.5f, 0, kWhite, 0, 0, 0.5f, 0.5f, kind);
    // Pixel 8 lies at about -1.47: inside the half width of 1.5, but outside the half height of
    // 0.5.
    EXPECT_TRUE(PixelNear(ReadPixel(8, 32), {255, 255, 255})) << kind;
    EXPECT_TRUE(PixelNear(ReadPixel(32, 8), {0, 0, 0})) << kind;
  }
}

TEST_F(SpriteDrawingTest, ASingularModelviewDrawsWithoutFailing) {
  const GLint depth = StackDepth();
  // Scaling y by zero leaves the modelview without an inverse. The calls below must still leave
  // the matrix stack as deep as they found it, and TearDown() checks that they raised no GL error.
  glScalef(1, 0, 1);
  DrawFacingSprite(0, 0.5f, 0.5f, 0.3f, kWhite, 2, 45, 0.5f, 0.5f);
  DrawAxisFacingSprite(0, 0.5f, 0.5f, 0.3f, kWhite, 2, 45, 0.5f, 0.5f, FACE_CAMERA_Y);
  DrawSpriteOutline(1, 1, FACE_CAMERA_Z, 0, 0);
  EXPECT_EQ(StackDepth(), depth);
}

TEST_F(SpriteDrawingTest, SphereWithOneStripPerOctantReachesThePole) {
  GLCallRecorder recorder;
  const int before = gRenderStatistics.Counters[RENDER_COUNTER_TRIANGLES];
  DrawTexturedSphere(0, 1, 2, 1, 1);
  EXPECT_EQ(gRenderStatistics.Counters[RENDER_COUNTER_TRIANGLES] - before, 6);
  std::vector<std::vector<std::vector<double>>> strips;
  for (const auto& call : recorder.calls) {
    // Each Begin starts a new list and the vertices that follow go into the latest one. The check
    // for an empty list guards back(), which must not be called without an element.
    if (call.name == "Begin") strips.emplace_back();
    if (call.name == "Vertex3f" && !strips.empty()) strips.back().push_back(call.args);
  }
  ASSERT_EQ(strips.size(), 8u);
  for (size_t s = 0; s < strips.size(); ++s) {
    ASSERT_EQ(strips[s].size(), 3u) << s;
    int poles = 0;
    for (const auto& v : strips[s]) {
      // The poles lie on the x axis at -2 and 2, hence the absolute value: one test serves both
      // halves of the sphere.
      poles += std::fabs(std::fabs(v[0]) - 2) < 1e-5 && std::fabs(v[1]) < 1e-5 &&
               std::fabs(v[2]) < 1e-5;
    }
    EXPECT_EQ(poles, 1) << s;
  }
}

TEST_F(SpriteDrawingTest, ATileBoxWithoutHeightsBalancesItsStackAndDrawsNothing) {
  GLCallRecorder recorder;
  const GLint depth = StackDepth();
  // The null last argument leaves nothing to draw. The early way out must still pop the matrix
  // that was pushed, or each such call would leave the stack one deeper.
  DrawDebugBox(Vector(1, 2, 3, 1), Vector(1, 1, 1, 1), 1, nullptr);
  EXPECT_EQ(StackDepth(), depth);
  EXPECT_EQ(recorder.Count("PushMatrix"), 1);
  EXPECT_EQ(recorder.Count("PopMatrix"), 1);
  EXPECT_EQ(recorder.Count("Begin"), 0);
}

TEST(ReleaseTextureIdTest, SlotZeroIsLeftAloneAndOthersLoseTheirReferences) {
  CTextureManager manager;
  CTextureManager* saved = gTextureManager;
  gTextureManager = &manager;
  manager.Slots.resize(2);
  for (CTextureSlot& slot : manager.Slots) {
    slot.State = TEXTURE_UPLOADED;
    slot.LoadReferences = slot.BindReferences = 3;
  }
  int zero = 0;
  ReleaseTextureId(zero);
  EXPECT_EQ(manager.Slots[0].BindReferences, 3);
  EXPECT_EQ(manager.Slots[0].LoadReferences, 3);
  // There are only two slots, so 7 is past the end and must be passed over.
  int one = 1, outside = 7;
  ReleaseTextureId(one);
  ReleaseTextureId(outside);
  EXPECT_EQ(manager.Slots[1].BindReferences, 2);
  EXPECT_EQ(manager.Slots[1].LoadReferences, 2);
  // Releasing lowers both counts of the slot but leaves the caller's variable as it was.
  EXPECT_EQ(one, 1);
  gTextureManager = saved;
}

}  // namespace
