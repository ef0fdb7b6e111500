// The mesh model's OpenGL passes: which material ranges each draws, with which blend, and what
// state it leaves behind.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <vector>

#include "mesh/MeshMaterial.h"
#include "mesh/MeshModel.h"
#include "mesh/MeshPasses.h"
#include "properties/GlobalFeel.h"
#include "support/GLCallRecorder.h"
#include "support/GLWindowFixture.h"

namespace {

// triangleCount triangles over three vertices, and materials of the given kinds and ends.
void BuildModel(CMeshModel& model, int triangleCount) {
  // Every triangle repeats the same three indices, so the tests can tell ranges apart only by
  // their counts. Each triangle adds three indices, so six triangles make 18.
  model.vertices.resize(3);
  for (int t = 0; t < triangleCount; ++t) model.triangles.insert(model.triangles.end(), {0, 1, 2});
}

// Call it in ascending order of triangleEnd: a material's range starts where the one appended
// before it ends. Ends of 2, 5 and 6 give the triangles 0-1, 2-4 and 5.
CMeshMaterial* AddMaterial(CMeshModel& model, int32_t kind, int32_t triangleEnd) {
  CMeshMaterial* m = new CMeshMaterial;
  m->shaderKind = kind;
  m->triangleEnd = triangleEnd;
  m->boundTexture = -1;
  model.AppendMaterial(m);
  return m;
}

// Returns one entry per glDrawElements call, in call order. The second argument of that call is
// its number of indices, so a range of two triangles shows up as 6.
std::vector<int> DrawCounts(const test_support::GLCallRecorder& recorder) {
  std::vector<int> counts;
  for (const test_support::GLCall& call : recorder.calls) {
    if (call.name == "DrawElements") counts.push_back(int(call.args[1]));
  }
  return counts;
}

class MeshPassesTest : public test_support::GLWindowFixture {
 protected:
  // Reads the real OpenGL state, not the recorded calls. Culling is off by default in OpenGL, so
  // each test that uses this check enables it first; a pass that switched culling off and left it
  // off fails on the last line.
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
  AddMaterial(model, 0, 2);
  AddMaterial(model, 0, 5)->enabled = false;
  AddMaterial(model, 0, 6);
  test_support::GLCallRecorder recorder;
  // The disabled material covers triangles 2 to 4, but its end still moves the start of the next
  // range to 5. The last draw is therefore one triangle, 3 indices; had the range start stayed at
  // 2, it would be four triangles, 12 indices.
  RenderMeshMainPass(model, white, 0);
  EXPECT_EQ(DrawCounts(recorder), (std::vector<int>{6, 3}));
  ExpectStateRestored();
}

TEST_F(MeshPassesTest, AHalfTransparentColourHalvesTheAlphaReferenceDuringThePass) {
  glEnable(GL_CULL_FACE);
  CMeshModel model;
  BuildModel(model, 1);
  AddMaterial(model, 0, 1)->alphaTest = true;
  const float half[4] = {1, 1, 1, 0.5f};
  // The recorder has to exist before the pass, as the order of the calls inside the pass is what
  // is examined.
  test_support::GLCallRecorder recorder;
  RenderMeshMainPass(model, half, 0);
  std::vector<double> references;
  int drawAt = -1;
  for (size_t i = 0; i < recorder.calls.size(); ++i) {
    if (recorder.calls[i].name == "AlphaFunc") references.push_back(recorder.calls[i].args[1]);
    // Stores how many references had been set when the draw came. A value of 1 means after the
    // lowered reference and before the restored one.
    if (recorder.calls[i].name == "DrawElements") drawAt = int(references.size());
  }
  ASSERT_EQ(references.size(), 2u);
  EXPECT_EQ(drawAt, 1) << "the draw between the two references";
  // The usual reference of 0.5 times the colour's alpha of 0.5.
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
  AddMaterial(model, 0, 1);
  AddMaterial(model, 2, 2);
  AddMaterial(model, 1, 3);
  struct Case {
    int mode;
    int32_t pass;
    size_t draws;
  };
  // Each material covers one triangle, and the kinds stand in the order 0, 2, 1. In mode 0 each of
  // the three passes finds exactly one material, while mode 2 ignores the pass and draws all
  // three.
  const Case cases[] = {{0, 0, 1}, {0, 1, 1}, {0, 2, 1}, {2, 0, 3}, {2, 1, 3}, {1, 0, 1}, {4, 1, 1}};
  for (const Case& c : cases) {
    model.renderPass = c.pass;
    test_support::GLCallRecorder recorder;
    RenderMeshMainPass(model, white, c.mode);
    EXPECT_EQ(DrawCounts(recorder).size(), c.draws) << c.mode << " " << c.pass;
    if (c.mode == 2) {
      EXPECT_EQ(recorder.Count("BlendFunc", GL_SRC_ALPHA), 3) << "additive for every material";
    }
  }
  EXPECT_EQ(MaterialPassPreset(2, 1), 4);
  EXPECT_EQ(MaterialPassPreset(1, 2), 2);
  EXPECT_EQ(MaterialPassPreset(3, 0), -1);
  ExpectStateRestored();
}

TEST_F(MeshPassesTest, OverlaysCoverTheLowestFractionOfTheSortedTriangles) {
  glEnable(GL_CULL_FACE);
  CMeshModel model;
  BuildModel(model, 100);
  {
    // The overlay draws from the copy made by SortTrianglesByHeight, which has not been called
    // yet, so even a full fraction draws nothing.
    test_support::GLCallRecorder recorder;
    DrawFrozenOverlay(model, 0, white, 1);
    EXPECT_TRUE(DrawCounts(recorder).empty()) << "no sorted copy, no overlay";
  }
  model.SortTrianglesByHeight();
  struct Case {
    float fraction;
    std::vector<int> counts;
  };
  // 100 triangles hold 300 indices: a fraction of 0.5 takes 50 triangles, 150 indices. A fraction
  // above 1 is cut to the whole model, and zero or less issues no draw at all, not a draw of zero
  // indices.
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
  // The matrix mode is global OpenGL state. Were another mode left current, the caller's next
  // transform would change the wrong matrix.
  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);
  ExpectStateRestored();
}

