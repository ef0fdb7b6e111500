// The light-map layout of mesh models: the size estimate, pairing and placement, the half-texel
// insets, re-welding with the bones' weights, and the statistics report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/Console.h"
#include "core/FileTestSupport.h"
#include "mesh/MeshMaterial.h"
#include "mesh/MeshModel.h"
#include "mesh/MeshModelFixtures.h"
#include "render/TextureManager.h"

namespace {

using mesh_fixtures::AddMaterial;

std::string Printed(const std::function<void()>& step) {
  testing::internal::CaptureStderr();
  step();
  if (gConsole) gConsole->SendCode(27);
  return testing::internal::GetCapturedStderr();
}

sMeshVertex At(float x, float y, float z = 0) {
  sMeshVertex v;
  v.position[0] = x;
  v.position[1] = y;
  v.position[2] = z;
  v.normal[2] = 1;
  v.lightmapUV[0] = -7;  // what a layout must replace
  v.lightmapUV[1] = -7;
  return v;
}

// The unit square as two triangles sharing the diagonal 0-2, four shared vertices.
void BuildSquare(CMeshModel& model) {
  model.name = "square";
  model.vertices = {At(0, 0), At(1, 0), At(1, 1), At(0, 1)};
  model.triangles = {0, 1, 2, 0, 2, 3};
  AddMaterial(model, "wall.tga", 2);
}

// Separate right triangles with legs of the given lengths, each of its own three vertices, at
// x offsets far apart so that no edge is shared.
void BuildTriangles(CMeshModel& model, const std::vector<float>& legs) {
  model.name = "bits";
  float x = 0;
  for (float leg : legs) {
    const int32_t first = model.VertexCount();
    model.vertices.push_back(At(x, 0));
    model.vertices.push_back(At(x + leg, 0));
    model.vertices.push_back(At(x, leg));
    model.triangles.insert(model.triangles.end(), {first, first + 1, first + 2});
    x += 10;
  }
  AddMaterial(model, "bits.tga", model.TriangleCount());
}

void ExpectUV(const sMeshVertex& v, float u, float w, const char* what) {
  EXPECT_NEAR(v.lightmapUV[0], u, 1e-6f) << what;
  EXPECT_NEAR(v.lightmapUV[1], w, 1e-6f) << what;
}

TEST(TriangleAreaTest, HeronsFormulaAndASliverThatRoundsBelowZero) {
  EXPECT_FLOAT_EQ(TriangleArea(3, 4, 5), 6);
  const float a[3] = {0, 0, 0}, b[3] = {3, 4, 0};
  EXPECT_FLOAT_EQ(EdgeLength(a, b), 5);
  // s (s - c) comes out just below zero for sides that barely fail to close.
  const float sliver = TriangleArea(1.0f, 1.0f, 2.0000002f);
  EXPECT_FALSE(std::isnan(sliver));
  EXPECT_EQ(sliver, 0.0f);
}

TEST(LightmapSizeTest, CountAndAreaChooseTheSideAMatrixScalesAndALimitClamps) {
  CMeshModel square;
  BuildSquare(square);
  square.ComputeLightmapSize(nullptr);
  EXPECT_EQ(square.lightmapSize, 8);
  // Scaled by 100 the area is 10,000: 2^(ceil(log2(3000) / 2) - 3) = 8 cells.
  Matrix scale{100, 0, 0, 0, 0, 100, 0, 0, 0, 0, 100, 0, 0, 0, 0, 1};
  square.ComputeLightmapSize(&scale);
  EXPECT_EQ(square.lightmapSize, 64);

  Matrix huge{1e6f, 0, 0, 0, 0, 1e6f, 0, 0, 0, 0, 1e6f, 0, 0, 0, 0, 1};
  const std::string printed = Printed([&] { square.ComputeLightmapSize(&huge); });
  EXPECT_EQ(square.lightmapSize, CMeshModel::kMaxLightmapSide);
  EXPECT_NE(printed.find("clamped to 2048"), std::string::npos) << printed;

  CMeshModel dark;
  BuildSquare(dark);
  dark.materials->fullbright = true;
  dark.ComputeLightmapSize(nullptr);
  EXPECT_EQ(dark.lightmapSize, 0);
}

TEST(BuildUVMapTest, AllFullbrightMaterialsGetNoLayoutAndKeepTheirVertices) {
  CMeshModel model;
  BuildSquare(model);
  model.materials->fullbright = true;
  model.BuildUVMap();
  EXPECT_EQ(model.VertexCount(), 4);
  EXPECT_EQ(model.lightmapSize, 0);
  for (const sMeshVertex& v : model.vertices) ExpectUV(v, -7, -7, "untouched");
}

TEST(BuildUVMapTest, AUnitSquareIsOnePairFillingTheGridWeldedBackToFourVertices) {
  CMeshModel model;
  BuildSquare(model);
  model.BuildUVMap();
  EXPECT_EQ(model.lightmapSize, 8);  // J = 1
  ASSERT_EQ(model.VertexCount(), 4) << "the shared diagonal welds again";
  const float o = 1.0f / 16;  // half a texel of the 8-texel map
  // The first triangle's corner opposite the diagonal at the grid's start, the diagonal's ends
  // at the far corners, the second triangle's opposite corner at the far end.
  const std::vector<int32_t> expectedTriangles = {0, 1, 2, 0, 2, 3};
  EXPECT_EQ(model.triangles, expectedTriangles);
  ExpectUV(model.vertices[1], o, o, "opposite corner of the first");
  ExpectUV(model.vertices[0], 1 - o, o, "diagonal end at (1, 0)");
  ExpectUV(model.vertices[2], o, 1 - o, "diagonal end at (0, 1)");
  ExpectUV(model.vertices[3], 1 - o, 1 - o, "opposite corner of the second");
}

TEST(BuildUVMapTest, ThreeUnrelatedTrianglesTakeTwoQuartersAndLeaveTheUpperHalf) {
  CMeshModel model;
  // Areas 0.5, 0.125 and 0.08: the two smallest go together, the largest alone.
  BuildTriangles(model, {1.0f, 0.5f, 0.4f});
  const std::string printed = Printed([&] { model.BuildUVMap(); });
  EXPECT_NE(printed.find("Building UV map for mesh:"), std::string::npos);
  EXPECT_EQ(model.lightmapSize, 16);  // J = 2, and 2 + 3 > 4: nothing doubles
  EXPECT_EQ(model.VertexCount(), 9) << "corners of their own are laid out in place";
  auto inside = [&](int32_t t, float u0, float v0, float side) {
    for (int c = 0; c < 3; ++c) {
      const sMeshVertex& v = model.vertices[size_t(model.triangles[size_t(3 * t + c)])];
      EXPECT_GE(v.lightmapUV[0], u0) << t;
      EXPECT_LE(v.lightmapUV[0], u0 + side) << t;
      EXPECT_GE(v.lightmapUV[1], v0) << t;
      EXPECT_LE(v.lightmapUV[1], v0 + side) << t;
    }
  };
  // The pair record (0.205) sorts before the single (0.5): quarters (0, 0) and (0.5, 0).
  inside(1, 0, 0, 0.5f);
  inside(2, 0, 0, 0.5f);
  inside(0, 0.5f, 0, 0.5f);
  const float o = 1.0f / 32;
  // Two unrelated triangles keep three half-texels between them along the block's diagonal:
  // the first's hypotenuse ends inset by 3 o, the second's far corner at the block's far end.
  const sMeshVertex* first = &model.vertices[size_t(model.triangles[6])];   // smallest: first
  const sMeshVertex* second = &model.vertices[size_t(model.triangles[3])];  // then the next
  ExpectUV(first[0], o, o, "first's right angle");
  ExpectUV(first[1], 0.5f - 3 * o, o, "first's hypotenuse end");
  ExpectUV(first[2], o, 0.5f - 3 * o, "first's other hypotenuse end");
  ExpectUV(second[0], 0.5f - o, 0.5f - o, "second's right angle at the far corner");
  ExpectUV(second[1], 3 * o, 0.5f - o, "second's first edge end");
  ExpectUV(second[2], 0.5f - o, 3 * o, "second's second edge end");
}

TEST(BuildUVMapTest, ASingleTrianglesHypotenuseStaysThreeHalfTexelsFromTheFarEdges) {
  CMeshModel model;
  BuildTriangles(model, {1.0f});
  model.BuildUVMap();
  ASSERT_EQ(model.lightmapSize, 8);
  const float o = 1.0f / 16;
  ExpectUV(model.vertices[0], o, o, "right angle");
  ExpectUV(model.vertices[1], 1 - 3 * o, o, "hypotenuse end on u");
  ExpectUV(model.vertices[2], o, 1 - 3 * o, "hypotenuse end on v");
}

class UVMapTemplateTest : public testing::Test {
 protected:
  mesh_fixtures::CTestModelOwner Template{"Wall"};
};

TEST_F(UVMapTemplateTest, ASecondCallChangesNothingAndCharacterOrUnlitTemplatesAreSkipped) {
  CMeshModel model;
  BuildSquare(model);
  model.SetOwner(&Template);
  model.BuildUVMap();
  const std::vector<sMeshVertex> vertices = model.vertices;
  const std::vector<int32_t> triangles = model.triangles;
  model.vertices[0].lightmapUV[0] = 0.25f;  // a second layout would put it back
  const std::string printed = Printed([&] { model.BuildUVMap(); });
  EXPECT_EQ(printed.find("Building UV map"), std::string::npos);
  EXPECT_EQ(model.vertices[0].lightmapUV[0], 0.25f);
  EXPECT_EQ(model.triangles, triangles);
  EXPECT_EQ(model.vertices.size(), vertices.size());

  for (int which = 0; which < 2; ++which) {
    // A character template, or one with "Disable_lightmaps" (MeshTemplateTest checks which).
    mesh_fixtures::CTestModelOwner skipped(which == 0 ? "Guard" : "Lamp");
    skipped.lightmaps = false;
    CMeshModel other;
    BuildSquare(other);
    other.SetOwner(&skipped);
    other.BuildUVMap();
    EXPECT_EQ(other.lightmapSize, 0) << which;
    EXPECT_FALSE(other.uvMapBuilt) << which;
    ExpectUV(other.vertices[0], -7, -7, "untouched");
  }
}

// A fan of two triangles around vertex 0 whose longest edges differ: both corners of vertex 0
// and of vertex 2 take different spots, so each splits in two. Two bones share the vertices.
TEST(BuildUVMapTest, BoneWeightsFollowTheReweldedVerticesAndStillSumToOne) {
  CMeshModel model;
  model.name = "fan";
  model.kind = MESH_XSI_MODEL;
  model.vertices = {At(0, 0), At(1, 0), At(0, 1), At(-1, 0)};
  model.triangles = {0, 1, 2, 0, 2, 3};
  AddMaterial(model, "skin.tga", 2);
  mesh_fixtures::AddNode(model, "root", sHierarchyNode::KIND_NULL, 2);
  const struct {
    const char* name;
    std::vector<std::pair<int32_t, float>> weights;
  } bones[] = {{"Body", {{0, 0.5f}, {2, 1.0f}}}, {"Legs", {{0, 0.5f}, {1, 1.0f}, {3, 1.0f}}}};
  for (const auto& b : bones) {
    sHierarchyNode& node = mesh_fixtures::AddNode(model, b.name, sHierarchyNode::KIND_BONE, 0);
    node.boneData = std::make_unique<sBoneData>();
    for (const auto& [vertex, weight] : b.weights) {
      sBoneWeight w;
      w.vertex = vertex;
      w.position[3] = weight;
      node.boneData->weights.push_back(w);
    }
  }
  model.BuildSkinTables();
  model.BuildUVMap();

  ASSERT_EQ(model.VertexCount(), 6) << "vertices 0 and 2 split in two";
  ASSERT_EQ(model.vertexInfluenceCount.size(), 6u);
  for (int32_t v = 0; v < 6; ++v) {
    float sum = 0;
    for (int32_t i = 0; i < model.vertexInfluenceCount[size_t(v)]; ++i)
      sum += model.influencePositions[size_t(model.vertexFirstInfluence[size_t(v)] + i)].w;
    EXPECT_NEAR(sum, 1.0f, 1e-6f) << "vertex " << v;
  }
  // Every new vertex made from the old vertex 0 is weighted by both bones.
  for (int32_t t : {0, 1}) {
    const int32_t centre = model.triangles[size_t(3 * t)];
    EXPECT_EQ(model.vertexInfluenceCount[size_t(centre)], 2) << "triangle " << t;
  }
  EXPECT_NE(model.triangles[0], model.triangles[3]);
  EXPECT_EQ(model.nodes[1].boneData->weights.size(), 4u);
  EXPECT_EQ(model.nodes[2].boneData->weights.size(), 4u);
}

TEST(BuildUVMapTest, AnUnlitCornerWeldsToTheLitOneAndTakesItsCoordinates) {
  CMeshModel model;
  BuildSquare(model);
  // The second triangle is dark: its corners rejoin the lit triangle's vertices.
  model.materials->triangleEnd = 1;
  AddMaterial(model, "glow.tga", 2)->fullbright = true;
  model.BuildUVMap();
  EXPECT_EQ(model.VertexCount(), 4);
  const std::vector<int32_t> expected = {0, 1, 2, 0, 2, 3};
  EXPECT_EQ(model.triangles, expected);
}

TEST(PrintStatisticsTest, AModelWithoutBonesAveragesZero) {
  CMeshModel model;
  BuildSquare(model);
  model.kind = MESH_OBJECT_LIST;
  const std::string printed = Printed([&] { model.PrintStatistics(); });
  for (const char* line : {"Vertices: 4", "Triangles: 2", "Textures: 1", "  wall.tga",
                           "It's an optimized mesh template", "Total subobjects: 0",
                           "Inflicting Bones: 0 with max 0, avg 0.0 influences per bone",
                           "Influences: 0 with max 0, avg 0.0 influences per vector"})
    EXPECT_NE(printed.find(line), std::string::npos) << line << "\n" << printed;
  EXPECT_EQ(printed.find("humanoid"), std::string::npos);
}

// The demo's humanoid, generated into a scratch data folder as the game's build makes it.
class HumanoidStatisticsTest : public filetest::ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    savedTextures = gTextureManager;
    gTextureManager = &textures;
    textures.Register("dummy.tga", 0);
    savedMode = gFileSystem.IsGameMode();
    gFileSystem.SetGameMode(false);
  }
  void TearDown() override {
    gFileSystem.SetGameMode(savedMode);
    gTextureManager = savedTextures;
    ScratchTest::TearDown();
  }
  mesh_fixtures::CTestSceneCache scenes;
  CTextureManager textures;
  CTextureManager* savedTextures = nullptr;
  bool savedMode = true;
};

