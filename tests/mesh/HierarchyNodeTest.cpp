// Hierarchy nodes and the pose buffer: local and world matrices from pose entries and node
// scales, the blend towards a track's value, the controller offset, the split copy of poses, the
// pre-order walks with their bounds, and the text and chunk forms of a node.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/ChunkFile.h"
#include "core/TextReader.h"
#include "mesh/animation/AnimPose.h"
#include "mesh/HierarchyNode.h"
#include "mesh/MeshModel.h"
#include "mesh/NamedValue.h"
#include "mesh/ProceduralBone.h"
#include "platform/Platform.h"

namespace {

// The cosine and sine of 45 degrees. Rotations are stored as w, x, y, z with half the angle, so
// {kHalf, 0, 0, kHalf} is a quarter turn about z.
const float kHalf = std::sqrt(0.5f);

// A track that answers one fixed entry.
class CFixedTrack : public CNamedValue {
 public:
  explicit CFixedTrack(const sAnimPoseEntry& value, int32_t trackKind = KIND_TRACK)
      : CNamedValue("fixed", 0), entry(value) {
    kind = trackKind;
  }
  // The time is ignored, so what a test finds in the pose depends on the node's own work and not
  // on interpolation between keys.
  void Evaluate(sAnimPoseEntry& out, float) const override { out = entry; }
  float GetEndTime() const override { return 0; }
  sAnimPoseEntry entry;
};

sAnimPoseEntry Entry(std::vector<float> rotation, std::vector<float> translation,
                     std::vector<float> scale = {1, 1, 1}) {
  // The lists must hold at least four, three and three numbers; their lengths are not checked.
  sAnimPoseEntry e;
  for (int i = 0; i < 4; ++i) e.rotation[i] = rotation[size_t(i)];
  for (int i = 0; i < 3; ++i) e.translation[i] = translation[size_t(i)];
  for (int i = 0; i < 3; ++i) e.scale[i] = scale[size_t(i)];
  return e;
}

void ExpectMatrix(const Matrix& m, const std::vector<float>& expected, const char* what) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(m.m[i], expected[size_t(i)], 1e-6f) << what << " " << i;
}

void ExpectRotation(const sAnimPoseEntry& e, std::vector<float> q, const char* what) {
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(e.rotation[i], q[size_t(i)], 1e-6f) << what << " " << i;
}

const Matrix kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// ---------------------------------------------------------------------------------------------
// Local and world matrices

TEST(HierarchyNodeTest, IdentityRotationAndUnitScaleGiveAPureTranslation) {
  CFixedTrack track(Entry({1, 0, 0, 0}, {1, 2, 3}));
  sHierarchyNode node;
  node.SetTrack(&track);
  sAnimPose pose(1);
  // The pose has to be filled first: the local matrix is built from the pose entry at the node's
  // index, which is 0 for a new node.
  node.Evaluate(0, pose);
  Matrix local;
  node.GetLocalMatrix(local, &pose, nullptr);
  ExpectMatrix(local, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}, "local");
}

TEST(HierarchyNodeTest, NodeScaleActsOnTheNodesOwnAxesAndNotItsTranslation) {
  // A quarter turn about z: the node's x axis points along the parent's y.
  CFixedTrack track(Entry({kHalf, 0, 0, kHalf}, {1, 2, 3}));
  sHierarchyNode node;
  node.SetTrack(&track);
  sAnimPose pose(1);
  node.Evaluate(0, pose);
  const Vector scales[1] = {Vector(2, 1, 1, 1)};
  Matrix local;
  node.GetLocalMatrix(local, &pose, scales);
  // The quarter turn alone has the rows (0, 1, 0) and (-1, 0, 0). The scale of 2 doubles the
  // first, the node's own x axis, giving (0, 2, 0). A scale along the parent's x would give (-2,
  // 0, 0) in the second row instead. The translation 1, 2, 3 stays as it was.
  ExpectMatrix(local, {0, 2, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}, "scaled");
}

