// The mesh model's ray and segment tests, its shared edges and its weight check.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "mesh/MeshMaterial.h"
#include "mesh/MeshModel.h"
#include "mesh/MeshModelFixtures.h"
#include "render/Image.h"
#include "render/TextureManager.h"

namespace {

// Appends one vertex and no triangle, so a vertex's index is the order of the calls. Fields not
// named here keep sMeshVertex's defaults.
void AddCorner(CMeshModel& model, float x, float y, float z, float u = 0, float v = 0) {
  sMeshVertex vertex;
  vertex.position[0] = x;
  vertex.position[1] = y;
  vertex.position[2] = z;
  vertex.uv[0] = u;
  vertex.uv[1] = v;
  model.vertices.push_back(vertex);
}

// Triangle i lies in the plane z = i, over the unit corner (0, 0) (1, 0) (0, 1).
void Stack(CMeshModel& model, int count) {
  // The indices count from 0, so the model must have no vertices before the call. Triangle 2, for
  // example, takes vertices 6, 7 and 8 and lies at z = 2.
  for (int i = 0; i < count; ++i) {
    AddCorner(model, 0, 0, float(i));
    AddCorner(model, 1, 0, float(i));
    AddCorner(model, 0, 1, float(i));
    model.triangles.insert(model.triangles.end(), {3 * i, 3 * i + 1, 3 * i + 2});
  }
  // Both boxes are filled from the finished vertices. A test that moves a vertex afterwards has to
  // compute them again, as the excluded-triangle test below does.
  model.ComputeBounds(nullptr, model.bounds);
  model.animatedBounds = model.bounds;
}

// The model holds the head of a linked list, which the first call creates and later calls extend
// by name. triangleEnd is exclusive and counts from the model's first triangle, not from the
// previous material, so ends must be given in ascending order: 10 then 20 means [0, 10) and [10,
// 20).
CMeshMaterial* Append(CMeshModel& model, const char* name, int32_t triangleEnd) {
  CMeshMaterial* material = model.materials ? model.materials->FindOrAppend(name)
                                            : (model.materials = new CMeshMaterial(name));
  material->triangleEnd = triangleEnd;
  return material;
}

TEST(MeshModelRaysTest, SegmentsEndBeforeTheirEndAndStartAfterTheirStart) {
  CMeshModel model;
  Stack(model, 1);
  float t = 0;
  const Vector above(0.25f, 0.25f, 1, 1);
  // The second argument's w tells its meaning: 1 makes it the segment's end point, 0 a direction.
  // From z = 1 to z = 0 the plane is met at t = 1, which for a segment no longer counts; the ray
  // on the next check reaches the same t = 1 and does hit.
  EXPECT_FALSE(model.IntersectTriangle(above, Vector(0.25f, 0.25f, 0, 1), 0, t))
      << "a segment ending exactly on the triangle";
  ASSERT_TRUE(model.IntersectTriangle(above, Vector(0, 0, -1, 0), 0, t)) << "the ray through it";
  EXPECT_FLOAT_EQ(t, 1);
  EXPECT_TRUE(model.IntersectTriangle(above, Vector(0.25f, 0.25f, -1, 1), 0, t));
  // The segment runs from z = 1 to z = -1, so z = 0 lies half way along its length of 2.
  EXPECT_FLOAT_EQ(t, 0.5f);
  // t in units of the direction, which is not normalised.
  ASSERT_TRUE(model.IntersectTriangle(above, Vector(0, 0, -4, 0), 0, t));
  EXPECT_FLOAT_EQ(t, 0.25f);
  // A hit at t 0.0001 or less is the start lying on the triangle.
  EXPECT_FALSE(model.IntersectTriangle(Vector(0.25f, 0.25f, 0, 1), Vector(0, 0, -1, 0), 0, t));
  // With a unit direction t equals the height: 0.00005 is under the limit, and the 0.0002 of the
  // next check is over it.
  EXPECT_FALSE(model.IntersectTriangle(Vector(0.25f, 0.25f, 0.00005f, 1), Vector(0, 0, -1, 0), 0, t));
  EXPECT_TRUE(model.IntersectTriangle(Vector(0.25f, 0.25f, 0.0002f, 1), Vector(0, 0, -1, 0), 0, t));
  // Both faces are hit; a ray beside the triangle or along its plane is not.
  EXPECT_TRUE(model.IntersectTriangle(Vector(0.25f, 0.25f, -1, 1), Vector(0, 0, 1, 0), 0, t));
  // The slanted side is x + y = 1, and 0.9 + 0.9 = 1.8 lies beyond it, although x and y are both
  // inside the triangle's box.
  EXPECT_FALSE(model.IntersectTriangle(Vector(0.9f, 0.9f, 1, 1), Vector(0, 0, -1, 0), 0, t));
  // Start and direction both lie in z = 0, so the ray has no single crossing with the plane even
  // though it runs over the triangle.
  EXPECT_FALSE(model.IntersectTriangle(Vector(-1, 0.25f, 0, 1), Vector(1, 0, 0, 0), 0, t));
}

TEST(MeshModelRaysTest, MaterialsCoverTheirTriangleRanges) {
  CMeshModel model;
  CMeshMaterial* first = Append(model, "first", 10);
  first->textureSlot = 4;
  CMeshMaterial* second = Append(model, "second", 20);
  second->textureSlot = 6;
  // Triangles 9 and 10 sit on either side of the first material's exclusive end.
  EXPECT_EQ(model.FindTriangleMaterial(9), first);
  EXPECT_EQ(model.FindTriangleMaterial(10), second);
  EXPECT_EQ(model.GetTriangleTexture(19), 6);
  EXPECT_EQ(model.FindTriangleMaterial(20), nullptr);
  // A triangle past the last range has no material, and its texture slot is reported as 0.
  EXPECT_EQ(model.GetTriangleTexture(20), 0);

  CMeshModel one;
  Stack(one, 1);
  // The same ray hits this triangle in the test above, where the model has no materials, so the
  // miss can come only from the disabled material.
  Append(one, "off", 1)->enabled = false;
  float t = 0;
  EXPECT_FALSE(one.IntersectTriangle(Vector(0.25f, 0.25f, 1, 1), Vector(0, 0, -1, 0), 0, t))
      << "a disabled material is never hit";
}

// An alpha-tested triangle over a 2 by 1 texture: column 0 transparent, column 1 opaque. Every
// corner has the same texture coordinates, so the hit's coordinates are those.
class TexelTest : public testing::Test {
 protected:
  // The model finds its texture through the global manager, so the fixture puts its own there for
  // the length of a test. leaf.tga is registered second, after the dummy, since slot 0 is also
  // what GetTriangleTexture answers for no material.
  void SetUp() override {
    Saved = gTextureManager;
    gTextureManager = &Manager;
    Manager.Register("dummy.tga", TEXTURE_SYSTEM);
    Slot = Manager.Register("leaf.tga", 0);
    // Two texels of four bytes; the fourth byte is the alpha, 0 in the first and 255 in the
    // second.
    const uint8_t pixels[8] = {10, 10, 10, 0, 10, 10, 10, 255};
    CImage* image = new CImage;
    image->CreateFromMemory(pixels, 2, 1, 32);
    ASSERT_EQ(Manager.Slots[size_t(Slot)].AttachImage(image), 1);
    Stack(Model, 1);
    Material = Append(Model, "leaf.tga", 1);
    Material->textureSlot = Slot;
    Material->alphaTest = true;
  }
  // Googletest runs this even when an assertion in SetUp failed, so the global does not keep
  // pointing at a destroyed fixture.
  void TearDown() override { gTextureManager = Saved; }

