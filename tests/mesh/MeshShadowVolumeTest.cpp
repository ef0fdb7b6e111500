// The stencil shadow volume of a mesh model: which edges of a lit mesh become extruded quads,
// the caps of its lit triangles, the extrusion of point and directional lights, and the two
// stencil passes the volume is queued as.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <vector>

#include "mesh/MeshModel.h"
#include "properties/GlobalFeel.h"
#include "render/IndexList.h"
#include "render/NRAEffects.h"
#include "render/RenderQueue.h"
#include "render/RenderShader.h"
#include "render/RenderState.h"
#include "render/StencilState.h"
#include "support/AllocationCounter.h"
#include "support/GLWindowFixture.h"
#include "support/MeshShapes.h"

namespace {

void AddVertex(CMeshModel& model, float x, float y, float z) {
  sMeshVertex v;
  v.position[0] = x;
  v.position[1] = y;
  v.position[2] = z;
  model.vertices.push_back(v);
}

using test_support::BuildCube;

class MeshShadowVolumeTest : public test_support::GLWindowFixture {
 protected:
  void SetUp() override {
    GLWindowFixture::SetUp();
    gRenderDrawFilter = 0;
    testing::internal::CaptureStderr();
    gNRAEffects.Allocate(1000, 16);
    testing::internal::GetCapturedStderr();
    First = gRenderQueue.Count();
  }
  void TearDown() override {
    gRenderQueue.Flush(0);
    gNRAEffects.Free();
    glGetError();
    GLWindowFixture::TearDown();
  }
  const CRenderShader* Pass(int pass) const { return gRenderQueue.Item(First + pass).shader; }
  // The positions of one element of a pass, four floats each.
  std::vector<Vector> Element(int pass, int element) const {
    const CIndexList* list = Pass(pass)->elements;
    for (int i = 0; i < element && list; ++i) list = list->next;
    std::vector<Vector> out;
    if (!list) return out;
    const float* p = gNRAEffects.Positions();
    for (int i = 0; i < list->count; ++i) {
      const float* v = p + 4 * size_t(list->firstVertex + i + (pass == 1 ? Batch0 : 0));
      out.emplace_back(v[0], v[1], v[2], v[3]);
    }
    return out;
  }
  int First = 0;
  int Batch0 = 0;  // vertices of the first batch
};

TEST_F(MeshShadowVolumeTest, ACubeLitFromOneSideExtrudesItsLitFace) {
  CMeshModel cube;
  BuildCube(cube);
  ASSERT_EQ(cube.edges.size(), 18u);
  const float light[4] = {10, 0, 0, 1};
  cube.BuildShadowVolume(light, nullptr);
  ASSERT_EQ(gRenderQueue.Count(), First + 2);
  Batch0 = gNRAEffects.Cursor() / 2;
  ASSERT_EQ(gNRAEffects.Cursor(), 2 * (16 + 12)) << "four quads and two caps of 2 triangles";
  for (int pass = 0; pass < 2; ++pass) {
    const CRenderShader* shader = Pass(pass);
    EXPECT_EQ(shader->depthWrite, 0);
    EXPECT_EQ(shader->colorWrite, 0);
    EXPECT_EQ(shader->depthFunc, GLenum(GL_LESS));
    EXPECT_EQ(shader->renderClass, 7);
    EXPECT_EQ(shader->backFaceCulling, pass) << "front faces culled first, back faces then";
    ASSERT_NE(shader->extraData, nullptr);
    EXPECT_EQ(shader->extraData->depthFailOperation, GLenum(pass == 0 ? GL_INCR : GL_DECR));
    ASSERT_NE(shader->elements, nullptr);
    EXPECT_EQ(shader->elements->kind, PRIMITIVE_QUADS);
    const std::vector<Vector> quads = Element(pass, 0);
    ASSERT_EQ(quads.size(), 16u);
    for (size_t i = 0; i < quads.size(); i += 4) {
      // Q, P on the lit face, then E(P), E(Q): the same points pushed 10 units from the light.
      EXPECT_EQ(quads[i].x, 1);
      EXPECT_EQ(quads[i + 1].x, 1);
      EXPECT_EQ(quads[i + 2].x, -9);
      EXPECT_EQ(quads[i + 2].y, quads[i + 1].y);
      EXPECT_EQ(quads[i + 3].z, quads[i].z);
    }
    const std::vector<Vector> caps = Element(pass, 1);
    ASSERT_EQ(caps.size(), 12u);
    for (size_t i = 0; i < caps.size(); i += 6) {
      EXPECT_EQ(caps[i].x, 1);
      EXPECT_EQ(caps[i + 3].x, -9);
      EXPECT_EQ(caps[i + 3].y, caps[i + 1].y) << "the far cap in reversed order";
      EXPECT_EQ(caps[i + 4].z, caps[i].z);
    }
  }
}

TEST_F(MeshShadowVolumeTest, ADirectionalLightExtrudesToOnePoint) {
  CMeshModel cube;
  BuildCube(cube);
  // Lights the +x, +y and +z faces: a silhouette of six edges.
  const float light[4] = {1, 0.5f, 0.25f, 0};
  cube.BuildShadowVolume(light, nullptr);
  ASSERT_EQ(gRenderQueue.Count(), First + 2);
  Batch0 = gNRAEffects.Cursor() / 2;
  const std::vector<Vector> quads = Element(0, 0);
  ASSERT_EQ(quads.size(), 24u);
  for (size_t i = 0; i < quads.size(); i += 4) {
    for (size_t k = i + 2; k < i + 4; ++k) {
      EXPECT_EQ(quads[k].x, -1);
      EXPECT_EQ(quads[k].y, -0.5f);
      EXPECT_EQ(quads[k].z, -0.25f);
      EXPECT_EQ(quads[k].w, 1);
    }
  }
}

TEST_F(MeshShadowVolumeTest, AMeshFacingAwayCastsNothingButBothPassesRun) {
  CMeshModel model;
  AddVertex(model, 0, 0, 0);
  AddVertex(model, 0, 1, 0);
  AddVertex(model, 1, 0, 0);
  model.triangles = {0, 1, 2};  // facing -z
  model.BuildEdges();
  const float light[4] = {0, 0, 10, 1};
  model.BuildShadowVolume(light, nullptr);
  ASSERT_EQ(gRenderQueue.Count(), First + 2);
  EXPECT_EQ(gNRAEffects.Cursor(), 0);
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_NE(Pass(pass)->elements, nullptr);
    EXPECT_EQ(Pass(pass)->elements->count, 0);
    ASSERT_NE(Pass(pass)->elements->next, nullptr);
    EXPECT_EQ(Pass(pass)->elements->next->count, 0);
  }

