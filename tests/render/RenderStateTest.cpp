// The GL state wrappers on the offscreen driver: what they leave in the GL (read back with
// glGet), which calls they send (recorded through the renderer's GL table), and what they draw.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "render/GLContext.h"
#include "render/GLProjection.h"
#include "render/RenderState.h"
#include "support/GLCallRecorder.h"
#include "support/GLReadBack.h"
#include "support/GLWindowFixture.h"

namespace {

using test_support::GLCallRecorder;
using test_support::Pixel;
using test_support::PixelNear;
using test_support::ReadPixel;

// Gives each test a fresh gRenderState and puts the renderer's capabilities back afterwards. Both
// are globals that the wrappers consult, so a test may change them freely without affecting the
// next one.
class RenderStateTest : public test_support::GLWindowFixture {
 protected:
  void SetUp() override {
    GLWindowFixture::SetUp();
    gRenderState = sRenderState{};
    // Copied after the base class has set up the context, so that it holds the values belonging to
    // this driver.
    savedCaps = gRendererCaps;
  }
  void TearDown() override {
    gRendererCaps = savedCaps;
    gRenderState = sRenderState{};
    // The error has to be read before the base class takes the context away. A wrapper that passes
    // the GL an illegal value therefore fails its test here even if no other check notices.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    GLWindowFixture::TearDown();
  }

  static void ExpectFogColor(float r, float g, float b, float a) {
    GLfloat color[4] = {};
    glGetFloatv(GL_FOG_COLOR, color);
    EXPECT_FLOAT_EQ(color[0], r);
    EXPECT_FLOAT_EQ(color[1], g);
    EXPECT_FLOAT_EQ(color[2], b);
    EXPECT_FLOAT_EQ(color[3], a);
  }

  static GLint Integer(GLenum name) {
    // The -1 remains if the query fails and so cannot be mistaken for a valid answer.
    GLint value = -1;
    glGetIntegerv(name, &value);
    return value;
  }

