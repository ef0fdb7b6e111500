// The mesh model's triangle queries and texture hooks.
#include <gtest/gtest.h>

#include <vector>

#include "mesh/MeshMaterial.h"
#include "mesh/MeshModel.h"
#include "render/Image.h"
#include "render/TextureManager.h"
#include "render/VertexData.h"

namespace {

// Triangles over vertices placed at the given x, y, z.
void Triangles(CMeshModel& model, const std::vector<std::vector<float>>& corners,
               const std::vector<int32_t>& indices) {
  // Vertices are appended, while the indices replace the old ones. Each corner needs at least
  // three numbers, as they are read without a check. Indices aren't checked either, which lets a
  // test pass one that has no vertex.
  for (const std::vector<float>& c : corners) {
    sMeshVertex v;
    for (int i = 0; i < 3; ++i) v.position[i] = c[size_t(i)];
    model.vertices.push_back(v);
  }
  model.triangles = indices;
}

// Each material covers the triangles from the previous one's triangleEnd up to, but not including,
// its own. So 9 belongs to the first, 10 and 19 to the second, and 20 to none, which answers 0.
TEST(MeshModelQueriesTest, ObstacleComesFromTheMaterialCoveringTheTriangle) {
  CMeshModel model;
  model.materials = new CMeshMaterial("first");
  model.materials->triangleEnd = 10;
  model.materials->obstacle = 3;
  CMeshMaterial* second = model.materials->FindOrAppend("second");
  second->triangleEnd = 20;
  second->obstacle = 5;
  EXPECT_EQ(model.GetTriangleObstacle(9), 3);
  EXPECT_EQ(model.GetTriangleObstacle(10), 5);
  EXPECT_EQ(model.GetTriangleObstacle(19), 5);
  EXPECT_EQ(model.GetTriangleObstacle(20), 0);
}

TEST(MeshModelQueriesTest, NormalsDistancesAndPlanes) {
  CMeshModel model;
  Triangles(model, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 2, 2}, {5, 3, 3}},
            {0, 1, 2, 3, 3, 4, 0, 1, 7});
  // With null the positions come from the vertex records. Triangle 0 has sides (1, 0, 0) and (0,
  // 1, 0), whose cross product is (0, 0, 1). Triangle 1 uses vertex 3 twice, so it has no area and
  // gets a zero normal.
  model.ComputeTriangleNormals(nullptr);
  ASSERT_EQ(model.triangleNormals.size(), 3u);
  EXPECT_EQ(model.triangleNormals[0].z, 1);
  EXPECT_EQ(model.triangleNormals[1].length(), 0);
  EXPECT_EQ(model.triangleNormals[2].length(), 0) << "a corner outside the vertices";

  const float point[4] = {0, 0, 4, 1};
  model.ComputeTriangleDistances(point);
  EXPECT_EQ(model.triangleDistances[0], 4);
  // A direction ignores where the triangles are: move them and nothing changes.
  for (sMeshVertex& v : model.vertices) v.position[2] += 100;
  // The fourth number picks the mode: 1 is a point, 0 a direction. The triangle now lies at z =
  // 100, so a point would give 4 - 100 = -96, while the direction still gives 4.
  const float direction[4] = {0, 0, 4, 0};
  model.ComputeTriangleDistances(direction);
  EXPECT_EQ(model.triangleDistances[0], 4);

  // The vertex data's positions win over the records when it has them.
  CVertexData data;
  data.Allocate(5, VERTEX_POSITIONS);
  // The second and third corners are swapped against the records. That reverses the winding, and
  // the normal turns to -z.
  const float flipped[5][4] = {{0, 0, 0, 1}, {0, 1, 0, 1}, {1, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}};
  for (const float* p : flipped) data.AddPosition(p);
  model.ComputeTriangleNormals(&data);
  EXPECT_EQ(model.triangleNormals[0].z, -1);

  Vector plane;
  // The plane is worked out from the records, not from the flipped normals just stored: z is 1,
  // and w is minus the distance to the moved triangle, -100.
  ASSERT_TRUE(model.GetTrianglePlane(0, plane));
  EXPECT_FLOAT_EQ(plane.z, 1);
  EXPECT_FLOAT_EQ(plane.w, -100);
  ASSERT_TRUE(model.GetTrianglePlane(1, plane));
  EXPECT_EQ(plane.x, 1);
  EXPECT_EQ(plane.y, 0);
  EXPECT_EQ(plane.w, -5) << "two equal corners: (1, 0, 0, -c0.x)";
  // Triangle 2 has the corner index 7 with only five vertices. Triangle 3 lies past the nine
  // indices, which make triangles 0 to 2.
  EXPECT_FALSE(model.GetTrianglePlane(2, plane));
  EXPECT_FALSE(model.GetTrianglePlane(3, plane));

  float corners[9] = {};
  ASSERT_TRUE(model.GetTriangleVertices(1, corners));
  // Three floats per corner, so the third corner starts at 6. It is vertex 4, (5, 3, 3), whose z
  // was raised by 100.
  EXPECT_EQ(corners[6], 5);
  EXPECT_EQ(corners[8], 103);
  // These point into model.vertices, so they hold only until that vector is resized.
  const sMeshVertex* records[3];
  ASSERT_TRUE(model.GetTriangleVertexRecords(0, records));
  EXPECT_EQ(records[1], &model.vertices[1]);
  sTriangleVertexRecords record;
  ASSERT_TRUE(model.GetTriangleVertexRecordsInto(1, record));
  EXPECT_EQ(record.corners[2], &model.vertices[4]);
}

