/*
 * Evaluates, combines and divides real polynomials and finds or counts their real roots.
 * Coefficients run from the constant upwards, and degree -1 means there are none. Roots come two
 * ways: by bisection between turning points, which recurses through the derivatives, or by closed
 * formulas for degrees 2 to 4, where the quartic calls the cubic. The tests on the signs of real
 * parts lower the degree step by step, and the count of roots on an interval uses a Sturm chain
 * built with Divide.
 */
#include "world/math/Polynomial.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

const float CPolynomial::ZeroTolerance = 1e-6f;
const float CPolynomial::RemainderTolerance = 1e-6f;
const float CPolynomial::SturmTolerance = 1e-4f;
const int CPolynomial::Digits = 6;

namespace {
const float kThird = 1.0f / 3.0f;
const float kTwentySeventh = 1.0f / 27.0f;
const float kInverseLn2 = 1.0f / std::log(2.0f);
const float kLn10 = std::log(10.0f);
const float kSqrt3 = std::sqrt(3.0f);

// Bisection halves the interval; from the widest float interval to neighbouring floats takes
// fewer halvings than this, so a larger count (an interval wider than the largest float) is cut.
const float kMaxBisectionSteps = 300;

// pow has no real result for a negative base and a fractional exponent, so the sign is taken off
// and put back.
float SignedCubeRoot(float x) {
  const float root = std::pow(std::fabs(x), kThird);
  return x < 0 ? -root : root;
}
}  // namespace

CPolynomial::CPolynomial(int degree) { SetDegree(degree); }

// Any negative degree becomes -1, which leaves an empty array; old coefficients are overwritten
// with zeros.
void CPolynomial::SetDegree(int n) {
  degree = n < 0 ? -1 : n;
  coefficients.assign(degree + 1, 0.0f);
}

float CPolynomial::Evaluate(float x) const {
  if (degree < 0) return 0;
  float value = coefficients[degree];
  // Horner's rule: 2x^2 + 3x + 1 at 2 goes 2, 7, 15.
  for (int k = degree - 1; k >= 0; --k) value = value * x + coefficients[k];
  return value;
}

CPolynomial CPolynomial::Derivative() const {
  if (degree < 1) return CPolynomial(-1);
  CPolynomial derivative(degree - 1);
  for (int k = 0; k < degree; ++k) derivative[k] = (k + 1) * coefficients[k + 1];
  return derivative;
}

CPolynomial CPolynomial::Reversed() const {
  CPolynomial reversed(*this);
  std::reverse(reversed.coefficients.begin(), reversed.coefficients.end());
  return reversed;
}

void CPolynomial::MakeMonic(float tolerance) {
  while (degree > 0 && std::fabs(coefficients[degree]) <= tolerance) --degree;
  // Leading terms within the tolerance are dropped before scaling: 0x^2 + 2x + 4 becomes x + 2.
  coefficients.resize(degree + 1);
  if (degree < 0 || coefficients[degree] == 0) return;
  const float leading = coefficients[degree];
  coefficients[degree] = 1;
  for (int k = 0; k < degree; ++k) coefficients[k] /= leading;
}

// Cancelled leading terms are kept, so x^2 plus -x^2 still has degree 2.
CPolynomial CPolynomial::operator+(const CPolynomial& p) const {
  const CPolynomial& longer = degree >= p.degree ? *this : p;
  const CPolynomial& shorter = degree >= p.degree ? p : *this;
  CPolynomial sum(longer);
  for (int k = 0; k <= shorter.degree; ++k) sum[k] += shorter[k];
  return sum;
}

CPolynomial CPolynomial::operator-(const CPolynomial& p) const { return *this + (-p); }

CPolynomial CPolynomial::operator*(const CPolynomial& p) const {
  if (degree < 0 || p.degree < 0) return CPolynomial(-1);
  CPolynomial product(degree + p.degree);
  for (int i = 0; i <= degree; ++i) {
    for (int j = 0; j <= p.degree; ++j) product[i + j] += coefficients[i] * p[j];
  }
  return product;
}

