// The curve framework: its vector type, the quantities every curve derives from its
// derivatives (checked on a helix with known curvature and torsion), and the segment
// bookkeeping of piecewise curves (checked on a polyline, whose lengths and deviations are known
// in closed form).
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>
#include <vector>

#include "world/math/CurveTestSupport.h"
#include "world/math/Curve.h"
#include "world/math/NumVector3.h"

namespace {

TEST(NumVector3, DivisionByZeroAndNormalize) {
  const CNumVector3 largest(FLT_MAX, FLT_MAX, FLT_MAX);
  EXPECT_EQ(CNumVector3(1, -2, 0) / 0, largest);
  CNumVector3 v(3, 4, 5);
  v /= 0;
  EXPECT_EQ(v, largest);
  EXPECT_EQ(CNumVector3(2, 4, 6) / 2, CNumVector3(1, 2, 3));

  CNumVector3 shortVector(5e-7f, 0, 0);
  EXPECT_EQ(shortVector.Normalize(1e-6f), 0);
  EXPECT_EQ(shortVector, CNumVector3(5e-7f, 0, 0));
  CNumVector3 longer(0, 3, 4);
  EXPECT_FLOAT_EQ(longer.Normalize(1e-6f), 5);
  EXPECT_TRUE(Near(longer, CNumVector3(0, 0.6f, 0.8f), 1e-7f));

  EXPECT_EQ(CNumVector3::AxisX.Cross(CNumVector3::AxisY), CNumVector3::AxisZ);
  EXPECT_TRUE(
      Near(CNumVector3(2, 0, 0).CrossNormalized(CNumVector3(0, 3, 0)), CNumVector3::AxisZ, 1e-7f));
  // Too short to normalise: the cross product as it is.
  const CNumVector3 small(1e-4f, 0, 0), other(0, 1e-4f, 0);
  EXPECT_EQ(small.CrossNormalized(other), small.Cross(other));
  EXPECT_EQ(2 * CNumVector3(1, 2, 3) - CNumVector3(1, 1, 1), CNumVector3(1, 3, 5));
  EXPECT_NE(CNumVector3::Zero, CNumVector3(0, 0, 1e-30f));
}

TEST(NumVector3, OrthonormalBases) {
  std::mt19937 random(3);
  std::uniform_real_distribution<float> value(-2, 2);
  for (int trial = 0; trial < 20; ++trial) {
    CNumVector3 u(value(random), value(random), value(random));
    CNumVector3 v(value(random), value(random), value(random));
    CNumVector3 w(value(random), value(random), value(random));
    const CNumVector3 firstDirection = u / u.Length();
    OrthonormalizeTriple(u, v, w);
    EXPECT_TRUE(Near(u, firstDirection, 1e-6f));
    for (const CNumVector3* e : {&u, &v, &w}) EXPECT_NEAR(e->Length(), 1, 1e-5f);
    EXPECT_NEAR(u.Dot(v), 0, 1e-5f);
    EXPECT_NEAR(u.Dot(w), 0, 1e-5f);
    EXPECT_NEAR(v.Dot(w), 0, 1e-5f);
  }

  // Axes near each coordinate axis, so both constructions of u are used.
  for (const CNumVector3& axis : {CNumVector3(5, 0.1f, -1), CNumVector3(0.2f, -3, 0.5f),
                                  CNumVector3(0, 0, 2), CNumVector3(1, 1, 1)}) {
    CNumVector3 u, v, w = axis;
    MakeBasisFromAxis(u, v, w, false);
    EXPECT_TRUE(Near(w, axis / axis.Length(), 1e-6f));
    EXPECT_NEAR(u.Length(), 1, 1e-6f) << Text(axis);
    EXPECT_NEAR(v.Length(), 1, 1e-6f) << Text(axis);
    EXPECT_NEAR(u.Dot(w), 0, 1e-6f) << Text(axis);
    EXPECT_TRUE(Near(u.Cross(v), w, 1e-6f)) << Text(axis);
  }
}

// P(t) = (r cos t, r sin t, h t): curvature r / (r^2 + h^2), torsion h / (r^2 + h^2).
class CHelix : public CCurve {
 public:
  CHelix(float r, float h) : CCurve(0, 6), r(r), h(h) {}
  CNumVector3 PositionAt(float t) const override {
    return {r * std::cos(t), r * std::sin(t), h * t};
  }
  CNumVector3 FirstDerivativeAt(float t) const override {
    return {-r * std::sin(t), r * std::cos(t), h};
  }
  CNumVector3 SecondDerivativeAt(float t) const override {
    return {-r * std::cos(t), -r * std::sin(t), 0};
  }
  CNumVector3 ThirdDerivativeAt(float t) const override {
    return {r * std::sin(t), -r * std::cos(t), 0};
  }
  float LengthBetween(float t0, float t1) const override {
    return (t1 - t0) * std::sqrt(r * r + h * h);
  }
  float TimeAtLength(float length, int, float) const override {
    return length / std::sqrt(r * r + h * h);
  }
  float VariationBetween(float, float, const CNumVector3*, const CNumVector3*) const override {
    return 0;
  }

