// The mesh object's animation channels on a clock of the test's own: phase rules of looped
// switches, the end-of-animation event and script call, reverse and pause, bone scales, and the
// pose computed once per frame and purpose.
#include <gtest/gtest.h>

#include <cmath>

#include "core/Random.h"
#include "mesh/MeshModel.h"
#include "properties/RenderingFeel.h"
#include "render/RenderShader.h"
#include "world/MeshObjectFixture.h"

namespace {

using test_support::CTestMesh;
using test_support::gLife;
using test_support::gModelCalls;

class MeshObjectAnimationTest : public test_support::MeshObjectFixture {
 protected:
  void SetUp() override {
    MeshObjectFixture::SetUp();
    Door.AddAnimation(0, "idle", 4);
    Door.AddAnimation(1, "swing", 4);
    Door.AddAnimation(2, "open", 2);
    Mesh = MakeMesh(Door);
  }
  // Channel 0's animation seconds at the time.
  float TimeAt(double seconds) {
    Mesh->Animate(Ticks(seconds), 0.1f, 1);
    return Mesh->channels[0].time;
  }
  CTestMesh* Mesh = nullptr;
};

TEST_F(MeshObjectAnimationTest, ALoopedSlotPlayedAgainCountsItsPhaseFromWhenTheOtherStarted) {
  struct Case {
    int flags;
    float want;  // channel 0's time at 3 s
  };
  // A from 0 s, B from 1 s, A again from 2.5 s: without flag 4 A's phase counts from B's start
  // (3 - 1 = 2), with it from the new start (3 - 2.5).
  for (const Case& c : {Case{1, 2.0f}, Case{1 | 4, 0.5f}}) {
    Mesh->PlayAnimation(0, At(0), 1, gEventNone, 3, nullptr);
    Mesh->PlayAnimation(1, At(1), 1, gEventNone, 3, nullptr);
    Mesh->PlayAnimation(0, At(2.5), c.flags, gEventNone, 3, nullptr);
    EXPECT_NEAR(TimeAt(3), c.want, 1e-4) << c.flags;
    Mesh->ResetAnimations();
  }
}

TEST_F(MeshObjectAnimationTest, ANonLoopedAnimationEndsOnceAndStaysOnItsLastPose) {
  const float answer = Mesh->PlayAnimation(2, At(0), 0, GetEventCode("DOOR_OPEN"), 3, "Opened");
  EXPECT_EQ(answer, 2.0f);
  Lines();
  EXPECT_NEAR(TimeAt(1), 1.0f, 1e-4);
  EXPECT_TRUE(gLife.empty());
  EXPECT_NEAR(TimeAt(2.0), 2.0f, 1e-4);  // t = 1: the end
  EXPECT_NEAR(TimeAt(2.5), 2.0f, 1e-4);
  EXPECT_NEAR(TimeAt(7.3), 2.0f, 1e-4);
  EXPECT_EQ(gLife, (std::vector<std::string>{"event DOOR_OPEN", "OnNotify DOOR_OPEN", "Opened"}));
  EXPECT_EQ(Mesh->eventCode, gEventNone);
}

TEST_F(MeshObjectAnimationTest, AStartedAnimationRaisesTheEndOfTheOneItReplaces) {
  Mesh->PlayAnimation(2, At(0), 0, GetEventCode("DOOR_OPEN"), 3, "Opened");
  Mesh->PlayAnimation(0, At(0.5), 1, gEventNone, 3, nullptr);
  EXPECT_EQ(gLife, (std::vector<std::string>{"event DOOR_OPEN", "OnNotify DOOR_OPEN", "Opened"}));
  gLife.clear();
  TimeAt(9);
  EXPECT_TRUE(gLife.empty());
}

TEST_F(MeshObjectAnimationTest, AScriptDeletingItsObjectAtTheEndStopsTheStep) {
  Mesh->PlayAnimation(2, At(0), 0, gEventNone, 3, "Vanish");
  const uint32_t id = Mesh->id;
  Mesh->Animate(Ticks(3), 0.1f, 1);  // the object is gone after the call
  EXPECT_EQ(Manager->Registry.FindByID(id), nullptr);
  EXPECT_EQ(gLife, (std::vector<std::string>{"Vanish"}));
  EXPECT_EQ(Manager->Animated.first, nullptr);
}

TEST_F(MeshObjectAnimationTest, ReversePlaysTheRangeBackwardsUntilTheNextStart) {
  Door.animationSlots[1]->start = 25;  // the range is 1 s to 3 s of the set
  Door.animationSlots[1]->end = 75;
  Mesh->PlayAnimation(1, At(0), 1, gEventNone, 3, nullptr);
  EXPECT_NEAR(TimeAt(1), 1.5f, 1e-4);
  Mesh->ReverseAnimation(true);
  EXPECT_NEAR(TimeAt(1), 2.5f, 1e-4);
  EXPECT_NEAR(TimeAt(0), 3.0f, 1e-4);
  Mesh->PlayAnimation(1, At(0), 1 | 4, gEventNone, 3, nullptr);
  EXPECT_EQ(Mesh->reverseAnimation, 0);
  EXPECT_NEAR(TimeAt(1), 1.5f, 1e-4);
}

TEST_F(MeshObjectAnimationTest, APausedChannelKeepsItsPoseAndGoesOnFromThere) {
  Mesh->PlayAnimation(1, At(0), 1, gEventNone, 3, nullptr);
  EXPECT_NEAR(TimeAt(1), 1.0f, 1e-4);
  Mesh->PauseAnimation(true);
  for (double t = 1.1; t < 2.05; t += 0.1) EXPECT_NEAR(TimeAt(t), 1.0f, 1e-3) << t;
  Mesh->PauseAnimation(false);
  EXPECT_NEAR(TimeAt(2.1), 1.1f, 1e-3);
}

TEST_F(MeshObjectAnimationTest, BoneScalesFollowTheIdAndTheTemplatesModifier) {
  Door.Bone_randomizer_modifier.Set(0.5f, 0.25f, 0, 1);
  test_support::CTestMesh a, b, other;
  a.id = b.id = 77;
  other.id = 78;
  a.BindTemplate(&Door);
  RandomNext(RANDOM_MESH_ANIMATION);  // whatever was drawn in between
  b.BindTemplate(&Door);
  other.BindTemplate(&Door);
  ASSERT_EQ(a.boneScales.size(), 4u);
  bool differs = false;
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(a.boneScales[i].x, b.boneScales[i].x);
    EXPECT_EQ(a.boneScales[i].y, b.boneScales[i].y);
    EXPECT_EQ(a.boneScales[i].z, 1.0f);
    EXPECT_LE(std::fabs(a.boneScales[i].x - 1), 0.5f);
    EXPECT_LE(std::fabs(a.boneScales[i].y - 1), 0.25f);
    differs |= a.boneScales[i].x != other.boneScales[i].x;
  }
  EXPECT_TRUE(differs);
}

