// Polynomials in one variable with float coefficients: arithmetic, division with remainder and
// the search for real roots (bisection between the roots of the derivative, closed forms up to
// degree 4, Sturm sequences) and two stability tests.
#pragma once

#include <vector>

class CPolynomial {
 public:
  // A value within this of 0 is a root.
  static const float ZeroTolerance;
  // Leading remainder coefficients below this are dropped by Divide.
  static const float RemainderTolerance;
  // Sturm sequence values below this count as 0.
  static const float SturmTolerance;
  // The decimal digits bisection works to.
  static const int Digits;

  // Degree n has the coefficients c_0 .. c_n, c_k belonging to x^k; a negative degree is
  // degree -1, the polynomial without coefficients. New coefficients are 0.
  explicit CPolynomial(int degree = -1);

  void SetDegree(int degree);
  int GetDegree() const { return degree; }
  float& operator[](int k) { return coefficients[k]; }
  float operator[](int k) const { return coefficients[k]; }

  // Horner's rule; a polynomial without coefficients is 0 everywhere.
  float Evaluate(float x) const;
  // Of a constant, the polynomial of degree -1.
  CPolynomial Derivative() const;
  // x^n * p(1/x): the coefficients in reverse order.
  CPolynomial Reversed() const;
  // Drops leading coefficients of absolute value at most the tolerance, then divides by the new
  // leading one (a polynomial that is 0 throughout keeps its one coefficient of 0).
  void MakeMonic(float tolerance);

  // Sums and differences take the larger degree; a product with a polynomial of degree -1 has
  // degree -1.
  CPolynomial operator+(const CPolynomial& p) const;
  CPolynomial operator-(const CPolynomial& p) const;
  CPolynomial operator*(const CPolynomial& p) const;
  CPolynomial operator*(float s) const;
  CPolynomial operator-() const;

  // this = divisor * quotient + remainder. A divisor of higher degree than this (or without
  // coefficients) gives the quotient 0 and this as the remainder.
  void Divide(const CPolynomial& divisor, CPolynomial& quotient, CPolynomial& remainder) const;

  // A root in [x0, x1] by bisection; false when the ends have the same sign and neither is a
  // root, or when x1 is not above x0.
  bool BisectRoot(float x0, float x1, float& root) const;
  // The distinct real roots in [x0, x1], increasing.
  std::vector<float> RootsOnInterval(float x0, float x1) const;
  // Every real root, searched within RootBound.
  std::vector<float> AllRoots() const;
  // The bound AllRoots searches within: for the roots themselves when |c_n| >= |c_0|, else for
  // their reciprocals (the roots of the reversed polynomial).
  float RootBound() const;

  // Closed forms, each for its own degree only (false otherwise, or when the leading
  // coefficient is 0). A double root is listed twice.
  bool QuadraticRoots(std::vector<float>& roots) const;
  bool CubicRoots(std::vector<float>& roots) const;
  bool QuarticRoots(std::vector<float>& roots) const;

  bool AllRootsHaveNegativeRealParts() const;
  bool AllRootsHavePositiveRealParts() const;

  // The number of distinct real roots in [t0, t1] by Sturm's theorem; -3.4028235e38 and
  // 3.4028235e38 stand for the infinities. A constant 0 answers -1 (every number is a root).
  int CountRealRoots(float t0, float t1) const;

  // The real root of a*x^3 + b*x = c, for b/a > 0.
  static float RealRootOfDepressedCubic(float a, float b, float c);

 private:
  // A copy divided by its leading coefficient; false when that coefficient is 0.
  bool MonicCopy(CPolynomial& monic) const;
  static bool HurwitzTest(std::vector<float> c, int degree);

  int degree;
  std::vector<float> coefficients;
};

inline CPolynomial operator*(float s, const CPolynomial& p) { return p * s; }