  sRendererCaps savedCaps{};
};

// ---------------------------------------------------------------------------------------------
// Blending and fog

// The triple and the colour are filled in the order the GL reads them; a copied triple is a
// value of its own.
TEST(RenderRecords, SetFillsInTheGLsOrderAndACopyIsItsOwn) {
  sColor colour{};
  colour.Set(0.1f, 0.2f, 0.3f, 0.4f);
  // The colour converts to a plain float pointer, the form in which the GL's vector calls take it.
  const float* read = colour;
  EXPECT_EQ(read[0], 0.1f);
  EXPECT_EQ(read[1], 0.2f);
  EXPECT_EQ(read[2], 0.3f);
  EXPECT_EQ(read[3], 0.4f);
  sVector3 source{}, copy{};
  source.Set(1, -2, 3);
  copy.Copy(source);
  // Overwriting the source after the copy shows that the copy holds its own numbers and does not
  // refer back.
  source.Set(7, 8, 9);
  EXPECT_EQ(copy.v[0], 1);
  EXPECT_EQ(copy.v[1], -2);
  EXPECT_EQ(copy.v[2], 3);
}

TEST_F(RenderStateTest, BlendPresetsSetTheirFactors) {
  const struct {
    int kind;
    GLenum source, destination;
  } cases[] = {
      {1, GL_ONE, GL_ONE},
      {2, GL_SRC_ALPHA, GL_ONE},
      {3, GL_ZERO, GL_SRC_COLOR},
      {4, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
      {5, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA},
      {6, GL_SRC_ALPHA, GL_ZERO},
      {7, GL_DST_COLOR, GL_SRC_COLOR},
      {8, GL_ONE, GL_SRC_COLOR},
      {9, GL_ONE, GL_SRC_ALPHA},
  };
  for (const auto& c : cases) {
    // Kind 0 between the rows switches blending off, so finding it enabled afterwards is the work
    // of the preset under test and not of the row before.
    GLSetBlendMode(0);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    GLSetBlendMode(c.kind);
    SCOPED_TRACE(c.kind);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(Integer(GL_BLEND_SRC), GLint(c.source));
    EXPECT_EQ(Integer(GL_BLEND_DST), GLint(c.destination));
  }

  // A kind above the table enables blending and keeps the factors of the last preset.
  GLSetBlendMode(0);
  // The last row of the table was kind 9, so GL_ONE and GL_SRC_ALPHA are what must still be set.
  // Reordering the table would change the two values expected here.
  GLSetBlendMode(10);
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  EXPECT_EQ(Integer(GL_BLEND_SRC), GL_ONE);
  EXPECT_EQ(Integer(GL_BLEND_DST), GL_SRC_ALPHA);
}

TEST_F(RenderStateTest, AdditivePresetsBlackenTheFogOnlyUntilTheNextPreset) {
  const float fog[4] = {0.25f, 0.5f, 0.75f, 1.0f};
  // This call also records the colour in gRenderState, which is where the presets find it again
  // after blackening the GL's own.
  GLSetFog(1, fog, 10.0f, 100.0f, 0.0f);
  for (int additive : {1, 2}) {
    GLSetBlendMode(additive);
    // The light being added must fade to nothing with distance; the recorded colour would be added
    // a second time on top of the fogged background. Alpha stays at 1.
    ExpectFogColor(0, 0, 0, 1);
    GLSetBlendMode(4);
    ExpectFogColor(0.25f, 0.5f, 0.75f, 1.0f);
  }
  // Even a kind that only disables blending puts the recorded colour back.
  GLSetBlendMode(1);
  GLSetBlendMode(0);
  ExpectFogColor(0.25f, 0.5f, 0.75f, 1.0f);
}

TEST_F(RenderStateTest, FogKindsSetModeAndParameters) {
  const float color[4] = {0.5f, 0.25f, 0.125f, 1.0f};
  GLSetFog(1, color, 10.0f, 200.0f, 0.0f);
  EXPECT_TRUE(glIsEnabled(GL_FOG));
  EXPECT_EQ(Integer(GL_FOG_MODE), GL_LINEAR);
  GLfloat value = 0;
  glGetFloatv(GL_FOG_START, &value);
  EXPECT_FLOAT_EQ(value, 10.0f);
  glGetFloatv(GL_FOG_END, &value);
  EXPECT_FLOAT_EQ(value, 200.0f);
  ExpectFogColor(0.5f, 0.25f, 0.125f, 1.0f);

  GLSetFog(3, color, 0, 0, 0.5f);
  EXPECT_EQ(Integer(GL_FOG_MODE), GL_EXP2);
  glGetFloatv(GL_FOG_DENSITY, &value);
  EXPECT_FLOAT_EQ(value, 0.5f);

  // The GL rejects a negative density with an error, which the check in TearDown would report.
  GLSetFog(2, color, 0, 0, -1.0f);  // a density that is not above 0 becomes 0
  EXPECT_EQ(Integer(GL_FOG_MODE), GL_EXP);
  glGetFloatv(GL_FOG_DENSITY, &value);
  EXPECT_FLOAT_EQ(value, 0.0f);

  // Kind 0 switches fog off and keeps the recorded colour.
  const float other[4] = {1, 1, 1, 1};
  GLSetFog(0, other, 0, 0, 0);
  EXPECT_FALSE(glIsEnabled(GL_FOG));
  EXPECT_FLOAT_EQ(gRenderState.fogColor[0], 0.5f);
}

// ---------------------------------------------------------------------------------------------
// Lighting

TEST_F(RenderStateTest, ShininessIsClampedToTheGLRange) {
  // The GL accepts 0 to 128 and answers anything else with an error, leaving the old value. The
  // rows cover both sides, a value inside and the upper bound itself.
  const struct {
    float given, set;
  } cases[] = {{200, 128}, {-5, 0}, {40, 40}, {128, 128}};
  for (const auto& c : cases) {
    GLSetShininess(c.given);
    // Both faces are read because the material is kept separately for front and back, and the
    // wrapper has to set the two alike.
    GLfloat front = -1, back = -1;
    glGetMaterialfv(GL_FRONT, GL_SHININESS, &front);
    glGetMaterialfv(GL_BACK, GL_SHININESS, &back);
    EXPECT_FLOAT_EQ(front, c.set) << c.given;
    EXPECT_FLOAT_EQ(back, c.set) << c.given;
  }
}

TEST_F(RenderStateTest, LightsBeyondTheLimitAreDroppedAndLeaveNoSlotToDisable) {
  // Fixes the limit at the eight lights checked below, whatever the driver reports. The fixture
  // restores the real value.
  gRendererCaps.maxLights = 8;
  const float position[4] = {0, 0, 1, 0};
  const float direction[3] = {0, 0, -1};
  const float specular[4] = {0, 0, 0, 1};
  GLResetLights();
  for (int i = 0; i < 9; ++i) {
    // Red encodes the index: the eighth light carries 0.7. Had the ninth overwritten it, 0.8 would
    // be read back.
    const float diffuse[4] = {float(i) / 10.0f, 0, 0, 1};
    GLAddLight(1, 0, 0, 0, 180, diffuse, specular, position, direction);
  }
  // The GL has exactly eight lights: a ninth enable would be an error the fixture reports.
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(glIsEnabled(GL_LIGHT0 + GLenum(i))) << i;
  GLfloat diffuse[4] = {};
  glGetLightfv(GL_LIGHT7, GL_DIFFUSE, diffuse);
  EXPECT_FLOAT_EQ(diffuse[0], 0.7f) << "the eighth light is the last one kept";

  // All eight slots are taken, so there is nothing left to switch off. A count that had run on to
  // nine would show up as a wrong range here.
  GLCallRecorder recorder;
  GLDisableUnusedLights();
  EXPECT_EQ(recorder.Count("Disable"), 0);
}

TEST_F(RenderStateTest, AddedLightsGetTheirParametersAndTheRestAreDisabled) {
  // The light left on below is the fourth, and the disabling loop reaches it only if the limit is
  // at least 4.
  ASSERT_GE(gRendererCaps.maxLights, 4);
  glEnable(GL_LIGHT3);  // left on by an earlier draw
  const float diffuse[4] = {0.5f, 0.5f, 0.5f, 1};
  const float specular[4] = {0.25f, 0, 0, 1};
  const float spot[4] = {1, 2, 3, 1};
  const float direction[3] = {0, -1, 0};
  // A frame's lights go in this order: reset the count, add the lights, then disable the slots
  // from the count upwards.
  GLResetLights();
  // The arguments begin with constant, linear and quadratic attenuation, then the spot exponent of
  // 4 and the cutoff of 30 degrees. Their distinct values reveal a swapped pair.
  GLAddLight(0.5f, 0.25f, 0.125f, 4, 30, diffuse, specular, spot, direction);
  GLAddDefaultLight();
  GLDisableUnusedLights();

  GLfloat value = 0;
  glGetLightfv(GL_LIGHT0, GL_LINEAR_ATTENUATION, &value);
  EXPECT_FLOAT_EQ(value, 0.25f);
  glGetLightfv(GL_LIGHT0, GL_SPOT_CUTOFF, &value);
  EXPECT_FLOAT_EQ(value, 30.0f);
  glGetLightfv(GL_LIGHT0, GL_SPOT_EXPONENT, &value);
  EXPECT_FLOAT_EQ(value, 4.0f);

  // The built-in light: directional from (1, 1, 1), white, no specular, no cone.
  GLfloat position[4] = {};
  glGetLightfv(GL_LIGHT1, GL_POSITION, position);
  EXPECT_FLOAT_EQ(position[0], 1.0f);
  // A fourth component of 0 is what makes the GL treat the position as a direction.
  EXPECT_FLOAT_EQ(position[3], 0.0f);
  glGetLightfv(GL_LIGHT1, GL_SPOT_CUTOFF, &value);
  EXPECT_FLOAT_EQ(value, 180.0f);
  GLfloat color[4] = {};
  glGetLightfv(GL_LIGHT1, GL_SPECULAR, color);
  EXPECT_FLOAT_EQ(color[0], 0.0f);

  EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
  EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
  EXPECT_FALSE(glIsEnabled(GL_LIGHT2));
  // This light was enabled directly and not through the wrappers, so they must disable unused
  // slots without relying on having enabled them.
  EXPECT_FALSE(glIsEnabled(GL_LIGHT3));
}

TEST_F(RenderStateTest, LightModelAmbientAddsTheStoredAmbient) {
  GLSetAmbient(Vector(0.1f, 0.2f, 0.3f, 0.25f));
  Vector stored;
  GLGetAmbient(stored);
  EXPECT_FLOAT_EQ(stored.z, 0.3f);
  const float color[4] = {0.5f, 0.5f, 0.5f, 0.5f};
  // The sum is taken per component, alpha included: 0.5 + 0.1 = 0.6 for red and 0.5 + 0.25 = 0.75
  // for alpha.
  GLSetLightModelAmbient(color);
  GLfloat ambient[4] = {};
  glGetFloatv(GL_LIGHT_MODEL_AMBIENT, ambient);
  EXPECT_FLOAT_EQ(ambient[0], 0.6f);
  EXPECT_FLOAT_EQ(ambient[1], 0.7f);
  EXPECT_FLOAT_EQ(ambient[2], 0.8f);
  EXPECT_FLOAT_EQ(ambient[3], 0.75f);
}

// ---------------------------------------------------------------------------------------------
// Calls sent

TEST_F(RenderStateTest, TwoDModeEntersAndLeavesOnce) {
  GLCallRecorder recorder;
  GLSet2DMode(false, kWidth, kHeight);
  EXPECT_TRUE(recorder.calls.empty()) << "leaving a mode that is not on";

  GLSet2DMode(true, kWidth, kHeight);
  // Entering twice must not push twice, since a single leave follows and the extra level would
  // stay on the stack.
  GLSet2DMode(true, kWidth, kHeight);
  EXPECT_EQ(recorder.Count("PushMatrix"), 2) << "the modelview and projection matrix, once";
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
  EXPECT_EQ(Integer(GL_MATRIX_MODE), GL_MODELVIEW);
  // Window pixels, top left (0, 0), y down.
  GLfloat projection[16] = {};
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  // With these numbers x = 0 maps to -1 and x = kWidth to 1, while y = 0 maps to 1 and y = kHeight
  // to -1, which puts the origin at the top left.
  EXPECT_FLOAT_EQ(projection[0], 2.0f / kWidth);
  EXPECT_FLOAT_EQ(projection[5], -2.0f / kHeight);
  EXPECT_FLOAT_EQ(projection[12], -1.0f);
  EXPECT_FLOAT_EQ(projection[13], 1.0f);

  GLSet2DMode(false, kWidth, kHeight);
  // The second leave must be ignored as well; popping again would underflow the matrix stacks and
  // raise an error.
  GLSet2DMode(false, kWidth, kHeight);
  EXPECT_EQ(recorder.Count("PopMatrix"), 2);
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  EXPECT_FLOAT_EQ(projection[5], 1.0f) << "the projection before the mode is back";
}

TEST_F(RenderStateTest, MatrixWrappersSkipOnlyCallsThatChangeNothing) {
  // NaN is equal to nothing, not even itself, so a wrapper may not treat it as the neutral 0 or 1.
  // The NaN rows pin that such a call still reaches the GL.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* what;
    // The lambdas capture nothing, so they convert to plain function pointers. That is why NaN
    // arrives as a parameter.
    void (*call)(float);
    const char* entry;
    // Rotation is all or nothing: one angle that is not 0 sends all three calls, the zero ones
    // included.
    int calls;
  } cases[] = {
      {"translate 0", [](float) { GLTranslate(0, 0, 0); }, "Translatef", 0},
      {"translate NaN", [](float n) { GLTranslate(0, 0, n); }, "Translatef", 1},
      {"translate x", [](float) { GLTranslate(1, 0, 0); }, "Translatef", 1},
      {"rotate 0", [](float) { GLRotateXYZ(0, 0, 0); }, "Rotatef", 0},
      {"rotate y", [](float) { GLRotateXYZ(0, 30, 0); }, "Rotatef", 3},
      {"rotate NaN", [](float n) { GLRotateXYZ(n, 0, 0); }, "Rotatef", 3},
      {"scale 1", [](float) { GLScale(1, 1, 1); }, "Scalef", 0},
      {"scale NaN", [](float n) { GLScale(1, n, 1); }, "Scalef", 1},
      {"scale z", [](float) { GLScale(1, 1, 2); }, "Scalef", 1},
      {"uniform 1", [](float) { GLScaleUniform(1); }, "Scalef", 0},
      {"uniform NaN", [](float n) { GLScaleUniform(n); }, "Scalef", 1},
  };
  for (const auto& c : cases) {
    GLCallRecorder recorder;
    c.call(nan);
    EXPECT_EQ(recorder.Count(c.entry), c.calls) << c.what;
    // Comparing the total as well shows that the wrapper sends no other call besides the expected
    // one.
    EXPECT_EQ(int(recorder.calls.size()), c.calls) << c.what;
  }
  // The calls above did reach the GL, and NaN has spoilt the matrix by now. Only loading a new one
  // clears it.
  glLoadIdentity();
}

TEST_F(RenderStateTest, RotationsGoAboutXThenYThenZ) {
  GLCallRecorder recorder;
  GLRotateXYZ(0, 30, 0);
  ASSERT_EQ(recorder.calls.size(), 3u);
  // Each row holds the angle and then the axis. The order matters because rotations do not
  // commute; the zero angles are sent as well.
  const double expected[3][4] = {{0, 1, 0, 0}, {30, 0, 1, 0}, {0, 0, 0, 1}};
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(recorder.calls[i].args.size(), 4u);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(recorder.calls[i].args[k], expected[i][k]) << i;
  }
  glLoadIdentity();
}

