/*
 * Turns key times and points into one cubic per segment and answers position, derivative, length
 * and deviation queries from the stored coefficients. The constructor sizes the arrays, checks the
 * times, then solves for c at the keys under the chosen end condition; b and d follow from c in
 * FinishSegment, so c must be known first. The free and clamped ends share one tridiagonal sweep,
 * while the closed end couples the first and last keys and solves a full matrix.
 */
#include "world/math/NaturalSpline.h"

#include <cmath>
#include <utility>

#include "world/math/Integrator.h"
#include "world/math/LinearSolver.h"
#include "world/math/Polynomial.h"

namespace {
const float kThird = 1.0f / 3.0f;

struct sSegmentOfSpline {
  const CNaturalSpline* spline;
  int segment;
};

// Adapts the member function to the plain callback the integrator takes; userData must point to an
// sSegmentOfSpline.
float SpeedOfSegment(float u, void* userData) {
  const sSegmentOfSpline* s = static_cast<const sSegmentOfSpline*>(userData);
  return s->spline->SegmentSpeed(s->segment, u);
}

// The cubic's deviation from the line p + u*q along one axis.
CPolynomial AxisDeviation(float a, float b, float c, float d, float p, float q) {
  CPolynomial deviation(3);
  deviation[0] = a - p;
  deviation[1] = b - q;
  deviation[2] = c;
  deviation[3] = d;
  return deviation;
}

std::vector<CNumVector3> MatchingPoints(std::vector<CNumVector3> points, size_t count) {
  const CNumVector3 last = points.empty() ? CNumVector3::Zero : points.back();
  // With a count of 4, the points P, Q become P, Q, Q, Q.
  points.resize(count, last);
  return points;
}
}  // namespace

CNaturalSpline::CNaturalSpline(int kind, std::vector<float> keyTimes,
                               std::vector<CNumVector3> points)
    : CPiecewiseCurve(std::move(keyTimes)) {
  const int n = segmentCount;
  a = MatchingPoints(std::move(points), n + 1);
  b.assign(n, CNumVector3::Zero);
  // c has one entry more than b and d: c[n] belongs to the last key and is needed to finish the
  // last segment.
  c.assign(n + 1, CNumVector3::Zero);
  d.assign(n, CNumVector3::Zero);
  // The builds below divide by segment durations, so bad times stop here with the zero
  // coefficients already in place.
  if (!HasIncreasingTimes()) return;
  switch (kind) {
    case BOUNDARY_FREE:
      BuildFree();
      break;
    case BOUNDARY_CLAMPED:
      BuildClamped();
      break;
    case BOUNDARY_CLOSED:
      BuildClosed();
      break;
    default:
      break;
  }
}

bool CNaturalSpline::HasIncreasingTimes() const {
  for (int i = 0; i < segmentCount; ++i) {
    const float dt = SegmentDuration(i);
    // Written as a negation so that NaN fails too.
    if (!(dt > 0) || !std::isfinite(dt)) return false;
  }
  return true;
}

// Three times the change of slope at key i, put over one denominator. With durations 1 and 2 and
// values 0, 1, 5 it is (5 * 1 - 1 * 3 + 0 * 2) * 3 / 2 = 3, which matches slopes of 1 and 2.
CNumVector3 CNaturalSpline::InteriorAlpha(int i) const {
  const float before = SegmentDuration(i - 1), after = SegmentDuration(i);
  const float span = times[i + 1] - times[i - 1];
  return (a[i + 1] * before - a[i] * span + a[i - 1] * after) * 3.0f / (before * after);
}

void CNaturalSpline::SweepTridiagonal(float mu0, const CNumVector3& z0, bool clampedEnd,
                                      const CNumVector3& alphaEnd) {
  const int n = segmentCount;
  std::vector<float> mu(n + 1, 0.0f);
  std::vector<CNumVector3> z(n + 1);
  mu[0] = mu0;
  z[0] = z0;
  // Forward elimination: each row loses its c[i - 1] term, leaving c[i] = z[i] - mu[i] * c[i + 1].
  for (int i = 1; i < n; ++i) {
    const float before = SegmentDuration(i - 1);
    const float l = 2 * (times[i + 1] - times[i - 1]) - before * mu[i - 1];
    mu[i] = SegmentDuration(i) / l;
    z[i] = (InteriorAlpha(i) - z[i - 1] * before) / l;
  }
  if (clampedEnd) {
    const float before = SegmentDuration(n - 1);
    const float l = (2 - mu[n - 1]) * before;
    c[n] = (alphaEnd - z[n - 1] * before) / l;
  } else {
    c[n] = CNumVector3::Zero;
  }
  // Runs from the end because c[i] needs c[i + 1]; FinishSegment then finds both of them ready.
  for (int i = n - 1; i >= 0; --i) {
    c[i] = z[i] - c[i + 1] * mu[i];
    FinishSegment(i);
  }
}

void CNaturalSpline::BuildFree() {
  SweepTridiagonal(0, CNumVector3::Zero, false, CNumVector3::Zero);
}

void CNaturalSpline::BuildClamped() {
  const int n = segmentCount;
  const float first = SegmentDuration(0), last = SegmentDuration(n - 1);
  // The end slope is the undivided chord, so 3 * (chord / first - chord) folds into this factor,
  // which is 0 for a duration of 1.
  const CNumVector3 alphaStart = (a[1] - a[0]) * (3 * (1 / first - 1));
  const CNumVector3 alphaEnd = (a[n] - a[n - 1]) * (3 * (1 - 1 / last));
  SweepTridiagonal(0.5f, alphaStart / (2 * first), true, alphaEnd);
}