// A root driven by the track, with a chain of nodes of the kinds below it, numbered.
std::vector<sHierarchyNode> DrivenChain(CNamedValue* track, const std::vector<int32_t>& kinds) {
  std::vector<sHierarchyNode> nodes(kinds.size() + 1);
  nodes[0].SetTrack(track);
  for (size_t i = 0; i < kinds.size(); ++i) {
    // Each node but the last gets one child. The array order is the pre-order of the tree, so a
    // child follows directly after its parent.
    nodes[i].childCount = 1;
    nodes[i + 1].kind = kinds[i];
  }
  // Has to come before any evaluation, because a node finds its pose entry by its index.
  EXPECT_TRUE(AssignHierarchyIndices(nodes.data(), int32_t(nodes.size())));
  return nodes;
}

TEST(HierarchyNodeTest, WorldMatricesComposeParentsAndPublishTrackedBones) {
  // root (translated by its track) -> tracked bone (rest: translated) -> null without track
  CFixedTrack moved(Entry({1, 0, 0, 0}, {10, 0, 0}));
  std::vector<sHierarchyNode> nodes =
      DrivenChain(&moved, {sHierarchyNode::KIND_TRACKED_BONE, sHierarchyNode::KIND_NULL});
  nodes[1].restMatrix.m[13] = 5;
  Matrix attached = kIdentity;
  nodes[1].attachedMatrix = &attached;
  nodes[2].restMatrix.m[14] = 7;
  sAnimPose pose(3);
  nodes[0].Evaluate(0, pose);
  const sHierarchyNode* end = nodes.data() + 3;
  // The walk returns the node after the subtree, which for the root is the end of the array. The
  // pose has not been marked valid, yet it is used here; the walk over the vectors does ask for
  // that mark.
  EXPECT_EQ(nodes[0].ComputeWorldMatrices(kIdentity, &pose, nullptr, end), end);
  // 10 along x comes from the root's pose entry and 5 along y from the bone's own rest matrix. The
  // 7 along z belongs to the child below and must not reach this matrix.
  ExpectMatrix(attached, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 5, 0, 1}, "tracked bone");

  // Without a pose, the track is ignored and the rest matrices hold.
  nodes[0].ComputeWorldMatrices(kIdentity, nullptr, nullptr, end);
  ExpectMatrix(attached, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 5, 0, 1}, "rest");
}

// A model that records the bones handed to it.
class CRecordingModel : public CMeshModel {
 public:
  void AddBoneInfluences(int pass, int bone, const sBoneData& data) override {
    // Only the pass and the bone number are kept, which is enough to check which bones arrive and
    // in what order.
    calls.push_back({pass, bone});
  }
  std::vector<std::pair<int, int>> calls;
};

TEST(HierarchyNodeTest, VectorWalkMovesSubobjectRangesOnlyWithAValidPose) {
  CFixedTrack moved(Entry({1, 0, 0, 0}, {0, 100, 0}));
  std::vector<sHierarchyNode> nodes = DrivenChain(&moved, {sHierarchyNode::KIND_SUBOBJECT});
  nodes[1].vectorsFirst = 1;
  nodes[1].vectorsEnd = 9;  // past the model's vectors: only those it has move
  nodes[1].restMatrix.m[12] = 1;
  CRecordingModel model;
  model.restVectors = {Vector(0, 0, 0, 1), Vector(1, 1, 1, 1), Vector(2, 2, 2, 0)};
  model.vectors = model.restVectors;
  sAnimPose pose(2);
  nodes[0].Evaluate(0, pose);

  // The pose is filled but not marked valid, so the root falls back to its rest matrix and only
  // the sub-object's shift of 1 along x acts: x goes from 1 to 2 and y stays 1.
  nodes[0].TransformHrcVectors(kIdentity, &pose, model, nodes.data() + 2);
  EXPECT_FLOAT_EQ(model.vectors[1].x, 2) << "a pose that is not valid is not used";
  EXPECT_FLOAT_EQ(model.vectors[1].y, 1);

  pose.valid = 1;
  nodes[0].TransformHrcVectors(kIdentity, &pose, model, nodes.data() + 2);
  EXPECT_FLOAT_EQ(model.vectors[0].y, 0) << "outside the node's range";
  // Still 2 after a second walk, not 3: each walk starts from the rest vectors, so moves do not
  // add up.
  EXPECT_FLOAT_EQ(model.vectors[1].x, 2);
  EXPECT_FLOAT_EQ(model.vectors[1].y, 101);
  EXPECT_FLOAT_EQ(model.vectors[2].x, 2) << "w 0: a direction takes no translation";
  EXPECT_FLOAT_EQ(model.vectors[2].y, 2);
}

