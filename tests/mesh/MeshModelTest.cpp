// The mesh model's own operations: named mount nodes and procedural bones, triangle grouping by
// sub-object, the skin tables built from the bones' weight entries, and validation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mesh/MeshMaterial.h"
#include "mesh/MeshModel.h"
#include "mesh/MeshModelFixtures.h"
#include "mesh/ProceduralBone.h"

namespace {

// Nodes are appended in pre-order, and childCount alone shapes the tree: a root with 5 children
// must be followed by those five.
void AddNode(CMeshModel& model, const char* nodeName, int32_t children = 0,
             int32_t nodeKind = sHierarchyNode::KIND_NULL) {
  model.nodes.emplace_back();
  model.nodes.back().name = nodeName;
  model.nodes.back().childCount = children;
  model.nodes.back().kind = nodeKind;
}

TEST(MeshModelTest, FreshModelHasNothing) {
  const CMeshModel model;
  EXPECT_EQ(model.kind, MESH_NOT_LOADED);
  // -1 stands for a name without a node, as index 0 is a real node.
  for (int32_t index : model.namedNodes) EXPECT_EQ(index, -1);
  for (const auto& bone : model.proceduralBones) EXPECT_EQ(bone, nullptr);
  EXPECT_FALSE(model.bounds.IsValid());
  EXPECT_FALSE(model.animatedBounds.IsValid());
  EXPECT_TRUE(model.lightmapName.empty());
}

TEST(MeshModelTest, NamedNodesGetMountSlotsBlendFlagsAndControllers) {
  CMeshModel model;
  AddNode(model, "root", 5);
  AddNode(model, "MDL-weap_mount_r");
  AddNode(model, "origin");
  AddNode(model, "frame_corner_2");
  AddNode(model, "Body", 0, sHierarchyNode::KIND_BONE);
  AddNode(model, "HEAD");
  // Switches the flag on everywhere, so that the nodes where resolving clears it stand out.
  for (sHierarchyNode& node : model.nodes) node.blendEnabled = 1;
  model.nodes[2].blendEnabled = 1;
  model.ResolveNamedNodes();

  // Slots in table order: weap_mount_r (1), head (7), origin (14), frame_corner_2 (16).
  ASSERT_EQ(model.mountMatrixBlock.size(), 4u);
  // The mount slots and, at the same position, the nodes that fill them. Node 1 is found although
  // its name has a prefix before weap_mount_r, and HEAD although its case differs.
  const int mounts[] = {1, 7, 14, 16};
  const int mountNodes[] = {1, 5, 2, 3};
  for (int i = 0; i < 4; ++i) {
    // Matrices are handed out in slot order, not node order: head is node 5 but takes matrix 1,
    // ahead of origin, node 2, with matrix 2. Slot and node share the pointer into the block, so
    // the block must not move afterwards without both being set again.
    EXPECT_EQ(model.mountMatrices[mounts[i]], &model.mountMatrixBlock[size_t(i)]) << i;
    const sHierarchyNode& node = model.nodes[size_t(mountNodes[i])];
    // These nodes were added as KIND_NULL; becoming a mount is what changes their kind.
    EXPECT_EQ(node.kind, sHierarchyNode::KIND_TRACKED_BONE) << node.name;
    EXPECT_EQ(node.attachedMatrix, model.mountMatrices[mounts[i]]) << node.name;
  }
  // Slots whose name has no node stay null.
  int slotsUsed = 0;
  for (Matrix* slot : model.mountMatrices) slotsUsed += slot != nullptr;
  EXPECT_EQ(slotsUsed, 4);
  EXPECT_EQ(model.nodes[4].kind, sHierarchyNode::KIND_BONE) << "Body is no mount";
  EXPECT_EQ(model.nodes[1].blendEnabled, 1);
  EXPECT_EQ(model.nodes[2].blendEnabled, 0) << "origin";
  EXPECT_EQ(model.nodes[3].blendEnabled, 0) << "a frame corner";
  EXPECT_EQ(model.nodes[5].blendEnabled, 1);

  // Named nodes are a table apart from the mounts: Body is in this one alone, while HEAD and
  // origin are in both.
  EXPECT_EQ(model.namedNodes[NODE_BODY], 4);
  EXPECT_EQ(model.namedNodes[NODE_HEAD], 5) << "names are found ignoring case";
  EXPECT_EQ(model.namedNodes[NODE_ORIGIN], 2);
  EXPECT_EQ(model.namedNodes[NODE_LEGS], -1);
  ASSERT_NE(model.proceduralBones[PROC_BODY], nullptr);
  EXPECT_STREQ(model.proceduralBones[PROC_BODY]->name, "ProcBody");
  ASSERT_NE(model.proceduralBones[PROC_HEAD], nullptr);
  // A controller exists only where its body part has a node.
  EXPECT_EQ(model.proceduralBones[PROC_LEGS], nullptr);
  EXPECT_EQ(model.proceduralBones[PROC_PLANT], nullptr);
  // Kept as a bare pointer to compare addresses, since a controller made anew would lose whatever
  // state the old one held.
  const CProceduralBone* body = model.proceduralBones[PROC_BODY].get();
  model.ResolveNamedNodes();
  EXPECT_EQ(model.proceduralBones[PROC_BODY].get(), body) << "resolving again keeps the controller";
  EXPECT_EQ(model.mountMatrixBlock.size(), 4u);

  // The parts are independent: legs get their controller without a body.
  CMeshModel bodiless;
  AddNode(bodiless, "root", 1);
  AddNode(bodiless, "Legs");
  bodiless.ResolveNamedNodes();
  EXPECT_EQ(bodiless.proceduralBones[PROC_BODY], nullptr);
  EXPECT_NE(bodiless.proceduralBones[PROC_LEGS], nullptr);
  EXPECT_EQ(bodiless.FindNode("legs"), 1);
  // The whole name has to match; a beginning of it does not.
  EXPECT_EQ(bodiless.FindNode("leg"), -1);
}

// Two sub-objects over vertices [0, 3) and [3, 6), their triangles interleaved.
void TwoSubObjects(CMeshModel& model, uint32_t modelKind) {
  model.kind = modelKind;
  AddNode(model, "root", 2);
  AddNode(model, "a", 0, sHierarchyNode::KIND_SUBOBJECT);
  AddNode(model, "b", 0, sHierarchyNode::KIND_SUBOBJECT);
  model.nodes[1].verticesLast = 3;
  model.nodes[2].verticesFirst = 3;
  model.nodes[2].verticesLast = 6;
  // Triangles 0 and 2 use the vertices of b, triangles 1 and 3 those of a.
  model.triangles = {3, 4, 5, 0, 1, 2, 4, 5, 3, 1, 2, 0};
}

TEST(MeshModelTest, TrianglesAreGroupedBySubObject) {
  CMeshModel model;
  TwoSubObjects(model, MESH_HIERARCHICAL);
  model.GroupTrianglesBySubObject();
  // First a's triangles 1 and 3, then b's 0 and 2, each group in its original order.
  EXPECT_EQ(model.groupedTriangles, (std::vector<int32_t>{0, 1, 2, 1, 2, 0, 3, 4, 5, 4, 5, 3}));
  // Half-open ranges counted in triangles, not indices; they address groupedTriangles. The root
  // has no vertices and so gets an empty range.
  const int32_t ranges[3][2] = {{0, 0}, {0, 2}, {2, 4}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(model.nodes[size_t(i)].trianglesFirst, ranges[i][0]) << i;
    EXPECT_EQ(model.nodes[size_t(i)].trianglesEnd, ranges[i][1]) << i;
  }

  // These two kinds keep their triangles in the given order, so the grouped list is a plain copy.
  for (uint32_t listKind : {MESH_OBJECT_LIST, MESH_OPTIMISED_LIST}) {
    CMeshModel list;
    TwoSubObjects(list, listKind);
    list.GroupTrianglesBySubObject();
    EXPECT_EQ(list.groupedTriangles, list.triangles) << listKind;
  }

  // Overlapping ranges from a file: the copy stops at the model's triangle count.
  CMeshModel overlapping;
  TwoSubObjects(overlapping, MESH_HIERARCHICAL);
  // Now b spans [0, 6) and claims all 4 triangles after a has taken 2. Copying all of them would
  // write 6 into room for 4, so b's range is cut to [2, 4).
  overlapping.nodes[2].verticesFirst = 0;
  overlapping.GroupTrianglesBySubObject();
  EXPECT_EQ(overlapping.groupedTriangles.size(), overlapping.triangles.size());
  EXPECT_EQ(overlapping.nodes[2].trianglesFirst, 2);
  EXPECT_EQ(overlapping.nodes[2].trianglesEnd, 4);
}

// The weight travels in position[3]. x serves as a mark to recognise the entry in the built
// tables, and extra is 9 so that the 0 expected in the normals' w shows it is not copied there.
sBoneWeight Weight(int32_t vertex, float weight, float x) {
  sBoneWeight w;
  w.vertex = vertex;
  w.position[0] = x;
  w.position[3] = weight;
  w.normal[1] = 1;
  w.extra = 9;
  return w;
}

TEST(MeshModelTest, SkinTablesFollowTheBonesInPreOrder) {
  CMeshModel model;
  model.name = "skin";
  model.vertices.resize(3);
  AddNode(model, "root", 3);
  AddNode(model, "a", 0, sHierarchyNode::KIND_BONE);
  AddNode(model, "mount", 0, sHierarchyNode::KIND_TRACKED_BONE);  // numbered, without data
  AddNode(model, "c", 0, sHierarchyNode::KIND_BONE);
  // The entries are listed by bone and out of vertex order, while the tables are by vertex. Vertex
  // 1 is shared by both bones, and vertex 3 does not exist among the 3 vertices, so it has to be
  // reported and left out.
  model.nodes[1].boneData.reset(new sBoneData{{Weight(1, 0.25f, 1), Weight(0, 1, 2)}});
  model.nodes[3].boneData.reset(new sBoneData{{Weight(1, 0.75f, 3), Weight(3, 1, 4)}});
  testing::internal::CaptureStderr();
  model.BuildSkinTables();
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_NE(printed.find("vertex 3"), std::string::npos) << printed;

  // The mount takes a matrix and a number too, which makes c bone 2 and not 1.
  EXPECT_EQ(model.boneMatrices.size(), 3u);
  EXPECT_EQ(model.influenceCount, 3);
  // Vertex 0 has one influence at 0, vertex 1 two from 1, and vertex 2 none, so its first index 3
  // equals the influence count.
  EXPECT_EQ(model.vertexFirstInfluence, (std::vector<int32_t>{0, 1, 3}));
  EXPECT_EQ(model.vertexInfluenceCount, (std::vector<int32_t>{1, 2, 0}));
  // Within a vertex the influences follow the bones: vertex 1 has a's (bone 0) before c's (bone
  // 2).
  EXPECT_EQ(model.influenceBones, (std::vector<int32_t>{0, 0, 2}));
  const float xs[] = {2, 1, 3};
  const float weights[] = {1, 0.25f, 0.75f};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(model.influencePositions[i].x, xs[i]) << i;
    EXPECT_EQ(model.influencePositions[i].w, weights[i]) << i;
    EXPECT_EQ(model.influenceNormals[i].y, 1) << i;
    EXPECT_EQ(model.influenceNormals[i].w, 0) << i;
  }
}

