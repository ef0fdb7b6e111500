// Lens flares: where a source puts its glows, how they fade with depth, what queues nothing, the
// queue's bound, the flare object's occlusion test and the glow's pixels.
#include <gtest/gtest.h>

#include "render/control/CameraControlFixture.h"
#include "render/LensFlare.h"
#include "support/GLCallRecorder.h"
#include "support/GLReadBack.h"
#include "world/objects/LensFlareObject.h"
#include "world/templates/LensFlareTemplate.h"

namespace {

// Feeds chosen clip coordinates to the flare code and reads the quads it puts in the global queue.
// With identity matrices a test's source point is already its clip position, so expected places
// can be worked out by hand.
class LensFlares : public test_support::CameraControlFixture {
 protected:
  void SetUp() override {
    CameraControlFixture::SetUp();
    // The queue is global and outlives a test, so it is emptied here and again in TearDown to keep
    // quads from leaking between tests.
    gFlareQuads.count = 0;
    // The view keeps points as they are; the projection makes clip (x, y, z, 1).
    const Matrix identity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    Camera->lastModelview = identity;
    Camera->lastProjection = identity;
    // Element 0 gets distance 1 and full scale, element 1 half of both. The expected centres and
    // sizes in the tests rest on these values.
    Flare.Distance_0 = 1;
    Flare.Scale_0 = 1;
    Flare.Distance_1 = 0.5f;
    Flare.Scale_1 = 0.5f;
  }
  void TearDown() override {
    gFlareQuads.count = 0;
    CameraControlFixture::TearDown();
  }
  // Screen fractions (u, v) at depth z as the source's clip coordinates.
  static Vector Source(float u, float v, float z) { return Vector(2 * u - 1, 1 - 2 * v, z, 1); }
  static float CentreX(const sFlareQuad& q) { return (q.left + q.right) / 2; }
  static float CentreY(const sFlareQuad& q) { return (q.top + q.bottom) / 2; }

