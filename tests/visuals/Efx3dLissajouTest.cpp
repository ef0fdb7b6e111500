// The Lissajou and the fantasy star: where the Lissajou's squares sit and what colour each has,
// that they face the camera, the star's spikes and their widths, and the bounds that keep both
// from emitting without end.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>

#include "render/GLProjection.h"
#include "render/NRAEffects.h"
#include "render/RenderQueue.h"
#include "render/RenderShader.h"
#include "support/GLReadBack.h"
#include "support/GLWindowFixture.h"
#include "visuals/Efx3dLissajou.h"

namespace {

constexpr double kRadians = M_PI / 180;

Matrix Identity() {
  return Matrix(Vector(1, 0, 0, 0), Vector(0, 1, 0, 0), Vector(0, 0, 1, 0), Vector(0, 0, 0, 1));
}

Vector VertexAt(int i) {
  const float* p = gNRAEffects.Positions() + 4 * i;
  return Vector(p[0], p[1], p[2], 1);
}

TEST(Efx3dLissajouTest, DefaultSquaresRunAlongTheFigure) {
  CEfx3dLissajou figure;
  EXPECT_EQ(figure.SquareCount(), 30);
  for (int k : {0, 1, 7, 29}) {
    const Vector p = figure.Centre(k, 0);
    const double a = 12.0 * k * kRadians;
    EXPECT_NEAR(p.x, 10 * std::sin(a), 1e-4) << k;
    EXPECT_NEAR(p.y, 10 * std::sin(a + 90 * kRadians), 1e-4) << k;
    EXPECT_NEAR(p.z, 10 * std::sin(a), 1e-4) << k;
  }
  // The x phase slides 20 degrees a second.
  EXPECT_NEAR(figure.Centre(0, 1.5f).x, 10 * std::sin(30 * kRadians), 1e-4);
  figure.NumberOfPrimitives.value = 2000000000;
  EXPECT_EQ(figure.SquareCount(), CNRAEffects::kMaxVertices / 4);
  figure.NumberOfPrimitives.value = -3;
  EXPECT_EQ(figure.SquareCount(), 0);
}

TEST(Efx3dLissajouTest, TheColourRunsToEndColorAtTheMiddle) {
  CEfx3dLissajou figure;
  figure.BeginColor.SetConstant(0, 0.5f, 1, 0.8f);
  figure.EndColor.SetConstant(1, 0, 0, 0.4f);
  float c[4];
  figure.SquareColor(15, 30, c);
  EXPECT_FLOAT_EQ(c[1], 0.5f) << "End color only while enabled";
  figure.EndColor.isEnabled = 1;
  figure.AlphaIntensity.value = 0.5f;
  figure.SquareColor(15, 30, c);
  EXPECT_FLOAT_EQ(c[0], 1);
  EXPECT_FLOAT_EQ(c[1], 0);
  EXPECT_FLOAT_EQ(c[3], 0.2f);
  figure.SquareColor(0, 30, c);
  EXPECT_FLOAT_EQ(c[1], 0.5f);
  EXPECT_FLOAT_EQ(c[3], 0.4f);
  figure.SquareColor(20, 30, c);  // on the way back
  EXPECT_NEAR(c[0], 2 - 40.0f / 30, 1e-6);
}

TEST(Efx3dLissajouTest, StarSpikesEndForEveryCountAndDistance) {
  CEfx3dFantasyStar star;
  EXPECT_EQ(star.SpikeCount(), 4);
  star.SpikeDistance.value = 0.5f;
  EXPECT_EQ(star.SpikeCount(), 8);
  for (float spikes : {0.0f, -2.0f, NAN}) {
    star.NumberOfSpikes.value = spikes;
    EXPECT_EQ(star.SpikeCount(), 0);
  }
  star.NumberOfSpikes.value = 4;
  star.SpikeDistance.value = 0;
  EXPECT_EQ(star.SpikeCount(), 0);
  star.SpikeDistance.value = 1e-12f;
  EXPECT_EQ(star.SpikeCount(), CNRAEffects::kMaxVertices / 3);
}

class Efx3dLissajouDrawTest : public test_support::GLWindowFixture {
 protected:
  void SetUp() override {
    GLWindowFixture::SetUp();
    gNRAEffects.Allocate(CNRAEffects::kMaxVertices, 8);
    GLPushMatrix();
    GLLoadIdentity();
  }
  void TearDown() override {
    GLPopMatrix();
    const int32_t filter = gRenderDrawFilter;
    gRenderDrawFilter |= DRAW_FILTER_QUEUE;
    gRenderQueue.Flush(0);
    gRenderDrawFilter = filter;
    gNRAEffects.Free();
    GLWindowFixture::TearDown();
  }
};

TEST_F(Efx3dLissajouDrawTest, SquaresFaceTheCameraWhateverItsTurn) {
  for (float turn : {0.0f, 90.0f, 35.0f}) {
    gNRAEffects.ResetFrame();
    GLLoadIdentity();
    GLRotateXYZ(turn, turn * 0.5f, 0);
    Matrix view;
    GLGetModelview(view);
    CEfx3dLissajou figure;
    figure.Draw(Identity(), true);
    ASSERT_EQ(gNRAEffects.Cursor(), 4 * 30);
    ASSERT_EQ(gNRAEffects.UsedShaders(), 1);
    EXPECT_EQ(gNRAEffects.UsedShader(0)->elements->kind, PRIMITIVE_QUADS);
    for (int square : {0, 11}) {
      // The square's corners in view space share their depth and span one unit in x and y.
      float depth[4];
      for (int i = 0; i < 4; ++i) depth[i] = (view * VertexAt(4 * square + i)).z;
      for (int i = 1; i < 4; ++i) EXPECT_NEAR(depth[i], depth[0], 1e-4) << turn;
      const Vector a = view * VertexAt(4 * square), c = view * VertexAt(4 * square + 2);
      EXPECT_NEAR(std::fabs(c.x - a.x), 1, 1e-4) << turn;
      EXPECT_NEAR(std::fabs(c.y - a.y), 1, 1e-4) << turn;
    }
  }
}

TEST_F(Efx3dLissajouDrawTest, FourSpikesAre27DegreesWideAroundTheQuarters) {
  CEfx3dFantasyStar star;
  star.AlphaIntensity.value = 1;
  star.Radius.value = 2;
  star.Draw(Identity(), true);
  ASSERT_EQ(gNRAEffects.Cursor(), 12);
  for (int spike = 0; spike < 4; ++spike) {
    const Vector centre = VertexAt(3 * spike), right = VertexAt(3 * spike + 1),
                 left = VertexAt(3 * spike + 2);
    EXPECT_FLOAT_EQ(centre.x, 0);
    // Angles from +y towards +x.
    const double r = std::atan2(right.x, right.y) / kRadians, l = std::atan2(left.x, left.y) / kRadians;
    double mid = (r + l) / 2;
    if (spike == 2) mid = 180;  // the spike across the +-180 seam
    EXPECT_NEAR(std::remainder(r - l, 360.0), 27, 1e-3) << spike;
    EXPECT_NEAR(std::remainder(mid - 90.0 * spike, 360.0), 0, 1e-3) << spike;
  }
  EXPECT_FLOAT_EQ(star.worldBox.max.x, 10) << "the box is fixed";
  // A star with defaults is fully transparent: neither drawn nor boxed.
  gNRAEffects.ResetFrame();
  CEfx3dFantasyStar hidden;
  hidden.Draw(Identity(), true);
  EXPECT_EQ(gNRAEffects.Cursor(), 0);
}

// The pixels: one square at the figure's centre, seen through an identity projection under turns
// that would show a square of the local xy plane edge on, still covers its whole size.
TEST_F(Efx3dLissajouDrawTest, TheSquaresPixelsFaceTheCameraWhateverItsTurn) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glDisable(GL_DEPTH_TEST);
  for (float turn : {0.0f, 90.0f, 60.0f}) {
    gNRAEffects.ResetFrame();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    GLLoadIdentity();
    GLRotateXYZ(turn, 90 - turn, 0);
    CEfx3dLissajou figure;
    figure.NumberOfPrimitives.value = 1;
    for (CEfx3dFloatParameter& r : figure.Radius) r.value = 0;
    figure.PrimitiveSize.value = 0.6f;  // -0.3 to 0.3 about the centre
    figure.BeginColor.SetConstant(1, 0, 0, 1);
    figure.AlphaTest.flag = 0;
    figure.AlphaIntensity.value = 1;
    figure.Draw(Identity(), true);
    gRenderQueue.Flush(0);
    for (const auto& at : {std::array<int, 2>{32, 32}, {32 + 7, 32 + 7}, {32 - 7, 32 - 7}})
      EXPECT_TRUE(test_support::PixelNear(test_support::ReadPixel(at[0], at[1]), {255, 0, 0}))
          << turn << " at " << at[0] << ", " << at[1];
    EXPECT_TRUE(test_support::PixelNear(test_support::ReadPixel(32 + 14, 32), {0, 0, 0})) << turn;
    EXPECT_TRUE(test_support::PixelNear(test_support::ReadPixel(32, 32 - 14), {0, 0, 0})) << turn;
  }
}

}  // namespace