TEST_F(MeshObjectAnimationTest, AModelWithoutBodyPartsPlaysOnlyTheLaterStartedChannel) {
  Mesh->PlayAnimation(1, At(0), 1, gEventNone, 1, nullptr);
  Mesh->PlayAnimation(0, At(1), 1, gEventNone, 2, nullptr);
  Mesh->Animate(Ticks(1.5), 0.1f, 1);
  ASSERT_TRUE(Mesh->ComputePose(true));
  EXPECT_EQ(gModelCalls, (std::vector<std::string>{"set idle", "apply 3", "vertices"}));
}

// The frame corners and the origin that the model names start every animation from rest; the
// other nodes keep their pose for the blend, and a slot without a definition changes nothing.
TEST_F(MeshObjectAnimationTest, StartingAnAnimationPutsTheFrameNodesAtRest) {
  Door.model.namedNodes[NODE_ORIGIN] = 1;
  Door.model.namedNodes[NODE_FRAME_CORNER_3] = 3;
  const auto moved = [&] {
    for (sAnimPoseEntry& e : Mesh->currentPose.entries) e.translation[1] = 5;
  };
  const auto resting = [&] {
    std::vector<bool> rest;
    for (const sAnimPoseEntry& e : Mesh->currentPose.entries) rest.push_back(e.translation[1] == 0);
    return rest;
  };
  ASSERT_EQ(Mesh->currentPose.count, 4);
  moved();
  Mesh->PlayAnimation(7, At(0), 1, gEventNone, 3, nullptr);
  EXPECT_EQ(resting(), (std::vector<bool>{false, false, false, false}));
  Mesh->PlayAnimation(1, At(0), 1, gEventNone, 3, nullptr);
  EXPECT_EQ(resting(), (std::vector<bool>{false, true, false, true}));
  EXPECT_EQ(Mesh->currentPose.entries[1].rotation[0], 1.0f);
}

