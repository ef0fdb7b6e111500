// dotXSI function curves: reading each interpolation, frame times, the version-300 merge of
// one-axis curves, transform animations, the local matrix at a time, the collapse of a node and
// the tracks of an animation set.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "XsiTestScenes.h"
#include "core/TextReader.h"
#include "mesh/animation/AnimPose.h"
#include "mesh/animation/AnimationSet.h"
#include "mesh/xsi/XsiFCurve.h"
#include "mesh/xsi/XsiMesh.h"
#include "mesh/xsi/XsiNode.h"
#include "mesh/xsi/XsiScene.h"
#include "mesh/xsi/XsiTokens.h"

namespace {

using xsitest::ReadScene;
using xsitest::SceneText;

// Parses one curve body with the SI_FCurve keyword already left off, so the text starts at the
// template's name. The result goes out through a pointer because the curve itself is the return
// value, and tests of failing input need both.
CXsiFCurve ReadCurve(const std::string& body, bool* result = nullptr, std::string* after = nullptr) {
  CTextReader reader(body);
  CXsiFCurve curve;
  const bool ok = curve.Read(reader);
  if (result) *result = ok;
  // The token after the template shows where Read left the reader: it must stand just past the
  // closing brace, whether or not the curve was accepted.
  if (after) XsiReadToken(reader, *after);
  return curve;
}

// The one top-level model of a scene of that version, or null.
const CXsiNode* Model(const ReadScene& read, const char* name) {
  // Find is reached through a cast because the scene is const here; the lookup is only used for
  // reading. The node belongs to the scene inside read, so the pointer must not outlive it.
  return const_cast<CXsiScene&>(read.scene).root.Find(name);
}

// Pins the numbers of the table, which other code compares as KIND_ constants. Text that matches
// no entry gives 13, one past SHPANIM-1.
TEST(XsiFCurveTest, KindsComeFromTheTypeTable) {
  EXPECT_EQ(CXsiFCurve::KindFromText("ROTATION-XYZ"), 0);
  EXPECT_EQ(CXsiFCurve::KindFromText("TRANSLATION-Y"), 6);
  EXPECT_EQ(CXsiFCurve::KindFromText("SCALING-Z"), 11);
  EXPECT_EQ(CXsiFCurve::KindFromText("SHPANIM-1"), 12);
  // The match is case-sensitive, so the lower-case spelling ends at the same 13 as an empty
  // string.
  EXPECT_EQ(CXsiFCurve::KindFromText("rotation-x"), 13);
  EXPECT_EQ(CXsiFCurve::KindFromText(""), 13);
}

// The three numbers ahead of the keys are 1 for a single component, a 0, and the key count 3; then
// come pairs of time and value.
TEST(XsiFCurveTest, LinearKeysKeepTheirTimesButTheFirst) {
  const CXsiFCurve curve =
      ReadCurve("c { \"MDL-a\", \"ROTATION-X\", \"LINEAR\", 1, 0, 3, 1, 10, 5, 20, 10, 30, }");
  EXPECT_EQ(curve.modelName, "MDL-a");
  EXPECT_EQ(curve.kind, CXsiFCurve::KIND_ROTATION_X);
  EXPECT_EQ(curve.interpolation, CXsiFCurve::INTERPOLATION_LINEAR);
  ASSERT_EQ(curve.keys.size(), 3u);
  // The text gives the first key time 1, but it is stored as 0. The later keys are not shifted
  // along with it: 5 and 10 stay as written.
  EXPECT_EQ(curve.keys[0].time, 0.0f);
  EXPECT_EQ(curve.keys[1].time, 5.0f);
  EXPECT_EQ(curve.keys[2].time, 10.0f);
  EXPECT_EQ(curve.keys[2].value[0], 30.0f);
}

TEST(XsiFCurveTest, CubicHandlesBecomeHermiteSlopes) {
  // Key 0: handles (2, 1) and (4, -2); key 1: a zero first value on both sides.
  const CXsiFCurve curve = ReadCurve(
      "c { \"MDL-a\", \"TRANSLATION-X\", \"CUBIC\", 1, 0, 2, 0, 7, 2, 1, 4, -2, 5, 3, 0, 6, 0, 2, }");
  // The curve no longer counts as cubic once read: its handles have been turned into slopes, so it
  // is handled as a Hermite curve from here on.
  EXPECT_EQ(curve.interpolation, CXsiFCurve::INTERPOLATION_HERMITE);
  ASSERT_EQ(curve.keys.size(), 2u);
  EXPECT_EQ(curve.keys[0].value[0], 7.0f);
  // A slope is the handle's second number over its first: 1 / 2 = 0.5 coming in and -2 / 4 = -0.5
  // going out.
  EXPECT_EQ(curve.keys[0].inSlope[0], 0.5f);
  EXPECT_EQ(curve.keys[0].outSlope[0], -0.5f);
  // The handles (0, 6) and (0, 2) would divide by zero, so both slopes become 0 instead of
  // infinity.
  EXPECT_EQ(curve.keys[1].inSlope[0], 0.0f);
  EXPECT_EQ(curve.keys[1].outSlope[0], 0.0f);
}

// After the time 4, each axis brings its own triple of value, in slope and out slope: x is 1, 0.1,
// 0.2, y is 2, 0.3, 0.4 and z is 3, 0.5, 0.6. Reading all values first and the slopes afterwards
// would mix up the axes.
TEST(XsiFCurveTest, HermiteXyzKeysReadThreeComponents) {
  const CXsiFCurve curve = ReadCurve(
      "c { \"MDL-a\", \"SCALING-XYZ\", \"HERMITE\", 3, 0, 1, 4, 1, 0.1, 0.2, 2, 0.3, 0.4, "
      "3, 0.5, 0.6, }");
  ASSERT_EQ(curve.keys.size(), 1u);
  EXPECT_EQ(curve.kind, CXsiFCurve::KIND_SCALING_XYZ);
  // The first key's time becomes 0 for Hermite curves as well, although the text says 4.
  EXPECT_EQ(curve.keys[0].time, 0.0f);
  EXPECT_EQ(curve.keys[0].value[2], 3.0f);
  EXPECT_EQ(curve.keys[0].inSlope[1], 0.3f);
  EXPECT_EQ(curve.keys[0].outSlope[2], 0.6f);
}

// An unsupported interpolation makes Read return false, yet it still has to consume the whole
// template. If it stopped at the word BEZIER, the leftover numbers and the brace would be taken
// for the next template.
TEST(XsiFCurveTest, AnotherInterpolationKeepsNoKeysAndThenextTemplateStillReads) {
  bool ok = true;
  std::string after;
  const CXsiFCurve curve =
      ReadCurve("c { \"MDL-a\", \"ROTATION-X\", \"BEZIER\", 1, 0, 1, 0, 1, } next", &ok, &after);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(curve.keys.empty());
  EXPECT_EQ(after, "next");
}

// The count promises two billion keys while the text holds the pairs (1, 10) and (5, 20). Reading
// ends with the text, reports failure and keeps both keys, so the count can't be relied on as a
// size.
TEST(XsiFCurveTest, AKeyCountPastTheTextKeepsTheKeysThatAreThere) {
  bool ok = true;
  const CXsiFCurve curve =
      ReadCurve("c { \"MDL-a\", \"ROTATION-X\", \"LINEAR\", 1, 0, 2000000000, 1, 10, 5, 20 }",
                &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(curve.keys.size(), 2u);
}

// A model of a scene with its curves directly inside (version 300) or in a transform animation.
std::string CurveModel(const std::string& name, const std::string& curves,
                       const std::string& transform = xsitest::Srt("a", 5, 6, 7, false)) {
  return "SI_Model " + name + " { " + transform + curves + " } ";
}

// Makes a complete template, keyword included, for use inside a model, unlike the texts given to
// ReadCurve. The keys are pairs of time and value, and count has to be the number of pairs.
std::string AxisCurve(const char* type, const std::string& keys, int count) {
  return std::string("SI_FCurve c { \"MDL-a\", \"") + type + "\", \"LINEAR\", 1, 0, " +
         std::to_string(count) + ", " + keys + " } ";
}

// The keys are written at 1, 5, 10 and 15. The first becomes 0 as in any curve read, and the
// others are divided by the rate only when the timing is FRAMES and the rate isn't zero: 15 / 30 =
// 0.5.
TEST(XsiFCurveTest, FramesBecomeSecondsAtTheScenesFrameRate) {
  const std::string curve =
      "SI_TransformAnimation anim { 1, SI_FCurve c { \"MDL-a\", \"TRANSLATION-XYZ\", "
      "\"LINEAR\", 3, 0, 4, 1, 0, 0, 0, 5, 1, 0, 0, 10, 2, 0, 0, 15, 3, 0, 0, } } ";
  const struct {
    const char* timing;
    float rate;
    float times[4];
  } cases[] = {{"FRAMES", 30, {0, 5.0f / 30, 10.0f / 30, 0.5f}},
               {"SECONDS", 30, {0, 5, 10, 15}},
               {"FRAMES", 0, {0, 5, 10, 15}}};
  for (const auto& c : cases) {
    // The message is printed during the read, so the capture encloses just that. It is ended
    // before the ASSERT lines, which may leave the test early: googletest allows only one stderr
    // capture at a time.
    testing::internal::CaptureStderr();
    ReadScene read(SceneText(350, c.timing, c.rate, "", 0, CurveModel("MDL-a", curve)));
    const std::string printed = testing::internal::GetCapturedStderr();
    const CXsiNode* node = Model(read, "MDL-a");
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->curves.curves.size(), 1u);
    const CXsiFCurve& scaled = node->curves.curves[0];
    ASSERT_EQ(scaled.keys.size(), 4u);
    for (int k = 0; k < 4; ++k)
      EXPECT_NEAR(scaled.keys[size_t(k)].time, c.times[k], 1e-6) << c.timing << " " << k;
    // Checks both directions: a rate of 0 must bring the message, and the two cases with a usable
    // rate must stay without it.
    EXPECT_EQ(printed.find("frame rate") != std::string::npos, c.rate == 0) << printed;
  }
}

// The merged curve has a key at each time found in any of its axes. In the first case these are 0,
// 5 and 10: x at 5 lies halfway between 10 and 30, giving 20, and z at 10 is past its last key and
// holds 60. An axis without a curve takes the transform's value, here y = 30, or 5 and 7 in the
// second case.
TEST(XsiFCurveTest, Version300MergesAxesWithTheTransform) {
  // The transform turns 30 degrees about y and stands at (5, 6, 7). Rotation x and z are
  // animated in the first case, translation y alone in the second.
  const std::string transform = "SI_Transform SRT-a { 1, 1, 1, 0, 30, 0, 5, 6, 7, } ";
  const struct {
    std::string curves;
    int32_t kind;
    float keys[3][4];  // time, x, y, z
  } cases[] = {
      {AxisCurve("ROTATION-X", "0, 10, 10, 30", 2) + AxisCurve("ROTATION-Z", "0, 40, 5, 60", 2),
       CXsiFCurve::KIND_ROTATION_XYZ,
       {{0, 10, 30, 40}, {5, 20, 30, 60}, {10, 30, 30, 60}}},
      {AxisCurve("TRANSLATION-Y", "0, 1, 4, 2, 8, 3", 3), CXsiFCurve::KIND_TRANSLATION_XYZ,
       {{0, 5, 1, 7}, {4, 5, 2, 7}, {8, 5, 3, 7}}},
  };
  for (const auto& c : cases) {
    ReadScene read(SceneText(300, "SECONDS", 30, "", 0, CurveModel("MDL-a", c.curves, transform)));
    const CXsiNode* node = Model(read, "MDL-a");
    ASSERT_NE(node, nullptr);
    // The one-axis curves are replaced by the merged one, not kept beside it.
    ASSERT_EQ(node->curves.curves.size(), 1u);
    const CXsiFCurve& merged = node->curves.curves[0];
    EXPECT_EQ(merged.kind, c.kind);
    ASSERT_EQ(merged.keys.size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
      EXPECT_EQ(merged.keys[k].time, c.keys[k][0]);
      // The comparison has a tolerance because the constant angle of 30 degrees and the
      // interpolated values pass through float arithmetic.
      for (int j = 0; j < 3; ++j)
        EXPECT_NEAR(merged.keys[k].value[j], c.keys[k][1 + j], 1e-3) << c.kind << " " << k;
    }
  }
}

TEST(XsiFCurveTest, CurvesPastTheReservedNineGrowTheSet) {
  // Twelve curves in a version-300 model (the last scaling-x wins), and curves directly inside
  // a model of another version, where nothing is reserved and nothing is merged.
  std::string curves;
  // Eleven equal curves and one that differs make twelve, three more than nine. The differing
  // value 4 shows which of the duplicates survives.
  for (int i = 0; i < 11; ++i) curves += AxisCurve("SCALING-X", "0, 1", 1);
  curves += AxisCurve("SCALING-X", "0, 4", 1);
  ReadScene v300(SceneText(300, "SECONDS", 30, "", 0, CurveModel("MDL-a", curves)));
  const CXsiNode* node = Model(v300, "MDL-a");
  ASSERT_NE(node, nullptr);
  ASSERT_EQ(node->curves.curves.size(), 1u);
  EXPECT_EQ(node->curves.curves[0].kind, CXsiFCurve::KIND_SCALING_XYZ);
  EXPECT_EQ(node->curves.curves[0].keys[0].value[0], 4.0f);
  // No curve drives y, so its 1 is the scaling of the model's transform.
  EXPECT_EQ(node->curves.curves[0].keys[0].value[1], 1.0f);

  ReadScene v350(SceneText(350, "SECONDS", 30, "", 0, CurveModel("MDL-a", curves)));
  node = Model(v350, "MDL-a");
  ASSERT_NE(node, nullptr);
  // The same text under version 350 keeps all twelve duplicates as separate one-axis curves.
  EXPECT_EQ(node->curves.curves.size(), 12u);
}

// Two keys of one axis at the same time are not folded into one: the merge keeps three keys, and
// each has the value of its own source key, 1, 5 and 9.
TEST(XsiFCurveTest, MergedAxesWithEqualKeyTimesTakeTheEarlierValue) {
  CXsiFCurve x;
  x.kind = CXsiFCurve::KIND_TRANSLATION_X;
  x.keys.resize(3);
  x.keys[0].value[0] = 1;
  x.keys[1].value[0] = 5;  // at time 0 too
  x.keys[2].time = 10;
  x.keys[2].value[0] = 9;
  // Null stands for an axis without a curve, whose value then comes from this matrix. Translation
  // sits in elements 12 to 14, all zero here, so y stays 0 in every merged key.
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const CXsiFCurve merged =
      CXsiFCurveSet::MergeAxes(&x, nullptr, nullptr, CXsiFCurve::KIND_TRANSLATION_XYZ, identity);
  ASSERT_EQ(merged.keys.size(), 3u);
  EXPECT_EQ(merged.keys[0].value[0], 1.0f);
  EXPECT_EQ(merged.keys[1].value[0], 5.0f);
  EXPECT_EQ(merged.keys[2].value[0], 9.0f);
  for (const sXsiKey& key : merged.keys) EXPECT_EQ(key.value[1], 0.0f);
}

// An animation is dropped only when none of its curves has a key. One key anywhere keeps the whole
// set: in the second case the empty rotation curve stays beside the translation curve, hence 2.
TEST(XsiFCurveTest, TransformAnimationsWithoutKeysLeaveNoCurves) {
  const struct {
    const char* curves;
    size_t kept;
  } cases[] = {
      {"SI_TransformAnimation anim { 2, "
       "SI_FCurve c { \"MDL-a\", \"ROTATION-XYZ\", \"LINEAR\", 3, 0, 0, } "
       "SI_FCurve c { \"MDL-a\", \"TRANSLATION-XYZ\", \"LINEAR\", 3, 0, 0, } }",
       0},
      {"SI_TransformAnimation anim { 2, "
       "SI_FCurve c { \"MDL-a\", \"ROTATION-XYZ\", \"LINEAR\", 3, 0, 0, } "
       "SI_FCurve c { \"MDL-a\", \"TRANSLATION-XYZ\", \"LINEAR\", 3, 0, 1, 0, 1, 2, 3, } }",
       2},
  };
  for (const auto& c : cases) {
    ReadScene read(SceneText(350, "SECONDS", 30, "", 0, CurveModel("MDL-a", c.curves)));
    const CXsiNode* node = Model(read, "MDL-a");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->curves.curves.size(), c.kept);
    if (c.kept) {
      EXPECT_EQ(node->curves.name, "anim");
    }
  }
}

