// Polynomials: arithmetic and division, the closed-form and searched roots, Sturm counts and the
// stability tests, with expectations from known factorisations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "world/math/Polynomial.h"

namespace {

// c_0 first.
CPolynomial Poly(std::initializer_list<float> coefficients) {
  CPolynomial p(static_cast<int>(coefficients.size()) - 1);
  int k = 0;
  for (float c : coefficients) p[k++] = c;
  return p;
}

::testing::AssertionResult HasCoefficients(const CPolynomial& p, std::vector<float> expected,
                                           float tolerance = 0) {
  if (p.GetDegree() != static_cast<int>(expected.size()) - 1) {
    return ::testing::AssertionFailure() << "degree " << p.GetDegree();
  }
  for (size_t k = 0; k < expected.size(); ++k) {
    if (!(std::fabs(p[k] - expected[k]) <= tolerance)) {
      return ::testing::AssertionFailure() << "c_" << k << " is " << p[k];
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult RootsNear(std::vector<float> actual, std::vector<float> expected,
                                     float tolerance, bool sorted = true) {
  if (sorted) {
    std::sort(actual.begin(), actual.end());
    std::sort(expected.begin(), expected.end());
  }
  if (actual.size() != expected.size()) {
    return ::testing::AssertionFailure() << actual.size() << " roots";
  }
  for (size_t i = 0; i < actual.size(); ++i) {
    if (!(std::fabs(actual[i] - expected[i]) <= tolerance)) {
      return ::testing::AssertionFailure() << "root " << i << " is " << actual[i];
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(PolynomialArithmetic, DegreesAndCoefficients) {
  EXPECT_EQ(Poly({7}).Derivative().GetDegree(), -1);
  EXPECT_EQ(CPolynomial(-4).GetDegree(), -1);
  EXPECT_TRUE(HasCoefficients(Poly({1, 0, 1}) + Poly({0, 0, 0, 0, 0, 1}), {1, 0, 1, 0, 0, 1}));
  // The longer subtrahend's coefficients are negated.
  EXPECT_TRUE(HasCoefficients(Poly({1, 2}) - Poly({0, 1, 3}), {1, 1, -3}));
  EXPECT_TRUE(HasCoefficients(Poly({-1, 1}) * Poly({1, 1, 1}), {-1, 0, 0, 1}));
  EXPECT_TRUE(HasCoefficients(2 * Poly({1, -3}), {2, -6}));
  EXPECT_EQ((Poly({1, 2}) * CPolynomial(-1)).GetDegree(), -1);
  EXPECT_TRUE(HasCoefficients(Poly({5, 1, 2, 4}).Derivative(), {1, 4, 12}));
  EXPECT_TRUE(HasCoefficients(Poly({1, 2, 3}).Reversed(), {3, 2, 1}));
  EXPECT_FLOAT_EQ(Poly({1, -3, 0, 2}).Evaluate(2), 11);

  CPolynomial p = Poly({2, 4, 1e-7f});
  p.MakeMonic(1e-6f);
  EXPECT_TRUE(HasCoefficients(p, {0.5f, 1}));
}

TEST(PolynomialArithmetic, Divide) {
  CPolynomial q, r;
  // x^3 + 2x + 5 = x (x^2 + 1) + (x + 5).
  Poly({5, 2, 0, 1}).Divide(Poly({1, 0, 1}), q, r);
  EXPECT_TRUE(HasCoefficients(q, {0, 1}));
  EXPECT_TRUE(HasCoefficients(r, {5, 1}));

  // x^3 - 1 = (x - 1)(x^2 + x + 1): the remainder is the constant 0.
  Poly({-1, 0, 0, 1}).Divide(Poly({-1, 1}), q, r);
  EXPECT_TRUE(HasCoefficients(q, {1, 1, 1}));
  EXPECT_TRUE(HasCoefficients(r, {0}));

  // A remainder's leading coefficient below the tolerance is dropped.
  Poly({3, 1e-7f, 1}).Divide(Poly({0, 0, 1}), q, r);
  EXPECT_TRUE(HasCoefficients(r, {3}));
  Poly({1e-7f, 0, 1}).Divide(Poly({0, 1}), q, r);
  EXPECT_TRUE(HasCoefficients(r, {0}));

  // A divisor of higher degree leaves everything in the remainder; a constant divisor nothing.
  Poly({1, 2}).Divide(Poly({1, 1, 1}), q, r);
  EXPECT_TRUE(HasCoefficients(q, {0}));
  EXPECT_TRUE(HasCoefficients(r, {1, 2}));
  Poly({1, 2}).Divide(Poly({2}), q, r);
  EXPECT_TRUE(HasCoefficients(q, {0.5f, 1}));
  EXPECT_EQ(r.GetDegree(), -1);
  Poly({1, 2}).Divide(CPolynomial(-1), q, r);
  EXPECT_TRUE(HasCoefficients(r, {1, 2}));
}

TEST(PolynomialRoots, ClosedForms) {
  std::vector<float> roots;
  ASSERT_TRUE(Poly({1, -2, 1}).QuadraticRoots(roots));
  EXPECT_TRUE(RootsNear(roots, {1, 1}, 0));
  ASSERT_TRUE(Poly({1, 0, 1}).QuadraticRoots(roots));
  EXPECT_TRUE(roots.empty());
  ASSERT_TRUE(Poly({-6, 1, 2}).QuadraticRoots(roots));  // (2x - 3)(x + 2)
  EXPECT_TRUE(RootsNear(roots, {-2, 1.5f}, 1e-6f, false));

  // Three real roots come from the trigonometric branch in this order.
  ASSERT_TRUE(Poly({-6, 11, -6, 1}).CubicRoots(roots));
  EXPECT_TRUE(RootsNear(roots, {3, 1, 2}, 1e-5f, false));
  ASSERT_TRUE(Poly({-4, 3, 0, 1}).CubicRoots(roots));  // (x - 1)(x^2 + x + 4)
  EXPECT_TRUE(RootsNear(roots, {1}, 1e-5f));
  ASSERT_TRUE(Poly({4, -6, 0, 2}).CubicRoots(roots));  // 2 (x - 1)^2 (x + 2)
  EXPECT_TRUE(RootsNear(roots, {-2, 1, 1}, 1e-5f));

  ASSERT_TRUE(Poly({24, -50, 35, -10, 1}).QuarticRoots(roots));
  EXPECT_TRUE(RootsNear(roots, {1, 2, 3, 4}, 1e-3f));
  ASSERT_TRUE(Poly({-1, 0, 0, 0, 1}).QuarticRoots(roots));  // (x^2 - 1)(x^2 + 1)
  EXPECT_TRUE(RootsNear(roots, {-1, 1}, 1e-5f));
  ASSERT_TRUE(Poly({1, 0, 0, 0, 1}).QuarticRoots(roots));
  EXPECT_TRUE(roots.empty());
  ASSERT_TRUE(Poly({4, 0, -5, 0, 1}).QuarticRoots(roots));  // (x^2 - 1)(x^2 - 4), y = 0 branch
  EXPECT_TRUE(RootsNear(roots, {-2, -1, 1, 2}, 1e-4f));

  // Each form answers only for its own degree and a nonzero leading coefficient.
  EXPECT_FALSE(Poly({1, 2, 3, 4}).QuadraticRoots(roots));
  EXPECT_FALSE(Poly({1, 2, 3}).CubicRoots(roots));
  EXPECT_FALSE(Poly({1, 2, 3}).QuarticRoots(roots));
  EXPECT_FALSE(Poly({1, 2, 0}).QuadraticRoots(roots));

  EXPECT_NEAR(CPolynomial::RealRootOfDepressedCubic(1, 3, 4), 1, 1e-6f);
  EXPECT_NEAR(CPolynomial::RealRootOfDepressedCubic(2, 4, 12.75f), 1.5f, 1e-5f);
}

TEST(PolynomialRoots, Bisection) {
  float root = 0;
  EXPECT_FALSE(Poly({1, 0, 1}).BisectRoot(-1, 1, root));
  EXPECT_FALSE(Poly({-2, 0, 1}).BisectRoot(2, 3, root));
  ASSERT_TRUE(Poly({-2, 0, 1}).BisectRoot(0, 2, root));
  EXPECT_NEAR(root, std::sqrt(2.0f), 2e-6f);
  ASSERT_TRUE(Poly({-3, 1}).BisectRoot(3, 5, root));
  EXPECT_EQ(root, 3);
  // A reversed interval with a sign change between its ends has no step count.
  EXPECT_FALSE(Poly({-1, 1}).BisectRoot(2, 0, root));
  // An interval already narrower than the digits gives its midpoint.
  ASSERT_TRUE(Poly({-1, 1}).BisectRoot(0.9999999f, 1.0000001f, root));
  EXPECT_NEAR(root, 1, 1e-6f);
}

TEST(PolynomialRoots, SearchedRoots) {
  const CPolynomial cubic = Poly({-6, 11, -6, 1});
  EXPECT_TRUE(RootsNear(cubic.RootsOnInterval(0, 4), {1, 2, 3}, 1e-5f, false));
  EXPECT_TRUE(RootsNear(cubic.RootsOnInterval(1.5f, 4), {2, 3}, 1e-5f, false));
  // A double root sits on a turning point and is found once.
  EXPECT_TRUE(RootsNear(Poly({1, -2, 1}).RootsOnInterval(-5, 5), {1}, 1e-5f));

  EXPECT_TRUE(RootsNear(cubic.AllRoots(), {1, 2, 3}, 1e-4f, false));
  // |c_0| > |c_n|: searched through the reversed polynomial.
  const CPolynomial large = Poly({6, -5, 1});
  EXPECT_GT(std::fabs(large[0]), std::fabs(large[2]));
  EXPECT_TRUE(RootsNear(large.AllRoots(), {2, 3}, 1e-4f, false));
  EXPECT_TRUE(RootsNear(Poly({-0.125f, -0.25f, 1}).AllRoots(), {-0.25f, 0.5f}, 1e-5f, false));
  // Cauchy's bound: of the roots 1, 2, 3 from the reversal (1 + 11/6), of -0.25 and 0.5 directly.
  EXPECT_FLOAT_EQ(cubic.RootBound(), 17.0f / 6);
  EXPECT_FLOAT_EQ(Poly({-0.125f, -0.25f, 1}).RootBound(), 1.25f);
}

TEST(PolynomialRoots, SturmCounts) {
  struct Case {
    CPolynomial p;
    float t0, t1;
    int count;
  };
  const Case cases[] = {
      {Poly({-1, 0, 1}), -FLT_MAX, FLT_MAX, 2},
      {Poly({-1, 0, 1}), 0, FLT_MAX, 1},
      {Poly({-1, 0, 1}), 2, 3, 0},
      {Poly({1, 0, 1}), -FLT_MAX, FLT_MAX, 0},
      {Poly({-6, 11, -6, 1}), -FLT_MAX, FLT_MAX, 3},
      {Poly({-6, 11, -6, 1}), 0.5f, 2.5f, 2},
      {Poly({4, 3}), -FLT_MAX, FLT_MAX, 1},
      {Poly({5}), -FLT_MAX, FLT_MAX, 0},
      {Poly({0}), -FLT_MAX, FLT_MAX, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.p.CountRealRoots(c.t0, c.t1), c.count)
        << "degree " << c.p.GetDegree() << " on [" << c.t0 << ", " << c.t1 << "]";
  }
}

TEST(PolynomialStability, RealPartsOfAllRoots) {
  struct Case {
    CPolynomial p;
    bool negative, positive;
  };
  const Case cases[] = {
      {Poly({2, 3, 1}), true, false},        // (x + 1)(x + 2)
      {Poly({-2, 1, 1}), false, false},      // (x - 1)(x + 2)
      {Poly({2, -3, 1}), false, true},       // (x - 1)(x - 2)
      {Poly({1, 2, 2, 1}), true, false},     // (x + 1)(x^2 + x + 1)
      {Poly({2, 1, 1, 1}), false, false},    // roots -1.35 and 0.18 +- 1.20i
      {Poly({2, 2, 4, 2}), true, false},     // monic x^3 + 2x^2 + x + 1
      {Poly({-6, 11, -6, 1}), false, true},  // 1, 2, 3
      {Poly({5}), false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.p.AllRootsHaveNegativeRealParts(), c.negative)
        << "degree " << c.p.GetDegree() << ", c_0 " << c.p[0];
    EXPECT_EQ(c.p.AllRootsHavePositiveRealParts(), c.positive)
        << "degree " << c.p.GetDegree() << ", c_0 " << c.p[0];
  }
}

}  // namespace
