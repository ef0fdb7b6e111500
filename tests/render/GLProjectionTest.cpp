// Projections and the view volume they record, user clip planes, on the offscreen driver.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "render/GLContext.h"
#include "render/GLProjection.h"
#include "support/GLCallRecorder.h"
#include "support/GLWindowFixture.h"

namespace {

using test_support::GLCallRecorder;

int CountOf(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class GLProjectionTest : public test_support::GLWindowFixture {
 protected:
  void TearDown() override {
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    GLWindowFixture::TearDown();
  }

  static bool Inside(const float (*planes)[4], int plane, float x, float y, float z) {
    const float* p = planes[plane];
    return p[0] * x + p[1] * y + p[2] * z + p[3] >= 0;
  }

  static std::vector<float> Projection() {
    std::vector<float> m(16);
    glGetFloatv(GL_PROJECTION_MATRIX, m.data());
    return m;
  }
};

TEST_F(GLProjectionTest, FrustumLoadsTheInfiniteFarMatrixAndRecordsItsPlanes) {
  GLSetFrustumProjection(-1, 1, -1, 1, 1, 1000);
  const std::vector<float> m = Projection();
  const float expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, -1, 0, 0, -2, 0};
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(m[i], expected[i]) << "element " << i;
  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);

  const float(*planes)[4] = GLGetFrustumPlanes();
  ASSERT_NE(planes, nullptr);
  const float far[4] = {0, 0, 1, 1000};
  for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(planes[1][k], far[k]);

  // Each plane keeps in what the 90-degree volume from z = -1 to -1000 holds.
  const struct {
    float x, y, z;
    int outsidePlane;  // -1: inside every plane
  } points[] = {
      {0, 0, -5, -1},    {4.9f, 4.9f, -5, -1}, {0, 0, -0.5f, 0}, {0, 0, -1001, 1},
      {-5.1f, 0, -5, 2}, {5.1f, 0, -5, 3},     {0, -5.1f, -5, 4}, {0, 5.1f, -5, 5},
  };
  for (const auto& p : points) {
    for (int plane = 0; plane < 6; ++plane) {
      EXPECT_EQ(Inside(planes, plane, p.x, p.y, p.z), plane != p.outsidePlane)
          << "(" << p.x << ", " << p.y << ", " << p.z << ") plane " << plane;
    }
  }
}

TEST_F(GLProjectionTest, OrthographicVolumeOfTheOrthographicCameras) {
  GLSetOrthoProjection(-10, 10, -5, 5, -10000, 10000);
  const std::vector<float> m = Projection();
  EXPECT_FLOAT_EQ(m[0], 0.1f);
  EXPECT_FLOAT_EQ(m[5], 0.2f);
  EXPECT_FLOAT_EQ(m[10], -0.0001f);
  const float(*planes)[4] = GLGetFrustumPlanes();
  ASSERT_NE(planes, nullptr);
  // Near -10000 lies behind the eye, at z = 10000; far 10000 lies ahead, at z = -10000.
  EXPECT_TRUE(Inside(planes, 0, 0, 0, 9999) && Inside(planes, 1, 0, 0, -9999));
  EXPECT_FALSE(Inside(planes, 0, 0, 0, 10001));
  EXPECT_FALSE(Inside(planes, 1, 0, 0, -10001));
  EXPECT_FALSE(Inside(planes, 2, -10.5f, 0, 0));
  EXPECT_FALSE(Inside(planes, 3, 10.5f, 0, 0));
  EXPECT_FALSE(Inside(planes, 4, 0, -5.5f, 0));
  EXPECT_FALSE(Inside(planes, 5, 0, 5.5f, 0));
  EXPECT_TRUE(Inside(planes, 2, -9.5f, 0, 0) && Inside(planes, 5, 0, 4.5f, 0));

  // A slab in front of the eye only: what lies 1 to 100 ahead is inside, behind the eye is not.
  GLSetOrthoProjection(-10, 10, -5, 5, 1, 100);
  planes = GLGetFrustumPlanes();
  EXPECT_TRUE(Inside(planes, 0, 0, 0, -50) && Inside(planes, 1, 0, 0, -50));
  EXPECT_FALSE(Inside(planes, 0, 0, 0, -0.5f));
  EXPECT_FALSE(Inside(planes, 0, 0, 0, 50));
  EXPECT_FALSE(Inside(planes, 1, 0, 0, -101));
}

TEST_F(GLProjectionTest, DegenerateVolumesChangeNothing) {
  GLSetFrustumProjection(-1, 1, -1, 1, 1, 1000);
  const std::vector<float> before = Projection();
  float planes[6][4];
  std::memcpy(planes, GLGetFrustumPlanes(), sizeof planes);

  const float cases[][6] = {
      {-1, 1, -1, 1, 5, 5}, {2, 2, -1, 1, 1, 100}, {-1, 1, 3, 3, 1, 100}};
  for (const auto& c : cases) {
    GLSetFrustumProjection(c[0], c[1], c[2], c[3], c[4], c[5]);
    GLSetOrthoProjection(c[0], c[1], c[2], c[3], c[4], c[5]);
    EXPECT_EQ(Projection(), before);
    EXPECT_EQ(std::memcmp(planes, GLGetFrustumPlanes(), sizeof planes), 0);
  }
}

