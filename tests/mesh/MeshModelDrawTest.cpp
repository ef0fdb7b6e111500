// The mesh model's drawing operations that choose among the passes or draw debug views: the
// extra passes of the lit draw, the node hierarchy, the markers, the visibility test and the
// glow sprites.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <vector>

#include "mesh/MeshMaterial.h"
#include "mesh/MeshModel.h"
#include "mesh/MeshPasses.h"
#include "properties/RenderingFeel.h"
#include "render/GLProjection.h"
#include "render/MeshDrawingFixtures.h"
#include "support/GLCallRecorder.h"
#include "support/GLWindowFixture.h"

namespace {

using test_support::AddMaterial;

// Nodes form a flat list in depth-first order, and childCount counts direct children only. A
// caller must therefore add a node, then its whole subtree, and only then its next sibling. The
// index field is not set here.
void AddNode(CMeshModel& model, int32_t kind, int32_t children, float x) {
  sHierarchyNode node;
  node.kind = kind;
  node.childCount = children;
  node.restMatrix.m[12] = x;
  model.nodes.push_back(std::move(node));
}

// Needs a live GL context, since the tests read back GL state as well as the recorded calls. The
// global rendering settings point at the fixture's own for the length of a test, so a test can
// change a setting without affecting others.
class MeshModelDrawTest : public test_support::GLWindowFixture {
 protected:
  void SetUp() override {
    GLWindowFixture::SetUp();
    glEnable(GL_CULL_FACE);
    saved = gRenderingFeel;
    gRenderingFeel = &feel;
    // -1 matches no node index, so only the nodes a test names itself can get a marker for their
    // name.
    for (int32_t& n : model.namedNodes) n = -1;
  }
  void TearDown() override {
    gRenderingFeel = saved;
    GLWindowFixture::TearDown();
  }
  // The markers drawn (the marker display list called) and the bone lines (two loops each).
  static int Markers(const test_support::GLCallRecorder& r) { return r.Count("CallList"); }
  static int BoneLines(const test_support::GLCallRecorder& r) {
    return r.Count("Begin", GL_LINE_LOOP) / 2;
  }
  CRenderingFeel feel;
  CRenderingFeel* saved = nullptr;
  CMeshModel model;
};

TEST_F(MeshModelDrawTest, TheLitDrawAddsTheEnvironmentAndEmbossPassesItsMaterialsAskFor) {
  model.vertices.resize(3);
  for (int t = 0; t < 4; ++t) model.triangles.insert(model.triangles.end(), {0, 1, 2});
  struct Case {
    std::vector<int32_t> kinds;
    int draws;  // the extra passes' draws and the main pass's
  };
  // One draw for the main pass, plus one for each of the kinds 3, 4 and 5 that occurs: {4, 0, 5}
  // gives 1 + 2 = 3, in whatever order the materials come.
  const Case cases[] = {{{0}, 1}, {{0, 3}, 2}, {{4, 0, 5}, 3}, {{3, 4, 5, 0}, 4}};
  for (const Case& c : cases) {
    model.Clear();
    model.vertices.resize(3);
    for (size_t t = 0; t < c.kinds.size(); ++t) {
      model.triangles.insert(model.triangles.end(), {0, 1, 2});
      // The end is one past the last triangle, so t + 1 gives every material exactly one triangle.
      AddMaterial(model, c.kinds[t], int32_t(t + 1));
    }
    // The mask is derived from the materials, so it has to be brought up to date after they change
    // and before the draws.
    model.UpdateShaderKindMask();
    test_support::GLCallRecorder recorder;
    model.RenderLit();
    EXPECT_EQ(recorder.Count("DrawElements"), c.draws) << c.kinds.size();
    const float white[4] = {1, 1, 1, 1};
    // A recorder of its own, so that the coloured draw is counted from zero.
    test_support::GLCallRecorder coloured;
    model.RenderColored(white, 0);
    EXPECT_EQ(coloured.Count("DrawElements"), c.draws) << c.kinds.size();
  }
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
}

TEST_F(MeshModelDrawTest, TheHierarchyDrawsBoneLinesAndMarkersOfTrackedAndNamedNodes) {
  // root (null) -> bone -> tracked bone; root -> sub-object named "head" -> null.
  AddNode(model, sHierarchyNode::KIND_NULL, 2, 0);
  AddNode(model, sHierarchyNode::KIND_BONE, 1, 1);
  AddNode(model, sHierarchyNode::KIND_TRACKED_BONE, 0, 2);
  AddNode(model, sHierarchyNode::KIND_SUBOBJECT, 1, 3);
  AddNode(model, sHierarchyNode::KIND_NULL, 0, 4);
  // AddNode leaves the index unset; the entries of namedNodes refer to these positions.
  for (int32_t i = 0; i < 5; ++i) model.nodes[size_t(i)].index = i;
  model.namedNodes[NODE_HEAD] = 3;
  model.namedNodes[NODE_PLANT] = 4;  // not among the named nodes that are marked
  // Compared after the draw, as a push without its pop would show up as a deeper stack.
  GLint depth = 0, after = 0;
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
  test_support::GLCallRecorder recorder;
  model.DrawHierarchy(nullptr);
  EXPECT_EQ(BoneLines(recorder), 2) << "the bone itself, and the bone's child";
  EXPECT_EQ(Markers(recorder), 2) << "the tracked bone and the head";
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &after);
  EXPECT_EQ(after, depth);
  // The return value is the index just past the node's subtree, which is where its next sibling
  // stands: node 1 has the one child 2 and gives 3. An index outside the list gives the node
  // count, 5.
  EXPECT_EQ(model.DrawHierarchyNode(1, nullptr), 3) << "past the bone's subtree";
  EXPECT_EQ(model.DrawHierarchyNode(3, nullptr), 5);
  EXPECT_EQ(model.DrawHierarchyNode(7, nullptr), 5) << "a node outside the model";
}