  CLensFlareTemplate Flare;
  // Only the first two elements have a texture. A 0 means none, and such an element is left out of
  // the queue.
  int32_t Textures[kFlareElements] = {5, 6, 0, 0, 0, 0, 0, 0};
};

TEST_F(LensFlares, ElementsLieAlongTheLineThroughTheCentre) {
  DrawLensFlare(Textures, Source(0.5f, 0.5f, 100), Flare);
  ASSERT_EQ(gFlareQuads.count, 2) << "elements without a texture queue nothing";
  for (int i = 0; i < 2; i++) {
    EXPECT_NEAR(CentreX(gFlareQuads.quads[i]), 0.5f, 1e-6);
    EXPECT_NEAR(CentreY(gFlareQuads.quads[i]), 0.5f, 1e-6);
  }
  gFlareQuads.count = 0;
  // Distance 1 mirrors the source through the screen centre: (0.2, 0.3) becomes (0.8, 0.7).
  // Distance 0.5 goes half as far, which is the centre itself.
  DrawLensFlare(Textures, Source(0.2f, 0.3f, 100), Flare);
  ASSERT_EQ(gFlareQuads.count, 2);
  const sFlareQuad& far = gFlareQuads.quads[0];
  EXPECT_NEAR(CentreX(far), 0.8f, 1e-5);
  EXPECT_NEAR(CentreY(far), 0.7f, 1e-5);
  EXPECT_NEAR(far.right - far.left, 0.2f, 1e-5);
  // The height is 4/3 of the width of 0.2, because both are fractions of the screen. On a 4:3
  // screen the glow then comes out square.
  EXPECT_NEAR(far.bottom - far.top, 0.26666f, 1e-5);
  EXPECT_EQ(far.texture, 5);
  EXPECT_NEAR(CentreX(gFlareQuads.quads[1]), 0.5f, 1e-5);
  EXPECT_NEAR(CentreY(gFlareQuads.quads[1]), 0.5f, 1e-5);
}

TEST_F(LensFlares, FadeGrowsWithDepthAndNothingOffTheScreenOrBehindIsQueued) {
  const struct {
    Vector source;
    int queued;
    float fade;
  } cases[] = {
      {Source(0.5f, 0.5f, 150), 2, 0},    {Source(0.5f, 0.5f, 400), 2, 0.5f},
      {Source(0.5f, 0.5f, 700), 2, 1},    {Source(0.5f, 0.5f, -1.5f), 0, 0},
      // Between the near plane (clip depth -w) and twice its distance (clip depth 0).
      {Source(0.5f, 0.5f, -0.5f), 2, 0},
      {Source(1.1f, 0.5f, 100), 0, 0},    {Source(0.5f, -0.1f, 100), 0, 0},
  };
  // A fade of 0 does not keep a glow out of the queue: depth 150 still gives two quads. The
  // off-screen sources have a clip x or y of 1.2, beyond the limit of 1.
  for (const auto& c : cases) {
    gFlareQuads.count = 0;
    DrawLensFlare(Textures, c.source, Flare);
    ASSERT_EQ(gFlareQuads.count, c.queued) << c.source.x << " " << c.source.z;
    // With nothing queued, the first quad still holds values from an earlier case and says nothing
    // about this one.
    if (c.queued) {
      EXPECT_NEAR(gFlareQuads.quads[0].fade, c.fade, 1e-6) << c.source.z;
    }
  }
}

TEST_F(LensFlares, GlowsPastSixtyFourInAFrameAreDropped) {
  const int32_t all[kFlareElements] = {1, 2, 3, 4, 5, 6, 7, 8};
  // Nine sources with eight glows each ask for 72 places. The first eight sources fill all 64, so
  // the ninth is dropped whole and the last quad kept is the eighth source's eighth element.
  for (int i = 0; i < 9; i++) DrawLensFlare(all, Source(0.5f, 0.5f, 100), Flare);
  EXPECT_EQ(gFlareQuads.count, 64);
  EXPECT_EQ(gFlareQuads.quads[63].texture, 8);
}

TEST_F(LensFlares, AnObjectHiddenFromTheEyeQueuesNothing) {
  CLensFlareObject object;
  object.Template = &Flare;
  object.flareTextures[0] = 3;
  // The last row places the object at (0, 0, 100), which the identity view and projection turn
  // into the screen centre at depth 100.
  object.renderMatrix = Matrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 100, 1);
  // This prepared hit makes the line of sight count as blocked. The same Render call without it
  // queues one glow, so the hit alone makes the difference.
  Map.LineHits = {{&object, 0.5f}};
  object.Render(10, false);
  EXPECT_EQ(gFlareQuads.count, 0);
  Map.LineHits.clear();
  object.Render(10, false);
  EXPECT_EQ(gFlareQuads.count, 1);
  object.Render(3, false);
  EXPECT_EQ(gFlareQuads.count, 1) << "only the game pass queues";
  // The texture number and the template were set by hand and belong to the test, so both are taken
  // back before the object is destroyed.
  object.flareTextures[0] = 0;
  object.Template = nullptr;
}

TEST_F(LensFlares, EditorViewsDrawTheMarkerAndTheFirstGlowButQueueNothing) {
  CLensFlareObject object;
  object.Template = &Flare;
  {
    // Each block has its own recorder, so the second Draw is counted from zero.
    test_support::GLCallRecorder calls;
    object.Draw(3);
    EXPECT_EQ(calls.Count("Begin", GL_LINE_LOOP), 1) << "the outline";
    EXPECT_EQ(calls.Count("Begin", GL_TRIANGLE_STRIP), 0) << "the first element names no texture";
  }
  // Naming the file in the template is enough for the editor view to draw the glow, as the
  // object's own flareTextures are not set here.
  Flare.Texture_0_file = "glow.tga";
  {
    test_support::GLCallRecorder calls;
    object.Draw(3);
    EXPECT_EQ(calls.Count("Begin", GL_LINE_LOOP), 1);
    EXPECT_EQ(calls.Count("Begin", GL_TRIANGLE_STRIP), 1) << "the first glow";
  }
  EXPECT_EQ(gFlareQuads.count, 0);
  object.Template = nullptr;
}

TEST_F(LensFlares, AHalfFadedWhiteGlowAddsHalfItsLight) {
  // On a black background the pixel read back is exactly the light added. Depth test and culling
  // are off so that neither can remove the quad.
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  // The quad covers the middle half of the screen with a fade of 0.5, so white adds about 128 of
  // 255. Pixel (32, 32) lies inside it and (4, 4) outside, where the background must stay black.
  gFlareQuads.Add({0.25f, 0.25f, 0.75f, 0.75f, 0.5f, 0});
  DrawFlareQueue();
  EXPECT_TRUE(test_support::PixelNear(test_support::ReadPixel(32, 32), {128, 128, 128}));
  EXPECT_TRUE(test_support::PixelNear(test_support::ReadPixel(4, 4), {0, 0, 0}));
}

}  // namespace