TEST_F(RenderStateTest, PointSmoothingIsOffOnlyForSizeOne) {
  GLPointSize(3);
  EXPECT_TRUE(glIsEnabled(GL_POINT_SMOOTH));
  GLfloat size = 0;
  glGetFloatv(GL_POINT_SIZE, &size);
  EXPECT_FLOAT_EQ(size, 3.0f);
  // Size 1 has to switch smoothing off again after the larger size switched it on.
  GLPointSize(1);
  EXPECT_FALSE(glIsEnabled(GL_POINT_SMOOTH));
}

TEST_F(RenderStateTest, FlippingTheFrontFaceAlternates) {
  EXPECT_EQ(Integer(GL_FRONT_FACE), GL_CCW);
  GLFlipFrontFace();
  EXPECT_EQ(Integer(GL_FRONT_FACE), GL_CW);
  // The second flip also returns the GL to its default winding, so the test leaves nothing turned
  // round.
  GLFlipFrontFace();
  EXPECT_EQ(Integer(GL_FRONT_FACE), GL_CCW);
}

TEST_F(RenderStateTest, DisplayListReferenceGetsANewListAndTheOldOneIsDeleted) {
  // 0 means that there is no list yet. The wrapper takes the variable by reference and stores the
  // new name in it.
  GLuint list = 0;
  GLBeginDisplayList(list);
  GLColor3(1, 0, 0);
  GLEndList();
  ASSERT_TRUE(glIsList(list));
  const GLuint first = list;
  GLBeginDisplayList(list);
  GLEndList();
  // The driver may hand out the freed name again. In that case the two names are equal and the old
  // one rightly still exists, so the check applies only when they differ.
  EXPECT_FALSE(glIsList(first) && first != list) << "the old list is deleted";
  GLDeleteDisplayList(list);
  EXPECT_FALSE(glIsList(list));
}