void CNaturalSpline::BuildClosed() {
  const int n = segmentCount;
  const float first = SegmentDuration(0), last = SegmentDuration(n - 1);
  std::vector<CNumVector3> r(n + 1);
  for (int i = 1; i < n; ++i) {
    r[i] = ((a[i + 1] - a[i]) / SegmentDuration(i) - (a[i] - a[i - 1]) / SegmentDuration(i - 1)) *
           3.0f;
  }
  // a[0] stands in for the point at key n, so the slope change is taken across the seam of the
  // loop.
  r[n] = ((a[1] - a[0]) / first - (a[0] - a[n - 1]) / last) * 3.0f;

  CLinearSolver::CSquareMatrix M(n + 1);
  std::vector<float> axis(n + 1);
  auto component = [](CNumVector3& v, int k) -> float& {
    return k == 0 ? v.x : k == 1 ? v.y : v.z;
  };
  for (int k = 0; k < 3; ++k) {
    // The solver consumes the matrix, so each axis gets it afresh.
    for (int row = 0; row <= n; ++row) {
      for (int column = 0; column <= n; ++column) M[row][column] = 0;
    }
    // Row 0 ties c_n to c_0; row n is the condition at key 0, which the loop reaches again at
    // key n. Its entries add up, since with one or two segments they share columns.
    M[0][0] = 1;
    M[0][n] = -1;
    for (int i = 1; i < n; ++i) {
      M[i][i - 1] = SegmentDuration(i - 1);
      M[i][i] = 2 * (SegmentDuration(i - 1) + SegmentDuration(i));
      M[i][i + 1] = SegmentDuration(i);
    }
    M[n][0] += 2 * (last + first);
    M[n][1] += first;
    M[n][n - 1] += last;
    for (int i = 0; i <= n; ++i) axis[i] = component(r[i], k);
    // With increasing times the system is regular.
    CLinearSolver::SolveGaussJordan(n + 1, M.Rows(), axis.data());
    for (int i = 0; i <= n; ++i) component(c[i], k) = axis[i];
  }
  for (int i = 0; i < n; ++i) FinishSegment(i);
}

// b makes the cubic reach a[i + 1] at u = dt, and d makes its second derivative go from 2 * c[i]
// to 2 * c[i + 1].
void CNaturalSpline::FinishSegment(int i) {
  const float dt = SegmentDuration(i);
  b[i] = (a[i + 1] - a[i]) / dt - (c[i + 1] + c[i] * 2) * dt * kThird;
  d[i] = (c[i + 1] - c[i]) * kThird / dt;
}

CNumVector3 CNaturalSpline::PositionAt(float t) const {
  int i;
  float u;
  LocateSegment(t, i, u);
  return a[i] + (b[i] + (c[i] + d[i] * u) * u) * u;
}

CNumVector3 CNaturalSpline::FirstDerivativeAt(float t) const {
  int i;
  float u;
  LocateSegment(t, i, u);
  return b[i] + (c[i] * 2 + d[i] * (3 * u)) * u;
}

CNumVector3 CNaturalSpline::SecondDerivativeAt(float t) const {
  int i;
  float u;
  LocateSegment(t, i, u);
  return c[i] * 2 + d[i] * (6 * u);
}

CNumVector3 CNaturalSpline::ThirdDerivativeAt(float t) const {
  int i;
  float u;
  LocateSegment(t, i, u);
  // Constant within a segment, so it can jump at a key.
  return d[i] * 6;
}

float CNaturalSpline::SegmentSpeed(int i, float u) const {
  return (b[i] + (c[i] * 2 + d[i] * (3 * u)) * u).Length();
}

float CNaturalSpline::SegmentLength(int i, float u0, float u1) const {
  sSegmentOfSpline segment = {this, i};
  return CIntegrator::RombergIntegral(u0, u1, SpeedOfSegment, &segment);
}

// q is the line's change per unit of u, not over the whole way from u0 to u1.
float CNaturalSpline::SegmentVariation(int i, float u0, float u1, const CNumVector3& p,
                                       const CNumVector3& q) const {
  const CPolynomial x = AxisDeviation(a[i].x, b[i].x, c[i].x, d[i].x, p.x, q.x);
  const CPolynomial y = AxisDeviation(a[i].y, b[i].y, c[i].y, d[i].y, p.y, q.y);
  const CPolynomial z = AxisDeviation(a[i].z, b[i].z, c[i].z, d[i].z, p.z, q.z);
  const CPolynomial square = x * x + y * y + z * z;
  CPolynomial integral(square.GetDegree() + 1);
  // Term by term, u^k becomes u^(k + 1) / (k + 1); integral[0] stays 0 and would cancel in the
  // difference anyway.
  for (int k = 0; k <= square.GetDegree(); ++k) integral[k + 1] = square[k] / (k + 1);
  return integral.Evaluate(u1) - integral.Evaluate(u0);
}

void CNaturalSpline::GetSegmentCoefficients(int i, CNumVector3& ai, CNumVector3& bi,
                                            CNumVector3& ci, CNumVector3& di) const {
  ai = a[i];
  bi = b[i];
  ci = c[i];
  di = d[i];
}