TEST(MeshModelQueriesTest, NodeTrianglesReadTheCurrentVectors) {
  CMeshModel model;
  Triangles(model, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {0, 1, 2});
  // The order is reversed, so corner 0 takes vector 2 and corner 2 takes vector 0. The vertex
  // positions are all zero and can't pass for the vectors.
  for (int i = 0; i < 3; ++i) model.vertices[size_t(i)].vectorIndex = 2 - i;
  model.vectors = {Vector(1, 0, 0, 1), Vector(2, 0, 0, 1), Vector(3, 0, 0, 1)};
  model.nodes.resize(2);
  model.nodes[1].trianglesEnd = 1;
  EXPECT_EQ(model.GetNodeTriangleCount(0), 0);
  // A node's triangles start where the previous node's end, so node 1 has 1 - 0 = 1. Node 2
  // doesn't exist and counts as empty.
  EXPECT_EQ(model.GetNodeTriangleCount(1), 1);
  EXPECT_EQ(model.GetNodeTriangleCount(2), 0);
  float out[12] = {};
  ASSERT_TRUE(model.GetNodeTriangleVectors(1, 0, out));
  // Each corner takes four floats: x of corner 0 is at 0 and x of corner 2 at 8.
  EXPECT_EQ(out[0], 3);
  EXPECT_EQ(out[8], 1);
  EXPECT_FALSE(model.GetNodeTriangleVectors(1, 1, out));
  model.vertices[0].vectorIndex = 9;
  EXPECT_FALSE(model.GetNodeTriangleVectors(1, 0, out)) << "a vector index past the vectors";
}

TEST(MeshModelQueriesTest, ShaderKindMasks) {
  CMeshModel model;
  // Kinds 0 to 5 are set. The expected masks pick bits 3 and 4 (0x18), bits 1 and 2 (6), and all
  // but 1 and 2 (0x39).
  model.shaderKindMask = 0x3F;
  EXPECT_EQ(model.GetEnvMapShaderKinds(), 0x18u);
  EXPECT_EQ(model.GetFirstPassShaderKinds(), 0x39u);
  EXPECT_EQ(model.GetShaderKinds1And2(), 6u);
  EXPECT_TRUE(model.HasShaderKind(5));
  EXPECT_FALSE(model.HasShaderKind(6));
  // Shifting a 32-bit value by 40 is undefined in C++, so a kind this large has to give a plain
  // false.
  EXPECT_FALSE(model.HasShaderKind(40));
}

TEST(MeshModelQueriesTest, TextureHooksSkipSlotsOutsideTheManager) {
  CTextureManager* saved = gTextureManager;
  {
    // The manager lives in an inner scope and the model is declared after it. The model is
    // therefore destroyed first, while gTextureManager still points at a live manager.
    CTextureManager manager;
    gTextureManager = &manager;
    // Registered first, so it takes slot 0, the slot a failed texture falls back to below.
    manager.Register("dummy.tga", TEXTURE_SYSTEM);
    const int wood = manager.Register("wood.tga", 0);
    ASSERT_EQ(manager.Slots[size_t(wood)].AttachImage(new CImage), 1);
    CMeshModel model;
    model.materials = new CMeshMaterial("none");
    model.materials->textureSlot = -1;
    CMeshMaterial* woodMaterial = model.materials->FindOrAppend("wood.tga");
    woodMaterial->textureSlot = wood;
    CMeshMaterial* past = model.materials->FindOrAppend("past");
    past->textureSlot = 99;
    // A slot whose file failed answers the dummy, which the material takes from then on.
    ASSERT_EQ(manager.Slots[0].AttachImage(new CImage), 0);
    const int broken = manager.Register("broken.tga", 0);
    // Set by hand, so the test needs no unreadable file.
    manager.Slots[size_t(broken)].Failed = 1;
    CMeshMaterial* brokenMaterial = model.materials->FindOrAppend("broken.tga");
    brokenMaterial->textureSlot = broken;

    model.LoadTextures();
    EXPECT_EQ(woodMaterial->textureSlot, wood) << "a loaded slot answers itself";
    EXPECT_EQ(brokenMaterial->textureSlot, 0);
    EXPECT_EQ(manager.Slots[0].LoadReferences, 3) << "the answered slot is loaded again";
    EXPECT_EQ(manager.Slots[size_t(wood)].LoadReferences, 2);
    // Gives back the one reference that LoadTextures took on wood, from 2 to 1.
    model.ReleaseTextures();
    EXPECT_EQ(manager.Slots[size_t(wood)].LoadReferences, 1);
    model.UnloadTextures();  // nothing was bound: no reference goes below zero
    EXPECT_EQ(manager.Slots[size_t(wood)].BindReferences, 0);

    // Only slots outside the table here: binding needs a GL context.
    woodMaterial->textureSlot = -1;
    // The table's size is the first index past its end, the closest value that must still be
    // skipped.
    brokenMaterial->textureSlot = int32_t(manager.Slots.size());
    // A leftover value, to show that the upload resets boundTexture to -1 even for a material
    // whose slot it skips.
    model.materials->boundTexture = 5;
    model.UploadTextures();
    for (const CMeshMaterial* m = model.materials; m; m = m->next)
      EXPECT_EQ(m->boundTexture, -1) << m->name;
  }
  gTextureManager = saved;
}

}  // namespace