// ---------------------------------------------------------------------------------------------
// Pixels

class VertexArrayDrawTest : public RenderStateTest {
 protected:
  // Red is the background because the quads add or show green and blue: a pixel that stays pure
  // red was not drawn on.
  void ClearRed() {
    GLClearColor(1, 0, 0, 1);
    GLClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  // A quad from (8, 8) to (56, 56) in window pixels.
  template <typename Vertex>
  static void Corners(Vertex* quad) {
    const float xs[4] = {8, 56, 56, 8};
    const float ys[4] = {8, 8, 56, 56};
    // Overwrites the position alone, so colours and texture coordinates given by Set beforehand
    // survive. Calling Set afterwards would move all corners to the origin.
    for (int i = 0; i < 4; ++i) {
      quad[i].x = xs[i];
      quad[i].y = ys[i];
      quad[i].z = 0;
    }
  }
};

TEST_F(VertexArrayDrawTest, ColourAtByteTwelveBlendsOverTheClear) {
  ClearRed();
  // Besides the pixel projection this switches off depth test and culling, so neither the depth of
  // 0 nor the winding under the flipped y axis can hide the quad.
  GLSet2DMode(true, kWidth, kHeight);
  sTexturedColorVertex quad[4];
  for (auto& v : quad) v.Set(0, 0, 0, 0, 255, 0, 128, 0.9f, 0.1f);
  Corners(quad);
  GLSetBlendMode(2);  // source alpha, one: red + green * 128/255
  // The last argument picks the layout: 1 is position and colour, 2 position and texture
  // coordinates, 3 all of them. It has to match the vertex type, which is passed as bare memory.
  GLDrawVertexArray(GL_QUADS, 4, quad, 3);
  EXPECT_TRUE(PixelNear(ReadPixel(32, 32), Pixel{255, 128, 0}));
  EXPECT_TRUE(PixelNear(ReadPixel(2, 2), Pixel{255, 0, 0})) << "outside the quad";

  // The colour-only layout with its 16-byte stride, opaque.
  ClearRed();
  GLSetBlendMode(0);
  sColorVertex coloured[4];
  // The stride is three floats and four colour bytes, 12 + 4 = 16. Read with a wrong stride, the
  // later corners would be misplaced and the centre could stay red.
  for (auto& v : coloured) v.Set(0, 0, 0, 0, 0, 255, 255);
  Corners(coloured);
  GLDrawVertexArray(GL_QUADS, 4, coloured, 1);
  EXPECT_TRUE(PixelNear(ReadPixel(32, 32), Pixel{0, 0, 255}));

  // A layout without a table row draws nothing.
  ClearRed();
  GLDrawVertexArray(GL_QUADS, 4, quad, 4);
  EXPECT_TRUE(PixelNear(ReadPixel(32, 32), Pixel{255, 0, 0}));
  GLSet2DMode(false, kWidth, kHeight);
  EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY)) << "the arrays it enabled are disabled again";
  EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
}

