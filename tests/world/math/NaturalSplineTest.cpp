// The natural cubic spline: the defining joins (continuous first and second derivatives at
// inner keys), the three boundary kinds, key points hit exactly, lengths against a fine
// polyline, the chord deviation against numerical integration, and the degenerate inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "world/math/CurveTestSupport.h"
#include "world/math/NaturalSpline.h"

namespace {

bool IsFinite(const CNumVector3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

std::vector<float> UniformTimes(int n) {
  std::vector<float> times(n + 1);
  for (int i = 0; i <= n; ++i) times[i] = static_cast<float>(i) / n;
  return times;
}

std::vector<CNumVector3> RandomPoints(int count, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> value(-5, 5);
  std::vector<CNumVector3> points(count);
  for (CNumVector3& p : points) p = CNumVector3(value(random), value(random), value(random));
  return points;
}

// Derivative d (0 position, 1 first, 2 second) of segment i at its local time u, from the
// coefficients.
CNumVector3 SegmentValue(const CNaturalSpline& spline, int i, float u, int derivative) {
  CNumVector3 a, b, c, d;
  spline.GetSegmentCoefficients(i, a, b, c, d);
  if (derivative == 0) return a + b * u + c * (u * u) + d * (u * u * u);
  if (derivative == 1) return b + c * (2 * u) + d * (3 * u * u);
  return c * 2 + d * (6 * u);
}

// Every inner key joins its two segments with equal position, slope and bending.
void ExpectSmoothJoins(const CNaturalSpline& spline, float tolerance) {
  const std::vector<float>& times = spline.GetTimes();
  for (int i = 1; i < spline.GetSegmentCount(); ++i) {
    const float dt = times[i] - times[i - 1];
    for (int derivative = 0; derivative < 3; ++derivative) {
      EXPECT_TRUE(Near(SegmentValue(spline, i - 1, dt, derivative),
                       SegmentValue(spline, i, 0, derivative), tolerance))
          << "key " << i << ", derivative " << derivative;
    }
  }
}

TEST(NaturalSpline, SingleFreeSegmentIsStraight) {
  const CNaturalSpline spline(CNaturalSpline::BOUNDARY_FREE, {1, 3}, {{0, 0, 0}, {4, 2, -2}});
  CNumVector3 a, b, c, d;
  spline.GetSegmentCoefficients(0, a, b, c, d);
  EXPECT_EQ(b, CNumVector3(2, 1, -1));
  EXPECT_EQ(c, CNumVector3::Zero);
  EXPECT_EQ(d, CNumVector3::Zero);
  EXPECT_TRUE(Near(spline.PositionAt(2), CNumVector3(2, 1, -1), 1e-6f));
}

TEST(NaturalSpline, BoundaryKinds) {
  const std::vector<CNumVector3> points = RandomPoints(6, 11);
  const int n = 5;
  const float tolerance = 2e-4f;

  // Free: no bending at the two ends.
  const CNaturalSpline free(CNaturalSpline::BOUNDARY_FREE, {0, 0.5f, 2, 2.5f, 4, 5}, points);
  ExpectSmoothJoins(free, tolerance);
  EXPECT_TRUE(Near(free.SecondDerivativeAt(0), CNumVector3::Zero, tolerance));
  EXPECT_TRUE(Near(free.SecondDerivativeAt(5), CNumVector3::Zero, tolerance));

  // Clamped: the end slopes are the end chords, undivided by the time step of 0.2.
  const CNaturalSpline clamped(CNaturalSpline::BOUNDARY_CLAMPED, UniformTimes(n), points);
  ExpectSmoothJoins(clamped, tolerance);
  EXPECT_TRUE(Near(clamped.FirstDerivativeAt(0), points[1] - points[0], tolerance));
  EXPECT_TRUE(Near(clamped.FirstDerivativeAt(1), points[n] - points[n - 1], tolerance));

  // With steps of 1 the end terms vanish: one segment is then the straight chord.
  const CNaturalSpline unit(CNaturalSpline::BOUNDARY_CLAMPED, {0, 1}, {{1, 1, 1}, {3, 0, 1}});
  CNumVector3 a, b, c, d;
  unit.GetSegmentCoefficients(0, a, b, c, d);
  EXPECT_EQ(b, CNumVector3(2, -1, 0));
  EXPECT_EQ(c, CNumVector3::Zero);
  EXPECT_EQ(d, CNumVector3::Zero);
}

TEST(NaturalSpline, ClosedLoopsJoinAtTheirEnds) {
  // One and two segments share matrix columns between the loop's rows.
  for (int n : {1, 2, 3, 7}) {
    std::vector<CNumVector3> points = RandomPoints(n + 1, 20 + n);
    points[n] = points[0];
    std::vector<float> times = UniformTimes(n);
    times[1] *= 0.8f;  // uneven steps
    const CNaturalSpline loop(CNaturalSpline::BOUNDARY_CLOSED, times, points);
    ExpectSmoothJoins(loop, 1e-3f);
    EXPECT_TRUE(Near(loop.FirstDerivativeAt(0), loop.FirstDerivativeAt(1), 2e-3f)) << n;
    EXPECT_TRUE(Near(loop.SecondDerivativeAt(0), loop.SecondDerivativeAt(1), 2e-2f)) << n;
  }
}

TEST(NaturalSpline, KeysAreHitAndTheRangeClamps) {
  const std::vector<CNumVector3> points = RandomPoints(5, 5);
  const std::vector<float> times = {-1, 0.5f, 0.75f, 2, 3};
  for (int kind : {0, 1, 2}) {
    const CNaturalSpline spline(kind, times, points);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(spline.PositionAt(times[i]), points[i]) << kind;
    EXPECT_TRUE(Near(spline.PositionAt(3), points[4], 1e-4f)) << kind;
    EXPECT_EQ(spline.PositionAt(-7), points[0]);
    EXPECT_EQ(spline.PositionAt(40), spline.PositionAt(3));
    EXPECT_EQ(spline.FirstDerivativeAt(40), spline.FirstDerivativeAt(3));
  }
}

TEST(NaturalSpline, ThirdDerivativeChangesOnlyAtKeys) {
  const CNaturalSpline spline(CNaturalSpline::BOUNDARY_FREE, {0, 1, 2, 4}, RandomPoints(4, 8));
  for (float start : {0.0f, 1.0f, 2.0f}) {
    const CNumVector3 third = spline.ThirdDerivativeAt(start);
    for (float u : {0.1f, 0.5f, 0.9f}) EXPECT_EQ(spline.ThirdDerivativeAt(start + u), third);
  }
  EXPECT_NE(spline.ThirdDerivativeAt(0.5f), spline.ThirdDerivativeAt(1.5f));
}

TEST(NaturalSpline, StraightKeysMakeAStraightCurve) {
  const CNaturalSpline spline(CNaturalSpline::BOUNDARY_FREE, {0, 0.3f, 1, 1.2f, 2},
                              {{0, 0, 0}, {1, 0, 0}, {1.5f, 0, 0}, {4, 0, 0}, {5, 0, 0}});
  for (float t : {0.1f, 0.6f, 1.1f, 1.7f}) {
    EXPECT_EQ(spline.CurvatureAt(t), 0) << t;
    EXPECT_EQ(spline.TorsionAt(t), 0) << t;
  }
}

TEST(NaturalSpline, LengthsAndTimesAlongTheArc) {
  // Eight points of the unit circle, the first repeated as the ninth.
  const int n = 8;
  std::vector<CNumVector3> circle(n + 1);
  const double pi = 3.14159265358979;
  for (int i = 0; i <= n; ++i) {
    circle[i] = CNumVector3(std::cos(2 * pi * i / n), 0, std::sin(2 * pi * i / n));
  }
  circle[n] = circle[0];
  const CNaturalSpline loop(CNaturalSpline::BOUNDARY_CLOSED, UniformTimes(n), circle);
  EXPECT_NEAR(loop.LengthBetween(0, 1), 2 * pi, 0.01 * 2 * pi);
  EXPECT_EQ(loop.LengthBetween(0.3f, 0.3f), 0);

  // Against a fine polyline along a spline of uneven steps, in double precision.
  const CNaturalSpline spline(CNaturalSpline::BOUNDARY_CLAMPED, {0, 0.2f, 0.7f, 1},
                              RandomPoints(4, 9));
  double polyline = 0;
  const int steps = 20000;
  CNumVector3 previous = spline.PositionAt(0);
  for (int k = 1; k <= steps; ++k) {
    const CNumVector3 next = spline.PositionAt(static_cast<float>(k) / steps);
    const double dx = next.x - previous.x, dy = next.y - previous.y, dz = next.z - previous.z;
    polyline += std::sqrt(dx * dx + dy * dy + dz * dz);
    previous = next;
  }
  const float total = spline.LengthBetween(0, 1);
  EXPECT_NEAR(total, polyline, 2e-3 * polyline);

  EXPECT_EQ(spline.TimeAtLength(0, 32, 1e-4f), 0);
  EXPECT_EQ(spline.TimeAtLength(total, 32, 1e-4f), 1);
  EXPECT_EQ(spline.TimeAtLength(total * 2, 32, 1e-4f), 1);
  for (float fraction : {0.1f, 0.45f, 0.8f}) {
    const float t = spline.TimeAtLength(fraction * total, 32, 1e-4f);
    ASSERT_LT(t, 2) << fraction;
    EXPECT_NEAR(spline.LengthBetween(0, t), fraction * total, 1e-4f) << fraction;
  }
}

TEST(NaturalSpline, SegmentVariationAgainstSimpsonsRule) {
  const CNaturalSpline spline(CNaturalSpline::BOUNDARY_FREE, {0, 1.5f, 2}, RandomPoints(3, 4));
  const CNumVector3 p(1, -2, 0.5f), q(0.5f, 1, -1);
  const float u0 = 0.25f, u1 = 1.25f;
  // The squared distance from the line p + u q, integrated in double precision.
  const int steps = 1000;
  const double h = double(u1 - u0) / steps;
  double sum = 0;
  for (int k = 0; k <= steps; ++k) {
    const float u = static_cast<float>(u0 + k * h);
    const CNumVector3 e = SegmentValue(spline, 0, u, 0) - (p + q * u);
    const double square = double(e.x) * e.x + double(e.y) * e.y + double(e.z) * e.z;
    sum += square * (k == 0 || k == steps ? 1 : k % 2 ? 4 : 2);
  }
  const double expected = sum * h / 3;
  EXPECT_NEAR(spline.SegmentVariation(0, u0, u1, p, q), expected, 1e-4 * expected);
}

TEST(NaturalSpline, SamplingTheSpline) {
  const CNaturalSpline spline(CNaturalSpline::BOUNDARY_CLAMPED, UniformTimes(4),
                              RandomPoints(5, 12));
  const std::vector<CNumVector3> ends = spline.SampleByTime(2);
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_EQ(ends[0], spline.PositionAt(0));
  EXPECT_EQ(ends[1], spline.PositionAt(1));

  const std::vector<CNumVector3> coarse = spline.SampleByVariation(0.01f, 0);
  ASSERT_EQ(coarse.size(), 2u);
  EXPECT_EQ(coarse[1], spline.PositionAt(1));
  // A bent curve is cut where it strays; more depth never gives fewer points.
  const std::vector<CNumVector3> fine = spline.SampleByVariation(1e-3f, 6);
  EXPECT_GT(fine.size(), 4u);
  EXPECT_LE(fine.size(), 65u);
  EXPECT_EQ(fine.back(), spline.PositionAt(1));
}

TEST(NaturalSpline, SampleByLengthSpacesEvenlyAlongTheArc) {
  // About 32 units long: past the middle, lengths in floats are too coarse to be matched to an
  // absolute 1e-6.
  const CNaturalSpline spline(CNaturalSpline::BOUNDARY_CLAMPED, {0, 0.1f, 0.7f, 1},
                              RandomPoints(4, 13));
  const int count = 5;
  const std::vector<CNumVector3> points = spline.SampleByLength(count);
  ASSERT_EQ(points.size(), size_t(count));

  // Walk a fine polyline in double precision and take the point where each fifth of its length
  // is reached.
  const int steps = 40000;
  std::vector<CNumVector3> fine(steps + 1);
  std::vector<double> walked(steps + 1, 0.0);
  for (int k = 0; k <= steps; ++k) {
    fine[k] = spline.PositionAt(static_cast<float>(k) / steps);
    if (k == 0) continue;
    const double dx = fine[k].x - fine[k - 1].x, dy = fine[k].y - fine[k - 1].y,
                 dz = fine[k].z - fine[k - 1].z;
    walked[k] = walked[k - 1] + std::sqrt(dx * dx + dy * dy + dz * dz);
  }
  for (int i = 0; i < count; ++i) {
    const double target = walked[steps] * i / (count - 1);
    int k = 0;
    while (k < steps && walked[k] < target) ++k;
    EXPECT_TRUE(Near(points[i], fine[k], 2e-3f * static_cast<float>(walked[steps]))) << i;
  }
}

TEST(NaturalSpline, DegenerateInputsHoldTheKeyPoints) {
  const std::vector<CNumVector3> points = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    int kind;
    std::vector<float> times;
  };
  const Case cases[] = {
      {3, {0, 1, 2}},    // unknown boundary kind
      {-1, {0, 1, 2}},   //
      {0, {0, 1, 1}},    // a step of 0
      {1, {0, 2, 1}},    // a decreasing step
      {2, {0, nan, 2}},  // no order at all (and no place for a time in between)
  };
  for (const Case& c : cases) {
    const CNaturalSpline spline(c.kind, c.times, points);
    for (int i = 0; i < 2; ++i) {
      CNumVector3 a, b, cc, d;
      spline.GetSegmentCoefficients(i, a, b, cc, d);
      EXPECT_EQ(a, points[i]);
      EXPECT_EQ(b, CNumVector3::Zero) << "kind " << c.kind << ", times " << c.times[1];
      EXPECT_EQ(cc, CNumVector3::Zero);
      EXPECT_EQ(d, CNumVector3::Zero);
    }
    EXPECT_EQ(spline.PositionAt(0), points[0]) << "kind " << c.kind;
    if (std::isnan(c.times[1])) continue;
    EXPECT_EQ(spline.PositionAt(0.5f), points[0]) << "kind " << c.kind;
    EXPECT_EQ(spline.PositionAt(1.5f), points[c.times[1] < 1 ? 2 : 1]) << "kind " << c.kind;
    EXPECT_EQ(spline.LengthBetween(0, 2), 0);
  }

  // Points to match the times: missing ones repeat the last, extra ones are dropped.
  const CNaturalSpline fewer(0, {0, 1, 2, 3}, {{1, 0, 0}, {2, 0, 0}});
  EXPECT_EQ(fewer.PositionAt(3), CNumVector3(2, 0, 0));
  EXPECT_TRUE(IsFinite(fewer.PositionAt(1.5f)));
  const CNaturalSpline more(0, {0, 1}, {{1, 0, 0}, {2, 0, 0}, {9, 9, 9}});
  EXPECT_TRUE(Near(more.PositionAt(1), CNumVector3(2, 0, 0), 1e-6f));
  const CNaturalSpline none(1, {}, {});
  EXPECT_EQ(none.PositionAt(0), CNumVector3::Zero);
}

}  // namespace