TEST(HierarchyNodeTest, BoneInfluencesNumberEveryBoneAndHandOverThoseWithData) {
  sHierarchyNode nodes[4];
  nodes[0].childCount = 3;
  nodes[1].kind = sHierarchyNode::KIND_BONE;  // no data: numbered, not handed over
  nodes[2].kind = sHierarchyNode::KIND_TRACKED_BONE;
  nodes[2].boneData.reset(new sBoneData);
  nodes[3].kind = sHierarchyNode::KIND_BONE;
  nodes[3].boneData.reset(new sBoneData);
  CRecordingModel model;
  int32_t bones = 0;
  EXPECT_EQ(nodes[0].CollectBoneInfluences(2, bones, model, nodes + 4), nodes + 4);
  EXPECT_EQ(bones, 3);
  // The bone without data takes number 0, so the two with data arrive as 1 and 2. Skipping it in
  // the count would shift every later number. The first member of each pair is the pass, handed on
  // unchanged.
  const std::vector<std::pair<int, int>> expected = {{2, 1}, {2, 2}};
  EXPECT_EQ(model.calls, expected);
}

// ---------------------------------------------------------------------------------------------
// Evaluation and blending

TEST(HierarchyNodeTest, WithoutBlendingTheEntryIsExactlyTheTrackValue) {
  const sAnimPoseEntry value = Entry({0.6f, 0.8f, 0, 0}, {1, 2, 3}, {2, 2, 2});
  CFixedTrack track(value);
  sHierarchyNode node;
  node.SetTrack(&track);
  sAnimPose source(1);
  struct Case {
    float interpTime, elapsed;
    bool blendEnabled;
  };
  // Four ways to switch blending off: a blend time close to zero, an elapsed time equal to it, one
  // beyond it, and the node's own flag. The values are compared exactly, so even a blend with full
  // weight that rounds the numbers would fail.
  for (const Case& c : {Case{0.000001f, 0, true}, Case{0.5f, 0.5f, true}, Case{0.5f, 0.7f, true},
                        Case{0.5f, 0.1f, false}}) {
    sAnimPose pose(1);
    node.blendEnabled = c.blendEnabled;
    node.EvaluateBlended(0, pose, source, c.interpTime, c.elapsed);
    const sAnimPoseEntry& e = pose.entries[0];
    for (int i = 0; i < 4; ++i) EXPECT_EQ(e.rotation[i], value.rotation[i]) << c.interpTime;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(e.translation[i], value.translation[i]);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(e.scale[i], value.scale[i]);
  }
}

TEST(HierarchyNodeTest, BlendingTakesTheShorterArcAndBlendsCloseRotationsLinearly) {
  sHierarchyNode node;
  sAnimPose source(1);  // identity entry
  source.entries[0].translation[0] = 4;

  // A quarter turn about z, stored negated: halfway is an eighth turn, not the long way round.
  CFixedTrack opposite(Entry({-kHalf, 0, 0, -kHalf}, {0, 0, 0}, {3, 3, 3}));
  node.SetTrack(&opposite);
  sAnimPose pose(1);
  // Elapsed 0.5 of 1.0 gives equal weights: scale (1 + 3) / 2 = 2 and translation (4 + 0) / 2 = 2.
  node.EvaluateBlended(0, pose, source, 1.0f, 0.5f);
  const float eighth = 3.14159265f / 8;
  // A negated quaternion is the same rotation, but its product with the identity is -0.707. Its
  // sign is turned first; then 1 - 0.707 = 0.293 is above 0.1 and the blend follows the arc. The
  // expected numbers are the cosine and sine of half of 45 degrees.
  ExpectRotation(pose.entries[0], {std::cos(eighth), 0, 0, std::sin(eighth)}, "shorter arc");
  EXPECT_FLOAT_EQ(pose.entries[0].scale[0], 2);
  EXPECT_FLOAT_EQ(pose.entries[0].translation[0], 2);

  // 20 degrees about x: 1 - d = 1 - cos(10 degrees) <= 0.1, so the blend is linear.
  const float half = 10 * 3.14159265f / 180;
  CFixedTrack close(Entry({std::cos(half), std::sin(half), 0, 0}, {0, 0, 0}));
  node.SetTrack(&close);
  node.EvaluateBlended(0, pose, source, 1.0f, 0.5f);
  // The result is not brought back to unit length: the expected parts are about 0.9924 and 0.0868.
  // A blend along the arc would give cos and sin of 5 degrees, 0.9962 and 0.0872, so the tolerance
  // of 1e-6 tells the two apart.
  ExpectRotation(pose.entries[0], {(1 + std::cos(half)) / 2, std::sin(half) / 2, 0, 0}, "linear");
}

