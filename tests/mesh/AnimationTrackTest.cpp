// Animation tracks: the constant pose of a track without keys, the channel modes before and after
// the keys (hold, cycle, extrapolate) against hand-computed values, equal key times, rotations by
// the interpolation setting, the unequal rotation key counts, the Softimage channel text and the
// fill from a dotXSI node.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/TextReader.h"
#include "mesh/animation/AnimationTrack.h"
#include "mesh/xsi/XsiNode.h"
#include "properties/RenderingFeel.h"

namespace {

// The Rendering section with a chosen "Keyframe_interpolation", put back afterwards.
class AnimationTrackTest : public testing::Test {
 protected:
  void SetUp() override {
    saved = gRenderingFeel;
    gRenderingFeel = &feel;
  }
  void TearDown() override { gRenderingFeel = saved; }

  CRenderingFeel feel;
  CRenderingFeel* saved = nullptr;
};

// Keys at 1.0 and 3.0 with values 1.0 and 5.0: the value is 2t - 1 between them.
std::unique_ptr<CAnimationTrack> TwoKeyTrack(int32_t pre, int32_t post) {
  auto track = std::make_unique<CAnimationTrack>("arm", 1);
  track->SetChannelKeys(CAnimationTrack::CHANNEL_TRANSLATION_X, {{1.0f, 1.0f}, {5.0f, 3.0f}});
  track->preMode[3] = pre;
  track->postMode[3] = post;
  return track;
}

TEST_F(AnimationTrackTest, TrackWithoutKeysGivesItsConstantPoseAtAnyTime) {
  CAnimationTrack track("arm", 1);
  track.constantPose.scale[1] = 2;
  track.constantPose.translation[2] = 7;
  track.constantPose.rotation[0] = 0;
  track.constantPose.rotation[3] = 1;
  for (float t : {0.0f, -1e30f, 1e30f, std::numeric_limits<float>::quiet_NaN()}) {
    sAnimPoseEntry e;
    track.Evaluate(e, t);
    EXPECT_EQ(e.scale[1], 2);
    EXPECT_EQ(e.translation[2], 7);
    EXPECT_EQ(e.rotation[3], 1);
  }
  EXPECT_TRUE(track.IsStatic());
  EXPECT_EQ(track.GetEndTime(), 0);
}

TEST_F(AnimationTrackTest, UnkeyedScaleChannelKeepsTheConstantScale) {
  CAnimationTrack track("arm", 1);
  track.constantPose.scale[1] = 3;
  track.SetChannelKeys(6, {{1.0f, 0.0f}, {2.0f, 1.0f}});
  track.SetChannelKeys(8, {{4.0f, 0.0f}, {6.0f, 2.0f}});
  sAnimPoseEntry e;
  track.Evaluate(e, 0.5f);
  EXPECT_FLOAT_EQ(e.scale[0], 1.5f);
  EXPECT_EQ(e.scale[1], 3);
  EXPECT_FLOAT_EQ(e.scale[2], 4.5f);
  EXPECT_EQ(track.GetEndTime(), 2.0f);
}

TEST_F(AnimationTrackTest, ModesBeforeAndAfterTheKeys) {
  struct Case {
    int32_t pre, post;
    float time, expected;
  };
  const Case cases[] = {
      {0, 3, 0.0f, 1.0f},     // hold the first value
      {1, 3, -50.0f, 1.0f},   // 1 holds too
      {2, 3, 0.5f, 4.0f},     // cycled to 2.5
      {2, 3, -9.5f, 4.0f},    // five spans back, also 2.5
      {2, 3, -1.0f, 1.0f},    // exactly one span back: the first key
      {3, 3, 0.0f, -1.0f},    // extrapolated along the first pair
      {3, 0, 4.0f, 5.0f},     // hold the last value
      {3, 2, 4.0f, -1.0f},    // 4 mod 2 = 0, before the first key, extrapolated there
      {3, 2, 5.0f, 1.0f},     // 5 mod 2 = 1
      {3, 3, 4.0f, 7.0f},     // mode 3 continues the last slope
      {3, 3, 2.0f, 3.0f},     // inside
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(TwoKeyTrack(c.pre, c.post)->EvaluateChannel(3, c.time), c.expected)
        << "pre " << c.pre << " post " << c.post << " t " << c.time;
  }
}

TEST_F(AnimationTrackTest, CyclesOfHugeOrNonFiniteTimesEndAtOnce) {
  const auto held = TwoKeyTrack(2, 2);
  const CAnimationTrack& track = *held;
  const float huge = track.EvaluateChannel(3, 3e38f);
  EXPECT_TRUE(std::isfinite(huge));
  EXPECT_TRUE(std::isfinite(track.EvaluateChannel(3, -3e38f)));
  EXPECT_EQ(track.EvaluateChannel(3, std::numeric_limits<float>::infinity()), 1.0f);
  EXPECT_EQ(track.EvaluateChannel(3, std::numeric_limits<float>::quiet_NaN()), 1.0f);
}

TEST_F(AnimationTrackTest, EqualKeyTimesGiveTheEarlierKey) {
  CAnimationTrack track("arm", 1);
  // Past the last key, mode 3 extrapolates along the last pair, whose times are equal.
  track.SetChannelKeys(3, {{1.0f, 0.0f}, {2.0f, 1.0f}, {9.0f, 1.0f}});
  EXPECT_EQ(track.EvaluateChannel(3, 5.0f), 2.0f);
  // Rotation keys at equal times: u = 0 gives the earlier key's rotation.
  track.SetChannelKeys(0, {{0, 0.0f}, {0, 1.0f}, {0, 1.0f}});
  track.SetChannelKeys(1, {{0, 0.0f}, {0, 1.0f}, {0, 1.0f}});
  track.SetChannelKeys(2, {{0, 0.0f}, {90, 1.0f}, {180, 1.0f}});
  track.BuildRotationTable();
  for (int interpolation : {1, 2}) {
    feel.Keyframe_interpolation = interpolation;
    float q[4];
    track.EvaluateRotation(q, 5.0f);
    EXPECT_NEAR(q[0], std::cos(3.14159265 / 4), 1e-6);
    EXPECT_NEAR(q[3], std::sin(3.14159265 / 4), 1e-6);
  }
}

// Rotation keys (0, 0, 0) at 0 and (0, 0, 180) at 2.
std::unique_ptr<CAnimationTrack> HalfTurnTrack() {
  auto track = std::make_unique<CAnimationTrack>("arm", 1);
  track->SetChannelKeys(0, {{0, 0}, {0, 2}});
  track->SetChannelKeys(1, {{0, 0}, {0, 2}});
  track->SetChannelKeys(2, {{0, 0}, {180, 2}});
  track->BuildRotationTable();
  return track;
}

TEST_F(AnimationTrackTest, RotationsFollowTheInterpolationSetting) {
  const auto held = HalfTurnTrack();
  const CAnimationTrack& track = *held;
  ASSERT_EQ(track.GetRotationKeyCount(), 2);
  float q[4];
  feel.Keyframe_interpolation = 1;
  track.EvaluateRotation(q, 1.0f);
  // A quarter turn about z. Half a turn is as far one way as the other: a single-precision
  // cos(90 degrees) just below 0 takes the negative way.
  EXPECT_NEAR(q[0], std::sqrt(0.5), 1e-6);
  EXPECT_NEAR(q[1], 0, 1e-6);
  EXPECT_NEAR(q[2], 0, 1e-6);
  EXPECT_NEAR(std::fabs(q[3]), std::sqrt(0.5), 1e-6);
  feel.Keyframe_interpolation = 0;
  for (float t : {0.01f, 1.0f, 2.0f}) {
    track.EvaluateRotation(q, t);
    EXPECT_NEAR(q[0], 0, 1e-6) << t;
    EXPECT_NEAR(std::fabs(q[3]), 1, 1e-6) << t;
  }
  feel.Keyframe_interpolation = 7;  // any other value: the first key
  track.EvaluateRotation(q, 1.0f);
  EXPECT_EQ(q[0], 1);
}

TEST_F(AnimationTrackTest, UnequalRotationKeyCountsAreCutToTheShortest) {
  CAnimationTrack track("arm", 1);
  track.SetChannelKeys(0, {{0, 0}, {0, 1}, {0, 2}});
  track.SetChannelKeys(1, {{0, 0}, {0, 1}, {0, 2}});
  track.SetChannelKeys(2, {{0, 0}, {90, 1}});
  testing::internal::CaptureStderr();
  track.BuildRotationTable();
  const std::string printed = testing::internal::GetCapturedStderr();
  size_t count = 0;
  for (size_t at = printed.find("Behold! Unequal keys number in rotations!");
       at != std::string::npos; at = printed.find("Behold!", at + 1))
    ++count;
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(track.GetRotationKeyCount(), 2);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(track.GetKeyCount(c), 2);
}

TEST_F(AnimationTrackTest, KeysAndGroups) {
  const auto held = HalfTurnTrack();
  CAnimationTrack& track = *held;
  track.constantPose.scale[2] = 4;
  track.SetChannelKeys(4, {{6, 0}});
  EXPECT_TRUE(track.HasKeys(true, false, false));
  EXPECT_TRUE(track.HasKeys(false, true, false));
  EXPECT_FALSE(track.HasKeys(false, false, true));
  const sAnimPoseEntry key = track.GetKey(1);
  EXPECT_EQ(key.translation[1], 0);  // channel 4 has no key 1
  EXPECT_EQ(key.scale[2], 4);
  EXPECT_NEAR(key.rotation[3], 1, 1e-6);
  EXPECT_EQ(track.GetKey(0).translation[1], 6);
  EXPECT_EQ(track.GetKey(5).rotation[0], 1);  // past the table: identity
}

TEST_F(AnimationTrackTest, UnifyRotationModes) {
  CAnimationTrack track("arm", 1);
  track.preMode[1] = 2;
  track.UnifyRotationModes(0, 2);
  EXPECT_EQ(track.preMode[0], 2);
  EXPECT_EQ(track.preMode[2], 2);
  EXPECT_EQ(track.postMode[0], 3);  // no post mode was 2
  EXPECT_EQ(track.preMode[3], 3);
}

const char kChannel[] =
    "FCURVE node-rotz 1\n"
    "PRE 2 POST 0\n"
    "DIM 1\n"
    "TYPE ANGLE\n"
    "KEYS 2\n"
    "TIME 0.5 VALUE 10\n"
    "LEFT_SLOPE 0 RIGHT_SLOPE 0\n"
    "INTERPOLATION LINEAR 0 0\n"
    "TIME 1.5 VALUE 30\n"
    "INTERPOLATION CONSTANT 0 0\n";

TEST_F(AnimationTrackTest, ReadsOneSoftimageChannel) {
  CTextReader reader(kChannel);
  CAnimationTrack track("arm", 1);
  ASSERT_TRUE(track.ReadHrcChannel(reader));
  ASSERT_EQ(track.GetKeyCount(2), 2);
  EXPECT_EQ(track.GetKeys(2)[0].time, 0.5f);
  EXPECT_EQ(track.GetKeys(2)[0].value, 10);
  EXPECT_EQ(track.GetKeys(2)[1].time, 1.5f);
  EXPECT_EQ(track.GetKeys(2)[1].value, 30);
  EXPECT_EQ(track.preMode[2], 2);
  EXPECT_EQ(track.postMode[2], 0);
  EXPECT_FALSE(track.IsStatic());
}

TEST_F(AnimationTrackTest, BadSoftimageChannelsFail) {
  const char* const texts[] = {
      "FCURVE node-twist 1\nPRE 2 POST 0\nDIM 1\nTYPE ANGLE\nKEYS 0\n",      // no such channel
      "FCURVE rotx 1\nPRE x POST 0\nDIM 1\nTYPE ANGLE\nKEYS 0\n",            // mode not a number
      "FCURVE rotx 1\nPRE 0 POST 0\nDIM 1\nTYPE ANGLE\nKEYS -1\n",           // negative count
      "FCURVE rotx 1\nPRE 0 POST 0\nDIM 1\nTYPE ANGLE\nKEYS 2000000000\n"   // more keys than text
      "TIME 0 VALUE 1\nINTERPOLATION LINEAR 0 0\n",
      "FCURVE rotx 1\nPRE 0 POST\n",                                         // ends early
  };
  for (const char* text : texts) {
    CTextReader reader(text);
    CAnimationTrack track("arm", 1);
    EXPECT_FALSE(track.ReadHrcChannel(reader)) << text;
    for (int c = 0; c < CAnimationTrack::kChannelCount; ++c) EXPECT_EQ(track.GetKeyCount(c), 0);
  }
}

TEST_F(AnimationTrackTest, ImportsTheCurvesOfADotXsiNode) {
  CXsiNode node;
  node.scaling[0] = 2;
  node.translation[1] = 5;
  node.rotation[2] = 90;
  CXsiFCurve rotation, translation, other;
  rotation.kind = CXsiFCurve::KIND_ROTATION_XYZ;
  rotation.keys.resize(2);
  rotation.keys[1].time = 1;
  rotation.keys[1].value[2] = 180;
  translation.kind = CXsiFCurve::KIND_TRANSLATION_XYZ;
  translation.keys.resize(1);
  translation.keys[0].value[0] = 3;
  other.kind = 12;
  other.keys.resize(4);
  node.curves.curves = {rotation, translation, other};
  CAnimationTrack track(node.name.c_str(), 0);
  ASSERT_TRUE(track.ImportXsi(node));
  EXPECT_EQ(track.constantPose.scale[0], 2);
  EXPECT_EQ(track.constantPose.translation[1], 5);
  EXPECT_NEAR(track.constantPose.rotation[3], std::sqrt(0.5), 1e-6);
  EXPECT_EQ(track.GetRotationKeyCount(), 2);
  EXPECT_EQ(track.GetKeyCount(3), 1);
  EXPECT_EQ(track.GetKeyCount(6), 0);
  EXPECT_EQ(track.preMode[0], 0);
  EXPECT_EQ(track.postMode[5], 0);
  EXPECT_EQ(track.preMode[6], 3);
  sAnimPoseEntry e;
  track.Evaluate(e, 0.0f);
  EXPECT_EQ(e.translation[0], 3);
  EXPECT_EQ(e.scale[0], 2);  // no scaling curve: the node's own
}

}  // namespace