  // Gives the three corners the same u, so the interpolated coordinate is u wherever the ray
  // lands. The ray itself is one that hits the triangle, which leaves the texel to decide the
  // answer.
  bool HitWith(float u) {
    for (sMeshVertex& v : Model.vertices) {
      v.uv[0] = u;
      v.uv[1] = 0;
    }
    float t = 0;
    return Model.IntersectTriangle(Vector(0.25f, 0.25f, 1, 1), Vector(0, 0, -1, 0), 0, t);
  }

  CTextureManager Manager;
  CTextureManager* Saved = nullptr;
  CMeshModel Model;
  CMeshMaterial* Material = nullptr;
  int Slot = 0;
};

TEST_F(TexelTest, TransparentTexelsLetTheRayThrough) {
  // The column is the fraction of u times the width of 2: 0.25 gives 0.5, column 0, and 0.75 gives
  // 1.5, column 1.
  EXPECT_FALSE(HitWith(0.25f));
  EXPECT_TRUE(HitWith(0.75f));
  EXPECT_TRUE(HitWith(-0.25f)) << "-0.25 wraps to 0.75";
  EXPECT_TRUE(HitWith(1.75f)) << "1.75 wraps to 0.75";
  // Just below 0 wraps to a float that rounds to 1: the column stays inside the image.
  EXPECT_TRUE(HitWith(-1e-9f));
  Material->alphaTest = false;
  EXPECT_TRUE(HitWith(0.25f)) << "a plain material ignores the texture";
  // alphaTest is still off here, so shader kind 2 is enough by itself to bring the texel into the
  // test.
  Material->shaderKind = 2;
  EXPECT_FALSE(HitWith(0.25f)) << "a blended material tests the texel";
  // Changes the recorded depth and leaves the pixels alone. The fixture's image stays altered, so
  // this check comes last.
  Manager.Slots[size_t(Slot)].Image->BitsPerPixel = 24;
  EXPECT_TRUE(HitWith(0.25f)) << "without alpha every hit stands";
}

TEST(MeshModelRaysTest, SegmentTestsHonourTheExcludedTriangleOverTheLastHit) {
  CMeshModel model;
  Stack(model, 6);
  // Move triangle 5 aside, so a segment at x = 5 crosses it alone.
  for (int c = 0; c < 3; ++c) model.vertices[size_t(15 + c)].position[0] += 5;
  model.ComputeBounds(nullptr, model.bounds);
  model.animatedBounds = model.bounds;
  // Triangle 5 now spans x from 5 to 6, and (0.25, 0.25) from its corner is inside it. The other
  // five end at x = 1.
  const Vector start(5.25f, 0.25f, 10, 1), end(5.25f, 0.25f, -10, 1);
  ASSERT_TRUE(model.IntersectsSegment(start, end, nullptr, 0, false));  // 5 is now the last hit
  // The remembered triangle is a shortcut tried on later calls, so the exclusion has to hold there
  // as well as in the full search. Without that, this segment would still report triangle 5.
  EXPECT_FALSE(model.IntersectsSegment(start, end, &model, 5, true));
  // Another model's exclusion does not stop the remembered triangle.
  CMeshModel other;
  // An exclusion is a model together with an index; index 5 of another model says nothing about
  // this one.
  EXPECT_TRUE(model.IntersectsSegment(start, end, &other, 5, true));
  // A segment crossing the other triangles still hits with 5 excluded.
  EXPECT_TRUE(model.IntersectsSegment(Vector(0.25f, 0.25f, 10, 1), Vector(0.25f, 0.25f, -10, 1),
                                      &model, 5, true));
  // At this x and y the highest triangle is 4, at z = 4, so a segment that stops at z = 9 ends
  // above them all.
  EXPECT_FALSE(model.IntersectsSegment(Vector(0.25f, 0.25f, 10, 1), Vector(0.25f, 0.25f, 9, 1),
                                       nullptr, 0, false));
  EXPECT_FALSE(model.IntersectsSegment(Vector(500, 500, 10, 1), Vector(500, 500, -10, 1),
                                       nullptr, 0, false))
      << "far from the box";
}

TEST(MeshModelRaysTest, NearestHitsAndTheirPlanes) {
  CMeshModel model;
  Stack(model, 4);
  model.nodes.resize(2);
  model.nodes[1].trianglesFirst = 1;
  // A node's triangles are the half-open range [1, 3).
  model.nodes[1].trianglesEnd = 3;
  const Vector start(0.25f, 0.25f, 10, 1), down(0, 0, -1, 0);
  float t = 0;
  ASSERT_TRUE(model.RayNearest(start, down, t));
  // From z = 10 the triangles 0 to 3 lie at t = 10, 9, 8 and 7, so the first one found is not the
  // nearest.
  EXPECT_FLOAT_EQ(t, 7) << "triangle 3, at z = 3";
  Vector plane;
  ASSERT_TRUE(model.RayNearestWithPlane(start, down, t, plane));
  EXPECT_FLOAT_EQ(plane.z, 1);
  // The plane is normal · p + w = 0: with the normal (0, 0, 1), a point at z = 3 needs w = -3.
  EXPECT_FLOAT_EQ(plane.w, -3);
  ASSERT_TRUE(model.RayNearestInNode(1, start, down, t));
  EXPECT_FLOAT_EQ(t, 8) << "the node's triangles are 1 and 2";
  // Node 0 has no triangle range of its own. Setting t to 0 first shows that a miss writes it too,
  // leaving FLT_MAX.
  t = 0;
  EXPECT_FALSE(model.RayNearestInNode(0, start, down, t));
  EXPECT_EQ(t, FLT_MAX);
  EXPECT_FALSE(model.RayNearest(start, Vector(0, 0, 1, 0), t));
}

TEST(MeshModelRaysTest, PreparedTrianglesAreHitFromTheFrontOnly) {
  CMeshModel model;
  float t = 0;
  const Vector above(0.25f, 0.25f, 1, 1), down(0, 0, -1, 0);
  // The test needs a prepared buffer; while it is empty the answer is a miss, whatever the ray.
  EXPECT_FALSE(model.IntersectPreparedTriangle(above, down, down, 0, t)) << "no buffer";
  // The corner (0, 0, 0) and the sides to (1, 0, 0) and (0, 1, 0): its front faces +z.
  model.lightingBuffer = {0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0};
  // The cross product of the sides (1, 0, 0) and (0, 1, 0) is (0, 0, 1), so a ray coming down from
  // z = 1 meets the front.
  ASSERT_TRUE(model.IntersectPreparedTriangle(above, down, down, 0, t));
  EXPECT_FLOAT_EQ(t, 1);
  EXPECT_FALSE(model.IntersectPreparedTriangle(Vector(0.25f, 0.25f, -1, 1), Vector(0, 0, 1, 0),
                                               down, 0, t))
      << "the back face";
  model.FreeLightingBuffer();
  EXPECT_TRUE(model.lightingBuffer.empty());
}

TEST(MeshModelRaysTest, SortedCopyAscendsByMeanHeight) {
  CMeshModel model;
  const float heights[] = {3, -1, 7, 0};
  // The corners at y - 1, y and y + 1 have the mean y, so the triangles' heights are exactly 3,
  // -1, 7 and 0.
  for (float y : heights) {
    AddCorner(model, 0, y - 1, 0);
    AddCorner(model, 1, y, 0);
    AddCorner(model, 0, y + 1, 0);
  }
  model.triangles = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  // Stale contents of the wrong length, which the sort has to replace and not extend.
  model.sortedTriangles = {1, 2, 3};
  model.SortTrianglesByHeight();
  // Ascending heights -1, 0, 3, 7 belong to triangles 1, 3, 0, 2; whole triangles move, with their
  // corner order kept.
  EXPECT_EQ(model.sortedTriangles, (std::vector<int32_t>{3, 4, 5, 9, 10, 11, 0, 1, 2, 6, 7, 8}));
  EXPECT_EQ(model.triangles[0], 0) << "the triangles themselves stay";
}

// ---------------------------------------------------------------------------------------------
// Shared edges

TEST(MeshModelEdgesTest, TrianglesMeetingAlongASideShareOneEdge) {
  // BuildEdges compares the places of the corners, not their indices, and joins a side to an edge
  // that runs the opposite way. The expected edge numbers below depend on the order of the corners
  // and triangles given here.
  CMeshModel model;
  AddCorner(model, 0, 0, 0);
  AddCorner(model, 1, 0, 0);
  AddCorner(model, 0, 1, 0);
  AddCorner(model, 1, 1, 0);
  AddCorner(model, 0.5f, 0.5f, 1);
  // Across a texture seam: the same places as 2 and 1 in other vertex records.
  AddCorner(model, 0, 1, 0, 0.5f, 0.5f);
  AddCorner(model, 1, 0, 0, 0.5f, 0.5f);
  model.triangles = {0, 1, 2,   // sides 0-1, 1-2, 2-0
                     2, 1, 3,   // 2-1 runs the other way along 1-2
                     5, 6, 4,   // the seam's 2-1 again: a third triangle on that edge
                     1, 2, 4};  // 1-2 in the same direction is another edge
  model.BuildEdges();
  // Three edge slots for each of the 4 triangles, and one word per triangle.
  ASSERT_EQ(model.triangleEdgeSlots.size(), 12u);
  ASSERT_EQ(model.triangleWords.size(), 4u);
  // 3, then 1-3 and 3-2, then 6-4 and 4-5, then 1-2 again (its 2-4 and 4-1 meet 4-5 and 6-4).
  ASSERT_EQ(model.edges.size(), 8u);
  const sMeshEdge& shared = model.edges[1];
  EXPECT_EQ(shared.vertexIndices[0], 1);
  EXPECT_EQ(shared.vertexIndices[1], 2);
  EXPECT_EQ(shared.triangles[0], 0);
  EXPECT_EQ(shared.triangles[1], 1) << "the third triangle is not recorded";
  // The edge keeps pointers into the vertex array beside its indices, so they hold only while that
  // array stays where it is.
  EXPECT_EQ(shared.vertices[0], &model.vertices[1]);
  // Edge 3 is side 1-3, which belongs to triangle 1 alone; -1 marks the empty second place.
  EXPECT_EQ(model.edges[3].triangles[1], -1);
  EXPECT_EQ(model.edges[7].vertexIndices[0], 1) << "the same direction makes a new edge";
  EXPECT_EQ(model.edges[7].triangles[0], 3);
  EXPECT_EQ(model.edges[5].triangles[1], 3) << "the seam triangle's side 6-4 meets 4-1";
  EXPECT_EQ(model.edges[6].triangles[1], 3);

  // With no triangles a rebuild would leave 0 edges, so the 8 still there show that the call did
  // nothing.
  model.triangles.clear();
  model.BuildEdges();
  EXPECT_EQ(model.edges.size(), 8u) << "an existing list stays";
}

// ---------------------------------------------------------------------------------------------
// Weights

TEST(MeshModelWeightsTest, WeightsThatDoNotSumToOneAreRescaled) {
  // Declared before the model, so that the owner the model points to is destroyed after it.
  mesh_fixtures::CTestModelOwner owner("guard_template");
  CMeshModel model;
  model.SetOwner(&owner);
  // First influence and count by vertex. Vertex 0 sums 0.5 + 0.6 = 1.1, vertex 1 sums 0.4 + 0.6005
  // = 1.0005, vertex 2 has a single weight of 0, and vertex 3 has no influence, its first index
  // being one past the last.
  model.vertexFirstInfluence = {0, 2, 4, 5};
  model.vertexInfluenceCount = {2, 2, 1, 0};
  model.influencePositions = {Vector(0, 0, 0, 0.5f), Vector(0, 0, 0, 0.6f),
                              Vector(0, 0, 0, 0.4f), Vector(0, 0, 0, 0.6005f),
                              Vector(0, 0, 0, 0)};
  testing::internal::CaptureStderr();
  model.FixWeights();
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_NE(printed.find("invalid weight @ 0: 1.100000"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("invalid weight @ 1"), std::string::npos) << "within 0.001 of 1";
  EXPECT_NE(printed.find("invalid weight @ 2: 0.000000"), std::string::npos) << printed;
  EXPECT_NE(printed.find("invalid weight @ 3: 0.000000"), std::string::npos) << "no influences";
  // The count covers the vertices reported, 0, 2 and 3, including the two whose sum of 0 cannot be
  // rescaled.
  EXPECT_NE(printed.find("FiXXed: 3 INVALID WEIGHTS in " + owner.GetOwnerFileName()),
            std::string::npos)
      << printed;
  EXPECT_FLOAT_EQ(model.influencePositions[0].w + model.influencePositions[1].w, 1);
  // Each weight is divided by the vertex's sum, which keeps their proportion: 0.5 / 1.1 is about
  // 0.4545.
  EXPECT_FLOAT_EQ(model.influencePositions[0].w, 0.5f / 1.1f);
  EXPECT_EQ(model.influencePositions[3].w, 0.6005f);
  // Dividing by a sum of 0 would give NaN.
  EXPECT_EQ(model.influencePositions[4].w, 0) << "weights summing to 0 stay";
}

}  // namespace