  // Lit from the other side, its open edges all count.
  const float behind[4] = {0, 0, -10, 1};
  model.BuildShadowVolume(behind, nullptr);
  EXPECT_EQ(gNRAEffects.Cursor(), 2 * (3 * 4 + 6));
}

TEST_F(MeshShadowVolumeTest, ASteadyFrameOfVolumesAllocatesNothing) {
  CMeshModel cube;
  BuildCube(cube);
  const float light[4] = {10, 0, 0, 1};
  auto frame = [&] {
    gNRAEffects.ResetFrame();
    cube.BuildShadowVolume(light, nullptr);
    gRenderQueue.Flush(0);
  };
  frame();
  gAllocations = 0;
  gCountAllocations = true;
  frame();
  gCountAllocations = false;
  EXPECT_EQ(gAllocations.load(), 0);
  ASSERT_EQ(gRenderQueue.Count(), 0);
}

TEST_F(MeshShadowVolumeTest, TheVolumeMarksTheShadowedFloorInTheStencilBuffer) {
  // Looking down -z at a floor at z = -5; the cube lit from above throws its shadow on the
  // floor's middle.
  glViewport(0, 0, kWidth, kHeight);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-2, 2, -2, 2, -20, 20);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glClearStencil(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LESS);
  glBegin(GL_QUADS);
  glVertex3f(-2, -2, -5);
  glVertex3f(2, -2, -5);
  glVertex3f(2, 2, -5);
  glVertex3f(-2, 2, -5);
  glEnd();

  CMeshModel cube;
  BuildCube(cube);
  const float light[4] = {0, 0, 10, 1};
  cube.BuildShadowVolume(light, nullptr);
  gRenderQueue.Flush(0);
  auto stencil = [](int x, int y) {
    GLubyte value = 0;
    glReadPixels(x, y, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &value);
    return int(value);
  };
  GLint bits = 0;
  glGetIntegerv(GL_STENCIL_BITS, &bits);
  ASSERT_GT(bits, 0);
  EXPECT_NE(stencil(kWidth / 2, kHeight / 2), 0) << "in the shadow";
  EXPECT_EQ(stencil(4, 4), 0) << "lit";
}

}  // namespace