TEST_F(MeshPassesTest, LinesAndLitTrianglesDrawOnceWithCullingOff) {
  glEnable(GL_CULL_FACE);
  // Two points of four floats each, x, y, z and w, joined by a single line.
  const float positions[8] = {0, 0, 0, 1, 1, 1, 0, 1};
  const int32_t pair[2] = {0, 1};
  CMeshModel model;
  BuildModel(model, 1);
  test_support::GLCallRecorder recorder;
  DrawIndexedLines(positions, pair, 2);
  DrawLitTriangles(model.vertices.data(), model.triangles.data(), 3);
  EXPECT_EQ(recorder.Count("DrawElements", GL_LINES), 1);
  EXPECT_EQ(recorder.Count("DrawElements", GL_TRIANGLES), 1);
  // One switch-off for each of the two draws; the state check below then proves that culling came
  // back on.
  EXPECT_EQ(recorder.Count("Disable", GL_CULL_FACE), 2);
  ExpectStateRestored();
}

}  // namespace

namespace {

// Derives from the pass fixture for its window and its state check; the base fixture's own tests
// do not run again here.
class MeshDrawingTest : public MeshPassesTest {};

TEST_F(MeshDrawingTest, ARenderPassNeedsAMaterialOfItsKind) {
  CMeshModel model;
  AddMaterial(model, 0, 1);
  AddMaterial(model, 1, 2);
  model.UpdateShaderKindMask();
  // Starting from 2 makes the refusal visible: a failed selection must leave the old pass in
  // place, neither 1 nor a reset to 0.
  model.renderPass = 2;
  EXPECT_FALSE(model.SelectMeshRenderPass(1)) << "no alpha-blended material";
  EXPECT_EQ(model.renderPass, 2);
  // Moves the pass away from 2, so that the next selection has a change to show.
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
  // The global borrows an object on this test's stack, so the saved pointer must go back before
  // the test ends.
  gGlobalFeel = &feel;
  CMeshModel model;
  BuildModel(model, 100);
  AddMaterial(model, 0, 100);
  // Needed for the second draw, because the frozen overlay has no triangles to take without the
  // sorted copy.
  model.SortTrianglesByHeight();
  model.effectMode = 1;
  model.effectStart = 10;
  model.effectTime = 10.3f;
  model.effectEnd = 10.7f;
  test_support::GLCallRecorder recorder;
  model.RenderLit();
  gGlobalFeel = saved;
  EXPECT_EQ(DrawCounts(recorder), (std::vector<int>{300, 150}))
      << "the lit pass, then half the sorted triangles after 0.3 s";
  // OpenGL keeps the last colour set, so the faded alpha can still be read after the draw: 0.6
  // times one half is 0.3.
  GLfloat current[4] = {};
  glGetFloatv(GL_CURRENT_COLOR, current);
  EXPECT_NEAR(current[3], 0.3f, 1e-5) << "0.4 s before the end: half the colour's alpha";
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
}

TEST_F(MeshDrawingTest, AWireframeWithWireIndicesDrawsLinesOnly) {
  glEnable(GL_CULL_FACE);
  CMeshModel model;
  BuildModel(model, 2);
  model.vectors = {Vector(0, 0, 0, 1), Vector(1, 0, 0, 1), Vector(0, 1, 0, 1)};
  model.wireIndices = {0, 1, 1, 2};
  {
    test_support::GLCallRecorder recorder;
    model.DrawWireframe();
    EXPECT_EQ(recorder.Count("DrawElements", GL_LINES), 1);
    EXPECT_EQ(recorder.Count("DrawElements", GL_TRIANGLES), 0);
  }
  // Three vectors allow indices 0 to 2. One bad index cancels the whole draw, and there is no
  // fallback to triangles either.
  model.wireIndices = {0, 3};
  {
    test_support::GLCallRecorder recorder;
    model.DrawWireframe();
    EXPECT_EQ(recorder.Count("DrawElements"), 0) << "an index past the vectors";
  }
  // Without wire indices the triangles themselves are drawn, with one polygon mode call before the
  // draw and one to undo it.
  model.wireIndices.clear();
  test_support::GLCallRecorder recorder;
  model.DrawWireframe();
  EXPECT_EQ(recorder.Count("DrawElements", GL_TRIANGLES), 1);
  EXPECT_EQ(recorder.Count("PolygonMode"), 2);
  ExpectStateRestored();
}

}  // namespace