TEST_F(MeshObjectAnimationTest, ThePoseIsComputedOncePerFrameForEachPurpose) {
  Mesh->PlayAnimation(1, At(0), 1, gEventNone, 3, nullptr);
  Mesh->Animate(Ticks(1), 0.1f, 1);
  for (int i = 0; i < 3; ++i) {
    Mesh->ComputePose(false);
    Mesh->ComputePose(true);
  }
  // Updating sets the animation without applying tracks; drawing applies them with the vertices.
  EXPECT_EQ(gModelCalls,
            (std::vector<std::string>{"set swing", "set swing", "apply 3", "vertices"}));
  gModelCalls.clear();
  Mesh->Animate(Ticks(1.1), 0.1f, 1);
  Mesh->ComputePose(true);
  EXPECT_EQ(gModelCalls.size(), 3u);

  gModelCalls.clear();
  const int32_t saved = gRenderDrawFilter;
  gRenderDrawFilter = 0x10;
  Mesh->Animate(Ticks(1.2), 0.1f, 1);
  EXPECT_TRUE(Mesh->ComputePose(true));
  gRenderDrawFilter = saved;
  EXPECT_TRUE(gModelCalls.empty());

  test_support::CTestMesh idle;
  idle.BindTemplate(&Door);
  EXPECT_FALSE(idle.ComputePose(true));  // not animated
}

TEST_F(MeshObjectAnimationTest, LinearInterpolationBlendsFromThePreviousPose) {
  CRenderingFeel feel;
  CRenderingFeel* saved = gRenderingFeel;
  gRenderingFeel = &feel;
  feel.Animation_interpolation = 1;
  Door.animationSlots[0]->interpTime = 0.4f;
  Mesh->PlayAnimation(1, At(0), 1, gEventNone, 3, nullptr);
  Mesh->Animate(Ticks(1), 0.1f, 1);
  Mesh->ComputePose(true);  // the pose becomes valid
  Mesh->PlayAnimation(0, At(1), 1, gEventNone, 3, nullptr);
  Mesh->Animate(Ticks(1.25), 0.1f, 1);
  gModelCalls.clear();
  Mesh->ComputePose(true);
  EXPECT_EQ(gModelCalls, (std::vector<std::string>{"set idle", "apply 3 blend", "vertices"}));
  EXPECT_NEAR(Door.model.lastElapsed, 0.25f, 1e-4);
  EXPECT_EQ(Door.model.lastInterp, 0.4f);

  // Flag 8 starts without blending; "Constant" never blends.
  Mesh->PlayAnimation(1, At(2), 1 | 8, gEventNone, 3, nullptr);
  Mesh->Animate(Ticks(2.1), 0.1f, 1);
  gModelCalls.clear();
  Mesh->ComputePose(true);
  EXPECT_EQ(gModelCalls[1], "apply 3");
  feel.Animation_interpolation = 0;
  Mesh->PlayAnimation(0, At(3), 1, gEventNone, 3, nullptr);
  Mesh->Animate(Ticks(3.1), 0.1f, 1);
  gModelCalls.clear();
  Mesh->ComputePose(true);
  EXPECT_EQ(gModelCalls[1], "apply 3");
  gRenderingFeel = saved;
}

TEST_F(MeshObjectAnimationTest, ThePlantBoneBendsUnderAMovingFollowedObjectAndComesToRest) {
  CTestMesh* walker = MakeMesh(Door, "Walker");
  Mesh->PlayAnimation(1, At(0), 1, gEventNone, 3, nullptr);
  Mesh->SetFollowedObject(walker);
  double now = 0;
  const auto frame = [&] {
    now += 0.05;
    Mesh->Animate(Ticks(now), 0.05f, 1);
    Mesh->ComputePose(false);
  };
  frame();
  walker->SetPosition(Vector(walker->Position.x + 1, walker->Position.y, walker->Position.z, 1));
  frame();
  EXPECT_TRUE(Mesh->plantSwinging);
  EXPECT_LT(Mesh->plantVelocity[0], 0);  // pushed back, away from the walker's way
  Mesh->ClearFollowedObject();
  int frames = 0;
  while (Mesh->plantSwinging && frames < 2000) {
    frame();
    ++frames;
  }
  EXPECT_FALSE(Mesh->plantSwinging);
  EXPECT_EQ(Mesh->plantBend[0], 0);
}

TEST_F(MeshObjectAnimationTest, MarkersTheModelHasFollowThePoseAnyOtherNumberIsTheWorldMatrix) {
  Door.model.mountMatrixBlock.assign(1, Matrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 2, 0, 1));
  Door.model.mountMatrices[5] = &Door.model.mountMatrixBlock[0];
  CTestMesh* o = MakeMesh(Door, "Marked");
  o->PlayAnimation(1, At(0), 1, gEventNone, 3, nullptr);
  o->Animate(Ticks(1), 0.1f, 1);
  o->ComputePose(false);  // this frame's markers are copied
  ASSERT_NE(o->markerMatrices[5], nullptr);
  *o->markerMatrices[5] = Matrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 2, 0, 1);
  const Matrix posed = o->GetMarkerMatrix(5);
  EXPECT_EQ(posed.m[12], o->renderMatrix.m[12]);
  EXPECT_EQ(posed.m[13], o->renderMatrix.m[13] + 2);
  for (int marker : {-1, 4, 20, 99}) {
    const Matrix world = o->GetMarkerMatrix(marker);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(world.m[i], o->renderMatrix.m[i]) << marker;
  }
  Door.model.mountMatrices[5] = nullptr;
}

