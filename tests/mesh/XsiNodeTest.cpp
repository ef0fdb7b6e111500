// dotXSI model nodes: the composition and decomposition of transforms, the child order, the
// camera rule, the two base pose conventions, and the tree operations.
#include <gtest/gtest.h>

#include <string>

#include "core/TextReader.h"
#include "mesh/xsi/XsiMesh.h"
#include "mesh/xsi/XsiNode.h"
#include "mesh/xsi/XsiScene.h"
#include "mesh/xsi/XsiTokens.h"

namespace {

// Reads three floats from the pointer on, so a caller can pass a matrix row such as m + 12. The
// default tolerance leaves room for angles in degrees.
void ExpectNear3(const float* actual, float x, float y, float z, float tolerance = 1e-3f) {
  EXPECT_NEAR(actual[0], x, tolerance);
  EXPECT_NEAR(actual[1], y, tolerance);
  EXPECT_NEAR(actual[2], z, tolerance);
}

// The children of a node by name, in their order.
std::string ChildNames(const CXsiNode& node) {
  // Each name is followed by a space, the last one too, so expected strings end in a space.
  std::string names;
  for (const CXsiNode* child = node.firstChild; child; child = child->nextSibling)
    names += child->name + " ";
  return names;
}

// A root with the top-level models of a text read below it.
struct Tree {
  explicit Tree(const std::string& text, int32_t version = 350) : reader(text) {
    // The version must be set before any model is read, because it decides how base poses are
    // understood.
    scene.version = version;
    root.MakeRoot();
    while (XsiSkipToToken(reader, "SI_Model")) root.ReadChildModel(reader, scene);
  }
  CTextReader reader;
  CXsiScene scene;
  CXsiNode root;
};

// The scaling is the length of each row, 2, 3 and 4, and the last row is the translation.
TEST(XsiNodeTest, FrameTransformMatrixDecomposes) {
  Tree tree("SI_Model MDL-a { FrameTransformMatrix { 0,2,0,0, -3,0,0,0, 0,0,4,0, 5,6,7,1 } }");
  const CXsiNode* node = tree.root.Find("MDL-a");
  ASSERT_NE(node, nullptr);
  ExpectNear3(node->translation, 5, 6, 7);
  ExpectNear3(node->scaling, 2, 3, 4);
  // This is a quarter turn about z in another form: 180 about x and then y equals 180 about z, and
  // 270 more makes 450, or 90.
  ExpectNear3(node->rotation, 180, 180, 270);
  // The transform, not a given base pose, fills the base pose.
  EXPECT_EQ(node->mBasePose[1], 2.0f);
}

// Angles don't come back negative: -30 returns as 330, the same turn, while 0 stays 0.
TEST(XsiNodeTest, DecompositionOfComposedRotations) {
  const float one[4] = {1, 1, 1, 1}, none[4] = {0, 0, 0, 1};
  struct Case {
    float rotation[4];
    float expected[3];
  } cases[] = {{{0, -30, 0, 1}, {0, 330, 0}}, {{0, 0, 0, 1}, {0, 0, 0}}};
  for (const Case& c : cases) {
    float m[16], scaling[4], rotation[4];
    XsiComposeTransform(m, one, c.rotation, none);
    XsiDecomposeTransform(m, scaling, rotation);
    ExpectNear3(rotation, c.expected[0], c.expected[1], c.expected[2]);
    ExpectNear3(scaling, 1, 1, 1);
  }
}

// A rotation can't mirror, so the sign has to go into a scaling, and z is the one that takes it.
TEST(XsiNodeTest, MirroredAxisGivesNegativeScalingZ) {
  const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2, 0, 0, 0, 0, 1};
  float scaling[4], rotation[4];
  XsiDecomposeTransform(m, scaling, rotation);
  EXPECT_NEAR(scaling[2], -2, 1e-5f);
}

// Rows of length zero can't be normalised by division; the angles must still be numbers.
TEST(XsiNodeTest, ZeroScalingLeavesRatiosAtZero) {
  const float m[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 1};
  float scaling[4], rotation[4];
  XsiDecomposeTransform(m, scaling, rotation);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(scaling[i], 0.0f);
    // NaN is the one float value that differs from itself. Which angle comes out is left open.
    EXPECT_TRUE(rotation[i] == rotation[i]) << "angle " << i << " is not a number";
  }
}

TEST(XsiNodeTest, CompositionAppliesScalingThenRotation) {
  const float one[4] = {1, 1, 1, 1}, quarterY[4] = {0, 90, 0, 1}, none[4] = {0, 0, 0, 1};
  float m[16];
  XsiComposeTransform(m, one, quarterY, none);
  // The cosine of 90 degrees isn't exactly 0 in floats, hence the tolerance.
  ExpectNear3(m, 0, 0, -1, 1e-6f);
  EXPECT_EQ(m[3], 0.0f);
  // Row vectors: x maps to row 0, and the inverse undoes the product.
  float inverse[16], product[16];
  XsiInvertMatrix(inverse, m);
  XsiMultiplyMatrices(product, m, inverse);
  // Every fifth element, 0, 5, 10 and 15, is on the diagonal.
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(product[i], i % 5 == 0 ? 1 : 0, 1e-6f) << i;
}

TEST(XsiNodeTest, ChildrenSortByNameExceptBelowBodyDown) {
  const std::string children =
      "SI_Model c { } SI_Model a { } SI_Model b { } }";
  // The shared text already ends with the brace that closes the parent.
  Tree sorted("SI_Model MDL-top { " + children);
  EXPECT_EQ(ChildNames(*sorted.root.firstChild), "a b c ");
  Tree fileOrder("SI_Model MDL-body_down { " + children);
  EXPECT_EQ(ChildNames(*fileOrder.root.firstChild), "c a b ");
}