  float r, h;
};

// The point (t^3, t^2, 0) stops at t = 0 with an acceleration across its path.
class CCusp : public CHelix {
 public:
  CCusp() : CHelix(0, 0) {}
  CNumVector3 FirstDerivativeAt(float t) const override { return {3 * t * t, 2 * t, 0}; }
  CNumVector3 SecondDerivativeAt(float t) const override { return {6 * t, 2, 0}; }
  CNumVector3 ThirdDerivativeAt(float) const override { return {6, 0, 0}; }
};

TEST(Curve, HelixFrameCurvatureAndTorsion) {
  const CHelix helix(2, 1);
  for (float t : {0.0f, 0.7f, 2.5f}) {
    EXPECT_NEAR(helix.SpeedAt(t), std::sqrt(5.0f), 1e-6f);
    EXPECT_NEAR(helix.CurvatureAt(t), 0.4f, 1e-6f) << t;
    EXPECT_NEAR(helix.TorsionAt(t), 0.2f, 1e-6f) << t;
    CNumVector3 position, tangent, normal, binormal;
    helix.FrameAt(t, position, tangent, normal, binormal);
    EXPECT_TRUE(Near(position, helix.PositionAt(t), 0));
    EXPECT_TRUE(Near(tangent, helix.FirstDerivativeAt(t) / std::sqrt(5.0f), 1e-6f));
    EXPECT_TRUE(Near(normal, CNumVector3(-std::cos(t), -std::sin(t), 0), 1e-6f));
    // T x N for the helix: (h sin t, -h cos t, r) / sqrt(r^2 + h^2).
    const CNumVector3 expected(std::sin(t), -std::cos(t), 2);
    EXPECT_TRUE(Near(binormal, expected / std::sqrt(5.0f), 1e-6f));
    EXPECT_TRUE(Near(helix.BinormalAt(t), binormal, 1e-6f));
    EXPECT_TRUE(Near(helix.NormalAt(t), normal, 0));
    EXPECT_TRUE(Near(helix.TangentAt(t), tangent, 0));
  }
}

TEST(Curve, DegenerateMotionHasNoCurvatureOrTorsion) {
  // At rest the velocity's cube would divide 0 by 0.
  const CCusp cusp;
  EXPECT_EQ(cusp.CurvatureAt(0), 0);
  EXPECT_GT(cusp.CurvatureAt(1), 0);
  // A straight motion: velocity and acceleration are parallel.
  const CHelix line(0, 3);
  EXPECT_EQ(line.CurvatureAt(1), 0);
  EXPECT_EQ(line.TorsionAt(1), 0);
  EXPECT_TRUE(Near(line.NormalAt(1), CNumVector3::Zero, 0));
}

// Straight segments between key points: speed, length and deviation from a line are exact.
class CPolyline : public CPiecewiseCurve {
 public:
  CPolyline(std::vector<float> times, std::vector<CNumVector3> points)
      : CPiecewiseCurve(std::move(times)), points(std::move(points)) {}