TEST_F(MeshObjectAnimationTest, MarkerFiveAndTheMarkersOwnMatrix) {
  Door.model.mountMatrixBlock.assign(1, Matrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
  Door.model.mountMatrices[5] = &Door.model.mountMatrixBlock[0];
  CTestMesh* o = MakeMesh(Door, "Barrel");
  o->renderMatrix = Matrix(0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 30, 4, 50, 1);  // a quarter turn
  o->ComputePose(false);
  ASSERT_NE(o->markerMatrices[5], nullptr);
  *o->markerMatrices[5] = Matrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5f, 2, -1, 1);
  // The barrel's point, (0.5, 2, -1) in the object, turned and moved into the world by hand.
  const Matrix five = o->GetMarker5Matrix();
  EXPECT_FLOAT_EQ(five.m[12], 30 - 1);
  EXPECT_FLOAT_EQ(five.m[13], 4 + 2);
  EXPECT_FLOAT_EQ(five.m[14], 50 - 0.5f);
  // The marker's own matrix is the object's copy, not a world matrix.
  EXPECT_EQ(&o->GetMarkerMatrixPointer(5), o->markerMatrices[5]);
  const Matrix& absent = o->GetMarkerMatrixPointer(4);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(absent.m[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
  Door.model.mountMatrices[5] = nullptr;

  CTestMesh* bare = MakeMesh(Door, "NoBarrel");
  const Matrix world = bare->GetMarker5Matrix();
  for (int i = 0; i < 16; ++i) EXPECT_EQ(world.m[i], bare->renderMatrix.m[i]) << i;
}

// A channel stepped with no animation in it is warned about once per object and channel, however
// many frames it lasts; the count follows when the channel plays an animation again or when the
// object goes away.
TEST_F(MeshObjectAnimationTest, AnEmptyChannelIsWarnedOnceAndCountedUntilItPlaysOrGoesAway) {
  const auto warnings = [this] {
    std::vector<std::string> found;
    for (std::string& line : Lines())
      if (line.find("Undefined animation") != std::string::npos) found.push_back(line);
    return found;
  };
  CTestMesh* other = MakeMesh(Door, "Door2");
  ASSERT_NE(other, nullptr);
  for (int frame = 0; frame < 5; ++frame) {
    Mesh->Animate(Ticks(0.1 * frame), 0.1f, 1);
    other->Animate(Ticks(0.1 * frame), 0.1f, 1);
  }
  EXPECT_EQ(warnings(), (std::vector<std::string>{
                         "(Door1) Undefined animation played in slot 0",
                         "(Door1) Undefined animation played in slot 1",
                         "(Door2) Undefined animation played in slot 0",
                         "(Door2) Undefined animation played in slot 1",
                     }));
  // Door1's first channel plays; its second stays empty and keeps counting without a line.
  Mesh->PlayAnimation(0, At(0.5), 1, gEventNone, 1, nullptr);
  Mesh->Animate(Ticks(0.6), 0.1f, 1);
  Mesh->Animate(Ticks(0.7), 0.1f, 1);
  EXPECT_EQ(warnings(), (std::vector<std::string>{
                         "(Door1) Undefined animation played in slot 0 (repeated 4 times)"}));
  // Emptied again, the channel is a new cause with a line of its own.
  Mesh->ResetAnimations();
  Mesh->Animate(Ticks(0.8), 0.1f, 1);
  EXPECT_EQ(warnings(),
            (std::vector<std::string>{"(Door1) Undefined animation played in slot 0"}));
  // Over after that one frame, it has nothing to count.
  Mesh->PlayAnimation(0, At(0.9), 1, gEventNone, 1, nullptr);
  Mesh->Animate(Ticks(1.0), 0.1f, 1);
  EXPECT_TRUE(warnings().empty());
  Manager->DeleteObject(other);
  EXPECT_EQ(warnings(), (std::vector<std::string>{
                         "(Door2) Undefined animation played in slot 0 (repeated 4 times)",
                         "(Door2) Undefined animation played in slot 1 (repeated 4 times)",
                     }));
}

}  // namespace