// Before the first key its value holds, and between keys it is interpolated: time 2 is halfway
// from 10 to 30, so 20. Past the last key the curve no longer applies and the node's own (1, 2, 3)
// returns. Within the curve's range the key replaces the translation outright, so y and z are 0,
// not 2 and 3.
TEST(XsiFCurveTest, LocalMatrixBeforeBetweenAndAfterTheKeys) {
  CXsiNode node;
  node.translation[0] = 1;
  node.translation[1] = 2;
  node.translation[2] = 3;
  CXsiFCurve curve;
  curve.kind = CXsiFCurve::KIND_TRANSLATION_XYZ;
  curve.keys.resize(3);
  curve.keys[0].time = 1;
  curve.keys[0].value[0] = 10;
  curve.keys[1].time = 3;
  curve.keys[1].value[0] = 30;
  curve.keys[2].time = 3;  // a second key at one time divides by nothing
  curve.keys[2].value[0] = 50;
  node.curves.curves.push_back(curve);
  const struct {
    float time;
    float translation[3];
  } cases[] = {{0, {10, 0, 0}}, {1, {10, 0, 0}}, {2, {20, 0, 0}}, {3, {30, 0, 0}},
               {5, {1, 2, 3}}};
  for (const auto& c : cases) {
    float m[16];
    node.EvaluateLocalMatrix(c.time, m);
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(m[12 + j], c.translation[j], 1e-5) << c.time;
    // Without curves for rotation and scaling, the node's own values for them remain in the
    // matrix.
    EXPECT_EQ(m[0], 1.0f);
  }
}