TEST_F(HumanoidStatisticsTest, TheDemoHumanoidIsANiceSkinnedHumanoid) {
  const char* generator = std::getenv("DUNVARROW_XSI");
  ASSERT_NE(generator, nullptr) << "the tests' environment names the dotXSI generator";
  ASSERT_EQ(std::system((std::string(generator) + " '" + Data() + "' > /dev/null").c_str()), 0);
  CMeshModel model;
  testing::internal::CaptureStdout();
  Printed([&] { model.LoadCached((Data() + "\\templates\\characters\\humanoid.xsi").c_str()); });
  testing::internal::GetCapturedStdout();
  const std::string printed = Printed([&] { model.PrintStatistics(); });
  EXPECT_NE(printed.find("It's an XSI mesh"), std::string::npos) << printed;
  EXPECT_NE(printed.find("It is probably a nice humanoid!"), std::string::npos) << printed;

  int32_t bones = 0, influences = 0, mostPerBone = 0;
  for (const sHierarchyNode& node : model.nodes) {
    if (node.kind != sHierarchyNode::KIND_BONE) continue;
    ++bones;
    const int32_t count = node.boneData ? int32_t(node.boneData->weights.size()) : 0;
    influences += count;
    mostPerBone = std::max(mostPerBone, count);
  }
  ASSERT_GT(bones, 0);
  ASSERT_GT(influences, 0);
  char line[160];
  std::snprintf(line, sizeof line, "Inflicting Bones: %d with max %d, avg %.1f influences per bone",
                bones, mostPerBone, double(influences) / bones);
  EXPECT_NE(printed.find(line), std::string::npos) << line << "\n" << printed;
  std::vector<int32_t> perVertex(model.vertices.size(), 0);
  for (const sHierarchyNode& node : model.nodes)
    if (node.kind == sHierarchyNode::KIND_BONE && node.boneData)
      for (const sBoneWeight& w : node.boneData->weights) ++perVertex[size_t(w.vertex)];
  const int32_t mostPerVertex = *std::max_element(perVertex.begin(), perVertex.end());
  std::snprintf(line, sizeof line, "Influences: %d with max %d, avg %.1f influences per vector",
                influences, mostPerVertex, double(influences) / model.VertexCount());
  EXPECT_NE(printed.find(line), std::string::npos) << line << "\n" << printed;
}

}  // namespace