CPolynomial CPolynomial::operator*(float s) const {
  CPolynomial scaled(*this);
  for (float& c : scaled.coefficients) c *= s;
  return scaled;
}

CPolynomial CPolynomial::operator-() const { return *this * -1.0f; }

void CPolynomial::Divide(const CPolynomial& divisor, CPolynomial& quotient,
                         CPolynomial& remainder) const {
  const int n = degree, m = divisor.degree;
  if (m < 0 || m > n) {
    quotient.SetDegree(0);
    remainder = *this;
    return;
  }
  std::vector<float> rest(coefficients);
  quotient.SetDegree(n - m);
  // Long division from the top, which needs a nonzero leading coefficient in the divisor. For x^2
  // - 1 by x - 1, q = 1 turns rest[1] into 1, then q = 1 again turns rest[0] into 0, so the
  // quotient is x + 1.
  for (int i = n - m; i >= 0; --i) {
    const float q = rest[m + i] / divisor[m];
    quotient[i] = q;
    for (int j = m + i - 1; j >= i; --j) rest[j] -= q * divisor[j - i];
  }
  int r = m - 1;
  while (r > 0 && std::fabs(rest[r]) < RemainderTolerance) --r;
  remainder.SetDegree(r);
  for (int k = 0; k <= r; ++k) remainder[k] = rest[k];
  if (r == 0 && std::fabs(remainder[0]) < RemainderTolerance) remainder[0] = 0;
}

bool CPolynomial::BisectRoot(float x0, float x1, float& root) const {
  float p0 = Evaluate(x0);
  const float p1 = Evaluate(x1);
  if (std::fabs(p0) <= ZeroTolerance) {
    root = x0;
    return true;
  }
  if (std::fabs(p1) <= ZeroTolerance) {
    root = x1;
    return true;
  }
  // Equal signs mean no crossing or an even number of them, which is why RootsOnInterval passes
  // stretches between turning points.
  if (p0 * p1 > 0) return false;
  // The step count comes from the interval's logarithm, which has no value for an empty or
  // reversed interval.
  if (!(x1 > x0)) return false;
  // The halvings needed to shrink the interval to 10^-Digits: a width of 1 takes ceil(19.93) = 20.
  const float wanted = std::ceil((std::log(x1 - x0) + Digits * kLn10) * kInverseLn2);
  // An interval already narrower than the digits asked for still gets its midpoint.
  const int steps = static_cast<int>(std::max(1.0f, std::min(wanted, kMaxBisectionSteps)));
  for (int step = 0; step < steps; ++step) {
    const float middle = (x0 + x1) * 0.5f;
    const float value = Evaluate(middle);
    root = middle;
    if (std::fabs(value) <= ZeroTolerance) break;
    // The end whose sign matches the middle moves there, so the sign change stays between x0 and
    // x1.
    if (value * p0 >= 0) {
      x0 = middle;
      p0 = value;
    } else {
      x1 = middle;
    }
  }
  return true;
}

// Recurses down the derivatives to degree 1, then works back up. x^2 - 1 on -2 to 2 turns at 0, so
// the stretch from -2 to 0 gives -1 and the one from 0 to 2 gives 1.
std::vector<float> CPolynomial::RootsOnInterval(float x0, float x1) const {
  std::vector<float> found;
  float root;
  if (degree < 1) return found;
  if (degree == 1) {
    if (BisectRoot(x0, x1, root)) found.push_back(root);
    return found;
  }
  // Between two neighbouring roots of the derivative the polynomial is monotonic, so each such
  // stretch holds at most one root.
  const std::vector<float> turns = Derivative().RootsOnInterval(x0, x1);
  if (turns.empty()) {
    if (BisectRoot(x0, x1, root)) found.push_back(root);
  } else {
    if (BisectRoot(x0, turns.front(), root)) found.push_back(root);
    for (size_t i = 0; i + 1 < turns.size(); ++i) {
      if (BisectRoot(turns[i], turns[i + 1], root)) found.push_back(root);
    }
    if (BisectRoot(turns.back(), x1, root)) found.push_back(root);
  }
  // A root at a turning point is found from both sides.
  std::vector<float> roots;
  for (size_t i = 0; i < found.size(); ++i) {
    if (i == 0 || std::fabs(found[i] - found[i - 1]) > ZeroTolerance) roots.push_back(found[i]);
  }
  return roots;
}

