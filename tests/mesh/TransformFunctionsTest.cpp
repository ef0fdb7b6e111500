// The shared transform functions: procedural bone controllers, the matrix-to-pose decomposition
// with its mirrored, degenerate and gimbal cases, the Euler motion record and the vertex record
// taken from a model-tree corner.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "mesh/HrcCorner.h"
#include "mesh/ProceduralBone.h"
#include "mesh/TransformFunctions.h"
#include "render/MeshVertex.h"

namespace {

const float kPi = 3.14159265f;

// The quaternion of a turn about one axis (0 x, 1 y, 2 z), computed here on its own.
std::vector<float> AxisTurn(int axis, float degrees) {
  std::vector<float> q = {std::cos(degrees * kPi / 360), 0, 0, 0};
  q[size_t(axis + 1)] = std::sin(degrees * kPi / 360);
  return q;
}

// Hamilton product, written out for the test.
std::vector<float> Product(const std::vector<float>& a, const std::vector<float>& b) {
  return {a[0] * b[0] - a[1] * b[1] - a[2] * b[2] - a[3] * b[3],
          a[0] * b[1] + a[1] * b[0] + a[2] * b[3] - a[3] * b[2],
          a[0] * b[2] - a[1] * b[3] + a[2] * b[0] + a[3] * b[1],
          a[0] * b[3] + a[1] * b[2] - a[2] * b[1] + a[3] * b[0]};
}

// The same rotation: q or -q.
void ExpectSameRotation(const float* q, const std::vector<float>& expected, const char* what) {
  const float sign = q[0] * expected[0] + q[1] * expected[1] + q[2] * expected[2] +
                     q[3] * expected[3] < 0 ? -1.0f : 1.0f;
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(q[i], sign * expected[size_t(i)], 1e-5f) << what << i;
}

TEST(ProceduralBoneTest, ZeroAnglesEvaluateToTheIdentityWithTheTranslation) {
  CProceduralBone bone("LeftEye");
  EXPECT_STREQ(bone.name, "LeftEye");
  EXPECT_EQ(bone.kind, CNamedValue::KIND_PROCEDURAL);
  EXPECT_EQ(bone.GetEndTime(), 1.0f);
  bone.SetTranslation(1, 2, 3);
  sAnimPoseEntry e;
  e.scale[0] = 5;
  bone.Evaluate(e, 7.0f);
  const float expected[] = {1, 1, 1, 1, 0, 0, 0, 1, 2, 3};
  const float got[] = {e.scale[0],    e.scale[1],    e.scale[2],       e.rotation[0],
                       e.rotation[1], e.rotation[2], e.rotation[3],    e.translation[0],
                       e.translation[1], e.translation[2]};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(got[i], expected[i]) << i;
}

TEST(ProceduralBoneTest, AnglesComposeXThenYThenZ) {
  CProceduralBone bone("ProcHead");
  bone.SetAngleX(30);
  bone.SetAngleY(40);
  bone.SetAngleZ(50);
  sAnimPoseEntry e;
  bone.Evaluate(e, 0);
  const std::vector<float> expected =
      Product(AxisTurn(2, 50), Product(AxisTurn(1, 40), AxisTurn(0, 30)));
  ExpectSameRotation(e.rotation, expected, "z * y * x");

  // And back: the angles of that rotation.
  CProceduralBone again("ProcHead");
  again.SetFromPoseEntry(e);
  EXPECT_NEAR(again.angleX, 30, 1e-3f);
  EXPECT_NEAR(again.angleY, 40, 1e-3f);
  EXPECT_NEAR(again.angleZ, 50, 1e-3f);
  EXPECT_EQ(again.translation[0], 0);
}

TEST(ProceduralBoneTest, QuarterTurnAboutYTakesTheGimbalBranch) {
  struct Case {
    float y, expectedY;
  };
  // Both quarter turns keep x: a plain arc sine of element 4 would give -30 for the second.
  for (const Case& c : {Case{90, 90}, Case{-90, 270}}) {
    CProceduralBone bone("ProcBody");
    const std::vector<float> q = Product(AxisTurn(1, c.y), AxisTurn(0, 30));
    bone.SetRotation(q.data());
    EXPECT_EQ(bone.angleZ, 0) << c.y;
    EXPECT_NEAR(bone.angleX, 30, 1e-2f) << c.y;
    EXPECT_NEAR(bone.angleY, c.expectedY, 1e-2f) << c.y;
  }
}

TEST(MatrixToPoseEntryTest, IdentityMirrorAndZeroColumn) {
  sAnimPoseEntry e;
  const Matrix identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  MatrixToPoseEntry(e, identity);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(e.scale[i], 1);
  ExpectSameRotation(e.rotation, {1, 0, 0, 0}, "identity");
  EXPECT_EQ(e.rotation[0], 1);

  // Scaled, translated and mirrored in x: the mirror shows as a negative z scale.
  const Matrix mirrored{-2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1};
  MatrixToPoseEntry(e, mirrored);
  EXPECT_FLOAT_EQ(e.scale[0], 2);
  EXPECT_FLOAT_EQ(e.scale[1], 3);
  EXPECT_FLOAT_EQ(e.scale[2], -4);
  EXPECT_EQ(e.translation[0], 5);
  EXPECT_EQ(e.translation[2], 7);

  const Matrix flat{0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  MatrixToPoseEntry(e, flat);
  EXPECT_EQ(e.scale[0], 0);
  for (float c : e.rotation) EXPECT_TRUE(std::isfinite(c)) << "no division by the zero column";
}

TEST(MatrixToPoseEntryTest, RebuiltPoseGivesTheMatrixBack) {
  CProceduralBone bone("x");
  bone.SetAngleX(10);
  bone.SetAngleY(120);
  bone.SetAngleZ(-70);
  sAnimPoseEntry e;
  bone.Evaluate(e, 0);
  e.scale[0] = 2;
  e.scale[1] = 0.5f;
  e.translation[1] = 8;
  Matrix m;
  PoseEntryToMatrix(m, e);
  sAnimPoseEntry back;
  MatrixToPoseEntry(back, m);
  Matrix rebuilt;
  PoseEntryToMatrix(rebuilt, back);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(rebuilt.m[i], m.m[i], 1e-5f) << i;
}

TEST(TransformFunctionsTest, AngleConstantsAndDeterminant) {
  EXPECT_EQ(kDegreesToRadians, 0.017453294f);
  EXPECT_EQ(kRadiansToDegrees, 57.295776f);
  EXPECT_EQ(kSquareRootOf2, 1.4142135f);
  // a e i + b f g + c d h - a f h - b d i - c e g, worked by hand: 2*5*10 + 0 + 0 - 2*6*8 ...
  EXPECT_FLOAT_EQ(Det3(2, 0, 0, 0, 5, 6, 0, 8, 10), 2 * (5 * 10 - 6 * 8));
  EXPECT_FLOAT_EQ(Det3(1, 2, 3, 4, 5, 6, 7, 8, 10), -3);
}

TEST(EulerTransformTest, StepMovesByTheVelocityAndLowersTheTime) {
  sEulerTransform t;
  t.position[0] = 9;
  t.Init();
  EXPECT_EQ(t.position[0], 0);
  EXPECT_EQ(t.position[3], 1);
  EXPECT_EQ(t.velocity[3], 1);
  EXPECT_EQ(t.values[1], 1.0f);
  EXPECT_EQ(t.time, 0);
  const float position[4] = {1, 2, 3, 1};
  const float velocity[4] = {0.5f, -1, 0, 0};
  t.Start(position, velocity, 2.0f);
  EXPECT_EQ(t.time, -2.0f);
  t.Step(0.25f);
  EXPECT_EQ(t.time, -2.25f);
  EXPECT_EQ(t.position[0], 1.5f);
  EXPECT_EQ(t.position[1], 1);
  EXPECT_EQ(t.position[2], 3);
}

TEST(MeshVertexTest, FromHrcCornerTakesCoordinatesNormalAndIndex) {
  sMeshVertex v;
  v.position[0] = 4;
  v.lightmapUV[0] = 0.5f;
  sHrcCorner corner;
  corner.uv[1] = 0.25f;
  corner.normal[1] = -1;
  corner.vertexIndex = 1;
  FromHrcCorner(v, corner);
  EXPECT_EQ(v.uv[1], 0.25f);
  EXPECT_EQ(v.normal[1], -1);
  EXPECT_EQ(v.vectorIndex, 1);
  EXPECT_EQ(v.position[0], 4) << "the position stays";
  EXPECT_EQ(v.lightmapUV[0], 0.5f);
}

}  // namespace