// A camera directly inside a top-level model removes that model; one level deeper, both model and
// camera stay.
TEST(XsiNodeTest, TopLevelCameraModelIsDroppedButNestedStays) {
  const std::string camera = "SI_Camera cam { 0 0 0 1 1 1 45 1 0.1 100 } ";
  Tree tree("SI_Model top { " + camera + "} SI_Model outer { SI_Model inner { " + camera +
            "} }");
  EXPECT_EQ(ChildNames(tree.root), "outer ");
  const CXsiNode* inner = tree.root.Find("inner");
  ASSERT_NE(inner, nullptr);
  ASSERT_NE(inner->camera, nullptr);
  EXPECT_EQ(inner->camera->values[6], 45.0f);
}

TEST(XsiNodeTest, NonSrtTransformBasePoseDependsOnVersion) {
  const std::string text =
      "SI_Model p { SI_Transform BASEPOSE { 1 1 1 0 0 0 1 0 0 } "
      "SI_Model c { SI_Transform BASEPOSE { 1 1 1 0 0 0 3 0 0 } } }";
  // Version 300 gives base poses in scene space: the child's 3 is global, and its local pose is 3
  // - 1 = 2 from the parent at 1.
  Tree sceneSpace(text, 300);
  const CXsiNode* child = sceneSpace.root.Find("c");
  ASSERT_NE(child, nullptr);
  EXPECT_NEAR(child->mBasePose[12], 2, 1e-5f);
  EXPECT_NEAR(child->mGlobalBasePose[12], 3, 1e-5f);
  EXPECT_NEAR(child->mInverseGlobalBasePose[12], -3, 1e-5f);

  // Here the same 3 is relative to the parent, so the global pose is 1 + 3 = 4 and its inverse -4.
  Tree parentRelative(text, 350);
  child = parentRelative.root.Find("c");
  ASSERT_NE(child, nullptr);
  EXPECT_NEAR(child->mBasePose[12], 3, 1e-5f);
  EXPECT_NEAR(child->mGlobalBasePose[12], 4, 1e-5f);
  EXPECT_NEAR(child->mInverseGlobalBasePose[12], -4, 1e-5f);
}

TEST(XsiNodeTest, SrtTransformLightsAndVisibility) {
  Tree tree(
      "SI_Model m { SI_Transform SRT-m { 2 2 2 0 90 0 1 2 3 } SI_Visibility { 1 } "
      "SI_Light l1 { 1 0 0 0 1 1 1 0 0 0 0 0 0 5 6 } SI_Light l2 { 2 0 0 0 0 0 0 0 0 0 0 0 0 0 0 }"
      " SI_Unknown x { { nested } } }");
  const CXsiNode* node = tree.root.Find("m");
  ASSERT_NE(node, nullptr);
  // Row 0 is the x axis turned by 90 degrees about y, (0, 0, -1), times the scaling 2.
  ExpectNear3(node->mTransform, 0, 0, -2);
  ExpectNear3(node->mTransform + 12, 1, 2, 3);
  EXPECT_EQ(node->mBasePose[12], 1.0f);  // an SRT transform is the base pose when none is given
  EXPECT_EQ(node->visible, 1);
  ASSERT_NE(node->lights, nullptr);
  EXPECT_EQ(node->lights->name, "l2");  // newest first
  ASSERT_NE(node->lights->next, nullptr);
  // The light's leading number is not part of values, so of the fifteen numbers the last one, 6,
  // has index 13.
  EXPECT_EQ(node->lights->next->values[13], 6.0f);
}

// The search text "arm" need not be the full name: it finds MDL-arm_1. The group takes that node's
// position ahead of MDL-b, and the node moves below it with its own children intact.
TEST(XsiNodeTest, InsertParentAboveTakesTheMatchingNodesPlace) {
  Tree tree("SI_Model MDL-a { SI_Model MDL-arm_1 { SI_Model hand { } } SI_Model MDL-b { } }");
  CXsiNode* group = new CXsiNode;
  group->SetName("Body");
  ASSERT_TRUE(tree.root.InsertParentAbove(group, "arm"));
  EXPECT_EQ(ChildNames(*tree.root.firstChild), "Body MDL-b ");
  EXPECT_EQ(ChildNames(*group), "MDL-arm_1 ");
  EXPECT_EQ(group->firstChild->parent, group);
  EXPECT_EQ(tree.root.Find("hand")->parent->parent, group);
  // A failed call must leave the given node unlinked; this one lives on the stack.
  CXsiNode unused;
  EXPECT_FALSE(tree.root.InsertParentAbove(&unused, "leg"));
}

TEST(XsiNodeTest, TruncatedAndDeepTextsEnd) {
  // The text breaks off inside a matrix, yet the models opened so far remain in the tree.
  Tree truncated("SI_Model a { SI_Model b { FrameTransformMatrix { 1 0");
  EXPECT_NE(truncated.root.Find("b"), nullptr);
  std::string deep;
  // Ten levels more than the limit, with no closing braces at all.
  for (int i = 0; i < CXsiNode::kMaxDepth + 10; ++i) deep += "SI_Model n { ";
  Tree nested(deep);
  int depth = 0;
  for (const CXsiNode* node = nested.root.firstChild; node; node = node->firstChild) ++depth;
  // Counted below the root, the chain ends one short of kMaxDepth, and the deeper models are not
  // attached.
  EXPECT_EQ(depth, CXsiNode::kMaxDepth - 1);
}

}  // namespace
