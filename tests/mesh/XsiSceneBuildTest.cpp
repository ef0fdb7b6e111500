// What a read dotXSI scene builds for a skinned model: the numbering of vertices and triangles,
// the bind-pose vertex array, rigid weights, the hierarchy's kinds and weights, and the
// material list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "XsiTestScenes.h"
#include "mesh/HierarchyNode.h"
#include "mesh/MeshMaterial.h"
#include "mesh/xsi/XsiMesh.h"
#include "mesh/xsi/XsiNode.h"
#include "mesh/xsi/XsiScene.h"
#include "render/MeshVertex.h"

namespace {

using xsitest::Material;
using xsitest::Mesh;
using xsitest::ReadScene;
using xsitest::SceneText;
using xsitest::Srt;

// Positions of a mesh with one triangle per three positions.
std::string Triangles(int positions) {
  // Corners are numbered in sequence and no position is shared. Positions beyond the last full
  // three get no triangle, so 4 positions would give only "0, 1, 2, ".
  std::string text;
  for (int i = 0; i + 2 < positions; i += 3)
    text += std::to_string(i) + ", " + std::to_string(i + 1) + ", " + std::to_string(i + 2) + ", ";
  return text;
}

// The triangle count is positions / 3, which matches what Triangles writes. Text given as inside
// follows the mesh but stays within the model's braces, so a model passed there becomes a child.
std::string MeshModel(const std::string& name, int positions, const std::string& inside = "",
                      float x = 0) {
  return "SI_Model MDL-" + name + " { " + Srt(name, x, 0, 0) +
         Mesh(name, positions, Triangles(positions), positions / 3) + inside + " } ";
}

TEST(XsiSceneBuildTest, VerticesAndTrianglesAreNumberedInPreOrder) {
  // 6 positions in two triangles give 6 records; 4 positions need a square.
  const std::string square =
      "SI_Model MDL-first { " + Srt("first", 0, 0, 0) + Mesh("first", 4, "0, 1, 2, 0, 2, 3,", 2) +
      MeshModel("child", 3) + " } ";
  // The child sits inside the first model, so pre-order reaches it before the second model,
  // although both come after the first mesh.
  ReadScene read(SceneText(350, "SECONDS", 30, Material("m0", "a.pic"), 1,
                           square + MeshModel("second", 6)));
  const CXsiNode* first = read.scene.root.Find("MDL-first");
  const CXsiNode* child = read.scene.root.Find("MDL-child");
  const CXsiNode* second = read.scene.root.Find("MDL-second");
  ASSERT_TRUE(first && child && second);
  // The records run on from mesh to mesh: 4 for the square (0 to 3), 3 for the child (4 to 6) and
  // 6 for the second model (7 to 12), 13 in all.
  EXPECT_EQ(first->firstVertex, 0);
  EXPECT_EQ(child->firstVertex, 4);
  EXPECT_EQ(second->firstVertex, 7);
  EXPECT_EQ(first->firstTriangle, 0);
  EXPECT_EQ(child->firstTriangle, 2);
  EXPECT_EQ(second->firstTriangle, 3);
  std::vector<int32_t> triangles;
  ASSERT_EQ(read.scene.BuildTriangles(triangles), 5);
  // Each mesh's own indices are shifted by its firstVertex: the child's 0, 1, 2 become 4, 5, 6,
  // and the second model's 0 becomes 7.
  EXPECT_EQ(triangles, (std::vector<int32_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  std::vector<sMeshVertex> vertices;
  ASSERT_EQ(read.scene.BuildVertices(vertices), 13);
  // Rigid meshes outside version 300 keep the positions stored in the mesh.
  EXPECT_FLOAT_EQ(vertices[9].position[2], 1.0f);  // the second model's position 2
  EXPECT_FLOAT_EQ(vertices[9].position[3], 1.0f);
  // All three models carry a mesh, so the one node counted is the scene's root.
  EXPECT_EQ(read.scene.root.CountMeshlessNodes(), 1);
  EXPECT_EQ(read.scene.FindMesh("MSH-child"), child->mesh.get());
  EXPECT_EQ(read.scene.FindMesh("MSH-none"), nullptr);
}

TEST(XsiSceneBuildTest, RigidMeshesGetAWeightPerRecord) {
  ReadScene read(SceneText(350, "SECONDS", 30, Material("m0", "a.pic"), 1,
                           MeshModel("box", 3, "", 2)));
  const CXsiNode* box = read.scene.root.Find("MDL-box");
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(box->weights.size(), 3u);
  EXPECT_EQ(box->weights[2].vertexIndex, 2);
  // Position 1 has x 1 in the mesh and the model stands at x 2, so the weight holds 3. The
  // position is no longer in the mesh's own space.
  EXPECT_FLOAT_EQ(box->weights[1].position[0], 1 + 2.0f);  // moved by the global base pose
  EXPECT_FLOAT_EQ(box->weights[1].position[3], 1.0f);
  EXPECT_FLOAT_EQ(box->weights[1].normal[0], 2.0f);  // the normal with w 1, translation included
  EXPECT_FLOAT_EQ(box->weights[1].normal[1], 1.0f);
}

TEST(XsiSceneBuildTest, FullyWeightedVerticesEndAtTheirShapePositions) {
  // Two bones down a chain with turned and moved base poses share the mesh's positions.
  const std::string bones =
      "SI_Model MDL-hip { SI_Transform SRT-hip { 1, 1, 1, 0, 30, 0, 1, 2, 3, } "
      "SI_Transform BASEPOSE-hip { 1, 1, 1, 0, 30, 0, 1, 2, 3, } "
      "SI_Model MDL-knee { SI_Transform SRT-knee { 1, 1, 1, 20, 0, 0, 0, -1, 0, } "
      "SI_Transform BASEPOSE-knee { 1, 1, 1, 20, 0, 0, 0, -1, 0, } } } ";
  // The number after the two names counts the pairs of position and percent that follow. Position
  // 2 is split 60 to 40 between the bones, which sums to 100; the other listed positions belong
  // wholly to one bone.
  const std::string envelopes =
      "SI_EnvelopeList { 2, "
      "SI_Envelope { \"MDL-skin\", \"MDL-hip\", 4, 0, 100, 1, 100, 2, 60, 3, 100, } "
      "SI_Envelope { \"MDL-skin\", \"MDL-knee\", 2, 2, 40, 4, 100, } }";
  // The versions read the knee's base pose differently, as scene-space in 300 and as relative to
  // the hip in 350. Whichever holds, the weights and the built vertices must use the same pose, so
  // that it cancels out.
  for (int version : {300, 350}) {
    ReadScene read(SceneText(version, "SECONDS", 30, Material("m0", "a.pic"), 1,
                             bones + MeshModel("skin", 6) + envelopes));
    const CXsiMesh* mesh = read.scene.FindMesh("MSH-skin");
    ASSERT_NE(mesh, nullptr);
    std::vector<sMeshVertex> vertices;
    ASSERT_EQ(read.scene.BuildVertices(vertices), 6);
    for (size_t i = 0; i < vertices.size(); ++i) {
      // Envelopes and shapes count positions while the vertex array counts records, so each record
      // is traced back to its position before the two are compared.
      const int32_t source = mesh->sourcePositionIndex[i];
      const bool weighted = source < 5;  // position 5 is in no envelope
      for (int j = 0; j < 3; ++j) {
        // Shape positions take four floats each, hence the step of 4. A record of an enveloped
        // mesh that no weight reaches is a sum of nothing and stays at 0.
        const float expected = weighted ? mesh->shape.positions[size_t(source) * 4 + size_t(j)]
                                        : 0.0f;
        EXPECT_NEAR(vertices[i].position[j], expected, 1e-4) << version << " " << i;
      }
    }
    std::vector<sHierarchyNode> nodes;
    // The four nodes are the root, the hip, the knee and the skin, with the hip at index 1
    // directly after the root.
    ASSERT_EQ(read.scene.BuildHierarchy(nodes), 4);
    EXPECT_EQ(nodes[1].name, "MDL-hip");
    ASSERT_TRUE(nodes[1].boneData);
    EXPECT_EQ(nodes[1].boneData->weights.size(), 4u);
    // The weight's position is scaled as a whole, so its w carries the share: 60 percent for
    // position 2 gives 0.6.
    EXPECT_FLOAT_EQ(nodes[1].boneData->weights[2].position[3], 0.6f);
  }
}

TEST(XsiSceneBuildTest, HierarchyKindsFollowWeightsAndMeshes) {
  const std::string text = SceneText(
      350, "SECONDS", 30, Material("m0", "a.pic"), 1,
      "SI_Model MDL-bone { " + Srt("bone", 0, 1, 0) + " } " + MeshModel("skin", 3) +
          "SI_EnvelopeList { 1, SI_Envelope { \"MDL-skin\", \"MDL-bone\", 3, 0, 100, 1, 100, "
          "2, 100, } }");
  ReadScene read(text);
  std::vector<sHierarchyNode> nodes;
  ASSERT_EQ(read.scene.BuildHierarchy(nodes), 3);
  // The bone is a bone because an envelope gives it weights, and the skin is a subobject because
  // it has a mesh. The root has neither and stays a null node.
  const int32_t kinds[3] = {sHierarchyNode::KIND_NULL, sHierarchyNode::KIND_BONE,
                            sHierarchyNode::KIND_SUBOBJECT};
  const char* names[3] = {"Null-model", "MDL-bone", "MDL-skin"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(nodes[size_t(i)].kind, kinds[i]) << i;
    EXPECT_EQ(nodes[size_t(i)].name, names[i]);
    EXPECT_EQ(nodes[size_t(i)].index, i);
    // Both models lie directly below the root, which has index 0; the root itself has no parent
    // and takes -1.
    EXPECT_EQ(nodes[size_t(i)].parentIndex, i == 0 ? -1 : 0);
  }
  EXPECT_EQ(nodes[0].childCount, 2);
  // Elements 12 to 14 of the matrix hold the translation, so 13 is the bone's y of 1.
  EXPECT_FLOAT_EQ(nodes[1].restMatrix.m[13], 1.0f);
  ASSERT_TRUE(nodes[1].boneData);
  EXPECT_EQ(nodes[1].boneData->weights.size(), 3u);
  // An enveloped mesh gets no rigid weights of its own, so its node has no bone data either.
  EXPECT_EQ(nodes[2].boneData, nullptr);
}

// A mesh of three triangles over its own lists, with the library's textures.
std::string ListsModel(const std::vector<std::string>& materials) {
  // Each list repeats the one triangle 0, 1, 2, so the number of names passed in is also the
  // number of triangles, and triangleEnd can be read as a count of lists.
  std::string mesh = "SI_Mesh MSH-m { SI_Shape SHP-m { 1, \"ORDERED\", 3, \"POSITION\", "
                     "0,0,0, 1,0,0, 0,1,0, } ";
  for (const std::string& material : materials)
    mesh += "SI_TriangleList { 1, \"POSITION\", \"" + material + "\", 0, 1, 2, } ";
  return "SI_Model MDL-m { " + Srt("m", 0, 0, 0) + mesh + "} } ";
}

TEST(XsiSceneBuildTest, MaterialsMergeListsOfOneTextureAndTakeItsName) {
  const std::string library = Material("wall", "stone.pic") + Material("floor", "stone.pic") +
                              Material("skin_alpha", "skin.pic") + Material("bare", "");
  // The ends are running totals over the merged materials. In the last case wall and floor share
  // stone.pic and take two triangles, ending at 2; skin.pic adds one and ends at 3, although its
  // list stood between them. A texture keeps the place of its first list.
  const struct {
    std::vector<std::string> lists;
    std::vector<std::string> names;
    std::vector<int32_t> ends;
    std::vector<int32_t> shaderKinds;
  } cases[] = {
      {{"wall", "floor"}, {"stone.pic"}, {2}, {0}},
      {{"bare"}, {"dummy.pic"}, {1}, {0}},
      {{"skin_alpha"}, {"skin.pic"}, {1}, {2}},
      {{"wall", "skin_alpha", "floor"}, {"stone.pic", "skin.pic"}, {2, 3}, {0, 2}},
  };
  for (const auto& c : cases) {
    ReadScene read(SceneText(350, "SECONDS", 30, library, 4, ListsModel(c.lists)));
    CMeshMaterial* first = nullptr;
    ASSERT_EQ(read.scene.BuildMaterials(first), int32_t(c.names.size()));
    const CMeshMaterial* m = first;
    for (size_t i = 0; i < c.names.size(); ++i, m = m->next) {
      ASSERT_NE(m, nullptr);
      EXPECT_EQ(m->name, c.names[i]);
      EXPECT_EQ(m->triangleEnd, c.ends[i]);
      EXPECT_EQ(m->shaderKind, c.shaderKinds[i]);
    }
    // The walk must end exactly here: a longer chain would mean that lists of one texture were not
    // merged.
    EXPECT_EQ(m, nullptr);
    delete first;
  }
}

}  // namespace