TEST(XsiFCurveTest, CollapsingANodeMovesItsChildrenIntoItsPlace) {
  CXsiNode root;
  root.MakeRoot();
  CXsiNode* first = new CXsiNode;
  CXsiNode* middle = new CXsiNode;
  CXsiNode* last = new CXsiNode;
  first->SetName("first");
  middle->SetName("middle");
  last->SetName("last");
  root.firstChild = first;
  first->nextSibling = middle;
  middle->nextSibling = last;
  // The tree is linked by hand, so parent, firstChild and nextSibling must agree before Collapse,
  // which has to find middle among its parent's children.
  first->parent = middle->parent = last->parent = &root;
  // The transform and the base pose are separate data, and setting one doesn't update the other.
  // Both get 10 so that each can be checked after the collapse.
  middle->translation[0] = 10;
  middle->mBasePose[12] = 10;
  CXsiNode* a = new CXsiNode;
  CXsiNode* b = new CXsiNode;
  a->SetName("a");
  b->SetName("b");
  a->parent = b->parent = middle;
  middle->firstChild = a;
  a->nextSibling = b;
  a->translation[0] = 1;
  a->mBasePose[12] = 1;
  CXsiFCurve moving;
  moving.kind = CXsiFCurve::KIND_TRANSLATION_XYZ;
  moving.keys.resize(1);
  moving.keys[0].value[0] = 2;
  a->curves.curves.push_back(moving);

  // The children take over middle's offset: a goes from 1 to 11 and b from 0 to 10. From here on
  // middle is looked up by name only, not through its pointer.
  middle->Collapse();
  std::string order;
  for (const CXsiNode* n = root.firstChild; n; n = n->nextSibling) {
    order += n->name + " ";
    EXPECT_EQ(n->parent, &root);
  }
  EXPECT_EQ(order, "first a b last ");
  EXPECT_NEAR(a->translation[0], 11, 1e-5);
  EXPECT_NEAR(a->scaling[0], 1, 1e-5);
  EXPECT_NEAR(a->mBasePose[12], 11, 1e-5);
  EXPECT_NEAR(b->translation[0], 10, 1e-5);
  // A key replaces the node's translation, so it needs the parent's offset itself: 2 + 10 = 12,
  // without a's own 1.
  EXPECT_NEAR(a->curves.curves[0].keys[0].value[0], 12, 1e-5);
  EXPECT_EQ(root.Find("middle"), nullptr);
}