TEST(MeshModelTest, ValidateNamesTheTemplateOfAnUnsoundModel) {
  mesh_fixtures::CTestModelOwner owner("ferry_internal");
  // Builds a fresh model that passes, so that each case below fails through the one thing it
  // spoils. It captures the owner by reference, which therefore has to outlive the models.
  auto sound = [&]() {
    auto model = std::make_unique<CMeshModel>();
    model->SetOwner(&owner);
    model->name = "ferry";
    // The second vector sits on the limit: 5000 either way is accepted, and the case with 5001 is
    // not.
    model->vectors = {Vector(1, 2, 3, 1), Vector(-5000, 5000, 0, 1)};
    model->restVectors = model->vectors;
    model->vertices.resize(3);
    model->triangles = {0, 1, 2};
    // Wire indices refer to the 2 vectors, while triangle indices refer to the 3 vertices.
    model->wireIndices = {0, 1};
    return model;
  };
  testing::internal::CaptureStderr();
  EXPECT_TRUE(sound()->Validate());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  struct Case {
    const char* what;
    // Lambdas that capture nothing convert to this plain function pointer.
    void (*spoil)(CMeshModel&);
  };
  const Case cases[] = {
      {"triangle index equal to the vertex count", [](CMeshModel& m) { m.triangles[2] = 3; }},
      {"negative triangle index", [](CMeshModel& m) { m.triangles[0] = -1; }},
      {"coordinate of 5001", [](CMeshModel& m) { m.restVectors[0].y = 5001; }},
      {"wire index not below the vector count", [](CMeshModel& m) { m.wireIndices[1] = 2; }},
      {"negative wire index taken unsigned", [](CMeshModel& m) { m.wireIndices[0] = -1; }},
      {"10001 vectors", [](CMeshModel& m) { m.vectors.resize(10001, Vector(0, 0, 0, 1)); }},
  };
  for (const Case& c : cases) {
    std::unique_ptr<CMeshModel> model = sound();
    c.spoil(*model);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(model->Validate()) << c.what;
    const std::string printed = testing::internal::GetCapturedStderr();
    // Both the template name and the internal name come from the owner; only the mesh name is the
    // model's own.
    EXPECT_NE(printed.find("Possible Error Warning: Template ferry_internal (internal name: "
                           "ferry_internal, mesh name: ferry) may generate errors."),
              std::string::npos)
        << c.what << ": " << printed;
  }
}

