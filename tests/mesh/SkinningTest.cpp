// Skeletal deformation, in both variants: bone matrices from the pose, skinned positions and
// normals against analytic rigs, the output strides, the setting that switches normals off, a
// model with more bones than a byte numbers, random rigs where the variants must agree, and the
// bounding box in file units.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "mesh/animation/AnimPose.h"
#include "mesh/MeshModel.h"
#include "mesh/MeshModelFixtures.h"
#include "mesh/NamedValue.h"
#include "mesh/Skinning.h"
#include "properties/EngineFeel.h"

namespace {

using SkinFunction = void (*)(CMeshModel&, int, float*, float*, bool);
using BoneFunction = const sHierarchyNode* (*)(const sHierarchyNode*, int32_t&, const Matrix&,
                                               const sAnimPose*, const Vector*, CMeshModel&);

// One row for each implementation, so that a test body runs unchanged over both. The vector flag
// selects the expectations in which they differ, such as the fourth float of a position.
struct Variant {
  const char* name;
  SkinFunction skin;
  BoneFunction bones;
  bool vector;
};
const Variant kVariants[] = {{"plain", SkinVerticesFPU, UpdateBoneMatricesFPU, false},
                             {"sse", SkinVerticesSSE, UpdateBoneMatricesSSE, true}};

const Matrix kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The translation sits in elements 12 to 14, the last row, as points are multiplied from the left
// as row vectors.
Matrix Translation(float x, float y, float z) {
  Matrix m = kIdentity;
  m.m[12] = x;
  m.m[13] = y;
  m.m[14] = z;
  return m;
}

// A model with the given bone matrices and, per vertex, its influences (bone, position with the
// weight in w).
struct Influence {
  // An index into the bone matrices given to Rig. Rig does not check it, which lets a test pass a
  // bone that does not exist.
  int32_t bone;
  Vector position;
  Vector normal;
};
// Flattens the nested lists into the model's parallel arrays: each vertex stores where its run of
// influences starts and how long it is. Counts of 1, 2 and 0 give the starts 0, 1 and 3. The
// influence arrays are appended to while vertices and matrices are replaced, so the model must be
// a fresh one.
void Rig(CMeshModel& model, const std::vector<Matrix>& bones,
         const std::vector<std::vector<Influence>>& perVertex) {
  model.vertices.resize(perVertex.size());
  model.boneMatrices = bones;
  for (const std::vector<Influence>& influences : perVertex) {
    model.vertexFirstInfluence.push_back(int32_t(model.influenceBones.size()));
    model.vertexInfluenceCount.push_back(int32_t(influences.size()));
    for (const Influence& i : influences) {
      model.influenceBones.push_back(i.bone);
      model.influencePositions.push_back(i.position);
      model.influenceNormals.push_back(i.normal);
    }
  }
  model.influenceCount = int32_t(model.influenceBones.size());
}

// The w of 0 keeps a bone's translation out of the normal.
const Vector kUp(0, 1, 0, 0);

// A position is stored already multiplied by its weight, and the weight in w scales the
// translation. The second vertex therefore gets x = 0.25 * 4 = 1 from bone 1 and y = 0.75 * 8 = 6
// from bone 2.
TEST(SkinningTest, PositionsAreWeightedSumsUnderTheirBones) {
  for (const Variant& v : kVariants) {
    CMeshModel model;
    Rig(model, {Translation(0, 5, 0), Translation(4, 0, 0), Translation(0, 8, 0)},
                           {{{0, Vector(1, 0, 0, 1), kUp}},
                            {{1, Vector(0, 0, 0, 0.25f), kUp}, {2, Vector(0, 0, 0, 0.75f), kUp}},
                            {}});
    // Three vertices at a stride of four floats. The 7 is a value no result here has, so a float
    // that still holds it was not written.
    std::vector<float> positions(12, 7.0f), normals(12, 7.0f);
    ResetSkinningStats();
    v.skin(model, 4, positions.data(), normals.data(), true);
    // The last vertex has no influences and is expected to be written as zero, not left at 7.
    const float expected[3][3] = {{1, 5, 0}, {1, 6, 0}, {0, 0, 0}};
    for (int i = 0; i < 3; ++i) {
      for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(positions[size_t(4 * i + c)], expected[i][c]) << v.name << i;
    }
    EXPECT_FLOAT_EQ(normals[1], 1) << v.name << ": a normal takes no translation";
    // Both influences carry a full up vector, so the sum is 1 + 1 = 2: normals are neither
    // weighted by the position's w nor brought back to unit length.
    EXPECT_FLOAT_EQ(normals[5], 2) << v.name << ": the sum of the influences' normals";
    EXPECT_EQ(normals[3], 7.0f) << v.name << ": the fourth float of a normal stays";
    EXPECT_EQ(positions[3], v.vector ? 1.0f : 7.0f) << v.name;
    EXPECT_EQ(gSkinningStats.singleInfluence, 1) << v.name;
    // The two are the vertex with two influences and the vertex with none.
    EXPECT_EQ(gSkinningStats.multiInfluence, 2) << v.name << ": no influence counts as blended";
    EXPECT_EQ(gSkinningStats.vectorVariant, v.vector);
  }
}

TEST(SkinningTest, NormalsOffLeaveTheNormalOutputsAndRecordsTakeStride12) {
  for (const Variant& v : kVariants) {
    CMeshModel model;
    Rig(model, {Translation(0, 5, 0)}, {{{0, Vector(1, 0, 0, 1), kUp}},
                                                    {{0, Vector(2, 0, 0, 1), kUp}}});
    std::vector<float> positions(8, 7.0f), normals(8, 7.0f);
    v.skin(model, 4, positions.data(), normals.data(), false);
    for (float n : normals) EXPECT_EQ(n, 7.0f) << v.name;

    // Into the model's own records: positions at byte 0, normals at byte 32 of 48.
    model.vertices[1].vectorIndex = 12;
    // The stride counts floats: 12 of them make the 48 bytes of a record. The index set above lies
    // in the same record and must come through the writing of position and normal unchanged.
    v.skin(model, 12, model.vertices[0].position, model.vertices[0].normal, true);
    EXPECT_EQ(model.vertices[1].position[0], 2) << v.name;
    EXPECT_EQ(model.vertices[1].position[1], 5) << v.name;
    EXPECT_EQ(model.vertices[1].normal[1], 1) << v.name;
    EXPECT_EQ(model.vertices[1].normal[2], 0) << v.name;
    EXPECT_EQ(model.vertices[1].vectorIndex, 12) << v.name;
  }
}

// A track that answers one entry.
class CFixedTrack : public CNamedValue {
 public:
  explicit CFixedTrack(const sAnimPoseEntry& value) : CNamedValue("fixed", 0), entry(value) {}
  // The time is ignored, so the pose is the same at whatever time a node is evaluated.
  void Evaluate(sAnimPoseEntry& out, float) const override { out = entry; }
  float GetEndTime() const override { return 0; }
  sAnimPoseEntry entry;
};

TEST(SkinningTest, TwoBoneArmBentAQuarterTurnMatchesTheAnalyticPositions) {
  // root -> upper arm (at the origin) -> forearm (2 along x, turned 90 degrees about z by its
  // track); the forearm is a mount and publishes its world matrix. The elbow vertex is half on
  // each bone, its bone-space positions carrying their weights.
  sAnimPoseEntry bent;
  // The scalar part comes first in the quaternion. A turn of 90 degrees about z has cos 45 in
  // element 0 and sin 45 in element 3, both the square root of one half.
  bent.rotation[0] = std::sqrt(0.5f);
  bent.rotation[3] = std::sqrt(0.5f);
  bent.translation[0] = 2;
  CFixedTrack track(bent);
  for (const Variant& v : kVariants) {
    CMeshModel model;
    model.nodes.resize(3);
    // The nodes lie in depth-first order, each parent directly before its children, so the child
    // counts alone describe the chain of three.
    model.nodes[0].childCount = 1;
    model.nodes[1].childCount = 1;
    model.nodes[1].kind = sHierarchyNode::KIND_BONE;
    model.nodes[2].kind = sHierarchyNode::KIND_TRACKED_BONE;
    model.nodes[2].SetTrack(&track);
    Matrix mount = kIdentity;
    model.nodes[2].attachedMatrix = &mount;
    ASSERT_TRUE(AssignHierarchyIndices(model.nodes.data(), 3));
    sAnimPose pose(3);
    model.nodes[2].Evaluate(0, pose);
    model.boneMatrices.assign(2, kIdentity);
    int32_t bones = 0;
    const Matrix place = Translation(10, 0, 0);

    // The pose already holds the track's translation of 2, but the mount stays at the 10 of the
    // placement, which shows that the flag is looked at before the entries are used.
    pose.valid = 0;
    v.bones(&model.nodes[0], bones, place, &pose, nullptr, model);
    EXPECT_EQ(mount.m[12], 10) << v.name << ": a pose that is not valid leaves the rest matrix";

    pose.valid = 1;
    // The counter is passed by reference and still holds the result of the first walk. It starts
    // again at zero because the check below expects the two bones of this walk alone.
    bones = 0;
    // The walk returns the node behind the subtree it has handled, here one past the last of the
    // three.
    EXPECT_EQ(v.bones(&model.nodes[0], bones, place, &pose, nullptr, model),
              model.nodes.data() + 3);
    EXPECT_EQ(bones, 2) << v.name;
    EXPECT_FLOAT_EQ(mount.m[12], 12) << v.name;

    CMeshModel arm;
    Rig(arm, model.boneMatrices,
                         {{{0, Vector(1, 0, 0, 1), kUp}},
                          {{1, Vector(1, 0, 0, 1), kUp}},
                          {{0, Vector(1, 0, 0, 0.5f), kUp}, {1, Vector(0, 0, 0, 0.5f), kUp}}});  // elbow
    std::vector<float> positions(12, 0), normals(12, 0);
    v.skin(arm, 4, positions.data(), normals.data(), true);
    // The first vertex is 1 + 10 = 11. The second turns from (1, 0, 0) to (0, 1, 0) and moves by
    // 12. For the elbow the upper arm gives 1 + 0.5 * 10 = 6 and the forearm 0.5 * 12 = 6,
    // together 12.
    const float expected[3][3] = {{11, 0, 0}, {12, 1, 0}, {12, 0, 0}};
    for (int i = 0; i < 3; ++i) {
      for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(positions[size_t(4 * i + c)], expected[i][c], 1e-5f) << v.name << i << c;
    }
    EXPECT_NEAR(normals[4], -1, 1e-5f) << v.name << ": the forearm's up turns to -x";
  }
}

TEST(SkinningTest, TheTwoHundredthBoneSkinsItsVertex) {
  CMeshModel model;
  model.vertices.resize(1);
  model.nodes.resize(201);
  model.nodes[0].childCount = 200;
  // The bones are siblings under the root, so their translations do not add up: node i lies at x =
  // i.
  for (int i = 1; i <= 200; ++i) {
    model.nodes[size_t(i)].kind = sHierarchyNode::KIND_BONE;
    model.nodes[size_t(i)].restMatrix = Translation(float(i), 0, 0);
    model.nodes[size_t(i)].boneData.reset(new sBoneData);
  }
  sBoneWeight weight;
  // A full weight at the bone's own origin, so the skinned vertex lands where the bone is.
  weight.position[3] = 1;
  model.nodes[200].boneData->weights.push_back(weight);
  // The order matters: the indices are assigned before the skin tables are built, and the tables
  // size the matrix array that the bone walk then fills.
  ASSERT_TRUE(AssignHierarchyIndices(model.nodes.data(), 201));
  model.BuildSkinTables();
  ASSERT_EQ(model.boneMatrices.size(), 200u);
  // The root is no bone, so node 200 is bone 199, a number past the 127 that a signed byte can
  // hold.
  EXPECT_EQ(model.influenceBones[0], 199);
  for (const Variant& v : kVariants) {
    int32_t bones = 0;
    // Without a pose the walk uses the rest matrices, which puts the last bone at 200.
    v.bones(&model.nodes[0], bones, kIdentity, nullptr, nullptr, model);
    float position[4] = {0, 0, 0, 0}, normal[4] = {0, 0, 0, 0};
    v.skin(model, 4, position, normal, true);
    EXPECT_EQ(position[0], 200) << v.name;
  }
}

TEST(SkinningTest, VariantsAgreeOnRandomRigs) {
  // A fixed seed, so that a failing rig comes back on the next run.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> value(-2, 2);
  // From 0 to 4 influences, so that empty, single and blended vertices all occur.
  std::uniform_int_distribution<int> count(0, 4);
  for (int rig = 0; rig < 20; ++rig) {
    std::vector<Matrix> bones(6);
    for (Matrix& m : bones) {
      // All sixteen elements are random, so the variants must agree on matrices that are no
      // rotation or translation at all.
      for (float& e : m.m) e = value(random);
    }
    std::vector<std::vector<Influence>> perVertex(50);
    for (std::vector<Influence>& influences : perVertex) {
      for (int k = count(random); k > 0; --k) {
        influences.push_back({int32_t(random() % 6),
                              Vector(value(random), value(random), value(random), value(random)),
                              Vector(value(random), value(random), value(random), 0)});
      }
    }
    CMeshModel model;
    Rig(model, bones, perVertex);
    std::vector<float> p1(200), n1(200), p2(200), n2(200);
    SkinVerticesFPU(model, 4, p1.data(), n1.data(), true);
    SkinVerticesSSE(model, 4, p2.data(), n2.data(), true);
    for (size_t i = 0; i < 200; ++i) {
      // The fourth float is left out because the variants differ in it by design: one writes 1 for
      // a position and the other leaves it.
      if (i % 4 == 3) continue;
      EXPECT_NEAR(p1[i], p2[i], 1e-5f) << rig << " " << i;
      EXPECT_NEAR(n1[i], n2[i], 1e-5f) << rig << " " << i;
    }
  }
}

TEST(SkinningTest, BrokenTablesSkinNothingOutsideThem) {
  for (const Variant& v : kVariants) {
    CMeshModel model;
    // The first vertex names bone 3 where only bone 0 exists. The 0 expected in place of the 7
    // shows that the vertex is still written, only without that influence.
    Rig(model, {Translation(0, 5, 0)}, {{{3, Vector(1, 0, 0, 1), kUp}}, {}});
    model.vertexInfluenceCount[1] = 40;  // more than the tables hold
    std::vector<float> positions(8, 7.0f), normals(8, 7.0f);
    v.skin(model, 4, positions.data(), normals.data(), true);
    EXPECT_EQ(positions[0], 0) << v.name << ": an influence on a missing bone adds nothing";
  }
}

TEST(SkinningTest, BoundsInFileUnitsAreScaledByTheOwner) {
  CEngineFeel engine;
  // The engine settings are a global pointer to a local object here, so the old pointer has to be
  // put back before the test returns. The checks are therefore EXPECT, which goes on after a
  // failure, where ASSERT would leave the function early.
  CEngineFeel* saved = gEngineFeel;
  gEngineFeel = &engine;
  mesh_fixtures::CTestModelOwner owner("owner");
  owner.scale = 2;
  for (int sse = 0; sse < 2; ++sse) {
    engine.Use_SSE_extension = sse;
    CMeshModel model;
    model.SetOwner(&owner);
    model.positionsInFileUnits = true;
    model.vertices.resize(2);
    for (int c = 0; c < 3; ++c) model.vertices[1].position[c] = 1;
    // The vertices are (0, -1, 0) and (1, 1, 1). With the owner's scale of 2 the box runs from (0,
    // -2, 0) to (2, 2, 2).
    model.vertices[0].position[1] = -1;
    CBoundingBox box;
    model.ComputeBounds(nullptr, box);
    EXPECT_EQ(box.max.x, 2) << sse;
    EXPECT_EQ(box.max.z, 2) << sse;
    EXPECT_EQ(box.min.y, -2) << sse;
    EXPECT_EQ(box.min.x, 0) << sse;

    model.positionsInFileUnits = false;
    // These fives differ from the points passed in, so a box made from the wrong array would show.
    // The -3 and 4 expected also show that the owner's scale is no longer applied.
    model.vectors = {Vector(5, 5, 5, 1)};
    const Vector points[1] = {Vector(-3, 4, 1, 1)};
    model.ComputeBounds(points, box);
    EXPECT_EQ(box.min.x, -3) << sse << ": the points given, not the vertices";
    EXPECT_EQ(box.max.y, 4) << sse;
  }
  gEngineFeel = saved;
}

}  // namespace