// The order matters: with the parent's turn applied first, the z angle would not come out as 0.
TEST(XsiFCurveTest, BakingTurnsRotationKeysByTheParent) {
  // A turn about x, then the parent's turn about y: the angles (10, 30, 0).
  CXsiNode parent;
  parent.rotation[1] = 30;
  CXsiFCurveSet set;
  set.curves.emplace_back();
  set.curves[0].kind = CXsiFCurve::KIND_ROTATION_XYZ;
  set.curves[0].keys.resize(1);
  set.curves[0].keys[0].value[0] = 10;
  set.BakeParent(parent);
  EXPECT_NEAR(set.curves[0].keys[0].value[0], 10, 1e-3);
  EXPECT_NEAR(set.curves[0].keys[0].value[1], 30, 1e-3);
  EXPECT_NEAR(set.curves[0].keys[0].value[2], 0, 1e-3);
}

// The root has a track of its own and comes first, followed by each node ahead of its children.
// MDL-shape holds a plain mesh and gets no track.
TEST(XsiFCurveTest, TracksInPreOrderFromTheRoot) {
  const std::string models =
      "SI_Model MDL-first { " + xsitest::Srt("first", 1, 0, 0) +
      "SI_Model MDL-inner { " + xsitest::Srt("inner", 0, 1, 0) + " } } "
      "SI_Model MDL-shape { " + xsitest::Srt("shape", 0, 0, 0) +
      xsitest::Mesh("shape", 3, "0, 1, 2,", 1) + " } ";
  ReadScene read(SceneText(350, "FRAMES", 30, xsitest::Material("m0", "a.pic"), 1, models, 45));
  // The count made on the tree must agree with the number of tracks the set then holds.
  EXPECT_EQ(read.scene.root.CountTracks(), 3);
  const std::unique_ptr<CAnimationSet> set = read.scene.BuildAnimationSet();
  ASSERT_EQ(set->GetTrackCount(), 3);
  EXPECT_STREQ(set->GetTrack(0)->name, "Null-model");
  EXPECT_STREQ(set->GetTrack(1)->name, "MDL-first");
  EXPECT_STREQ(set->GetTrack(2)->name, "MDL-inner");
  EXPECT_EQ(set->GetTrack(2)->id, 2);
  EXPECT_TRUE(set->shapeTracks.empty());
  EXPECT_EQ(set->state, CAnimationSet::STATE_BINARY);
  EXPECT_STREQ(set->name, "sc");
  // The scene's 45 frames at 30 a second.
  EXPECT_FLOAT_EQ(set->length, 1.5f);
  // MDL-first has no curves, so its track carries the pose of its transform.
  EXPECT_EQ(set->GetTrack(1)->constantPose.translation[0], 1.0f);
}