  CNumVector3 Velocity(int i) const { return (points[i + 1] - points[i]) / SegmentDuration(i); }
  CNumVector3 PositionAt(float t) const override {
    int i;
    float u;
    LocateSegment(t, i, u);
    return points[i] + Velocity(i) * u;
  }
  CNumVector3 FirstDerivativeAt(float t) const override {
    int i;
    float u;
    LocateSegment(t, i, u);
    return Velocity(i);
  }
  CNumVector3 SecondDerivativeAt(float) const override { return CNumVector3::Zero; }
  CNumVector3 ThirdDerivativeAt(float) const override { return CNumVector3::Zero; }
  float SegmentSpeed(int i, float) const override { return Velocity(i).Length(); }
  float SegmentLength(int i, float u0, float u1) const override {
    ++lengthCalls;
    return Velocity(i).Length() * (u1 - u0);
  }
  // The integral of |e0 + e1 u|^2.
  float SegmentVariation(int i, float u0, float u1, const CNumVector3& a,
                         const CNumVector3& b) const override {
    const CNumVector3 e0 = points[i] - a, e1 = Velocity(i) - b;
    return e0.Dot(e0) * (u1 - u0) + e0.Dot(e1) * (u1 * u1 - u0 * u0) +
           e1.Dot(e1) * (u1 * u1 * u1 - u0 * u0 * u0) / 3;
  }

  std::vector<CNumVector3> points;
  mutable int lengthCalls = 0;
};

// Lengths 2 and 2 over times 0-1 and 1-3 (speeds 2 and 1), then a bend back of length 1.
class PiecewiseCurveTest : public ::testing::Test {
 protected:
  CPolyline path{{0, 1, 3, 4}, {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {2, 2, 1}}};
};

TEST_F(PiecewiseCurveTest, LocateSegment) {
  struct Case {
    float t;
    int segment;
    float u;
  };
  for (const Case& c : {Case{-3, 0, 0}, Case{0, 0, 0}, Case{0.5f, 0, 0.5f}, Case{1, 1, 0},
                        Case{2.5f, 1, 1.5f}, Case{4, 2, 1}, Case{9, 2, 1}}) {
    int segment = -1;
    float u = -1;
    path.LocateSegment(c.t, segment, u);
    EXPECT_EQ(segment, c.segment) << c.t;
    EXPECT_FLOAT_EQ(u, c.u) << c.t;
  }
  EXPECT_EQ(path.GetSegmentCount(), 3);
  EXPECT_EQ(path.GetMinTime(), 0);
  EXPECT_EQ(path.GetMaxTime(), 4);
}

TEST_F(PiecewiseCurveTest, LengthsAreTabledOnFirstNeed) {
  EXPECT_EQ(path.lengthCalls, 0);
  EXPECT_FLOAT_EQ(path.LengthBetween(0, 4), 5);
  const int afterFirst = path.lengthCalls;
  EXPECT_FLOAT_EQ(path.LengthBetween(0, 4), 5);
  // The second query reads the middle segment from the table.
  EXPECT_EQ(path.lengthCalls - afterFirst, 2);

  struct Case {
    float t0, t1, length;
  };
  for (const Case& c : {Case{2, 2, 0}, Case{0.25f, 0.75f, 1}, Case{0.5f, 2, 2}, Case{-10, 10, 5},
                        Case{0.5f, 3.5f, 3.5f}}) {
    EXPECT_FLOAT_EQ(path.LengthBetween(c.t0, c.t1), c.length) << c.t0 << " to " << c.t1;
  }
}

TEST_F(PiecewiseCurveTest, TimeAtLength) {
  struct Case {
    float length, t;
  };
  for (const Case& c : {Case{-1, 0}, Case{0, 0}, Case{1, 0.5f}, Case{3, 2}, Case{4.5f, 3.5f},
                        Case{5, 4}, Case{7, 4}}) {
    EXPECT_FLOAT_EQ(path.TimeAtLength(c.length, 8, 1e-6f), c.t) << c.length;
  }
  // Without an iteration there is no convergence.
  EXPECT_EQ(path.TimeAtLength(3, 0, 1e-6f), FLT_MAX);
}

TEST_F(PiecewiseCurveTest, VariationAgainstTheChord) {
  // From (0,0,0) at 0 to (2,2,0) at 3 the chord is t (2/3, 2/3, 0); the path leaves it by
  // (4/3 t, -2/3 t) up to t = 1 and by (2/3 (3 - t), -1/3 (3 - t)) after, so the squared
  // distance integrates to 20/27 + 40/27.
  EXPECT_NEAR(path.VariationBetween(0, 3), 60.0f / 27, 1e-5f);
  // Through given ends: along the first segment against the x axis itself.
  const CNumVector3 start(0, 0, 0), end(2, 0, 0);
  EXPECT_NEAR(path.VariationBetween(0, 1, &start, &end), 0, 1e-6f);
  EXPECT_EQ(path.VariationBetween(2, 2), 0);
}

TEST_F(PiecewiseCurveTest, Samplings) {
  struct Case {
    int count;
    std::vector<CNumVector3> points;
  };
  for (const Case& c :
       {Case{2, {{0, 0, 0}, {2, 2, 1}}}, Case{1, {{0, 0, 0}}}, Case{0, {}}, Case{-4, {}},
        Case{5, {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {2, 2, 0}, {2, 2, 1}}}}) {
    const std::vector<CNumVector3> points = path.SampleByTime(c.count);
    ASSERT_EQ(points.size(), c.points.size()) << c.count;
    for (size_t i = 0; i < points.size(); ++i) EXPECT_TRUE(Near(points[i], c.points[i], 1e-6f));
  }

  const std::vector<CNumVector3> even = path.SampleByLength(6);
  const std::vector<CNumVector3> expected = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0},
                                             {2, 1, 0}, {2, 2, 0}, {2, 2, 1}};
  ASSERT_EQ(even.size(), expected.size());
  for (size_t i = 0; i < even.size(); ++i) EXPECT_TRUE(Near(even[i], expected[i], 1e-5f)) << i;
  EXPECT_EQ(path.SampleByLength(1).size(), 1u);
  EXPECT_TRUE(path.SampleByLength(0).empty());
}

