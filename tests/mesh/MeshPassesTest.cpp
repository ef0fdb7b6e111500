// The mesh model's OpenGL passes: which material ranges each draws, with which blend, and what
// state it leaves behind.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <vector>

#include "mesh/MeshLightmapLayer.h"
#include "mesh/MeshMaterial.h"
#include "mesh/MeshModel.h"
#include "mesh/MeshPasses.h"
#include "properties/GlobalFeel.h"
#include "properties/RenderingFeel.h"
#include "render/GLContext.h"
#include "render/GLTable.h"
#include "render/MeshDrawingFixtures.h"
#include "render/RenderStatistics.h"
#include "support/GLCallRecorder.h"
#include "support/GLReadBack.h"
#include "support/GLWindowFixture.h"
#include "support/RendererCapsOverride.h"

namespace {

// A light map as the passes see it: its texture and its per-vertex colours.
struct sTestLightmap : CMeshLightmapLayer {
  uint32_t GLTexture = 0;
  // Hands the passes whichever GL name a test stored. 0 is the default, and the colours and their
  // vertex count are the base's own fields.
  uint32_t GetLayerTexture() const override { return GLTexture; }
};

// triangleCount triangles over three vertices, and materials of the given kinds and ends.
void BuildModel(CMeshModel& model, int triangleCount) {
  // The three vertices keep their default places, since these tests look at the calls made and not
  // at pixels. Every triangle repeats the same corners.
  model.vertices.resize(3);
  for (int t = 0; t < triangleCount; ++t) model.triangles.insert(model.triangles.end(), {0, 1, 2});
}

using test_support::AddMaterial;

// Takes the count argument of each recorded DrawElements, in call order. It is in indices, so 2
// triangles appear as 6.
std::vector<int> DrawCounts(const test_support::GLCallRecorder& recorder) {
  std::vector<int> counts;
  for (const test_support::GLCall& call : recorder.calls) {
    if (call.name == "DrawElements") counts.push_back(int(call.args[1]));
  }
  return counts;
}

class MeshPassesTest : public test_support::GLWindowFixture {
 protected:
  // The state a pass must leave: everything it may use switched off, and culling on. GL starts
  // with culling off, so a test that calls this has to enable it first.
  void ExpectStateRestored() {
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
  }
  const float white[4] = {1, 1, 1, 1};
};

TEST_F(MeshPassesTest, ADisabledMaterialIsSkippedWithItsRange) {
  glEnable(GL_CULL_FACE);
  CMeshModel model;
  BuildModel(model, 6);
  // The arguments are the shader kind and the exclusive triangle end, so the three materials cover
  // [0, 2), [2, 5) and [5, 6).
  AddMaterial(model, 0, 2);
  AddMaterial(model, 0, 5)->enabled = false;
  AddMaterial(model, 0, 6);
  test_support::GLCallRecorder recorder;
  RenderMeshMainPass(model, white, 0);
  // 2 triangles, then 1. The disabled range is passed over but still moves the start on; otherwise
  // the last draw would begin at triangle 2 and take 12 indices.
  EXPECT_EQ(DrawCounts(recorder), (std::vector<int>{6, 3}));
  ExpectStateRestored();
}

TEST_F(MeshPassesTest, AHalfTransparentColourHalvesTheAlphaReferenceDuringThePass) {
  glEnable(GL_CULL_FACE);
  CMeshModel model;
  BuildModel(model, 1);
  AddMaterial(model, 0, 1)->alphaTest = true;
  const float half[4] = {1, 1, 1, 0.5f};
  test_support::GLCallRecorder recorder;
  RenderMeshMainPass(model, half, 0);
  // Collects the reference of each AlphaFunc call. drawAt notes how many had been made when the
  // draw came, which fixes the order of the three calls.
  std::vector<double> references;
  int drawAt = -1;
  for (size_t i = 0; i < recorder.calls.size(); ++i) {
    if (recorder.calls[i].name == "AlphaFunc") references.push_back(recorder.calls[i].args[1]);
    if (recorder.calls[i].name == "DrawElements") drawAt = int(references.size());
  }
  ASSERT_EQ(references.size(), 2u);
  EXPECT_EQ(drawAt, 1) << "the draw between the two references";
  // The usual reference 0.5 times the colour's alpha 0.5. Without the scaling, a half transparent
  // model would lose texels that pass the test at full alpha.
  EXPECT_FLOAT_EQ(float(references[0]), 0.25f);
  GLfloat reference = 0;
  glGetFloatv(GL_ALPHA_TEST_REF, &reference);
  EXPECT_FLOAT_EQ(reference, 0.5f);
  ExpectStateRestored();
}

TEST_F(MeshPassesTest, BlendModesChooseTheMaterialsDrawn) {
  glEnable(GL_CULL_FACE);
  CMeshModel model;
  BuildModel(model, 3);
  // One triangle for each of the kinds 0, 2 and 1, so the number of draws tells how many of the
  // materials a pass took.
  AddMaterial(model, 0, 1);
  AddMaterial(model, 2, 2);
  AddMaterial(model, 1, 3);
  struct Case {
    int mode;
    int32_t pass;
    size_t draws;
  };
  // Blend mode, render pass and expected draws. Mode 2 takes the three materials whatever the
  // pass; in the other modes listed the pass picks one.
  const Case cases[] = {{0, 0, 1}, {0, 1, 1}, {0, 2, 1}, {2, 0, 3}, {2, 1, 3}, {1, 0, 1}, {4, 1, 1}};
  for (const Case& c : cases) {
    model.renderPass = c.pass;
    test_support::GLCallRecorder recorder;
    GLCurrentStateRecord().Forget();  // every blend the pass needs goes out
    RenderMeshMainPass(model, white, c.mode);
    EXPECT_EQ(DrawCounts(recorder).size(), c.draws) << c.mode << " " << c.pass;
    if (c.mode == 2) {
      // Remembers the source factor of the latest BlendFunc and counts the draws made while it was
      // GL_SRC_ALPHA. This works only because the state record was told to forget, as a blend
      // already set need not be sent again.
      double source = -1;
      int additive = 0;
      for (const test_support::GLCall& call : recorder.calls) {
        if (call.name == "BlendFunc") source = call.args[0];
        if (call.name == "DrawElements") additive += source == GL_SRC_ALPHA;
      }
      EXPECT_EQ(additive, 3) << "additive for every material";
    }
  }
  EXPECT_EQ(MaterialPassPreset(2, 1), 4);
  EXPECT_EQ(MaterialPassPreset(1, 2), 2);
  // A combination without a preset is answered with -1.
  EXPECT_EQ(MaterialPassPreset(3, 0), -1);
  ExpectStateRestored();
}

TEST_F(MeshPassesTest, OverlaysCoverTheLowestFractionOfTheSortedTriangles) {
  glEnable(GL_CULL_FACE);
  CMeshModel model;
  BuildModel(model, 100);
  {
    test_support::GLCallRecorder recorder;
    DrawFrozenOverlay(model, 0, white, 1);
    // The overlay draws from sortedTriangles, which stays empty until SortTrianglesByHeight is
    // called.
    EXPECT_TRUE(DrawCounts(recorder).empty()) << "no sorted copy, no overlay";
  }
  model.SortTrianglesByHeight();
  struct Case {
    float fraction;
    std::vector<int> counts;
  };
  // Half of 100 triangles is 50, or 150 indices. A fraction over 1 is held to the whole model, and
  // at 0 or below there is no draw call at all.
  const Case cases[] = {{0.5f, {150}}, {2, {300}}, {0, {}}, {-1, {}}};
  for (const Case& c : cases) {
    test_support::GLCallRecorder recorder;
    DrawFrozenOverlay(model, 0, white, c.fraction);
    EXPECT_EQ(DrawCounts(recorder), c.counts) << c.fraction;
  }
  test_support::GLCallRecorder recorder;
  DrawFireOverlay(model, 0, white, 1, 2);
  EXPECT_EQ(recorder.Count("Rotatef", -20), 1);
  EXPECT_EQ(recorder.Count("Translatef", 0), 1);
  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  // The overlay sets a rotation and a translation of its own. If it left another matrix mode
  // behind, the next caller's transform would go into the wrong matrix.
  EXPECT_EQ(mode, GL_MODELVIEW);
  ExpectStateRestored();
}

TEST_F(MeshPassesTest, LinesAndLitTrianglesDrawOnceWithCullingOff) {
  glEnable(GL_CULL_FACE);
  // Two points of four floats each, the layout DrawIndexedLines expects.
  const float positions[8] = {0, 0, 0, 1, 1, 1, 0, 1};
  const int32_t pair[2] = {0, 1};
  CMeshModel model;
  BuildModel(model, 1);
  test_support::GLCallRecorder recorder;
  // The last argument counts indices here and in the next call: 2 make one line, 3 make one
  // triangle.
  DrawIndexedLines(positions, pair, 2);
  DrawLitTriangles(model.vertices.data(), model.triangles.data(), 3);
  EXPECT_EQ(recorder.Count("DrawElements", GL_LINES), 1);
  EXPECT_EQ(recorder.Count("DrawElements", GL_TRIANGLES), 1);
  // One for each helper. Lines and these triangles are to be seen from both sides, and the check
  // below confirms that culling is back on.
  EXPECT_EQ(recorder.Count("Disable", GL_CULL_FACE), 2);
  ExpectStateRestored();
}

}  // namespace