TEST(XsiFCurveTest, KeyShapesGiveAShapeTrack) {
  const std::string mesh =
      "SI_Mesh MSH-face { SI_Shape SHP-face { 1, \"ORDERED\", 3, \"POSITION\", 0,0,0, 1,0,0, "
      "0,1,0, } SI_TriangleList { 1, \"POSITION\", \"m0\", 0, 1, 2, } "
      "SI_ShapeAnimation anim { \"LINEAR\" 1, SI_Shape key { 1, \"ORDERED\", 3, \"POSITION\", "
      "0,0,1, 1,0,1, 0,1,1, } SI_FCurve c { \"MSH-face\", \"SHPANIM-1\", \"LINEAR\", 1, 0, 2, "
      "0, 0, 30, 1, } } }";
  ReadScene read(SceneText(350, "FRAMES", 30, xsitest::Material("m0", "a.pic"), 1,
                           "SI_Model MDL-face { " + xsitest::Srt("face", 0, 0, 0) + mesh + " }"));
  const std::unique_ptr<CAnimationSet> set = read.scene.BuildAnimationSet();
  // The model with key shapes is listed in shapeTracks only, not among the ordinary tracks.
  EXPECT_EQ(set->GetTrackCount(), 1);  // the root
  ASSERT_EQ(set->shapeTracks.size(), 1u);
  const CXsiShapeAnimTrack* shape = dynamic_cast<CXsiShapeAnimTrack*>(set->shapeTracks[0].get());
  ASSERT_NE(shape, nullptr);
  EXPECT_STREQ(shape->name, "MDL-face");
  EXPECT_EQ(shape->id, 1);
  EXPECT_EQ(shape->keyShapeCount, 1);
  EXPECT_FLOAT_EQ(shape->GetEndTime(), 1.0f);  // frame 30 at 30 frames a second

  // The cache keeps the shape track: read back it plays the same shapes as the source's.
  const std::vector<uint8_t> cache = set->MakeXsibin();
  CAnimationSet cached;
  ASSERT_TRUE(cached.ReadXsibin(cache.data(), cache.size()));
  ASSERT_EQ(cached.shapeTracks.size(), 1u);
  const CXsiShapeAnimTrack& again = *cached.shapeTracks[0];
  EXPECT_STREQ(again.name, shape->name);
  EXPECT_EQ(again.id, shape->id);
  EXPECT_EQ(again.kind, CNamedValue::KIND_FROZEN);
  EXPECT_EQ(again.firstVertex, shape->firstVertex);
  EXPECT_EQ(again.keyShapeCount, shape->keyShapeCount);
  EXPECT_EQ(again.vertexCount, shape->vertexCount);
  EXPECT_EQ(again.GetEndTime(), shape->GetEndTime());
  // The matrix is compared byte by byte, without a tolerance: the cache must give back the very
  // same floats.
  EXPECT_EQ(std::memcmp(again.matrix, shape->matrix, sizeof again.matrix), 0);
  sAnimPoseEntry fromSource, fromCache;
  // Half a second lies midway between the curve's keys at 0 and 1, so both tracks have to
  // interpolate rather than return a key.
  shape->Evaluate(fromSource, 0.5f);
  again.Evaluate(fromCache, 0.5f);
  EXPECT_EQ(std::memcmp(&fromSource, &fromCache, sizeof fromSource), 0);
}

}  // namespace
