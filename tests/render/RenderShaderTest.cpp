// Render shaders and their texture stages: what the builders leave in the fields, and, on the
// offscreen driver, which GL calls applying them sends (recorded through the renderer's table)
// and what state they leave.
#include <gtest/gtest.h>


#include <cfloat>
#include <string>

#include "render/GLContext.h"
#include "render/RenderShader.h"
#include "support/GLCallRecorder.h"
#include "support/GLWindowFixture.h"
#include "support/QuadGeometry.h"
#include "support/RendererCapsOverride.h"

namespace {

using test_support::GLCallRecorder;
using test_support::QuadGeometry;
using test_support::RendererCapsOverride;

// ---------------------------------------------------------------------------------------------
// Builders

TEST(RenderShaderBuildTest, BlendKindsSetFactorsDepthWritesAndClass) {
  // Class 2 goes with a destination factor of GL_ZERO and class 5 with the other destinations, so
  // kind 6 counts as class 2 although its source is alpha. Depth writes go off for kinds 1 to 3
  // but stay on for 4, which blends as well.
  const struct {
    int kind;
    GLenum source, destination;
    int depthWrite, renderClass;
  } cases[] = {
      {0, GL_ONE, GL_ZERO, 1, 2},
      {1, GL_ONE, GL_ONE, 0, 5},
      {2, GL_SRC_ALPHA, GL_ONE, 0, 5},
      {3, GL_ZERO, GL_SRC_COLOR, 0, 5},
      {4, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, 1, 5},
      {6, GL_SRC_ALPHA, GL_ZERO, 1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    CRenderShader shader;
    shader.SetBlendKind(c.kind);
    EXPECT_EQ(shader.sourceBlend, c.source);
    EXPECT_EQ(shader.destBlend, c.destination);
    EXPECT_EQ(shader.depthWrite, c.depthWrite);
    EXPECT_EQ(shader.renderClass, c.renderClass);
  }
  CRenderShader shader;
  // Kind 1 leaves GL_ONE as destination, which differs from the GL_ZERO of kind 0, so the check
  // after kind 7 tells kept factors from ones set back to opaque.
  shader.SetBlendKind(1);
  shader.SetBlendKind(7);  // beyond the table: factors kept
  EXPECT_EQ(shader.destBlend, GLenum(GL_ONE));
  // A class set here wins over the one derived from the blend: kind 4 alone would give 5, as in
  // the table above.
  shader.renderClassOverride = 3;
  shader.SetBlendKind(4);
  EXPECT_EQ(shader.renderClass, 3);
}

TEST(RenderShaderBuildTest, FogColourFollowsTheDestinationFactor) {
  // Alpha is 1 here, so the zeros expected for kinds 1 and 3 show that the whole colour is
  // replaced, alpha included.
  const float orange[4] = {1, 0.5f, 0, 1};
  const struct {
    int blendKind;
    float expected[4];
  } cases[] = {
      {1, {0, 0, 0, 0}},  // additive fades to black
      {3, {1, 1, 1, 0}},  // multiplying fades to white
      {4, {1, 0.5f, 0, 1}},
  };
  for (const auto& c : cases) {
    CRenderShader shader;
    // The blend has to be in place first, since SetFog picks the colour from the destination
    // factor it finds.
    shader.SetBlendKind(c.blendKind);
    shader.SetFog(orange);
    EXPECT_EQ(shader.fogEnabled, 1);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(shader.fogColor[i], c.expected[i]);
  }
}

TEST(RenderShaderBuildTest, MaterialKindsPickTheBlend) {
  // Kind 9 expects GL_SRC_COLOR because that is the factor the loop sets up beforehand: a kind
  // with no blend of its own leaves the earlier one standing.
  const struct {
    int kind;
    GLenum destination;
    int depthWrite;
  } cases[] = {{1, GL_ONE, 0}, {4, GL_ONE, 0}, {2, GL_ONE_MINUS_SRC_ALPHA, 1},
               {0, GL_ZERO, 1}, {3, GL_ZERO, 1}, {5, GL_ZERO, 1}, {9, GL_SRC_COLOR, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    CRenderShader shader;
    // The start is multiplying with depth writes forced on. The depth flag of 0 expected for kinds
    // 1 and 4 must therefore come from SetFromMaterial and not from this preparation.
    shader.SetBlendKind(3);
    shader.depthWrite = 1;
    shader.SetFromMaterial(true, true, c.kind);
    EXPECT_EQ(shader.twoSided, 1);
    EXPECT_EQ(shader.alphaTest, 1);
    EXPECT_EQ(shader.destBlend, c.destination);
    // For kind 9 the blend is compared and the depth flag is not.
    if (c.kind != 9) {
      EXPECT_EQ(shader.depthWrite, c.depthWrite);
    }
  }
}

TEST(RenderShaderBuildTest, LightingReferenceIsTheCountWeightedMeanOfTheCentres) {
  CVertexData small;
  small.Allocate(100, VERTEX_POSITIONS);
  CVertexData large;
  large.Allocate(300, VERTEX_POSITIONS);
  // Positions take four floats per vertex, hence the step of 4. Here x alternates between -1 and
  // 1, so the centre of this set is 0.
  for (int i = 0; i < 100; ++i) {
    float* p = small.positions + i * 4;
    p[0] = i % 2 ? 1.0f : -1.0f;
    p[1] = p[2] = 0;
  }
  // x alternates between 3 and 5, which puts this centre at 4. Weighted by count the result is
  // (100 * 0 + 300 * 4) / 400 = 3, while a plain mean of the two centres would be 2.
  for (int i = 0; i < 300; ++i) {
    float* p = large.positions + i * 4;
    p[0] = i % 2 ? 5.0f : 3.0f;
    p[1] = p[2] = 0;
  }
  auto* first = new CIndexList(&small);
  first->SetVertexRange(0, 100);
  auto* second = new CIndexList(&large);
  second->SetVertexRange(0, 300);
  // Counting this list too would give (300 * 4 + 300 * 4) / 700, about 3.43, so the exact 3
  // expected below proves that it is left out.
  auto* disabled = new CIndexList(&large);  // skipped: it would count the large set twice
  disabled->SetVertexRange(0, 300);
  disabled->disabled = true;
  first->next = second;
  second->next = disabled;

  CRenderShader shader(first);
  // A reference of 9 is set first so that the next call has something to discard: it must clear
  // the flag and come up with 3.
  shader.SetLightReference(true, true, Vector(9, 9, 9, 1));
  // FLT_MAX in the components stands for "no point given" and makes ComputeLighting work the
  // reference out from the geometry.
  shader.ComputeLighting(Vector(FLT_MAX, FLT_MAX, FLT_MAX, 1));
  EXPECT_EQ(shader.hasLightReference, 0);
  EXPECT_FLOAT_EQ(shader.lightingReference[0], 3.0f);
  EXPECT_FLOAT_EQ(shader.lightingReference[1], 0.0f);

  // An ordinary point is taken as it is, without looking at the geometry, whose own z would be 0.
  shader.ComputeLighting(Vector(1, 2, 3, 1));
  EXPECT_FLOAT_EQ(shader.lightingReference[2], 3.0f);
  // With neither a point nor geometry the reference falls back to the origin; the 1 stored by the
  // call before must not survive.
  shader.elements = nullptr;
  shader.ComputeLighting(Vector(FLT_MAX, FLT_MAX, FLT_MAX, 1));
  EXPECT_FLOAT_EQ(shader.lightingReference[0], 0.0f);
  delete first;
}

TEST(RenderShaderBuildTest, StagesBeyondTheUnitsGoToAChildPass) {
  // The expected factors redo in the framebuffer what the combiner would have done between two
  // units: modulate multiplies by the incoming colour, add sums, replace overwrites, interpolate
  // mixes by alpha. The fog follows the blend: white (1) for multiplying, black (0) for adding,
  // otherwise the 0.5 copied from the parent.
  const struct {
    GLenum mode, combiner;
    GLenum source, destination;
    float fogRed;
  } cases[] = {
      {GL_COMBINE_EXT, GL_MODULATE, GL_ZERO, GL_SRC_COLOR, 1},
      {GL_COMBINE_EXT, GL_ADD, GL_ONE, GL_ONE, 0},
      {GL_COMBINE_EXT, GL_REPLACE, GL_ONE, GL_ZERO, 0.5f},
      {GL_COMBINE_EXT, GL_INTERPOLATE_EXT, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, 0.5f},
      {GL_COMBINE4_NV, GL_ADD_SIGNED_EXT, GL_DST_COLOR, GL_SRC_COLOR, 0.5f},
      {GL_MODULATE, GL_MODULATE, GL_SRC_ALPHA, GL_ONE, 0.5f},  // the copied blend stays
  };
  // With two units the first pass holds two stages, and the third has to open a child pass.
  RendererCapsOverride caps(2, COMBINER_ENV_COMBINE);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << " " << c.combiner);
    CRenderShader shader;
    // Kind 2 is what the child copies. It shows in the last row, whose mode is not a combine mode
    // and so does not replace the blend.
    shader.SetBlendKind(2);
    shader.fogColor[0] = 0.5f;
    auto* first = new CRenderShaderStages();
    auto* second = new CRenderShaderStages();
    auto* third = new CRenderShaderStages();
    // Mode and combiner must be set before AddStages, which reads them to choose the child's blend
    // and then overwrites them.
    third->mode = c.mode;
    third->combiner = c.combiner;
    shader.AddStages(first);
    shader.AddStages(second);
    shader.AddStages(third);
    EXPECT_EQ(second->stageNumber, 1);
    EXPECT_EQ(second->next, nullptr);
    ASSERT_NE(shader.child, nullptr);
    EXPECT_EQ(shader.child->stages, third);
    EXPECT_EQ(third->stageNumber, 0);
    // Once the blend does the combining, the moved stage has to deliver its bare texture. Leaving
    // the old combiner in place would apply the operation twice.
    EXPECT_EQ(third->mode, GLenum(GL_COMBINE_EXT));
    EXPECT_EQ(third->combiner, GLenum(GL_REPLACE));
    // GL_EQUAL limits the child to the pixels whose depth the first pass has just written, so it
    // cannot add colour where other geometry is in front.
    EXPECT_EQ(shader.child->depthFunc, GLenum(GL_EQUAL));
    EXPECT_EQ(shader.child->sourceBlend, c.source);
    EXPECT_EQ(shader.child->destBlend, c.destination);
    EXPECT_FLOAT_EQ(shader.child->fogColor[0], c.fogRed);
    EXPECT_EQ(shader.child->renderClass, c.destination == GL_ZERO ? 2 : 5);
    EXPECT_EQ(shader.depthFunc, GLenum(GL_LEQUAL)) << "the first pass keeps its own";
  }
}

TEST(RenderShaderBuildTest, FullChildPassesChainAndOneUnitTakesOneStagePerPass) {
  // One unit means one stage per pass, so the third stage does not fit the first child either and
  // must travel on to a child of that child.
  RendererCapsOverride caps(1, COMBINER_ENV_COMBINE);
  CRenderShader shader;
  for (int i = 0; i < 3; ++i) shader.AddStages(new CRenderShaderStages());
  ASSERT_NE(shader.child, nullptr);
  ASSERT_NE(shader.child->child, nullptr);
  EXPECT_EQ(shader.stages->next, nullptr);
  EXPECT_EQ(shader.child->stages->next, nullptr);
  EXPECT_NE(shader.child->child->stages, nullptr);
}

TEST(RenderShaderBuildTest, CopySharesGeometryButNoOwnedParts) {
  QuadGeometry quad;
  // The matrix is a local that the shader points to. The copy is expected to hold the same
  // address, so the matrix has to outlive both shaders.
  Matrix own{};
  CRenderShader shader(&quad.list);
  shader.matrix = &own;
  shader.SetBlendKind(2);
  shader.AddStages(new CRenderShaderStages(&quad.data));
  shader.SetAlternate(new CRenderShader());
  CRenderShader* firstAlternate = shader.alternate;
  CRenderShader refused;
  // A second alternate does not replace the first; the pointer compared below stays the one set
  // earlier.
  shader.SetAlternate(&refused);  // one is set already
  EXPECT_EQ(shader.alternate, firstAlternate);

  const CRenderShader copy(shader);
  EXPECT_EQ(copy.elements, &quad.list);
  EXPECT_EQ(copy.matrix, &own);
  EXPECT_EQ(copy.destBlend, GLenum(GL_ONE));
  // Stages and alternate belong to one shader, so the copy starts without them. Sharing the
  // pointers would give them two owners.
  EXPECT_EQ(copy.stages, nullptr);
  EXPECT_EQ(copy.alternate, nullptr);
}

TEST(RenderShaderBuildTest, AddConstantColourByCombinerKind) {
  const float color[4] = {0.1f, 0.2f, 0.3f, 0.4f};
  // The capability bits decide the route: the four-operand combiner if present, else the
  // three-operand one, else plain modulation.
  const struct {
    int bits;
    GLenum mode, combiner;
  } cases[] = {
      {COMBINER_ENV_COMBINE | COMBINER_ENV_COMBINE4, GL_COMBINE4_NV, GL_ADD},
      {COMBINER_ENV_COMBINE | COMBINER_ENV_COMBINE3, GL_COMBINE_EXT, GL_MODULATE_ADD_ATIX},
      {COMBINER_ENV_COMBINE, GL_MODULATE, GL_MODULATE},
  };
  for (const auto& c : cases) {
    // The bits must be in force before SetAddConstantColor, which reads them when it chooses the
    // mode.
    RendererCapsOverride caps(2, c.bits);
    CRenderShaderStages stage;
    stage.SetAddConstantColor(color);
    EXPECT_EQ(stage.mode, c.mode);
    EXPECT_EQ(stage.combiner, c.combiner);
    // Sources, operands and constant colour are filled in for all three routes, even for the last,
    // whose mode is plain modulation.
    EXPECT_EQ(stage.source[1], GLenum(GL_PRIMARY_COLOR_EXT));
    EXPECT_EQ(stage.operand[3], GLenum(GL_ONE_MINUS_SRC_COLOR));
    EXPECT_FLOAT_EQ(stage.constantColor[3], 0.4f);
  }
}

TEST(RenderShaderBuildTest, EnumNames) {
  // The GL uses one value both as an environment mode and as a combiner, so the name lists both
  // readings.
  EXPECT_STREQ(RenderEnumName(GL_MODULATE), "R_MODE_MODULATE || R_COMBINE_MODULATE");
  EXPECT_STREQ(RenderEnumName(GL_MODULATE_SUBTRACT_ATIX), "R_COMBINE_MODULATE_SUBTRACT");
  EXPECT_STREQ(RenderEnumName(0), "R_ZERO");
  // A value outside the table gives an empty string and not a null pointer, so callers can print
  // the result directly.
  EXPECT_STREQ(RenderEnumName(GL_BLEND), "");
}

TEST(RenderShaderBuildTest, DumpPrintsTheFieldsAndEveryStageByName) {
  QuadGeometry quad;
  CRenderShader shader(&quad.list);
  shader.rgbgenType = RGBGEN_RGBA_ARRAY;
  auto* stage = new CRenderShaderStages(&quad.data);
  stage->texgenType = TEXGEN_ENVMAP;
  stage->combiner = GL_INTERPOLATE_EXT;
  stage->source[3] = GL_BLEND;  // outside the table
  shader.AddStages(stage);
  // The dump goes to stderr, so capturing has to start before DumpInfo and end before the text is
  // searched.
  testing::internal::CaptureStderr();
  shader.DumpInfo();
  const std::string lines = testing::internal::GetCapturedStderr();
  // 515 is GL_LEQUAL in decimal, the depth function a new shader starts with. The last entry ends
  // in a line break straight after the blank, which pins the empty name printed for the unknown
  // source.
  for (const char* expected :
       {"= shader info =", "depthFunc\t= 515", "rgbgenType: RGBGEN_RGBA_ARRAY",
        "texgenType: TEXGEN_ENVMAP", "combiner: R_COMBINE_INTERPOLATE",
        "alphasource[1]: R_SRC_PREVIOUS", "source[3]: \n"}) {
    EXPECT_NE(lines.find(expected), std::string::npos) << expected << " in\n" << lines;
  }
}

// ---------------------------------------------------------------------------------------------
// Applying on a context

class RenderShaderGLTest : public test_support::GLWindowFixture {
 protected:
  // The base class comes first because both resets send GL calls and need its context. They bring
  // the GL and the two records into agreement; without that, a test could skip a call because of
  // what an earlier one left.
  void SetUp() override {
    GLWindowFixture::SetUp();
    gRenderDrawFilter = 0;
    current.ResetGLState();
    unit.Reset();
  }
  // The resets run while the context still exists. The draw filter and the global fog colour live
  // outside the shaders and would otherwise leak into the next test, and reading the error drops
  // one a test left pending.
  void TearDown() override {
    unit.Reset();
    current.ResetGLState();
    gRenderDrawFilter = 0;
    ClearGlobalFogColor();
    glGetError();
    GLWindowFixture::TearDown();
  }