namespace {

// Adds nothing to the fixture; it gives the tests of the model's own drawing methods a suite name
// of their own.
class MeshDrawingTest : public MeshPassesTest {};

TEST_F(MeshDrawingTest, ARenderPassNeedsAMaterialOfItsKind) {
  CMeshModel model;
  AddMaterial(model, 0, 1);
  AddMaterial(model, 1, 2);
  // SelectMeshRenderPass answers from the mask, so it has to be brought up to date once the
  // materials are in place.
  model.UpdateShaderKindMask();
  model.renderPass = 2;
  // Pass and kind numbers are not the same: pass 1 wants kind 2, alpha blended, and pass 2 wants
  // kind 1. The mask here holds kinds 0 and 1.
  EXPECT_FALSE(model.SelectMeshRenderPass(1)) << "no alpha-blended material";
  // A refused pass leaves the earlier choice as it was, which is why renderPass was set to 2
  // beforehand.
  EXPECT_EQ(model.renderPass, 2);
  EXPECT_TRUE(model.SelectMeshRenderPass(0));
  EXPECT_EQ(model.renderPass, 0);
  EXPECT_TRUE(model.SelectMeshRenderPass(2));
  EXPECT_EQ(model.renderPass, 2);
}

TEST_F(MeshDrawingTest, AFrozenEffectFadesAtItsEndAndGrowsFromItsStart) {
  glEnable(GL_CULL_FACE);
  CGlobalFeel* saved = gGlobalFeel;
  CGlobalFeel feel;
  feel.Frozen_effect_color = Vector(0.5f, 0.5f, 1, 0.6f);
  // The overlay reads its colour from this global. It points to a local object here, so it is put
  // back straight after the draw and before any check can end the test.
  gGlobalFeel = &feel;
  CMeshModel model;
  BuildModel(model, 100);
  AddMaterial(model, 0, 100);
  model.SortTrianglesByHeight();
  model.effectMode = 1;
  // The time 10.3 is 0.3 s after the start and 0.4 s before the end, so growth and fading are both
  // under way in a single draw.
  model.effectStart = 10;
  model.effectTime = 10.3f;
  model.effectEnd = 10.7f;
  test_support::GLCallRecorder recorder;
  model.RenderLit();
  gGlobalFeel = saved;
  // 300 is the lit pass over all 100 triangles and 150 is the overlay over the lowest 50.
  EXPECT_EQ(DrawCounts(recorder), (std::vector<int>{300, 150}))
      << "the lit pass, then half the sorted triangles after 0.3 s";
  GLfloat current[4] = {};
  // The overlay draws last, so its colour is still the current one: alpha 0.6 halved is 0.3. The
  // tolerance covers the rounding of times near 10 held as floats.
  glGetFloatv(GL_CURRENT_COLOR, current);
  EXPECT_NEAR(current[3], 0.3f, 1e-5) << "0.4 s before the end: half the colour's alpha";
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
}

TEST_F(MeshDrawingTest, AWireframeWithWireIndicesDrawsLinesOnly) {
  glEnable(GL_CULL_FACE);
  CMeshModel model;
  BuildModel(model, 2);
  // Wire indices refer to these vectors and not to the vertices, so 3 is the first index out of
  // range.
  model.vectors = {Vector(0, 0, 0, 1), Vector(1, 0, 0, 1), Vector(0, 1, 0, 1)};
  model.wireIndices = {0, 1, 1, 2};
  {
    test_support::GLCallRecorder recorder;
    model.DrawWireframe();
    EXPECT_EQ(recorder.Count("DrawElements", GL_LINES), 1);
    EXPECT_EQ(recorder.Count("DrawElements", GL_TRIANGLES), 0);
  }
  model.wireIndices = {0, 3};
  {
    test_support::GLCallRecorder recorder;
    model.DrawWireframe();
    // One bad index stops the whole wireframe; it does not fall back to drawing the triangles.
    EXPECT_EQ(recorder.Count("DrawElements"), 0) << "an index past the vectors";
  }
  model.wireIndices.clear();
  test_support::GLCallRecorder recorder;
  model.DrawWireframe();
  // Without wire indices the triangles themselves are drawn as outlines. The two PolygonMode calls
  // switch to lines and back.
  EXPECT_EQ(recorder.Count("DrawElements", GL_TRIANGLES), 1);
  EXPECT_EQ(recorder.Count("PolygonMode"), 2);
  ExpectStateRestored();
}

}  // namespace