float CPolynomial::RootBound() const {
  if (degree < 1) return 0;
  const float leading = std::fabs(coefficients[degree]);
  const float constant = std::fabs(coefficients[0]);
  // Cauchy's bound, of the polynomial or of its reversal, whichever has the larger leading
  // coefficient.
  const bool direct = leading >= constant;
  const float divisor = direct ? leading : constant;
  float bound = direct ? constant : leading;
  // For x^2 - 4 the constant is larger, so this bounds the roots of the reversal 1 - 4x^2: max(4 +
  // 4, 4 + 0) / 4 = 2, while those roots are -0.5 and 0.5.
  for (int k = 0; k < degree; ++k) {
    bound = std::max(bound, divisor + std::fabs(coefficients[k]));
  }
  return bound / divisor;
}

std::vector<float> CPolynomial::AllRoots() const {
  if (degree < 1) return {};
  const float bound = RootBound();
  if (std::fabs(coefficients[degree]) >= std::fabs(coefficients[0])) {
    return RootsOnInterval(-bound, bound);
  }
  const std::vector<float> reciprocals = Reversed().RootsOnInterval(-bound, bound);
  std::vector<float> roots;
  // Reciprocals reverse the order within one sign, hence the backward walk. Positive roots come
  // before negative ones: x^2 - 4 gives 2, -2.
  for (auto it = reciprocals.rbegin(); it != reciprocals.rend(); ++it) roots.push_back(1.0f / *it);
  return roots;
}

bool CPolynomial::MonicCopy(CPolynomial& monic) const {
  // The test is exact: unlike in MakeMonic, a tiny leading coefficient is divided by, not dropped.
  if (degree < 0 || coefficients[degree] == 0) return false;
  monic = *this;
  if (coefficients[degree] != 1) {
    const float leading = coefficients[degree];
    for (float& c : monic.coefficients) c /= leading;
  }
  return true;
}

bool CPolynomial::QuadraticRoots(std::vector<float>& roots) const {
  roots.clear();
  CPolynomial monic;
  if (degree != 2 || !MonicCopy(monic)) return false;
  const float p = monic[1], q = monic[0];
  float disc = p * p - 4 * q;
  if (std::fabs(disc) <= ZeroTolerance) disc = 0;
  // true only says that the degree fitted; a complex pair shows as an empty list.
  if (disc < 0) return true;
  const float root = std::sqrt(disc);
  roots = {(-p - root) * 0.5f, (root - p) * 0.5f};
  return true;
}

bool CPolynomial::CubicRoots(std::vector<float>& roots) const {
  roots.clear();
  CPolynomial monic;
  if (degree != 3 || !MonicCopy(monic)) return false;
  const float a2 = monic[2], a1 = monic[1], a0 = monic[0];
  // x = y - s turns the cubic into y^3 + P*y + Q.
  const float s = a2 * kThird;
  const float P = (3 * a1 - a2 * a2) * kThird;
  const float Q = (2 * a2 * a2 * a2 - 9 * a1 * a2 + 27 * a0) * kTwentySeventh;
  float disc = P * P * P * kTwentySeventh + Q * Q * 0.25f;
  if (std::fabs(disc) <= ZeroTolerance) disc = 0;
  if (disc > 0) {
    const float root = std::sqrt(disc);
    roots = {SignedCubeRoot(root - Q * 0.5f) + SignedCubeRoot(-Q * 0.5f - root) - s};
  } else if (disc < 0) {
    // A negative disc forces P below 0, so this root is real. For x^3 - x, P = -1, Q = 0 and phi
    // is 30 degrees, giving 1, -1, 0.
    const float m = std::sqrt(-P * kThird);
    const float phi = std::atan2(std::sqrt(-disc), -Q * 0.5f) * kThird;
    const float cosine = std::cos(phi), sine = std::sin(phi);
    roots = {2 * m * cosine - s, -s - m * (cosine + kSqrt3 * sine),
             -s - m * (cosine - kSqrt3 * sine)};
  } else {
    // The case of a repeated root: x^3 - 3x + 2 has Q = 2, A = -1 and roots -2, 1, 1.
    const float A = -SignedCubeRoot(Q * 0.5f);
    roots = {2 * A - s, -A - s, -A - s};
  }
  return true;
}