TEST(HierarchyNodeTest, FrozenTrackKeepsTheEntryButTheControllerOffsetIsApplied) {
  CFixedTrack frozen(Entry({0, 1, 0, 0}, {9, 9, 9}), CNamedValue::KIND_FROZEN);
  CProceduralBone controller("ProcBody");
  controller.SetAngleZ(90);
  controller.SetTranslation(0, 2, 0);
  sHierarchyNode node;
  node.SetTrack(&frozen);
  node.SetController(&controller);
  sAnimPose pose(1);
  pose.entries[0] = Entry({kHalf, kHalf, 0, 0}, {1, 0, 0});  // a quarter turn about x
  // The frozen track's value is not written, so the entry set by hand is what the controller's
  // offset works on.
  node.Evaluate(0, pose);
  // (x quarter turn) * (z quarter turn), Hamilton product worked by hand.
  ExpectRotation(pose.entries[0], {0.5f, 0.5f, -0.5f, 0.5f}, "product");
  EXPECT_FLOAT_EQ(pose.entries[0].translation[0], 1);
  // The offset is added as it stands. Turned by the entry's quarter turn about x, the 2 would have
  // ended up along z.
  EXPECT_FLOAT_EQ(pose.entries[0].translation[1], 2);

  // A track of kind 0 replaces the entry before the offset.
  frozen.kind = CNamedValue::KIND_TRACK;
  node.Evaluate(0, pose);
  EXPECT_FLOAT_EQ(pose.entries[0].translation[0], 9);
  // 9 from the track plus 2 from the controller. The earlier offset is gone, because the track's
  // value replaces the whole entry before the offset is added.
  EXPECT_FLOAT_EQ(pose.entries[0].translation[1], 11);
}

TEST(HierarchyNodeTest, NodeWithoutTrackOrEntryLeavesThePoseAlone) {
  CFixedTrack track(Entry({0, 1, 0, 0}, {5, 5, 5}));
  sHierarchyNode node;
  sAnimPose pose(1);
  node.Evaluate(0, pose);
  // Source and target are the same pose here, which does no harm because a node without a track
  // returns without writing.
  node.EvaluateBlended(0, pose, pose, 1, 0.5f);
  EXPECT_EQ(pose.entries[0].translation[0], 0);
  node.SetTrack(&track);
  node.index = 1;  // beyond the pose: nothing is written
  node.Evaluate(0, pose);
  EXPECT_EQ(pose.entries[0].translation[0], 0);
  Matrix local;
  node.restMatrix.m[12] = 6;
  node.GetLocalMatrix(local, &pose, nullptr);
  EXPECT_EQ(local.m[12], 6) << "no entry for the node: its rest matrix";
}

// ---------------------------------------------------------------------------------------------
// The pose buffer

TEST(AnimPoseTest, CopyPartFollowsTheSplitIndices) {
  struct Case {
    int count, splitA, splitB, part;
    std::vector<int> copied;
  };
  const Case cases[] = {
      {0, 0, 0, 0, {}},
      {0, 0, 0, 1, {}},
      {6, -1, 3, 0, {0, 1, 2}},        // -1 is 0: [0, B)
      {6, -1, 3, 1, {3, 4, 5}},        // and [B, n)
      {6, 1, 4, 0, {1, 2, 3}},         // A <= B: [A, B)
      {6, 1, 4, 1, {0, 4, 5}},         // [0, A) and [B, n)
      {6, 4, 1, 0, {4, 5}},            // A > B: [A, n)
      {6, 4, 1, 1, {0, 1, 2, 3}},      // [0, A)
      {6, 2, 2, 0, {}},                // an empty upper block
      {4, 2, 9, 1, {0, 1}},            // a split past the pose stays inside it
  };
  for (const Case& c : cases) {
    sAnimPose source(c.count), pose;
    // Entry i is marked with i + 1 and not i, so that a copy of entry 0 can be told from the zero
    // translation that Init leaves.
    for (int i = 0; i < c.count; ++i) source.entries[size_t(i)].translation[0] = float(i + 1);
    pose.Init(c.count, c.splitA, c.splitB);
    // Parts 0 and 1 share out the entries between them, so copying each part from a different
    // source fills the pose without overlap. Part 0 is the block that starts at the first split,
    // part 1 the rest.
    pose.CopyPart(source, c.part);
    std::vector<int> copied;
    for (int i = 0; i < c.count; ++i) {
      if (pose.entries[size_t(i)].translation[0] != 0) copied.push_back(i);
    }
    EXPECT_EQ(copied, c.copied) << c.count << " " << c.splitA << " " << c.splitB << " " << c.part;
    // The pose counts as valid after a copy even if the part was empty.
    EXPECT_EQ(pose.valid, 1);
  }
}