TEST_F(MeshModelDrawTest, ADeepChainOfBonesKeepsTheMatrixStackShort) {
  const int count = 200;  // deeper than any GL's modelview stack
  for (int i = 0; i < count; ++i)
    AddNode(model, sHierarchyNode::KIND_BONE, i + 1 < count ? 1 : 0, 1);
  test_support::GLCallRecorder recorder;
  model.DrawHierarchy(nullptr);
  // The first bone is the root and has no parent to draw a line from, so 200 bones give 199 lines.
  EXPECT_EQ(BoneLines(recorder), count - 1);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "no stack overflow";
}

TEST_F(MeshModelDrawTest, MarkersStandAtTheSetMountMatrices) {
  // The model keeps pointers to these matrices, so they must stay alive while it draws.
  Matrix mounts[2];
  // Two slots far apart with unset ones around them: unset slots must be passed over and must not
  // end the search.
  model.mountMatrices[3] = &mounts[0];
  model.mountMatrices[19] = &mounts[1];
  test_support::GLCallRecorder recorder;
  model.DrawMountMarkers();
  EXPECT_EQ(Markers(recorder), 2);
  EXPECT_EQ(recorder.Count("MultMatrixf"), 2);

  test_support::GLCallRecorder empty;
  model.DrawMarker();
  model.DrawBoundingBox();
  EXPECT_TRUE(empty.calls.empty()) << "a model without triangles";
}

TEST_F(MeshModelDrawTest, TheWireframeMarksTheMountsOnlyWhenAskedTo) {
  model.vertices.resize(3);
  model.triangles = {0, 1, 2};
  Matrix mount;
  model.mountMatrices[0] = &mount;
  // The mounts must be marked whether or not the model has wire indices to draw its lines from.
  for (bool lines : {false, true}) {
    model.vectors = {Vector(0, 0, 0, 1), Vector(1, 0, 0, 1)};
    model.wireIndices = lines ? std::vector<int32_t>{0, 1} : std::vector<int32_t>{};
    for (int on : {0, 1}) {
      feel.Draw_all_subobjects_in_wireframe = on;
      test_support::GLCallRecorder recorder;
      model.DrawWireframe();
      EXPECT_EQ(Markers(recorder), on) << lines;
    }
  }
}

TEST_F(MeshModelDrawTest, AModelIsVisibleWithVerticesAndItsBoxInTheView) {
  // The eye looks down -z and sees from 1 to 100 units ahead. The box around z = -10 is in view
  // and the one around z = 10 lies behind the eye.
  GLSetFrustumProjection(-1, 1, -1, 1, 1, 100);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  struct Case {
    float z;
    bool vertices;
    bool visible;
  };
  for (const Case& c : {Case{-10, true, true}, Case{10, true, false}, Case{-10, false, false}}) {
    // The third case has its box in view but no vertices, and must still count as not visible.
    model.vertices.resize(c.vertices ? 3 : 0);
    model.animatedBounds = CBoundingBox(CVector3(-1, -1, c.z - 1), CVector3(1, 1, c.z + 1));
    EXPECT_EQ(model.IsVisible(), c.visible) << c.z << " " << c.vertices;
  }
}

TEST_F(MeshModelDrawTest, GlowSpritesStartAtTheLastVertexAndStayInsideTheArray) {
  struct Case {
    int vertices;
    int sprites;
  };
  for (const Case& c : {Case{24, 6}, Case{3, 3}, Case{1, 1}, Case{0, 0}}) {
    model.vertices.assign(size_t(c.vertices), sMeshVertex());
    // Sets the last vertex apart from the others, so that its sprite can be recognised by its x.
    if (c.vertices) model.vertices.back().position[0] = 7;
    // Starts as false, so the check below passes only if GL reports that depth writes are on
    // again.
    GLboolean depthWrites = GL_FALSE;
    test_support::GLCallRecorder recorder;
    DrawGlowSprites(model, 0);
    // A sprite is a quad of four vertices: 24 model vertices give 6 sprites and 24 calls. With
    // three or fewer vertices there is one sprite per vertex, and an empty model draws none.
    EXPECT_EQ(recorder.Count("Vertex3f"), 4 * c.sprites) << c.vertices;
    // The quad reaches half a unit to either side of x = 7, so two of its four corners lie at 6.5.
    if (c.vertices) { EXPECT_EQ(recorder.Count("Vertex3f", 6.5), 2) << "the last vertex's quad"; }
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    EXPECT_EQ(depthWrites, GL_TRUE);
  }
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST(MeshDeterminantTest, ArraysAndArgumentsAgree) {
  const float diagonal[9] = {2, 0, 0, 0, 3, 0, 0, 0, 4};
  // Expanded along the first row: 1 * (50 - 48) - 2 * (40 - 42) + 3 * (32 - 35) = 2 + 4 - 9 = -3.
  // With 9 as the last entry the determinant would be 0. A transposed matrix has the same
  // determinant, so the test does not settle the storage order.
  const float general[9] = {1, 2, 3, 4, 5, 6, 7, 8, 10};
  EXPECT_FLOAT_EQ(CMeshModel::Determinant3x3Array(diagonal), 24);
  EXPECT_FLOAT_EQ(CMeshModel::Determinant3x3Array(general), -3);
  EXPECT_FLOAT_EQ(CMeshModel::Determinant3x3(1, 2, 3, 4, 5, 6, 7, 8, 10), -3);
}

}  // namespace