namespace {

// A square over the whole window (z 0, facing +z) in two triangles, one material per kind.
void BuildSquare(CMeshModel& model, int32_t kind) {
  // The corners go counter-clockwise seen from +z, so the square faces the viewer and survives
  // culling.
  const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (const auto& c : corners) {
    sMeshVertex v;
    v.position[0] = c[0];
    v.position[1] = c[1];
    v.position[2] = 0;
    v.normal[2] = 1;
    // Maps -1..1 to 0..1, so both sets of coordinates cover their texture once: the corner at -1
    // gets 0 and the one at 1 gets 1.
    v.uv[0] = v.lightmapUV[0] = (c[0] + 1) / 2;
    v.uv[1] = v.lightmapUV[1] = (c[1] + 1) / 2;
    model.vertices.push_back(v);
  }
  model.triangles = {0, 1, 2, 0, 2, 3};
  AddMaterial(model, kind, 2);
  model.UpdateShaderKindMask();
}

// Makes a texture of a single texel and returns its GL name, which the caller has to delete.
GLuint SolidTexture(int r, int g, int b, int a) {
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  const GLubyte texel[4] = {GLubyte(r), GLubyte(g), GLubyte(b), GLubyte(a)};
  // The default minifying filter needs mipmaps; with only level 0 loaded the texture would be
  // incomplete and GL would draw as if it were off.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
  glBindTexture(GL_TEXTURE_2D, 0);
  return name;
}

// What a pass may change, read straight from the GL on both texture units.
std::vector<double> GLStateSnapshot() {
  // The values go into one flat list in a fixed order, so two snapshots can be compared with a
  // plain equality. Reading the GL itself also catches a change that the renderer's own state
  // record has missed.
  std::vector<double> state;
  auto integer = [&](GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    state.push_back(value);
  };
  for (GLenum cap : {GL_BLEND, GL_LIGHTING, GL_CULL_FACE, GL_ALPHA_TEST, GL_COLOR_MATERIAL,
                     GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY}) {
    state.push_back(glIsEnabled(cap));
  }
  for (GLenum unit : {GL_TEXTURE1, GL_TEXTURE0}) {
    // Texturing, coordinate generation, environment and texture matrix follow the active unit, but
    // the coordinate array follows the client's active unit, so both have to be switched before
    // reading.
    glActiveTexture(unit);
    glClientActiveTexture(unit);
    for (GLenum cap : {GL_TEXTURE_2D, GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R,
                       GL_TEXTURE_COORD_ARRAY}) {
      state.push_back(glIsEnabled(cap));
    }
    GLint mode = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
    state.push_back(mode);
    GLfloat scale = 0;
    glGetTexEnvfv(GL_TEXTURE_ENV, GL_RGB_SCALE, &scale);
    state.push_back(scale);
    GLfloat matrix[16];
    glGetFloatv(GL_TEXTURE_MATRIX, matrix);
    state.insert(state.end(), matrix, matrix + 16);
  }
  integer(GL_ACTIVE_TEXTURE);
  integer(GL_CLIENT_ACTIVE_TEXTURE);
  integer(GL_MATRIX_MODE);
  integer(GL_MODELVIEW_STACK_DEPTH);
  integer(GL_DEPTH_WRITEMASK);
  GLfloat diffuse[4];
  // While colour material is enabled, a glColor call also writes the material, so a pass can
  // change this without touching the material itself.
  glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
  state.insert(state.end(), diffuse, diffuse + 4);
  GLfloat reference = 0;
  glGetFloatv(GL_ALPHA_TEST_REF, &reference);
  state.push_back(reference);
  return state;
}

class MeshPassStateTest : public MeshPassesTest {
 protected:
  void SetUp() override {
    // The base goes first, as the GL calls after it need its context.
    MeshPassesTest::SetUp();
    glEnable(GL_CULL_FACE);
    // Gives the passes a known reference to restore; those that tint with a half transparent
    // colour change it while they draw.
    glAlphaFunc(GL_GEQUAL, 0.5f);
    glViewport(0, 0, kWidth, kHeight);
  }
};

TEST_F(MeshPassStateTest, EveryPassLeavesTheStateItFound) {
  CMeshModel model;
  // The square's material has kind 0 and covers 2 triangles. The loop then adds one triangle for
  // each further kind, with ends from 3 to 7, so the passes find a material of every kind from 0
  // to 5.
  BuildSquare(model, 0);
  const int32_t kinds[] = {1, 2, 3, 4, 5};
  int32_t end = 2;
  for (int32_t kind : kinds) {
    model.triangles.insert(model.triangles.end(), {0, 1, 2});
    AddMaterial(model, kind, ++end)->alphaTest = kind == 2;
  }
  // Set on the first material alone, so that a pass has to switch these on and off again between
  // materials.
  model.materials->fullbright = true;
  model.materials->twoSided = true;
  model.UpdateShaderKindMask();
  model.SortTrianglesByHeight();
  // Four bytes for each vertex, the size the colour array is read with.
  const std::vector<uint8_t> colours(4 * model.vertices.size(), 200);
  const float half[4] = {1, 1, 1, 0.5f};
  struct Case {
    const char* name;
    // One signature for passes whose parameters differ; each lambda ignores what its pass does not
    // take.
    void (*draw)(CMeshModel&, const float*, const uint8_t*);
  };
  const Case cases[] = {
      {"main", [](CMeshModel& m, const float* c, const uint8_t*) { RenderMeshMainPass(m, c, 0); }},
      {"environment",
       [](CMeshModel& m, const float* c, const uint8_t*) { DrawEnvironmentPass(m, 0, c); }},
      {"emboss", [](CMeshModel& m, const float*, const uint8_t*) { DrawEmbossPass(m); }},
      {"light map", [](CMeshModel& m, const float*, const uint8_t*) { DrawLightmapTexturePass(m, 0); }},
      {"projected", [](CMeshModel& m, const float*, const uint8_t*) { DrawProjectedTexturePass(m, 0); }},
      {"vertex colours",
       [](CMeshModel& m, const float*, const uint8_t* v) { DrawVertexColourPass(m, v); }},
      {"fire", [](CMeshModel& m, const float* c, const uint8_t*) { DrawFireOverlay(m, 0, c, 1, 1); }},
      {"layer", [](CMeshModel& m, const float*, const uint8_t*) { m.DrawTextured(0); }},
  };
  // Two lighting states, two reflection settings, 8 passes and 3 render passes make 96 draws, each
  // checked by itself.
  for (bool lighting : {false, true}) {
    for (bool reflection : {false, true}) {
      gGLExtensions.texgenReflection = reflection;
      for (const Case& c : cases) {
        for (int32_t pass = 0; pass < 3; ++pass) {
          model.renderPass = pass;
          if (lighting) glEnable(GL_LIGHTING);
          // Taken after lighting is enabled, so a pass that turns it off for its own use has to
          // turn it on again.
          const std::vector<double> before = GLStateSnapshot();
          c.draw(model, half, colours.data());
          EXPECT_EQ(GLStateSnapshot(), before) << c.name << " pass " << pass << " lighting "
                                               << lighting << " reflection " << reflection;
          EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << c.name;
          glDisable(GL_LIGHTING);
        }
      }
    }
  }
  // The flag was forced both ways above, so it is set again from what the GL reports for later
  // tests.
  gGLExtensions.texgenReflection = GLHasExtension("GL_NV_texgen_reflection");
}

TEST_F(MeshPassStateTest, EachExtraPassDrawsItsOwnKindsInItsBlend) {
  CMeshModel model;
  BuildModel(model, 6);
  // One triangle for each kind from 0 to 5. A pass that took a wrong kind would add a draw and so
  // lengthen the list of blends.
  for (int32_t kind = 0; kind < 6; ++kind) AddMaterial(model, kind, kind + 1);
  struct Case {
    const char* name;
    void (*draw)(CMeshModel&);
    std::vector<double> blends;  // the source factor of each draw's blend, in order
  };
  const Case cases[] = {
      {"environment",
       [](CMeshModel& m) {
         const float white[4] = {1, 1, 1, 1};
         DrawEnvironmentPass(m, 0, white);
       },
       {GL_SRC_ALPHA, GL_ONE}},
      {"emboss", [](CMeshModel& m) { DrawEmbossPass(m); }, {GL_SRC_ALPHA}},
  };
  for (const Case& c : cases) {
    test_support::GLCallRecorder recorder;
    // Makes the pass send its blends even if the record holds them as already set; the loop below
    // has to see them.
    GLCurrentStateRecord().Forget();
    c.draw(model);
    std::vector<double> blends;
    std::vector<int> firsts;
    double lastSource = -1;
    for (const test_support::GLCall& call : recorder.calls) {
      // A BlendFunc applies to the draws that follow it, so the factor is carried along until a
      // draw picks it up. -1 would mean a draw with no blend sent before it.
      if (call.name == "BlendFunc") lastSource = call.args[0];
      if (call.name == "DrawElements") blends.push_back(lastSource);
    }
    EXPECT_EQ(blends, c.blends) << c.name;
  }
  {
    test_support::GLCallRecorder recorder;
    GLCurrentStateRecord().Forget();
    DrawEmbossPass(model);
    EXPECT_EQ(recorder.Count("BlendFunc", GL_SRC_ALPHA), 1);
    bool zero = false;
    for (const test_support::GLCall& call : recorder.calls)
      zero = zero || (call.name == "BlendFunc" && call.args[1] == GL_ZERO);
    // With the destination factor at GL_ZERO nothing of the picture underneath is added, so the
    // result is source × alpha.
    EXPECT_TRUE(zero) << "the emboss blend keeps only the source times its alpha";
  }
  // Reflection maps where the GL has them, sphere maps where it has not.
  for (bool reflection : {true, false}) {
    gGLExtensions.texgenReflection = reflection;
    test_support::GLCallRecorder recorder;
    DrawEnvironmentPass(model, 0, white);
    // A reflection map is looked up by a direction and needs S, T and R generated; a sphere map
    // does with S and T.
    EXPECT_EQ(recorder.Count("TexGeni", GL_R), reflection ? 1 : 0);
    EXPECT_EQ(recorder.Count("Scalef", 0.25), reflection ? 1 : 0);
  }
  gGLExtensions.texgenReflection = GLHasExtension("GL_NV_texgen_reflection");
}

TEST_F(MeshPassStateTest, WithoutMultitexturingTheTwoUnitPassesDrawNothing) {
  CMeshModel model;
  BuildModel(model, 6);
  // Alpha testing is on for all the kinds, so what keeps the passes from drawing is the lack of a
  // second unit and not the materials.
  for (int32_t kind = 0; kind < 6; ++kind) AddMaterial(model, kind, kind + 1)->alphaTest = true;
  // Sets the renderer's capabilities to a single texture unit for as long as this object lives.
  test_support::RendererCapsOverride single(1, 0, false);
  const float half[4] = {1, 1, 1, 0.5f};
  test_support::GLCallRecorder recorder;
  DrawLightmapTexturePass(model, 0);
  DrawProjectedTexturePass(model, 0);
  DrawEmbossPass(model);
  DrawEnvironmentPass(model, 0, half);
  EXPECT_TRUE(DrawCounts(recorder).empty());
  // One call lowers the reference for the half transparent colour and one puts it back; the other
  // three passes send none.
  EXPECT_EQ(recorder.Count("AlphaFunc"), 2) << "the environment pass still tints and restores";
}

TEST_F(MeshPassStateTest, TheLightmapPassesDrawTheFirstPassKindsTogether) {
  CMeshModel model;
  BuildModel(model, 6);
  for (int32_t kind = 0; kind < 6; ++kind) AddMaterial(model, kind, kind + 1);
  struct Case {
    int32_t pass;
    size_t draws;
  };
  // The six kinds are shared out as 4 + 1 + 1 over the three passes, and the projected pass has to
  // split them the same way as the light-map pass.
  for (const Case& c : {Case{0, 4}, Case{1, 1}, Case{2, 1}}) {
    model.renderPass = c.pass;
    // The counter is global and keeps its value from earlier tests, so only the difference counts.
    // It goes up by one for a pass, not for each of its draws: pass 0 makes 4 draws and adds 1.
    const int before = gRenderStatistics.Counters[RENDER_COUNTER_LIGHTMAPPED_DRAWS];
    test_support::GLCallRecorder recorder;
    DrawLightmapTexturePass(model, 0);
    EXPECT_EQ(DrawCounts(recorder).size(), c.draws) << c.pass;
    EXPECT_EQ(gRenderStatistics.Counters[RENDER_COUNTER_LIGHTMAPPED_DRAWS], before + 1);
    test_support::GLCallRecorder projected;
    DrawProjectedTexturePass(model, 0);
    EXPECT_EQ(DrawCounts(projected).size(), c.draws) << c.pass;
  }
}

// The projection's planes as the GL holds them when the projected pass draws.
GLfloat gPlaneS[4], gPlaneT[4];
GLint gGenMode = 0;
// Takes the place of DrawElements in the function table. The planes have to be read during the
// draw, because the pass puts its state back before it returns.
void RecordPlanes(GLenum mode, GLsizei count, GLenum type, const void* indices) {
  GLint unit = 0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
  glActiveTexture(GL_TEXTURE0);  // the light-map unit, which projects
  glGetTexGenfv(GL_S, GL_OBJECT_PLANE, gPlaneS);
  glGetTexGenfv(GL_T, GL_OBJECT_PLANE, gPlaneT);
  glGetTexGeniv(GL_S, GL_TEXTURE_GEN_MODE, &gGenMode);
  // Goes back to the unit the pass had active, so that reading the planes does not disturb the
  // draw forwarded below.
  glActiveTexture(GLenum(unit));
  glDrawElements(mode, count, type, indices);
}

TEST_F(MeshPassStateTest, TheProjectedPassMapsTheTextureFromAbove) {
  CMeshModel model;
  BuildSquare(model, 0);
  gGL.DrawElements = &RecordPlanes;
  DrawProjectedTexturePass(model, 0);
  // Puts the direct functions back before any check, so that later tests do not go through the
  // recording one.
  gGL = GLDirectTable();
  EXPECT_EQ(gGenMode, GL_OBJECT_LINEAR);
  // s is 0.1 x and t is 0.1 z, so the texture spans 10 units and x = 10 gives s = 1. y has no part
  // in either, which is what makes the projection vertical.
  EXPECT_EQ(std::vector<float>(gPlaneS, gPlaneS + 4), (std::vector<float>{0.1f, 0, 0, 0}));
  EXPECT_EQ(std::vector<float>(gPlaneT, gPlaneT + 4), (std::vector<float>{0, 0, 0.1f, 0}));
}

// The compiled-array lock around the main pass, as the extension's entry points see it.
std::vector<int> gLocks;
// A lock adds its first vertex and count and an unlock adds -1, so a single list shows both the
// numbers and the order of the calls.
void RecordLock(GLint first, GLsizei count) { gLocks.insert(gLocks.end(), {first, count}); }
void RecordUnlock() { gLocks.push_back(-1); }

TEST_F(MeshPassStateTest, TheMainPassLocksItsVerticesWhereTheGLCompilesArrays) {
  CMeshModel model;
  BuildSquare(model, 0);
  // Copies of both tables, put back whole at the end, since the test replaces entry points as well
  // as the flag.
  const sGLEntryPoints entries = gGLEntryPoints;
  const sGLExtensions extensions = gGLExtensions;
  gGLEntryPoints.lockArraysEXT = &RecordLock;
  gGLEntryPoints.unlockArraysEXT = &RecordUnlock;
  for (bool compiled : {true, false}) {
    gLocks.clear();
    gGLExtensions.compiledVertexArray = compiled;
    RenderMeshMainPass(model, white, 0);
    // The square has 4 vertices, so one lock over [0, 4) and then its unlock. Without the
    // extension nothing may be called, even though the entry points are filled in.
    const std::vector<int> expected = compiled ? std::vector<int>{0, 4, -1} : std::vector<int>();
    EXPECT_EQ(gLocks, expected) << compiled;
  }
  gGLEntryPoints = entries;
  gGLExtensions = extensions;
}

// Pixels: the square drawn over a cleared window, read in its middle.
class MeshPassPixelTest : public MeshPassStateTest {
 protected:
  test_support::Pixel Middle() {
    return test_support::ReadPixel(kWidth / 2, kHeight / 2);
  }
  void Clear() {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  void TearDown() override {
    // The textures go first, while the window's GL context is still there.
    glDeleteTextures(GLsizei(textures.size()), textures.data());
    MeshPassStateTest::TearDown();
  }
  // Makes a texture and notes its name, so that a test need not delete it.
  GLuint Texture(int r, int g, int b, int a) {
    textures.push_back(SolidTexture(r, g, b, a));
    return textures.back();
  }
  std::vector<GLuint> textures;
};

TEST_F(MeshPassPixelTest, TheEnvironmentShowsThroughTheMaterialsTransparentTexels) {
  struct Case {
    int alpha;
    test_support::Pixel expected;
  };
  // Blue for the environment and red for the material, so the pixel tells which of the two was
  // seen.
  const GLuint environment = Texture(0, 0, 255, 255);
  // The material's alpha decides: at 0 the middle is the environment's blue, at 255 the material's
  // red.
  for (const Case& c : {Case{0, {0, 0, 255}}, Case{255, {255, 0, 0}}}) {
    CMeshModel model;
    BuildSquare(model, 3);
    model.materials->boundTexture = int32_t(Texture(255, 0, 0, c.alpha));
    Clear();
    DrawEnvironmentPass(model, environment, white);
    EXPECT_TRUE(test_support::PixelNear(Middle(), c.expected)) << c.alpha;
  }
}

TEST_F(MeshPassPixelTest, LightMapsAndVertexColoursLightTheModel) {
  CMeshModel model;
  BuildSquare(model, 0);
  // White leaves the light unchanged, so the pixel read is the light map's own colour: green 200
  // stays 200.
  model.materials->boundTexture = int32_t(Texture(255, 255, 255, 255));
  sTestLightmap lightmap;
  lightmap.GLTexture = Texture(0, 200, 0, 255);
  Clear();
  model.DrawLightmapped(lightmap);
  EXPECT_TRUE(test_support::PixelNear(Middle(), {0, 200, 0})) << "the light map over black";

  // From here the light map has colours that fit the square's 4 vertices, 16 bytes in all, so the
  // same call takes the colour path and not the texture. Red at 180 differs from the texture's
  // green 200.
  lightmap.vertexCount = 4;
  lightmap.vertexColours.assign(16, 0);
  for (int v = 0; v < 4; ++v) lightmap.vertexColours[size_t(4 * v)] = 180;
  Clear();
  // The default ambient light of 0.2 would add to the emission; with it at 0 the pixel is the
  // vertex colour alone.
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, std::vector<float>{0, 0, 0, 1}.data());
  model.DrawLightmapped(lightmap);
  EXPECT_TRUE(test_support::PixelNear(Middle(), {180, 0, 0})) << "the colours as emission";
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
}

TEST_F(MeshPassesTest, TheLightMapsColoursApplyOnlyWhenTheyFitAndTheModelIsNear) {
  CRenderingFeel* saved = gRenderingFeel;
  CRenderingFeel feel;
  // The distance up to which the colours are used, the limit included: 5 passes and 5.5 does not.
  feel.Lightmapped_objects_threshold = 5;
  gRenderingFeel = &feel;
  CMeshModel model;
  BuildSquare(model, 0);
  struct Case {
    const char* name;
    int32_t vertexCount;
    size_t colourBytes;
    float distance;
    bool coloured;
  };
  // The colours are used when the vertex count is the model's 4 and four bytes for each are there.
  // The refused cases at distance 0 fail on the colours alone; the one at 5.5 has colours that fit
  // and fails on its distance.
  const Case cases[] = {
      {"fits", 4, 16, 5, true},
      {"no colours", 4, 0, 0, false},
      {"another model's", 3, 12, 0, false},
      {"too far", 4, 16, 5.5f, false},
      {"colours cut short", 4, 12, 0, false},
  };
  for (const Case& c : cases) {
    sTestLightmap lightmap;
    lightmap.vertexCount = c.vertexCount;
    lightmap.vertexColours.assign(c.colourBytes, 255);
    model.lightmapDistance = c.distance;
    // Both ways into the light-mapped drawing have to decide alike, so each case goes through the
    // two of them.
    for (int which = 0; which < 2; ++which) {
      const int lightmapped = gRenderStatistics.Counters[RENDER_COUNTER_LIGHTMAPPED_DRAWS];
      test_support::GLCallRecorder recorder;
      if (which == 0) model.DrawLightmapped(lightmap);
      if (which == 1) model.DrawLitOrLightmapped(lightmap);
      // A colour array is set only on the vertex-colour path, so one ColorPointer call tells which
      // path was taken. The counter below goes up on the other path.
      EXPECT_EQ(recorder.Count("ColorPointer") == 1, c.coloured) << c.name << " " << which;
      EXPECT_EQ(gRenderStatistics.Counters[RENDER_COUNTER_LIGHTMAPPED_DRAWS] - lightmapped,
                c.coloured ? 0 : 1)
          << c.name;
      EXPECT_EQ(DrawCounts(recorder).size(), 1u) << c.name;
    }
  }
  // The global pointed to a local object, which ends with this test.
  gRenderingFeel = saved;
}

}  // namespace
