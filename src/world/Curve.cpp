#include "world/Curve.h"

#include <cfloat>
#include <cmath>

namespace {
const float kUnitTolerance = 1e-6f;
// Below this squared size a velocity, or the cross product of velocity and acceleration,
// carries no direction to measure.
const float kDegenerateSquare = 1e-6f;
// How closely SampleByLength matches each arc length.
const float kLengthTolerance = 1e-6f;
}  // namespace

float CCurve::SpeedAt(float t) const { return FirstDerivativeAt(t).Length(); }

CNumVector3 CCurve::TangentAt(float t) const {
  CNumVector3 tangent = FirstDerivativeAt(t);
  tangent.Normalize(kUnitTolerance);
  return tangent;
}

CNumVector3 CCurve::NormalAt(float t) const {
  const CNumVector3 v = FirstDerivativeAt(t);
  const CNumVector3 a = SecondDerivativeAt(t);
  // The part of the acceleration across the direction of travel.
  CNumVector3 normal = a * v.Dot(v) - v * v.Dot(a);
  normal.Normalize(kUnitTolerance);
  return normal;
}

CNumVector3 CCurve::BinormalAt(float t) const { return TangentAt(t).Cross(NormalAt(t)); }

void CCurve::FrameAt(float t, CNumVector3& position, CNumVector3& tangent, CNumVector3& normal,
                     CNumVector3& binormal) const {
  position = PositionAt(t);
  tangent = TangentAt(t);
  normal = NormalAt(t);
  binormal = tangent.Cross(normal);
}

float CCurve::CurvatureAt(float t) const {
  const CNumVector3 v = FirstDerivativeAt(t);
  const float speedSquared = v.LengthSquared();
  if (speedSquared < kDegenerateSquare) return 0;
  return v.Cross(SecondDerivativeAt(t)).Length() / std::pow(speedSquared, 1.5f);
}

float CCurve::TorsionAt(float t) const {
  const CNumVector3 c = FirstDerivativeAt(t).Cross(SecondDerivativeAt(t));
  const float square = c.LengthSquared();
  if (square < kDegenerateSquare) return 0;
  return c.Dot(ThirdDerivativeAt(t)) / square;
}

std::vector<CNumVector3> CCurve::SampleByTime(int count) const {
  std::vector<CNumVector3> points;
  if (count < 1) return points;
  if (count == 1) return {PositionAt(tmin)};
  points.reserve(count);
  for (int i = 0; i < count; ++i) {
    points.push_back(PositionAt(tmin + i * (tmax - tmin) / (count - 1)));
  }
  return points;
}

std::vector<CNumVector3> CCurve::SampleByLength(int count) const {
  std::vector<CNumVector3> points;
  if (count < 1) return points;
  if (count == 1) return {PositionAt(tmin)};
  points.reserve(count);
  const float total = LengthBetween(tmin, tmax);
  for (int i = 0; i < count; ++i) {
    const float length = i * total / (count - 1);
    float t = TimeAtLength(length, 32, kLengthTolerance);
    // Far along a long curve the float lengths are coarser than the tolerance and Newton's
    // method cannot settle; rather than take the end of the curve for the point, the search is
    // repeated to the precision the length itself carries.
    if (t == FLT_MAX) t = TimeAtLength(length, 32, length * kLengthTolerance);
    points.push_back(PositionAt(t));
  }
  return points;
}

std::vector<CNumVector3> CCurve::SampleByVariation(float minimumVariation, int maximumDepth) const {
  const CNumVector3 start = PositionAt(tmin);
  std::vector<CNumVector3> points = {start};
  SubdivideByVariation(tmin, tmax, start, PositionAt(tmax), minimumVariation, maximumDepth, points);
  return points;
}

void CCurve::SubdivideByVariation(float ta, float tb, const CNumVector3& pa, const CNumVector3& pb,
                                  float minimumVariation, int depth,
                                  std::vector<CNumVector3>& points) const {
  if (depth > 0 && VariationBetween(ta, tb, &pa, &pb) > minimumVariation) {
    const float tm = (ta + tb) * 0.5f;
    const CNumVector3 pm = PositionAt(tm);
    SubdivideByVariation(ta, tm, pa, pm, minimumVariation, depth - 1, points);
    SubdivideByVariation(tm, tb, pm, pb, minimumVariation, depth - 1, points);
  } else {
    points.push_back(pb);
  }
}