TEST_F(VertexArrayDrawTest, TextureCoordinatesAtTheirLayoutsOffsets) {
  // Two texels: green on the left half, blue on the right.
  const GLubyte texels[2 * 4] = {0, 255, 0, 255, 0, 0, 255, 255};
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
  // The default minifying filter expects mipmaps. With level 0 alone the texture would be
  // incomplete, and the GL would draw as if texturing were off.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glEnable(GL_TEXTURE_2D);
  GLSet2DMode(true, kWidth, kHeight);

  // Every vertex samples the right texel: a coordinate read from the wrong bytes would not.
  ClearRed();
  sTexturedColorVertex quad[4];
  // 0.75 is the middle of the right texel. White vertices leave the texel's colour unchanged, so
  // the result is pure blue.
  for (auto& v : quad) v.Set(0, 0, 0, 255, 255, 255, 255, 0.75f, 0.5f);
  Corners(quad);
  GLDrawVertexArray(GL_QUADS, 4, quad, 3);
  EXPECT_TRUE(PixelNear(ReadPixel(32, 32), Pixel{0, 0, 255}));

  ClearRed();
  sTexturedVertex plain[4];
  for (auto& v : plain) v.Set(0, 0, 0, 0.25f, 0.5f);
  Corners(plain);
  // This layout has no colours, so the current colour tints the texture. It has to be set because
  // drawing with a colour array leaves the current colour undefined.
  GLColor4(1, 1, 1, 1);
  GLDrawVertexArray(GL_QUADS, 4, plain, 2);
  EXPECT_TRUE(PixelNear(ReadPixel(32, 32), Pixel{0, 255, 0}));

  GLSet2DMode(false, kWidth, kHeight);
  glDisable(GL_TEXTURE_2D);
  glDeleteTextures(1, &texture);
}

