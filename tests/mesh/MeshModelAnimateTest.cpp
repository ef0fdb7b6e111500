// Model animation: the merge walk that binds tracks to nodes ("MDL-being" start, body-part masks,
// surplus tracks and nodes, names up to '_'), unbinding by part, blending, the procedural
// controllers, posing Softimage and dotXSI models into vertex data or their own records, the full
// frame arena, and a steady frame that allocates nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mesh/animation/AnimPose.h"
#include "mesh/animation/AnimationSet.h"
#include "mesh/MeshModel.h"
#include "mesh/ProceduralBone.h"
#include "render/FrameArena.h"
#include "render/VertexData.h"
#include "support/AllocationCounter.h"
#include "support/ModelNodes.h"

namespace {

using test_support::AddNode;

// A track whose translation x is its number at every time, so a pose entry tells which track
// wrote it.
CAnimationTrack* AddTrack(CAnimationSet& set, const char* name, float mark) {
  // The set takes ownership of the track; the bare pointer is for callers that want to change it
  // and must not be deleted.
  CAnimationTrack* track = set.AddTrack(std::make_unique<CAnimationTrack>(name, 0));
  // A single key at time 0 makes the channel constant, so the tests can pick any time without
  // changing the expected number.
  track->SetChannelKeys(3, {{mark, 0}});
  return track;
}

// A flat model (every node a root of its own) with the named nodes, a set with the named tracks
// (track k marks 1 + k) and a pose of the model's size.
struct Rig {
  Rig(const std::vector<const char*>& nodeNames, const std::vector<const char*>& trackNames) {
    for (const char* n : nodeNames) AddNode(model, n);
    for (size_t k = 0; k < trackNames.size(); ++k) AddTrack(set, trackNames[k], float(k + 1));
    // The pose is sized from the model, so the nodes have to be added before this.
    pose.Init(model.NodeCount(), -1, -1);
  }
  // SetAnimation supplies the time, set and pose that ApplyAnimation then works with, so it comes
  // first. With a null source there is nothing to blend from, and the pose takes the tracks' own
  // values.
  void Apply(int mask) {
    model.SetAnimation(0.5f, &set, &pose, nullptr, nullptr);
    model.ApplyAnimation(mask, nullptr, 0, 0);
  }
  // The track bound to each node ("-" for none).
  std::vector<std::string> Bound() const {
    std::vector<std::string> names;
    for (const sHierarchyNode& n : model.nodes) names.push_back(n.track ? n.track->name : "-");
    return names;
  }
  CMeshModel model;
  CAnimationSet set;
  sAnimPose pose;
};

using Names = std::vector<std::string>;

TEST(MeshModelAnimateTest, BindsFromTheFirstNodeAndTrackWithoutABeing) {
  Rig rig({"root", "arm", "hand"}, {"root", "arm", "hand"});
  rig.Apply(3);
  EXPECT_EQ(rig.Bound(), (Names{"root", "arm", "hand"}));
  // Node 2 is bound to the third track, whose mark is 3.
  EXPECT_EQ(rig.pose.GetEntry(2)->translation[0], 3);
}

TEST(MeshModelAnimateTest, BeingStartsBothWalks) {
  // What stands before "MDL-being" is skipped in both lists, so "scene" gets no track and its pose
  // entry keeps a translation of 0.
  Rig rig({"scene", "MDL-being", "arm"}, {"Null-model", "MDL-being", "arm"});
  rig.Apply(3);
  EXPECT_EQ(rig.Bound(), (Names{"-", "MDL-being", "arm"}));
  EXPECT_EQ(rig.pose.GetEntry(0)->translation[0], 0);

  // The set lacks "MDL-being", and "being" does not count as the same name. Then nothing is bound,
  // not even "arm", which both lists contain.
  Rig without({"MDL-being", "arm"}, {"being", "arm"});
  without.Apply(3);
  EXPECT_EQ(without.Bound(), (Names{"-", "-"}));
}

// The end of a name counts like an underscore, so "arm_2" matches "arm", but "arm" does not match
// "armor". NameHasPrefix is a plain prefix test in which an empty prefix fits.
TEST(MeshModelAnimateTest, NamesMatchUpToTheFirstUnderscore) {
  EXPECT_TRUE(NamesMatchUpToUnderscore("arm_2", "arm_left"));
  EXPECT_TRUE(NamesMatchUpToUnderscore("arm_2", "arm"));
  EXPECT_TRUE(NamesMatchUpToUnderscore("arm", "arm"));
  EXPECT_FALSE(NamesMatchUpToUnderscore("arm", "armor"));
  EXPECT_FALSE(NamesMatchUpToUnderscore("arms_1", "arm_1"));
  EXPECT_TRUE(NameHasPrefix("weap_mount", "weap"));
  EXPECT_TRUE(NameHasPrefix("weap", ""));
  EXPECT_FALSE(NameHasPrefix("we", "weap"));
}

TEST(MeshModelAnimateTest, SurplusEntriesAreSkippedOneByOne) {
  // Two surplus tracks in a row have to be passed before "hand" is found; it is the fourth track,
  // hence the mark 4 in the pose.
  Rig tracks({"arm", "hand"}, {"arm", "x", "y", "hand"});
  tracks.Apply(3);
  EXPECT_EQ(tracks.Bound(), (Names{"arm", "hand"}));
  EXPECT_EQ(tracks.pose.GetEntry(1)->translation[0], 4);

  // Here the surplus is on the node side: "x" stays unbound, and the track "hand" must remain
  // available for the node after it.
  Rig nodes({"arm", "x", "hand"}, {"arm", "hand"});
  nodes.Apply(3);
  EXPECT_EQ(nodes.Bound(), (Names{"arm", "-", "hand"}));
}

// root, body_up, chest, body_down, shin: the upper split node before the lower one.
struct SplitRig : Rig {
  SplitRig()
      : Rig({"root", "body_up", "chest", "body_down", "shin"},
            {"root", "body_up", "chest", "body_down", "shin"}) {
    // Node 1 begins the upper part, which takes in the chest, and node 3 begins the lower part
    // with the shin. The root lies before both.
    model.namedNodes[NODE_BODY_UP] = 1;
    model.namedNodes[NODE_BODY_DOWN] = 3;
  }
};

// Bit 1 stands for the upper body and bit 2 for the lower, so 3 is both. The root is outside the
// two branches and is bound with either mask.
TEST(MeshModelAnimateTest, MasksBindTheirBodyParts) {
  SplitRig upper;
  EXPECT_EQ(upper.model.GetBodyPartMask(), 3);
  upper.Apply(1);
  EXPECT_EQ(upper.Bound(), (Names{"root", "body_up", "chest", "-", "-"}));
  SplitRig legs;
  legs.Apply(2);
  EXPECT_EQ(legs.Bound(), (Names{"root", "-", "-", "body_down", "shin"}));

  Rig plain({"a"}, {"a"});
  EXPECT_EQ(plain.model.GetBodyPartMask(), 0);
  // Index 0 is a valid node, so a split node there has to count as present and give mask 2.
  plain.model.namedNodes[NODE_BODY_DOWN] = 0;
  EXPECT_EQ(plain.model.GetBodyPartMask(), 2);
}

TEST(MeshModelAnimateTest, ClearingUnbindsByPartAndForgetsTheSet) {
  Rig rig({"a", "b"}, {"a", "b"});
  rig.Apply(3);
  rig.model.ClearAnimatedParts(2);  // no split nodes: every node is in both parts
  EXPECT_EQ(rig.Bound(), (Names{"-", "-"}));
  EXPECT_EQ(rig.model.animationSet, nullptr);

  SplitRig split;
  split.Apply(3);
  // The root belongs to both parts, so clearing the legs takes its track as well, although the
  // upper body stays bound.
  split.model.ClearAnimatedParts(2);
  EXPECT_EQ(split.Bound(), (Names{"-", "body_up", "chest", "-", "-"}));
  // Without a bound set nothing happens.
  split.Apply(3);
  // The set is dropped by hand while the nodes still hold their tracks. ClearAnimation goes by the
  // set pointer and therefore leaves "shin" bound.
  split.model.animationSet = nullptr;
  split.model.ClearAnimation();
  EXPECT_EQ(split.Bound()[4], "shin");
}

// The pose's valid flag decides whether the source is used. At 0.5 of a blend lasting 1.0, the
// track's 1 and the source's 11 meet halfway: 1 + 0.5 * 10 = 6.
TEST(MeshModelAnimateTest, BlendsOnlyFromAValidPose) {
  Rig rig({"a"}, {"a"});
  sAnimPose source(1);
  source.GetEntry(0)->translation[0] = 11;
  rig.model.SetAnimation(0, &rig.set, &rig.pose, nullptr, nullptr);
  rig.model.ApplyAnimation(3, &source, 0.5f, 1.0f);
  EXPECT_EQ(rig.pose.GetEntry(0)->translation[0], 1);  // pose not valid: the track alone
  rig.pose.valid = 1;
  rig.model.ApplyAnimation(3, &source, 0.5f, 1.0f);
  EXPECT_FLOAT_EQ(rig.pose.GetEntry(0)->translation[0], 6);
}

TEST(MeshModelAnimateTest, ProceduralControllersAttachExceptTheHead) {
  Rig rig({"root", "head", "eye_l", "plant"}, {"root", "head", "eye_l", "plant"});
  // The procedural bones are created here from the node names, so this has to come before anything
  // that looks them up.
  rig.model.ResolveNamedNodes();
  rig.Apply(3);
  ASSERT_NE(rig.model.proceduralBones[PROC_HEAD], nullptr);
  // The head gets a procedural bone like the others, but its node must not point to it; the eye
  // and plant nodes do.
  EXPECT_EQ(rig.model.nodes[1].controller, nullptr);
  EXPECT_EQ(rig.model.nodes[2].controller, rig.model.proceduralBones[PROC_LEFT_EYE].get());
  EXPECT_EQ(rig.model.nodes[3].controller, rig.model.proceduralBones[PROC_PLANT].get());
}

// The setters take their two angles for different axes: the head's go to z and x, the plant's to z
// and y, the eyes' to x and y. The rig has no tracks, since the bones depend on the node names
// alone.
TEST(MeshModelAnimateTest, ProceduralSetters) {
  Rig rig({"head", "Lpowieka_up", "plant", "eye_r"}, {});
  rig.model.ResolveNamedNodes();
  CProceduralBone* head = rig.model.proceduralBones[PROC_HEAD].get();
  CProceduralBone* lid = rig.model.proceduralBones[PROC_LEFT_EYELID_UP].get();
  CProceduralBone* plant = rig.model.proceduralBones[PROC_PLANT].get();
  CProceduralBone* eye = rig.model.proceduralBones[PROC_RIGHT_EYE].get();
  ASSERT_TRUE(head && lid && plant && eye);
  rig.model.SetHeadAngles(30, 40);
  EXPECT_EQ(head->angleZ, 30);
  EXPECT_EQ(head->angleX, 40);
  EXPECT_EQ(head->angleY, 0);
  rig.model.SetPlantBoneParams(5, 6);
  EXPECT_EQ(plant->angleZ, 5);
  EXPECT_EQ(plant->angleY, 6);
  rig.model.SetEyeAngles(7, 8);  // the left eye is missing: nothing for it
  EXPECT_EQ(eye->angleX, 7);
  EXPECT_EQ(eye->angleY, 8);
  sAnimPoseEntry entry;
  entry.translation[1] = 2;
  // A quarter turn is 90 degrees, and a quaternion holds half the angle: cosine and sine of 45
  // degrees are both about 0.7071.
  entry.rotation[0] = 0.70710678f;
  entry.rotation[1] = 0.70710678f;  // a quarter turn about x
  rig.model.SetLeftEyelidRotations(entry, entry);
  // The angle is remembered instead of being compared with a fixed number, because what matters
  // below is that the reset leaves it as it was.
  const float lidAngle = lid->angleX;
  EXPECT_NE(lidAngle, 0);
  EXPECT_EQ(lid->translation[1], 2);
  eye->translation[0] = 3;
  // The reset clears the angles of head, plant and eye but leaves the eye's translation. The
  // eyelid keeps both its angle and its translation.
  rig.model.ResetProceduralBones();
  EXPECT_EQ(head->angleZ, 0);
  EXPECT_EQ(head->angleX, 0);
  EXPECT_EQ(plant->angleZ, 0);
  EXPECT_EQ(eye->angleX, 0);
  EXPECT_EQ(eye->translation[0], 3);
  EXPECT_EQ(lid->angleX, lidAngle);
  EXPECT_EQ(lid->translation[1], 2);
}

// ---------------------------------------------------------------------------------------------
// Posing

TEST(MeshModelAnimateTest, ModelNotLoadedOnlyWarns) {
  // A fresh model must report failure with -1 before touching its arguments, which are all null
  // here.
  CMeshModel model;
  testing::internal::CaptureStderr();
  EXPECT_EQ(model.Animate(nullptr, nullptr, nullptr), -1);
  model.UpdateHierarchy(nullptr, nullptr);
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_NE(printed.find("not loaded mesh updated"), std::string::npos) << printed;
}

// A Softimage model: one sub-object moving vectors 0 and 1, vertex records naming vectors 1, 0.
struct HrcModel {
  HrcModel() {
    model.kind = MESH_HIERARCHICAL;
    AddNode(model, "box", sHierarchyNode::KIND_SUBOBJECT);
    model.nodes[0].vectorsEnd = 2;
    model.restVectors = {Vector(0, 0, 0, 1), Vector(1, 2, 3, 1)};
    // The posed vectors need the same count as the rest vectors, and they start out equal to them.
    model.vectors = model.restVectors;
    model.vertices.resize(2);
    // The two records name the vectors crosswise, so code that confused a vertex number with a
    // vector number would give swapped results.
    model.vertices[0].vectorIndex = 1;
    model.vertices[1].vectorIndex = 0;
    AddTrack(set, "box", 10);
    pose.Init(1, -1, -1);
    pose.valid = 1;
    model.SetAnimation(0, &set, &pose, nullptr, nullptr);
    model.ApplyAnimation(3, nullptr, 0, 0);
  }
  CMeshModel model;
  CAnimationSet set;
  sAnimPose pose;
};

TEST(MeshModelAnimateTest, SoftimageModelsMoveTheirVectorsIntoTheVertexData) {
  HrcModel hrc;
  CVertexData data;
  data.Allocate(2, VERTEX_POSITIONS | VERTEX_NORMALS);
  hrc.model.Animate(&data, &hrc.pose, nullptr);
  // Positions take four floats per vertex. Vertex 0 uses vector 1, so x is 1 + 10 = 11 and z stays
  // 3; vertex 1 starts at index 4 and uses vector 0, giving 0 + 10.
  EXPECT_EQ(data.positions[0], 11);
  EXPECT_EQ(data.positions[2], 3);
  EXPECT_EQ(data.positions[4], 10);
  EXPECT_EQ(hrc.model.vertices[0].position[0], 0);  // its own records stay

  hrc.model.Animate(nullptr, &hrc.pose, nullptr);
  EXPECT_EQ(hrc.model.vertices[0].position[0], 11);
  EXPECT_EQ(hrc.model.vertices[1].position[0], 10);
}

TEST(MeshModelAnimateTest, VertexDataOfAnotherSizeLeavesItAlone) {
  HrcModel hrc;
  CVertexData data;
  data.Allocate(3, VERTEX_POSITIONS);
  // The marker value would be overwritten if the pose were written into data whose three vertices
  // do not fit the model's two. The model's own records receive the result instead.
  data.positions[0] = -5;
  testing::internal::CaptureStderr();
  hrc.model.Animate(&data, &hrc.pose, nullptr);
  // The second call repeats the mismatch to show that the warning is printed once and not per
  // frame.
  hrc.model.Animate(&data, &hrc.pose, nullptr);
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(data.positions[0], -5);
  EXPECT_EQ(hrc.model.vertices[0].position[0], 11);
  const size_t first = printed.find("posed into vertex data of 3 vertices");
  EXPECT_NE(first, std::string::npos) << printed;
  EXPECT_EQ(printed.find("posed into vertex data", first + 1), std::string::npos) << "once";
}

// A skinned model: a root with one bone that moves every vertex by its whole weight, vertex i
// sitting at (i, 0, 0) in the bone's space; the track moves the bone by 10 along x.
struct SkinnedModel {
  explicit SkinnedModel(int vertexCount) {
    // The model keeps the address of attached and writes the bone's matrix there while posing, so
    // this struct must not be copied or moved once built.
    test_support::BuildOneBoneSkin(model, vertexCount, &attached);
    AddTrack(set, "root", 0);
    AddTrack(set, "bone", 10);
    pose.Init(2, -1, -1);
    pose.valid = 1;
    reference.SetFromVertexRecords(vertexCount, model.vertices.data());
    instance.ShareFrom(&reference);
  }
  // A frame runs in this order because Animate reads the pose that ApplyAnimation fills. With a
  // blend source, 0.1 of 0.2 puts the pose halfway between source and track.
  void Frame(const sAnimPose* blendSource) {
    model.SetAnimation(0.25f, &set, &pose, nullptr, nullptr);
    model.ApplyAnimation(3, blendSource, 0.1f, 0.2f);
    model.Animate(&instance, &pose, nullptr);
  }
  CMeshModel model;
  CAnimationSet set;
  sAnimPose pose;
  Matrix attached;
  // instance shares from reference and is declared after it, so it is destroyed first.
  CVertexData reference, instance;
};

class SkinnedPosingTest : public testing::Test {
 protected:
  void SetUp() override { CreateFrameArena(); }
  // The models are locals of the test bodies, so they are gone before the arena holding their
  // arrays is destroyed.
  void TearDown() override { DestroyFrameArena(); }
};

TEST_F(SkinnedPosingTest, SkinsIntoFrameArraysAndPublishesTrackedBones) {
  SkinnedModel skinned(3);
  skinned.Frame(nullptr);
  ASSERT_NE(skinned.instance.positions, nullptr);
  EXPECT_EQ(skinned.instance.frameArrays, 1);
  // Index 8 is the x of vertex 2, at four floats per vertex: 2 at rest plus the bone's 10. The
  // normal is unchanged, as a pure move does not turn it.
  EXPECT_EQ(skinned.instance.positions[8], 12);
  EXPECT_EQ(skinned.instance.normals[1], 1);
  EXPECT_EQ(skinned.attached.m[12], 10);
  EXPECT_EQ(skinned.model.vertices[2].position[0], 0);  // its own records stay

  skinned.model.Animate(nullptr, &skinned.pose, nullptr);
  EXPECT_EQ(skinned.model.vertices[2].position[0], 12);

  // Clearing the published matrix first proves that UpdateHierarchy writes it by itself, without
  // posing vertices.
  skinned.attached.m[12] = 0;
  skinned.model.UpdateHierarchy(&skinned.pose, nullptr);
  EXPECT_EQ(skinned.attached.m[12], 10);
}

TEST_F(SkinnedPosingTest, FullArenaDeformsNothingButRefreshesTheCopy) {
  SkinnedModel skinned(4);
  float copy[4 * 6] = {};
  skinned.instance.interleaved = 1;
  skinned.instance.uploadMode = UPLOAD_ANIMATED;
  skinned.instance.interleavedBlock = copy;
  skinned.instance.stride = 6;
  // The stamp starts at a value other than the frame counter's 41, so finding 41 afterwards shows
  // that the copy was refreshed.
  skinned.instance.frameStamp = -2;
  // This leaves too little of the arena for the positions and normals of four vertices, so the
  // frame's arrays cannot be had.
  ASSERT_NE(FrameArenaAlloc(kFrameArenaSize - 64), nullptr);
  CMeshModel::FrameCounter = 41;
  testing::internal::CaptureStderr();
  skinned.Frame(nullptr);
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_NE(printed.find("Animation data buffer too small"), std::string::npos) << printed;
  EXPECT_EQ(skinned.instance.positions, nullptr);
  // Running out of room must not fall back to posing the model's own records, as it does for
  // vertex data of another size.
  for (const sMeshVertex& v : skinned.model.vertices) EXPECT_EQ(v.position[0], 0);
  EXPECT_EQ(skinned.instance.frameStamp, 41);
  // The counter is shared by all models, so it is put back for the tests that follow.
  CMeshModel::FrameCounter = 0;
}

TEST_F(SkinnedPosingTest, SteadyFramesAllocateNothing) {
  SkinnedModel skinned(50);
  sAnimPose previous(2);
  previous.valid = 1;
  // One full frame runs before counting starts, so that storage set up on first use does not count
  // against the steady frames.
  skinned.Frame(&previous);
  skinned.instance.UpdateForFrame(0);
  gAllocations = 0;
  gCountAllocations = true;
  for (int frame = 1; frame <= 100; ++frame) {
    // The arrays of the previous frame are given back here; without it a hundred frames would pile
    // up in the arena.
    ResetFrameArena();
    skinned.Frame(&previous);
    skinned.instance.UpdateForFrame(frame);
  }
  // Counting stops before the checks, since the test framework may allocate while evaluating them.
  gCountAllocations = false;
  EXPECT_EQ(gAllocations.load(), 0);
  // Halfway from the previous pose (the bone at rest) to the track's 10.
  EXPECT_EQ(skinned.instance.positions[4 * 49], 54);
}

}  // namespace
