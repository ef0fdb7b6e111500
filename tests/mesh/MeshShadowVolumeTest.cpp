// The stencil shadow volume of a mesh model: which edges of a lit mesh become extruded quads,
// the caps of its lit triangles, the extrusion of point and directional lights to infinity, and
// the two stencil passes the volume is queued as.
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
#include "render/VertexData.h"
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
  // The queued batches in order: per pass, the sides with the far cap, then the near cap.
  const CRenderShader* Batch(int batch) const { return gRenderQueue.Item(First + batch).shader; }
  const CRenderShader* Pass(int pass) const { return Batch(2 * pass); }
  const CRenderShader* NearCap(int pass) const { return Batch(2 * pass + 1); }
  // The positions of one element of a batch, four floats each.
  std::vector<Vector> Element(int batch, int element) const {
    const CIndexList* list = Batch(batch)->elements;
    for (int i = 0; i < element && list; ++i) list = list->next;
    std::vector<Vector> out;
    if (!list || !list->vertexData->positions) return out;
    const float* p = list->vertexData->positions;
    for (int i = 0; i < list->count; ++i) {
      const float* v = p + 4 * size_t(list->firstVertex + i);
      out.emplace_back(v[0], v[1], v[2], v[3]);
    }
    return out;
  }
  void LookDownAtTheFloor(double farPlane, float floorTop);
  int First = 0;
};

TEST_F(MeshShadowVolumeTest, ACubeLitFromOneSideExtrudesItsLitFace) {
  CMeshModel cube;
  BuildCube(cube);
  ASSERT_EQ(cube.edges.size(), 18u);
  const float light[4] = {10, 0, 0, 1};
  cube.BuildShadowVolume(light, nullptr);
  ASSERT_EQ(gRenderQueue.Count(), First + 4);
  ASSERT_EQ(gNRAEffects.Cursor(), 2 * (16 + 12)) << "four quads and two caps of 2 triangles";
  for (int pass = 0; pass < 2; ++pass) {
    for (const CRenderShader* shader : {Pass(pass), NearCap(pass)}) {
      EXPECT_EQ(shader->depthWrite, 0);
      EXPECT_EQ(shader->colorWrite, 0);
      EXPECT_EQ(shader->renderClass, 7);
      EXPECT_EQ(shader->backFaceCulling, pass) << "front faces culled first, back faces then";
      ASSERT_NE(shader->extraData, nullptr);
      EXPECT_EQ(shader->extraData->depthFailOperation, GLenum(pass == 0 ? GL_INCR : GL_DECR));
      EXPECT_EQ(shader->extraData->depthClamp, 1) << "keeps the corners at infinity";
      ASSERT_NE(shader->elements, nullptr);
      EXPECT_EQ(shader->elements->vertexData->positionComponents, 4);
    }
    EXPECT_EQ(Pass(pass)->depthFunc, GLenum(GL_LEQUAL)) << "the far cap lies on the far plane";
    EXPECT_EQ(NearCap(pass)->depthFunc, GLenum(GL_LESS)) << "the near cap lies on the lit faces";
    EXPECT_EQ(Pass(pass)->elements->kind, PRIMITIVE_QUADS);
    const std::vector<Vector> quads = Element(2 * pass, 0);
    ASSERT_EQ(quads.size(), 16u);
    for (size_t i = 0; i < quads.size(); i += 4) {
      // Q, P on the lit face, then E(P), E(Q): the same points pushed away from the light to
      // infinity.
      EXPECT_EQ(quads[i].x, 1);
      EXPECT_EQ(quads[i + 1].x, 1);
      EXPECT_EQ(quads[i + 1].w, 1);
      EXPECT_EQ(quads[i + 2].x, -9);
      EXPECT_EQ(quads[i + 2].w, 0);
      EXPECT_EQ(quads[i + 3].w, 0);
      EXPECT_EQ(quads[i + 2].y, quads[i + 1].y);
      EXPECT_EQ(quads[i + 3].z, quads[i].z);
    }
    const std::vector<Vector> farCap = Element(2 * pass, 1);
    const std::vector<Vector> nearCap = Element(2 * pass + 1, 0);
    ASSERT_EQ(farCap.size(), 6u);
    ASSERT_EQ(nearCap.size(), 6u);
    for (size_t i = 0; i < nearCap.size(); i += 3) {
      EXPECT_EQ(nearCap[i].x, 1);
      EXPECT_EQ(nearCap[i].w, 1);
      EXPECT_EQ(farCap[i].x, -9);
      EXPECT_EQ(farCap[i].w, 0);
      EXPECT_EQ(farCap[i].y, nearCap[i + 1].y) << "the far cap in reversed order";
      EXPECT_EQ(farCap[i + 1].z, nearCap[i].z);
    }
  }
}