bool CPolynomial::QuarticRoots(std::vector<float>& roots) const {
  roots.clear();
  CPolynomial monic;
  if (degree != 4 || !MonicCopy(monic)) return false;
  const float a3 = monic[3], a2 = monic[2], a1 = monic[1], a0 = monic[0];
  CPolynomial resolvent(3);
  resolvent[3] = 1;
  resolvent[2] = -a2;
  resolvent[1] = a1 * a3 - 4 * a0;
  resolvent[0] = 4 * a0 * a2 - a0 * a3 * a3 - a1 * a1;
  std::vector<float> resolventRoots;
  resolvent.CubicRoots(resolventRoots);
  // CubicRoots yields at least one root for a leading coefficient of 1, so the first entry exists.
  const float y = resolventRoots[0];

  const float shift = -a3 * 0.25f;
  const float R2 = a3 * a3 * 0.25f - a2 + y;
  if (std::fabs(R2) > ZeroTolerance) {
    if (R2 < 0) return true;
    // The quartic splits into two quadratics, one for R and one for -R. x^4 - 5x^2 + 4 has y = 4,
    // R = 3 and D2 = E2 = 1, so the roots are 2, 1, -1, -2.
    const float R = std::sqrt(R2);
    const float t1 = 0.75f * a3 * a3 - R2 - 2 * a2;
    const float t2 = (4 * a3 * a2 - 8 * a1 - a3 * a3 * a3) / (4 * R);
    float D2 = t1 + t2, E2 = t1 - t2;
    if (std::fabs(D2) <= ZeroTolerance) D2 = 0;
    if (std::fabs(E2) <= ZeroTolerance) E2 = 0;
    if (D2 >= 0) {
      const float D = std::sqrt(D2);
      roots.push_back(shift + (R + D) * 0.5f);
      roots.push_back(shift + (R - D) * 0.5f);
    }
    if (E2 >= 0) {
      const float E = std::sqrt(E2);
      roots.push_back(shift + (-R + E) * 0.5f);
      roots.push_back(shift + (-R - E) * 0.5f);
    }
    return true;
  }
  // With R near 0 the division by R in t2 above would break down, so this form works from y
  // instead.
  const float s = y * y - 4 * a0;
  if (s >= -ZeroTolerance) {
    const float t1 = 0.75f * a3 * a3 - 2 * a2;
    const float t2 = 2 * std::sqrt(std::max(s, 0.0f));
    if (t1 + t2 >= ZeroTolerance) {
      const float D = std::sqrt(t1 + t2);
      roots.push_back(shift + D * 0.5f);
      roots.push_back(shift - D * 0.5f);
    }
    if (t1 - t2 >= ZeroTolerance) {
      const float E = std::sqrt(t1 - t2);
      roots.push_back(shift + E * 0.5f);
      roots.push_back(shift - E * 0.5f);
    }
  }
  return true;
}