TEST_F(RenderStateTest, StencilOnlyDrawingWritesNoColourAndReadsBack) {
  {
    GLCallRecorder recorder;
    GLBeginStencilOnly();
    GLEndStencilOnly();
    // Five calls in all: two to begin and three to end, so neither wrapper sends anything beyond
    // the ones counted below.
    ASSERT_EQ(recorder.calls.size(), 5u);
    EXPECT_EQ(recorder.Count("Enable", GL_STENCIL_TEST), 1);
    EXPECT_EQ(recorder.Count("DrawBuffer", GL_NONE), 1);
    EXPECT_EQ(recorder.Count("StencilOp", GL_KEEP), 1);
    // The end always selects the back buffer and does not restore whichever one was selected
    // before.
    EXPECT_EQ(recorder.Count("DrawBuffer", GL_BACK), 1);
    EXPECT_EQ(recorder.Count("Disable", GL_STENCIL_TEST), 1);
  }
  glClearStencil(5);
  glClear(GL_STENCIL_BUFFER_BIT);
  EXPECT_EQ(GLReadStencil(32, 32), 5);
  // The clear value is GL state too; putting it back keeps later stencil clears at 0.
  glClearStencil(0);
}

TEST_F(RenderStateTest, BoundTextureInfoDescribesLevelZero) {
  // Nothing is bound yet, and the default texture has no image at level 0, so both sizes read as
  // 0.
  const sBoundTextureInfo none = GLGetBoundTextureInfo();
  EXPECT_EQ(none.width, 0);
  EXPECT_EQ(none.height, 0);
  GLuint texture = 0;
  const uint8_t texels[4 * 4 * 2] = {};
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  // Width and height differ so that swapping them would be noticed, and the sized format is one
  // the GL can report back exactly.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
  const sBoundTextureInfo info = GLGetBoundTextureInfo();
  EXPECT_EQ(info.width, 4);
  EXPECT_EQ(info.height, 2);
  EXPECT_EQ(info.internalFormat, GL_RGBA8);
  glBindTexture(GL_TEXTURE_2D, 0);
  glDeleteTextures(1, &texture);
}

}  // namespace