TEST(MeshModelTest, EdgesFollowTheVertexArray) {
  CMeshModel model;
  model.vertices.resize(2);
  model.edges.resize(2);
  model.edges[0].vertexIndices[1] = 1;
  // With 2 vertices the valid indices are 0 and 1. An index past them becomes a null pointer, not
  // an address outside the array.
  model.edges[1].vertexIndices[0] = 2;  // past the vertices
  model.RebindEdgeVertices();
  EXPECT_EQ(model.edges[0].vertices[0], &model.vertices[0]);
  EXPECT_EQ(model.edges[0].vertices[1], &model.vertices[1]);
  EXPECT_EQ(model.edges[1].vertices[0], nullptr);
  model.vertices.resize(100);  // moves the array
  // Until this call the edges still hold addresses in the old array.
  model.RebindEdgeVertices();
  EXPECT_EQ(model.edges[0].vertices[1], &model.vertices[1]);
}

TEST(MeshModelTest, ShaderKindMaskAndClear) {
  CMeshModel model;
  model.materials = new CMeshMaterial("glass_alpha");
  model.materials->FindOrAppend("fire_add");
  model.materials->FindOrAppend("wall")->shaderKind = 35;  // taken modulo 32
  // The materials were linked to each other without going through the model, so the count is set
  // by hand.
  model.materialCount = 3;
  model.UpdateShaderKindMask();
  // Bit n stands for shader kind n. The names' suffixes give kind 2 for _alpha and 1 for _add, and
  // 35 % 32 gives 3, so the mask is 4 + 2 + 8 = 14.
  EXPECT_EQ(model.shaderKindMask, (1u << 2) | (1u << 1) | (1u << 3));
  model.kind = MESH_XSI_MODEL;
  model.triangles = {0, 1, 2};
  AddNode(model, "root");
  // The model has to end up as a fresh one does, with its kind, materials, nodes and triangles all
  // gone.
  model.Clear();
  EXPECT_EQ(model.kind, MESH_NOT_LOADED);
  EXPECT_EQ(model.materials, nullptr);
  EXPECT_EQ(model.NodeCount(), 0);
  EXPECT_EQ(model.TriangleCount(), 0);
}

}  // namespace