// The plane through three homogeneous points (any of them may lie at infinity): the four
// cofactors of the 3 by 4 matrix of the points.
Vector PlaneThrough(const Vector& a, const Vector& b, const Vector& c) {
  const float m[3][4] = {{a.x, a.y, a.z, a.w}, {b.x, b.y, b.z, b.w}, {c.x, c.y, c.z, c.w}};
  float plane[4];
  for (int skip = 0; skip < 4; ++skip) {
    int k[3], n = 0;
    for (int j = 0; j < 4; ++j)
      if (j != skip) k[n++] = j;
    const float det = m[0][k[0]] * (m[1][k[1]] * m[2][k[2]] - m[1][k[2]] * m[2][k[1]]) -
                      m[0][k[1]] * (m[1][k[0]] * m[2][k[2]] - m[1][k[2]] * m[2][k[0]]) +
                      m[0][k[2]] * (m[1][k[0]] * m[2][k[1]] - m[1][k[1]] * m[2][k[0]]);
    plane[skip] = skip % 2 ? -det : det;
  }
  return Vector(plane[0], plane[1], plane[2], plane[3]);
}

float Side(const Vector& plane, const Vector& p) {
  return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w * p.w;
}

TEST_F(MeshShadowVolumeTest, ADirectionalLightsVolumeReachesPastTheBoxsFarSide) {
  CMeshModel cube;
  BuildCube(cube);
  // Lights the +x, +y and +z faces: a silhouette of six edges.
  const float light[4] = {1, 0.5f, 0.25f, 0};
  cube.BuildShadowVolume(light, nullptr);
  ASSERT_EQ(gRenderQueue.Count(), First + 4);
  const std::vector<Vector> quads = Element(0, 0);
  ASSERT_EQ(quads.size(), 24u);
  for (size_t i = 0; i < quads.size(); i += 4) {
    for (size_t k = i + 2; k < i + 4; ++k) {
      EXPECT_EQ(quads[k].x, -1);
      EXPECT_EQ(quads[k].y, -0.5f);
      EXPECT_EQ(quads[k].z, -0.25f);
      EXPECT_EQ(quads[k].w, 0) << "at infinity, away from the light";
    }
  }
  // The side planes bound the volume: the box's centre, points far behind its far side and a
  // point beside the shadow sit on the sides they belong.
  const Vector centre(0, 0, 0, 1);
  const Vector behind[] = {Vector(-3, -1.5f, -0.75f, 1), Vector(-200, -100, -50, 1),
                           Vector(-199.5f, -99.5f, -49.5f, 1)};
  const Vector beside(-200, -100, 50, 1);
  bool besideOutside = false;
  for (size_t i = 0; i < quads.size(); i += 4) {
    const Vector plane = PlaneThrough(quads[i], quads[i + 1], quads[i + 2]);
    const float inner = Side(plane, centre);
    ASSERT_NE(inner, 0);
    for (const Vector& p : behind) EXPECT_GT(Side(plane, p) * inner, 0) << i / 4 << " " << p.x;
    besideOutside = besideOutside || Side(plane, beside) * inner < 0;
  }
  EXPECT_TRUE(besideOutside);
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
  ASSERT_EQ(gRenderQueue.Count(), First + 4);
  EXPECT_EQ(gNRAEffects.Cursor(), 0);
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_NE(Pass(pass)->elements, nullptr);
    EXPECT_EQ(Pass(pass)->elements->count, 0);
    ASSERT_NE(Pass(pass)->elements->next, nullptr);
    EXPECT_EQ(Pass(pass)->elements->next->count, 0);
    ASSERT_NE(NearCap(pass)->elements, nullptr);
    EXPECT_EQ(NearCap(pass)->elements->count, 0);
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

// Looking down -z from (0, 0, 10) through a perspective view with the far plane at the given
// distance; depth and stencil cleared, and a floor at z = -5 from -40 to 40 on x and from -40 to
// the given top on y drawn into the depth buffer.
void MeshShadowVolumeTest::LookDownAtTheFloor(double farPlane, float floorTop) {
  glViewport(0, 0, kWidth, kHeight);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(-1, 1, -1, 1, 1, farPlane);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(0, 0, -10);
  glClearStencil(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LESS);
  glBegin(GL_QUADS);
  glVertex3f(-40, -40, -5);
  glVertex3f(40, -40, -5);
  glVertex3f(40, floorTop, -5);
  glVertex3f(-40, floorTop, -5);
  glEnd();
}

// The stencil value at a window pixel.
int StencilAt(int x, int y) {
  GLubyte value = 0;
  glReadPixels(x, y, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &value);
  return int(value);
}

TEST_F(MeshShadowVolumeTest, TheVolumeMarksTheShadowedFloorInTheStencilBuffer) {
  // The cube lit from above throws its shadow on the floor's middle. The volume reaches
  // infinity, which the perspective view shows.
  LookDownAtTheFloor(50, 40);
  CMeshModel cube;
  BuildCube(cube);
  const float light[4] = {0, 0, 10, 1};
  cube.BuildShadowVolume(light, nullptr);
  gRenderQueue.Flush(0);
  GLint bits = 0;
  glGetIntegerv(GL_STENCIL_BITS, &bits);
  ASSERT_GT(bits, 0);
  EXPECT_NE(StencilAt(kWidth / 2, kHeight / 2), 0) << "in the shadow";
  EXPECT_EQ(StencilAt(4, 4), 0) << "lit";
}

TEST_F(MeshShadowVolumeTest, ADirectionalLightsVolumeCoversTheFloorPastTheBoxsFarSideOnly) {
  // The far plane 18 away, the floor up to y = 0.3, the cube drawn too. The light comes from +x
  // and above: the shadow falls on the floor at x = -4 to -1, past the box's far side.
  LookDownAtTheFloor(18, 0.3f);
  CMeshModel cube;
  BuildCube(cube);
  glBegin(GL_TRIANGLES);
  for (int32_t index : cube.triangles) glVertex3fv(cube.vertices[size_t(index)].position);
  glEnd();

  const float light[4] = {1, 0, 2, 0};
  cube.BuildShadowVolume(light, nullptr);
  gRenderQueue.Flush(0);
  // A point of the plane z = -5 to its pixel.
  auto pixel = [](float x, float y) {
    return std::pair<int, int>(int((x / 15 + 1) / 2 * kWidth), int((y / 15 + 1) / 2 * kHeight));
  };
  const struct {
    float x, y;
    bool shadowed;
    const char* what;
  } cases[] = {
      {-3.5f, -0.5f, true, "the floor past the box's far side"},
      {-2.5f, 0.0f, true, "the floor next to the box"},
      {3.0f, 0.0f, false, "the floor on the light's side"},
      {-3.5f, -3.0f, false, "the floor beside the shadow"},
      {0.0f, 0.0f, false, "the box's own lit top"},
      {-3.0f, 0.6f, false, "the background, seen through the volume to past the far plane"},
  };
  for (const auto& c : cases) {
    const auto [px, py] = pixel(c.x, c.y);
    EXPECT_EQ(StencilAt(px, py) != 0, c.shadowed) << c.what;
  }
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