TEST(AnimPoseTest, InitGivesIdentityEntriesAndClearsValid) {
  sAnimPose pose;
  pose.valid = 1;
  // Negative splits mean no split and are stored as 0. The valid mark is cleared because identity
  // entries are not yet an evaluated pose.
  pose.Init(3, -1, -1);
  ASSERT_EQ(pose.entries.size(), 3u);
  EXPECT_EQ(pose.count, 3);
  EXPECT_EQ(pose.valid, 0);
  EXPECT_EQ(pose.splitA, 0);
  EXPECT_EQ(pose.entries[2].rotation[0], 1);
  EXPECT_EQ(pose.entries[2].scale[1], 1);
  // Index 3 is one past the last entry; the answer is null, which is how a node without an entry
  // can be recognised.
  EXPECT_EQ(pose.GetEntry(3), nullptr);
  pose.Free();
  EXPECT_EQ(pose.count, 0);
  EXPECT_TRUE(pose.entries.empty());
}

// ---------------------------------------------------------------------------------------------
// Indices and the bounds of the walks

std::vector<sHierarchyNode> Tree(const std::vector<int32_t>& childCounts) {
  std::vector<sHierarchyNode> nodes(childCounts.size());
  // The child counts, listed in pre-order, are the whole description of the tree. Indices and
  // parents are left unset for the numbering to fill in.
  for (size_t i = 0; i < nodes.size(); ++i) nodes[i].childCount = childCounts[i];
  return nodes;
}

TEST(HierarchyNodeTest, AssignIndicesNumbersAPreOrderTree) {
  // 0 { 1 { 2, 3 }, 4, 5 { 6 } }
  std::vector<sHierarchyNode> nodes = Tree({3, 2, 0, 0, 0, 1, 0});
  ASSERT_TRUE(AssignHierarchyIndices(nodes.data(), int32_t(nodes.size())));
  const int32_t parents[] = {-1, 0, 1, 1, 0, 0, 5};
  for (size_t i = 0; i < nodes.size(); ++i) {
    EXPECT_EQ(nodes[i].index, int32_t(i));
    EXPECT_EQ(nodes[i].parentIndex, parents[i]) << i;
  }
  // A subtree numbered on its own returns the index after it.
  EXPECT_EQ(nodes[1].AssignIndices(0, 1, nodes.data() + nodes.size()), 4);
}

TEST(HierarchyNodeTest, ChildCountsThatDoNotMakeOneTreeAreRefused) {
  // kMaxHierarchyDepth + 2 nodes in a line, each the child of the one before. Apart from its depth
  // the chain is well formed once the last node's count is set to 0.
  std::vector<sHierarchyNode> chain = Tree(std::vector<int32_t>(kMaxHierarchyDepth + 2, 1));
  chain.back().childCount = 0;
  const std::vector<std::vector<int32_t>> cases = {
      {2, 1, 0},     // the last child runs past the array
      {1, 0, 0},     // a second root: the tree does not cover the array
      {1, -1, 0},    // a negative count
      {5},           // children that do not exist
  };
  for (const std::vector<int32_t>& counts : cases) {
    std::vector<sHierarchyNode> nodes = Tree(counts);
    EXPECT_FALSE(AssignHierarchyIndices(nodes.data(), int32_t(nodes.size()))) << counts[0];
  }
  // A chain one level deeper than the walks follow is a real tree, refused for its depth alone.
  EXPECT_FALSE(AssignHierarchyIndices(chain.data(), int32_t(chain.size())));
  chain.pop_back();
  // The node that is now last still announces a child, so its count has to be cleared or the chain
  // would be refused for running past the array.
  chain.back().childCount = 0;
  EXPECT_TRUE(AssignHierarchyIndices(chain.data(), int32_t(chain.size())));
}

