// The cubic spline through key points: one cubic per segment, P_i(u) = a_i + b_i*u + c_i*u^2 +
// d_i*u^3 in the segment's local time u, joined with continuous first and second derivatives.
// Camera tracks build two over the same times, one through the positions of their cameras and
// one through their view angles and zoom.
#pragma once

#include <vector>

#include "world/math/Curve.h"

class CNaturalSpline : public CPiecewiseCurve {
 public:
  // The condition at the two ends.
  enum eBoundaryKind {
    // No bending at either end: c_0 = c_n = 0.
    BOUNDARY_FREE = 0,
    // The end derivatives are the end chords a_1 - a_0 and a_n - a_(n-1) as they stand, not
    // divided by the time step.
    BOUNDARY_CLAMPED = 1,
    // A loop: the end joins the start with the same first and second derivatives (the last
    // point should repeat the first).
    BOUNDARY_CLOSED = 2,
  };

  // n + 1 times (strictly increasing) and as many points give n segments; the coefficients are
  // computed at once. An unknown kind or times that do not increase build zero coefficients:
  // the curve then holds each key point over its segment. Missing points repeat the last one
  // given (the origin when none is), and extra points are dropped.
  CNaturalSpline(int kind, std::vector<float> times, std::vector<CNumVector3> points);

  CNumVector3 PositionAt(float t) const override;
  CNumVector3 FirstDerivativeAt(float t) const override;
  CNumVector3 SecondDerivativeAt(float t) const override;
  CNumVector3 ThirdDerivativeAt(float t) const override;
  float SegmentSpeed(int i, float u) const override;
  // Integrated by Romberg's method at its current order.
  float SegmentLength(int i, float u0, float u1) const override;
  // Integrated exactly: the squared distance is a polynomial of degree 6.
  float SegmentVariation(int i, float u0, float u1, const CNumVector3& p,
                         const CNumVector3& q) const override;

  // The coefficients of segment i, 0 to n - 1.
  void GetSegmentCoefficients(int i, CNumVector3& a, CNumVector3& b, CNumVector3& c,
                              CNumVector3& d) const;

 private:
  bool HasIncreasingTimes() const;
  void BuildFree();
  void BuildClamped();
  void BuildClosed();
  // The tridiagonal sweep shared by the free and clamped kinds, from the first row's values
  // (l_0, mu_0, z_0) to c_n.
  void SweepTridiagonal(float mu0, const CNumVector3& z0, bool clampedEnd,
                        const CNumVector3& alphaEnd);
  // b_i and d_i of segment i once c_i and c_(i+1) are known.
  void FinishSegment(int i);
  // alpha_i of the interior key i.
  CNumVector3 InteriorAlpha(int i) const;

  std::vector<CNumVector3> a, b, c, d;
};