namespace {

class MeshGlowOutlineTest : public MeshShadowVolumeTest {
 protected:
  void SetUp() override {
    MeshShadowVolumeTest::SetUp();
    savedState = gRenderState;
    savedGlobals = gGlobalFeel;
    feel.Glow_size = 0.5f;
    gGlobalFeel = &feel;
  }
  void TearDown() override {
    gRenderState = savedState;
    gGlobalFeel = savedGlobals;
    MeshShadowVolumeTest::TearDown();
  }
  sRenderState savedState;
  CGlobalFeel* savedGlobals = nullptr;
  CGlobalFeel feel;
  const float colour[4] = {1, 0.5f, 0, 1};
};

TEST_F(MeshGlowOutlineTest, TheOutlineFollowsTheEdgesOfTheLitSideSeenInTheModelsSpace) {
  CMeshModel cube;
  BuildCube(cube);
  // The object turned half round about y: a light on +x in the world lies on -x of the model.
  gRenderState.objectMatrix = Matrix{-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};
  gRenderState.lightVector = Vector(10, 0, 0, 1);
  cube.BuildGlowOutline(colour, nullptr, false);
  ASSERT_EQ(gRenderQueue.Count(), First + 1);
  const CRenderShader* shader = Pass(0);
  EXPECT_EQ(shader->depthFunc, GLenum(GL_ALWAYS));
  EXPECT_EQ(shader->depthWrite, 0);
  EXPECT_EQ(shader->destBlend, GLenum(GL_ONE_MINUS_SRC_ALPHA));
  EXPECT_EQ(shader->constantColor[1], 0.5f);
  const std::vector<Vector> quads = Element(0, 0);
  // Four edges around the lit -x face, each with its two triangles.
  ASSERT_EQ(quads.size(), 4u * 8);
  int outward = 0;
  for (size_t i = 0; i < quads.size(); i += 4) {
    EXPECT_EQ(quads[i].x, -1) << "on the lit face's rim";
    EXPECT_EQ(quads[i + 1].x, -1);
    const Vector moved(quads[i + 3].x - quads[i].x, quads[i + 3].y - quads[i].y,
                       quads[i + 3].z - quads[i].z, 0);
    EXPECT_FLOAT_EQ(moved.length(), 0.5f) << "pushed out by the glow size";
    outward += moved.x == -0.5f ? 1 : 0;
  }
  EXPECT_EQ(outward, 4) << "one quad of each edge along the lit face's normal";

  gRenderQueue.Flush(0);
  gNRAEffects.ResetFrame();
  First = gRenderQueue.Count();
  cube.BuildGlowOutline(colour, nullptr, true);
  EXPECT_NE(Pass(0)->depthFunc, GLenum(GL_ALWAYS)) << "depth-tested when asked";
}

TEST_F(MeshGlowOutlineTest, TheOutlineStopsAtItsTableOfSegments) {
  gNRAEffects.Free();
  testing::internal::CaptureStderr();
  gNRAEffects.Allocate(CNRAEffects::kMaxVertices, 16);
  testing::internal::GetCapturedStderr();
  // Separate triangles facing the light: three open edges, three segments each.
  CMeshModel model;
  const int triangles = 3340;  // 10,020 segments
  for (int t = 0; t < triangles; ++t) {
    AddVertex(model, float(t), 0, 0);
    AddVertex(model, float(t) + 1, 0, 0);
    AddVertex(model, float(t), 1, 0);
    model.triangles.insert(model.triangles.end(), {3 * t, 3 * t + 1, 3 * t + 2});
  }
  model.BuildEdges();
  gRenderState.objectMatrix = Matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  gRenderState.lightVector = Vector(0, 0, 1, 0);
  model.BuildGlowOutline(colour, nullptr, true);
  EXPECT_EQ(gNRAEffects.Cursor(), 4 * CMeshModel::kMaxGlowSegments);
  EXPECT_FALSE(gNRAEffects.Overflowed());
}

}  // namespace