TEST_F(PiecewiseCurveTest, SampleByVariation) {
  std::vector<CNumVector3> points = path.SampleByVariation(0.01f, 0);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_TRUE(Near(points[0], CNumVector3(0, 0, 0), 0));
  EXPECT_TRUE(Near(points[1], CNumVector3(2, 2, 1), 0));

  // One cut at t = 2, then the first half again at t = 1 where the corner is; the rest of
  // each half is straight.
  points = path.SampleByVariation(0.01f, 5);
  const std::vector<CNumVector3> expected = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {2, 2, 0}, {2, 2, 1}};
  ASSERT_EQ(points.size(), expected.size());
  for (size_t i = 0; i < points.size(); ++i) EXPECT_TRUE(Near(points[i], expected[i], 1e-6f)) << i;

  CPolyline straight({0, 1, 2}, {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}});
  EXPECT_EQ(straight.SampleByVariation(1e-6f, 10).size(), 2u);
}

TEST(PiecewiseCurve, TooFewTimesGiveOneEmptySegment) {
  CPolyline none({}, {{1, 2, 3}, {1, 2, 3}});
  EXPECT_EQ(none.GetSegmentCount(), 1);
  EXPECT_EQ(none.GetTimes(), std::vector<float>({0, 0}));
  CPolyline one({2}, {{1, 2, 3}, {1, 2, 3}});
  EXPECT_EQ(one.GetSegmentCount(), 1);
  EXPECT_EQ(one.GetMinTime(), 2);
  EXPECT_EQ(one.GetMaxTime(), 2);
  int segment;
  float u;
  one.LocateSegment(5, segment, u);
  EXPECT_EQ(segment, 0);
  EXPECT_EQ(u, 0);
}

}  // namespace