TEST_F(GLProjectionTest, EnablingDoesNotDefineAndDisablingAnOnlyDefinedPlaneCallsNothing) {
  const Vector plane(0, 1, 0, -2);
  Vector got;
  GLEnableClipPlane(2, plane);
  EXPECT_TRUE(glIsEnabled(GL_CLIP_PLANE2));
  GLdouble equation[4] = {};
  glGetClipPlane(GL_CLIP_PLANE2, equation);
  EXPECT_DOUBLE_EQ(equation[3], -2.0);
  EXPECT_FALSE(GLGetClipPlane(2, got)) << "enabled but not defined";

  GLDefineClipPlane(2, plane);
  ASSERT_TRUE(GLGetClipPlane(2, got));
  EXPECT_FLOAT_EQ(got.y, 1.0f);
  EXPECT_FLOAT_EQ(got.w, -2.0f);

  {
    GLCallRecorder recorder;
    GLDisableClipPlane(2);
    EXPECT_EQ(recorder.Count("Disable", GL_CLIP_PLANE2), 1);
  }
  EXPECT_FALSE(glIsEnabled(GL_CLIP_PLANE2));
  EXPECT_FALSE(GLGetClipPlane(2, got));

  GLDefineClipPlane(4, plane);
  GLCallRecorder recorder;
  GLDisableClipPlane(4);
  EXPECT_TRUE(recorder.calls.empty());
  EXPECT_FALSE(GLGetClipPlane(4, got));
}

TEST_F(GLProjectionTest, ClipPlaneIndicesOutsideTheSlotAreRefused) {
  // Slot records lie side by side: a seventh plane would land in the next slot's record.
  ASSERT_LT(slot + 1, int(MAX_GL_CONTEXTS));
  const sGLContext neighbour = gGLContexts[slot + 1];
  const Vector plane(1, 2, 3, 4);
  Vector got;
  for (int index : {6, 7, -1}) {
    GLCallRecorder recorder;
    testing::internal::CaptureStderr();
    GLDefineClipPlane(index, plane);
    GLEnableClipPlane(index, plane);
    GLDisableClipPlane(index);
    EXPECT_FALSE(GLGetClipPlane(index, got));
    const std::string lines = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(recorder.calls.empty()) << index;
    EXPECT_EQ(CountOf(lines, "clip plane " + std::to_string(index) + " does not exist"), 4)
        << lines;
  }
  EXPECT_EQ(std::memcmp(&neighbour, &gGLContexts[slot + 1], sizeof neighbour), 0);
}

// Expected directions worked out by hand: with identity matrices a window point maps to
// (x', y', 1) in the unit cube's far face.
TEST_F(GLProjectionTest, AWindowPointGivesTheDirectionThroughItFromTheCamera) {
  glViewport(0, 0, 64, 32);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const float third = 1.0f / std::sqrt(3.0f);
  const struct {
    float x, y;
    Vector camera;
    Vector expected;
  } cases[] = {
      {32, 16, Vector(0, 0, 0), Vector(0, 0, 1)},
      {0, 0, Vector(0, 0, 0), Vector(-third, third, third)},  // top left: y points up
      {64, 32, Vector(0, 0, 0), Vector(third, -third, third)},
      {32, 16, Vector(0, 0, 1), Vector(1, 0, 0)},  // the point at the camera
  };
  for (const auto& c : cases) {
    const Vector d = GLScreenToWorldDirection(c.x, c.y, c.camera);
    EXPECT_NEAR(d.x, c.expected.x, 1e-5f) << c.x << "," << c.y;
    EXPECT_NEAR(d.y, c.expected.y, 1e-5f) << c.x << "," << c.y;
    EXPECT_NEAR(d.z, c.expected.z, 1e-5f) << c.x << "," << c.y;
  }
  // A modelview that moves the world 5 back: its inverse moves the point 5 forward again.
  glTranslatef(0, 0, -5);
  const Vector back = GLScreenToWorldDirection(32, 16, Vector(0, 0, 5));
  EXPECT_NEAR(back.z, 1.0f, 1e-5f);
  // The projection's inverse comes first: x' = 1 halves to 0.5, then the modelview's inverse
  // (a shift by 1 along x) moves it to -0.5; the other order would give 0.
  glLoadIdentity();
  glTranslatef(1, 0, 0);
  glMatrixMode(GL_PROJECTION);
  glScalef(2, 1, 1);
  const Vector both = GLScreenToWorldDirection(64, 16, Vector(0, 0, 0));
  EXPECT_NEAR(both.x, -0.5f / std::sqrt(1.25f), 1e-5f);
  EXPECT_NEAR(both.z, 1.0f / std::sqrt(1.25f), 1e-5f);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

}  // namespace