  static GLint Integer(GLenum name) {
    // The -1 stays if the query fails, so a failed query does not pass for a real value such as 0.
    GLint value = -1;
    glGetIntegerv(name, &value);
    return value;
  }

  static void ExpectVector(GLenum name, float r, float g, float b, float a) {
    float value[4] = {};
    glGetFloatv(name, value);
    EXPECT_FLOAT_EQ(value[0], r);
    EXPECT_FLOAT_EQ(value[1], g);
    EXPECT_FLOAT_EQ(value[2], b);
    EXPECT_FLOAT_EQ(value[3], a);
  }

  QuadGeometry quad;
  // Stands for what the GL has now. ApplyState compares the given shader with it, sends the
  // differences and remembers the result.
  CRenderShader current;
  // Does the same for the texture unit: Apply takes the stage wanted next, or null for none.
  CRenderShaderStages unit;
};

TEST_F(RenderShaderGLTest, OpacityForcesAlphaBlendingUnlessTheSourceIsAlready) {
  CRenderShader shader(&quad.list);
  shader.opacity = 0.5f;
  current.ApplyState(shader, 0);
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  EXPECT_EQ(Integer(GL_BLEND_SRC), GL_SRC_ALPHA);
  EXPECT_EQ(Integer(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);

  // Kind 2 already multiplies by source alpha, so opacity takes effect without help and the
  // additive destination is kept.
  shader.SetBlendKind(2);
  current.ApplyState(shader, 0);
  EXPECT_EQ(Integer(GL_BLEND_SRC), GL_SRC_ALPHA);
  EXPECT_EQ(Integer(GL_BLEND_DST), GL_ONE);
}

TEST_F(RenderShaderGLTest, AlphaTestReferenceScalesWithOpacity) {
  CRenderShader shader(&quad.list);
  shader.alphaTest = 1;
  shader.opacity = 0.5f;
  current.ApplyState(shader, 0);
  EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
  float reference = 0;
  glGetFloatv(GL_ALPHA_TEST_REF, &reference);
  // The reference of 0.5 is multiplied by the opacity of 0.5. Left unscaled, it would cut away
  // pixels just because the shader is fading out.
  EXPECT_FLOAT_EQ(reference, 0.25f);
}

TEST_F(RenderShaderGLTest, GlobalFogColourGoesBlackForAdditiveAndSparesDepthEqualPasses) {
  const float water[4] = {0.2f, 0.4f, 0.6f, 1};
  SetGlobalFogColor(water);
  // This shader never had SetFog called, so the enabled fog and its colour come from the global
  // setting alone.
  CRenderShader opaque(&quad.list);
  current.ApplyState(opaque, 0);
  EXPECT_TRUE(glIsEnabled(GL_FOG));
  ExpectVector(GL_FOG_COLOR, 0.2f, 0.4f, 0.6f, 1);

  CRenderShader additive(&quad.list);
  additive.SetBlendKind(1);
  current.ApplyState(additive, 0);
  ExpectVector(GL_FOG_COLOR, 0, 0, 0, 0);

  // A depth-equal pass draws over a pass that already has its fog, so it keeps its own fog colour
  // and flag and ignores the global ones.
  CRenderShader equal(&quad.list);
  equal.depthFunc = GL_EQUAL;
  equal.fogColor[0] = 0.9f;
  current.ApplyState(equal, 0);
  ExpectVector(GL_FOG_COLOR, 0.9f, 0, 0, 0);
  EXPECT_FALSE(glIsEnabled(GL_FOG)) << "its own fog flag is off";
}

TEST_F(RenderShaderGLTest, LightingFilterDrawsEveryShaderWhiteAndUnlit) {
  const int types[] = {RGBGEN_DIFFUSE, RGBGEN_CONSTANT, RGBGEN_RGBA_ARRAY, RGBGEN_ZERO};
  gRenderDrawFilter = DRAW_FILTER_LIGHTING;
  for (int type : types) {
    SCOPED_TRACE(type);
    CRenderShader shader(&quad.list);
    shader.rgbgenType = type;
    const float red[4] = {1, 0, 0, 1};
    // Red gives the filter something to override: white in the check below cannot come from the
    // shader.
    shader.SetConstantColor(red);
    glColor4f(0.3f, 0.3f, 0.3f, 0.3f);  // what an earlier draw may have left
    // The colour was just changed behind the record's back. Without this reset the record could
    // still claim white, and the call would be skipped.
    current.ResetGLState();
    current.ApplyState(shader, 0);
    ExpectVector(GL_CURRENT_COLOR, 1, 1, 1, 1);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
  }
  gRenderDrawFilter = 0;
  // With the filter cleared, the same generator type turns lighting on along with the normals it
  // needs.
  CRenderShader lit(&quad.list);
  lit.rgbgenType = RGBGEN_DIFFUSE;
  current.ApplyState(lit, 0);
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  EXPECT_TRUE(glIsEnabled(GL_NORMAL_ARRAY));
}

TEST_F(RenderShaderGLTest, ColourAnimationAddsToTheConstantColour) {
  struct Pulse : CColorAnimation {
    float GetValue(float time) override { return time * 0.1f; }
  };
  CRenderShader shader(&quad.list);
  shader.rgbgenType = RGBGEN_CONSTANT;
  const float grey[4] = {0.25f, 0.25f, 0.25f, 0.5f};
  shader.SetConstantColor(grey);
  shader.colorAnimation = new Pulse;
  shader.colorAnimationStart = 1;
  // Time 3 minus the start of 1 gives 2, and 2 * 0.1 = 0.2 is added to all four components, alpha
  // included: 0.25 becomes 0.45 and 0.5 becomes 0.7.
  current.ApplyState(shader, 3);  // 2 seconds in
  ExpectVector(GL_CURRENT_COLOR, 0.45f, 0.45f, 0.45f, 0.7f);
}

TEST_F(RenderShaderGLTest, AnIdenticalSecondApplySendsNothing) {
  CRenderShader shader(&quad.list);
  shader.SetBlendKind(4);
  shader.rgbgenType = RGBGEN_CONSTANT;
  shader.alphaTest = 1;
  CRenderShaderStages stage(&quad.data);
  stage.texture0 = 1;
  stage.mode = GL_COMBINE_EXT;
  stage.source[1] = GL_PRIMARY_COLOR_EXT;
  current.ApplyState(shader, 0);
  unit.Apply(&stage, 0);

  // Recording starts after the first apply, so the calls seen here belong to the repeat alone.
  GLCallRecorder recorder;
  current.ApplyState(shader, 0);
  unit.Apply(&stage, 0);
  for (const auto& call : recorder.calls) {
    EXPECT_EQ(call.name, "TexCoordPointer") << "only the array pointer is sent again";
  }
}

TEST_F(RenderShaderGLTest, ConstantColoursWithinEpsilonSendTheEnvironmentColourOnce) {
  CRenderShaderStages first(&quad.data);
  CRenderShaderStages second(&quad.data);
  for (int i = 0; i < 4; ++i) {
    first.constantColor[i] = 0.5f;
    // Half an epsilon counts as equal, so the second apply must not send the colour again.
    second.constantColor[i] = 0.5f + 0.5f * Vector::Epsilon;
  }
  GLCallRecorder recorder;
  unit.Apply(&first, 0);
  unit.Apply(&second, 0);
  EXPECT_EQ(recorder.Count("TexEnvfv", GL_TEXTURE_ENV), 1);
  // Whichever of the two colours the record holds by now, this component is at least 1.5 epsilons
  // away from it.
  second.constantColor[2] = 0.5f + 2 * Vector::Epsilon;
  unit.Apply(&second, 0);
  EXPECT_EQ(recorder.Count("TexEnvfv", GL_TEXTURE_ENV), 2);
}

TEST_F(RenderShaderGLTest, CombinerIndicesFollowTheCapabilityBits) {
  const struct {
    int bits;
    int accepted;
  } cases[] = {{COMBINER_ENV_COMBINE, 2},
               {COMBINER_ENV_COMBINE | COMBINER_ENV_COMBINE3, 3},
               {COMBINER_ENV_COMBINE | COMBINER_ENV_COMBINE3 | COMBINER_ENV_COMBINE4, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.accepted);
    // The bits decide how many source indices may be sent: two for the basic combiner, a third and
    // a fourth with the extended ones. Sending an index the driver lacks would raise a GL error.
    RendererCapsOverride caps(2, c.bits);
    CRenderShaderStages stage(&quad.data);
    stage.mode = GL_COMBINE_EXT;
    for (int i = 0; i < 4; ++i) stage.source[i] = GL_PRIMARY_COLOR_EXT;
    GLCallRecorder recorder;
    // A context whose record knows nothing: the reset sends every value it may send.
    GLCurrentStateRecord().Forget();
    unit.Reset();
    unit.Apply(&stage, 0);
    for (int i = 0; i < 4; ++i) {
      const int expected = i < c.accepted ? 2 : 0;  // once by the reset, once by the change
      int sent = 0;
      for (const auto& call : recorder.calls) {
        // The parameter name is the second argument, after the target, and the recorder keeps
        // arguments as doubles. The source names are consecutive, so adding i selects the index.
        sent += call.name == "TexEnvi" && call.args.size() > 1 &&
                call.args[1] == double(GL_SOURCE0_RGB_EXT + i);
      }
      EXPECT_EQ(sent, expected) << "source " << i;
    }
    glGetError();
  }
}

TEST_F(RenderShaderGLTest, TextureFilterBitKeepsStagesFromBinding) {
  CRenderShaderStages stage(&quad.data);
  stage.texture0 = 7;
  GLCallRecorder recorder;
  gRenderDrawFilter = DRAW_FILTER_TEXTURES;
  unit.Apply(&stage, 0);
  EXPECT_EQ(recorder.Count("BindTexture"), 0);
  gRenderDrawFilter = 0;
  // A different texture name makes sure the second apply has a change to send, whatever the record
  // kept from the filtered one.
  stage.texture0 = 8;
  unit.Apply(&stage, 0);
  EXPECT_EQ(recorder.Count("BindTexture"), 1);
}

TEST_F(RenderShaderGLTest, NoStageSwitchesAnEnabledUnitOff) {
  CRenderShaderStages stage(&quad.data);
  unit.Apply(&stage, 0);
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
  unit.Apply(nullptr, 0);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
  GLCallRecorder recorder;
  // The unit is recorded as off by now, so asking for no stage again costs no GL call.
  unit.Apply(nullptr, 0);
  EXPECT_TRUE(recorder.calls.empty());
}

TEST_F(RenderShaderGLTest, TextureTransformsPushOnTheTextureMatrixAndPopOnChange) {
  struct Shift : CTextureTransform {
    void Apply(float time) override {
      glTranslatef(time, 0, 0);
      // A transform hands on to its successor itself, so applying the head of the chain runs both.
      if (next) next->Apply(time);
    }
  };
  CRenderShaderStages stage(&quad.data);
  stage.AppendNext(new Shift);
  stage.AppendNext(new Shift);
  unit.Apply(&stage, 0.25f);
  glMatrixMode(GL_TEXTURE);
  float matrix[16] = {};
  glGetFloatv(GL_TEXTURE_MATRIX, matrix);
  // Two shifts of 0.25 add up to 0.5. Element 12 is the x translation in the GL's column-major
  // layout.
  EXPECT_FLOAT_EQ(matrix[12], 0.5f);
  // Depth 2 is the base matrix plus a single push for the whole chain, not one for each transform.
  EXPECT_EQ(Integer(GL_TEXTURE_STACK_DEPTH), 2);
  glMatrixMode(GL_MODELVIEW);
  EXPECT_EQ(Integer(GL_MATRIX_MODE), GL_MODELVIEW);

  // A stage without transforms must pop what the last one pushed; otherwise each such change would
  // use up another level of the small texture stack.
  CRenderShaderStages plain(&quad.data);
  unit.Apply(&plain, 0);
  EXPECT_EQ(Integer(GL_TEXTURE_STACK_DEPTH), 1);
}

}  // namespace