TEST(HierarchyNodeTest, WalksStopAtTheEndOfTheArray) {
  // The counts promise far more children than there are nodes, and no indices are assigned. The
  // end pointer is therefore what stops the walks: each node is visited once, giving three bones,
  // and the result is the end itself.
  std::vector<sHierarchyNode> nodes = Tree({1, 1000000, 3});
  Matrix attached = kIdentity;
  for (sHierarchyNode& node : nodes) {
    node.kind = sHierarchyNode::KIND_TRACKED_BONE;
    node.attachedMatrix = &attached;
  }
  const sHierarchyNode* end = nodes.data() + nodes.size();
  EXPECT_EQ(nodes[0].ComputeWorldMatrices(kIdentity, nullptr, nullptr, end), end);
  CRecordingModel model;
  int32_t bones = 0;
  EXPECT_EQ(nodes[0].CollectBoneInfluences(1, bones, model, end), end);
  EXPECT_EQ(bones, 3);
}

// ---------------------------------------------------------------------------------------------
// Text and chunk forms

sHierarchyNode ReadNode(const std::string& text, int version, bool* ok = nullptr) {
  sHierarchyNode node;
  CTextReader reader(text);
  const bool read = node.ReadText(reader, version);
  if (ok) *ok = read;
  // The node is returned even when the read failed, so a test that cares about success has to pass
  // ok.
  return node;
}