// The reduction of the Routh-Hurwitz test: c holds a monic polynomial of the given degree, and
// each step keeps the answer while lowering the degree by one.
bool CPolynomial::HurwitzTest(std::vector<float> c, int d) {
  std::vector<float> t(d);
  // In a monic polynomial this coefficient is minus the sum of the roots, so it must be positive.
  // x^2 + 3x + 2 has lead 3 and reduces to x + 12 / 18, whose constant is positive, so the test
  // passes.
  while (c[d - 1] > 0) {
    if (d == 1) return true;
    const float lead = c[d - 1];
    t[0] = 2 * lead * c[0];
    for (int k = 1; k <= d - 2; ++k) {
      float value = lead * c[k];
      if ((d - k) % 2 == 0) value -= c[k - 1];
      t[k] = 2 * value;
    }
    t[d - 1] = 2 * lead * lead;
    int next = d - 1;
    while (next >= 0 && t[next] == 0) --next;
    if (next < 0) return false;
    for (int k = 0; k < next; ++k) c[k] = t[k] / t[next];
    c[next] = 1;
    d = next;
    // A step that leaves a constant has no coefficient left to test.
    if (d == 0) return false;
  }
  return false;
}

bool CPolynomial::AllRootsHaveNegativeRealParts() const {
  CPolynomial monic;
  if (degree < 1 || !MonicCopy(monic)) return false;
  return HurwitzTest(monic.coefficients, degree);
}

bool CPolynomial::AllRootsHavePositiveRealParts() const {
  CPolynomial monic;
  if (degree < 1 || !MonicCopy(monic)) return false;
  // The roots of p(-x), up to sign.
  for (int k = degree - 1; k >= 0; k -= 2) monic[k] = -monic[k];
  // x^2 - 3x + 2, with roots 1 and 2, arrives here as x^2 + 3x + 2 and passes.
  return HurwitzTest(monic.coefficients, degree);
}

int CPolynomial::CountRealRoots(float t0, float t1) const {
  // -1 stands for the zero polynomial, which has every number as a root.
  if (degree < 0) return -1;
  if (degree == 0) return coefficients[0] == 0 ? -1 : 0;
  std::vector<CPolynomial> sturm = {*this, Derivative()};
  while (sturm.back().degree > 0) {
    CPolynomial quotient, remainder;
    sturm[sturm.size() - 2].Divide(sturm.back(), quotient, remainder);
    // The negation gives the neighbours of a zero in the chain opposite signs, which the count
    // below relies on.
    sturm.push_back(-remainder);
  }
  auto changes = [&sturm](float t) {
    int count = 0;
    float previous = 0;
    for (size_t k = 0; k < sturm.size(); ++k) {
      const CPolynomial& s = sturm[k];
      float value;
      if (s.degree < 0) {
        value = 0;
      } else if (t == -FLT_MAX) {
        // Far to the left the leading term decides the sign, flipped for an odd degree.
        value = s.degree % 2 == 0 ? s[s.degree] : -s[s.degree];
      } else if (t == FLT_MAX) {
        value = s[s.degree];
      } else {
        value = s.Evaluate(t);
      }
      if (std::fabs(value) < SturmTolerance) value = 0;
      // A zero counts as one change, on leaving it. For x^2 - 1 the chain is x^2 - 1, 2x, 1: at -2
      // its values 3, -4, 1 change sign twice, at 2 never, so there are 2 roots.
      if (k > 0 && (previous * value < 0 || previous == 0)) ++count;
      previous = value;
    }
    return count;
  };
  return std::max(0, changes(t0) - changes(t1));
}

// Solves a*x^3 + b*x = c for nonzero a and b of the same sign, where just one real root exists.
// With a = 1, b = 3, c = 4: e = 2, g = 2, r is about 1.618 and the root is 1.
float CPolynomial::RealRootOfDepressedCubic(float a, float b, float c) {
  // x = e*sinh(asinh(g)/3), with the sinh built from r = exp(asinh(g)/3).
  const float e = 2 * std::sqrt(b / (3 * a));
  const float g = 4 * c / (e * e * e * a);
  const float r = std::pow(g + std::sqrt(g * g + 1), kThird);
  return e * (r - 1 / r) * 0.5f;
}