TEST(HierarchyNodeTest, TextFormWritesTheMatrixByColumnsAndReadsItBack) {
  sHierarchyNode node;
  node.kind = sHierarchyNode::KIND_SUBOBJECT;
  node.name = "arm";
  // Sixteen different values, so that a swap of rows and columns shows in the text. Halves are
  // exact both in binary and in decimal, which allows the exact comparison after reading back.
  for (int i = 0; i < 16; ++i) node.restMatrix.m[i] = float(i) + 0.5f;
  node.vectorsFirst = 3;
  node.vectorsEnd = 7;
  node.verticesFirst = 10;
  node.verticesLast = 20;
  node.childCount = 2;
  std::string text;
  node.WriteText(text);
  // The first line holds elements 0, 4, 8 and 12, so each translation number stands at the end of
  // a line.
  EXPECT_EQ(text,
            "Subobject arm\n 0.5 4.5 8.5 12.5\n 1.5 5.5 9.5 13.5\n 2.5 6.5 10.5 14.5\n"
            " 3.5 7.5 11.5 15.5\n TransformingVectors 3 7\n TransformingVertices 10 20\n"
            " Children 2\n\n");
  bool ok = false;
  sHierarchyNode back = ReadNode(text, 2, &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(back.kind, sHierarchyNode::KIND_SUBOBJECT);
  EXPECT_EQ(back.name, "arm");
  for (int i = 0; i < 16; ++i) EXPECT_EQ(back.restMatrix.m[i], node.restMatrix.m[i]);
  EXPECT_EQ(back.verticesLast, 20);
  EXPECT_EQ(back.childCount, 2);
}

TEST(HierarchyNodeTest, TextFormKindsAndVersions) {
  sHierarchyNode tracked;
  tracked.kind = sHierarchyNode::KIND_TRACKED_BONE;
  tracked.name = "head";
  std::string text;
  tracked.WriteText(text);
  EXPECT_EQ(text.rfind("Null head\n", 0), 0u);
  // The text has no word of its own for a tracked bone: it is written as "Null" and reads back as
  // that kind, so the text form does not keep this difference.
  EXPECT_EQ(ReadNode(text, 2).kind, sHierarchyNode::KIND_NULL);

  const std::string matrix = " 1 0 0 0\r\n 0 1 0 0\r\n 0 0 1 0\r\n 0 0 0 1\r\n";
  // The lines end in CR LF here, which has to read like the plain line ends used elsewhere.
  sHierarchyNode bone = ReadNode("Bone b\r\n" + matrix + " Children 0\r\n", 2);
  EXPECT_EQ(bone.kind, sHierarchyNode::KIND_BONE);
  ASSERT_NE(bone.boneData, nullptr) << "a bone gets an empty bone-data record";
  EXPECT_TRUE(bone.boneData->weights.empty());

  bool ok = false;
  sHierarchyNode old = ReadNode(
      "Mesh m\n" + matrix + " TransformingVectors 4 8\n Children 1\n", 1, &ok);
  // Version 1 has no line for the vertex range. The reader must not look for one, or it would take
  // the child count line for it; the range stays 0 to 0.
  EXPECT_TRUE(ok);
  EXPECT_EQ(old.kind, sHierarchyNode::KIND_SUBOBJECT) << "any other word is a sub-object";
  EXPECT_EQ(old.vectorsEnd, 8);
  EXPECT_EQ(old.verticesFirst, 0);
  EXPECT_EQ(old.verticesLast, 0);
  EXPECT_EQ(old.childCount, 1);

  sHierarchyNode unnamed;
  text.clear();
  unnamed.restMatrix.m[12] = 4;
  unnamed.WriteText(text);
  // With no name the next word is the first matrix number on the following line. The search for a
  // name has to end with the line, or the matrix would be one number short.
  sHierarchyNode back = ReadNode(text, 2, &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(back.name, "") << "a node without a name does not take a number for one";
  EXPECT_EQ(back.restMatrix.m[12], 4);

  ReadNode("Null n\n 1 0 0\n", 2, &ok);
  EXPECT_FALSE(ok) << "the text ends inside the matrix";
  ReadNode("Null n\n" + matrix + " Children x\n", 2, &ok);
  EXPECT_FALSE(ok) << "a child count that is not a number";
}

TEST(HierarchyNodeTest, NodeArrayRoundTripsThroughTheChunkForm) {
  const std::string path = Sys_GetUserFolder() + "/hierarchy-nodes-" +
                           std::to_string(getpid()) + ".chk";
  std::vector<sHierarchyNode> nodes = Tree({2, 0, 1, 0});
  const int32_t kinds[] = {0, 1, 2, 3};
  const char* names[] = {"root", "bone", "", "mount"};
  for (size_t i = 0; i < nodes.size(); ++i) {
    nodes[i].kind = kinds[i];
    nodes[i].name = names[i];
    nodes[i].restMatrix.m[12] = float(i);
  }
  nodes[2].vectorsFirst = 1;
  nodes[2].vectorsEnd = 2;
  nodes[2].verticesFirst = 3;
  nodes[2].verticesLast = 4;
  {
    CChunkFile file;
    ASSERT_TRUE(file.Open(CChunkFile::MODE_WRITE, path.c_str()));
    file.BeginChunk("HIER");
    // The same call writes or reads, depending on the mode the file was opened in, so the order of
    // the fields is the same both ways.
    for (sHierarchyNode& node : nodes) node.Transfer(file);
    file.EndChunk("HIER");
    // The file has to be closed before it is opened again for reading, and a failed close would
    // mean an incomplete file, so the test stops there.
    ASSERT_TRUE(file.Close());
  }
  std::vector<sHierarchyNode> back(nodes.size());
  // Reading has to replace what a node already holds, not add to it.
  back[0].name = "stale";
  {
    CChunkFile file;
    ASSERT_TRUE(file.Open(CChunkFile::MODE_READ, path.c_str()));
    file.BeginChunk("HIER");
    for (sHierarchyNode& node : back) node.Transfer(file);
    file.EndChunk("HIER");
    file.Close();
  }
  std::remove(path.c_str());
  for (size_t i = 0; i < nodes.size(); ++i) {
    EXPECT_EQ(back[i].kind, kinds[i]) << i;
    EXPECT_EQ(back[i].name, names[i]) << i;
    EXPECT_EQ(back[i].restMatrix.m[12], float(i)) << i;
    EXPECT_EQ(back[i].childCount, nodes[i].childCount) << i;
    // The written bone had no data record; reading creates one for kind 1 and for no other.
    EXPECT_EQ(back[i].boneData != nullptr, kinds[i] == 1) << i;
  }
  EXPECT_EQ(back[2].vectorsEnd, 2);
  EXPECT_EQ(back[2].verticesLast, 4);
  EXPECT_EQ(back[1].verticesLast, 0) << "only a sub-object carries ranges";
  // The child counts that came back still form one tree over the whole array: 2, 0, 1, 0 is a root
  // with a leaf and a node that has one child.
  EXPECT_TRUE(AssignHierarchyIndices(back.data(), int32_t(back.size())));
}

}  // namespace
