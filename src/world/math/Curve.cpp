/*
 * Derives the moving frame, curvature, torsion and samplings from the derivatives and length
 * functions a concrete curve supplies, and joins the segments of a piecewise curve into queries
 * over the whole range. Length and variation queries turn both ends into a segment and a local
 * time through LocateSegment, then add up the per-segment virtuals; TimeAtLength runs the other
 * way, from the accumulated table to a segment and a local search. The tables are filled inside
 * the first length query, although it is const, and are not rebuilt afterwards, so a derived curve
 * must have its segments ready before that query.
 */
#include "world/math/Curve.h"

#include <cfloat>
#include <cmath>
#include <utility>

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

// Works with a(v.v) - v(v.a), the perpendicular part of the acceleration scaled by the squared
// speed, so nothing is divided before normalising. For v = (2, 0, 0) and a = (3, 4, 0) this is
// (12, 16, 0) - (12, 0, 0) = (0, 16, 0), which normalises to (0, 1, 0).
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
  // Crossing the vectors already at hand gives what BinormalAt would, without evaluating the
  // derivatives again.
  binormal = tangent.Cross(normal);
}

float CCurve::CurvatureAt(float t) const {
  const CNumVector3 v = FirstDerivativeAt(t);
  const float speedSquared = v.LengthSquared();
  if (speedSquared < kDegenerateSquare) return 0;
  // The power 1.5 of the squared speed is the speed cubed. On a circle of radius 2 travelled at
  // one radian per unit of t, the cross product has length 4 and the divisor is 8, giving 0.5, one
  // over the radius.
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
  // A single sample is answered here because the spacing below divides by count - 1.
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
  // The start is already in the list and each kept piece adds only its end, so a point shared by
  // two pieces appears once.
  SubdivideByVariation(tmin, tmax, start, PositionAt(tmax), minimumVariation, maximumDepth, points);
  return points;
}

void CCurve::SubdivideByVariation(float ta, float tb, const CNumVector3& pa, const CNumVector3& pb,
                                  float minimumVariation, int depth,
                                  std::vector<CNumVector3>& points) const {
  // A depth of d allows at most 2^d pieces; at 0 only the end is added, whatever the variation.
  // The end positions are handed down so that each level evaluates just the midpoint.
  if (depth > 0 && VariationBetween(ta, tb, &pa, &pb) > minimumVariation) {
    const float tm = (ta + tb) * 0.5f;
    const CNumVector3 pm = PositionAt(tm);
    SubdivideByVariation(ta, tm, pa, pm, minimumVariation, depth - 1, points);
    SubdivideByVariation(tm, tb, pm, pb, minimumVariation, depth - 1, points);
  } else {
    points.push_back(pb);
  }
}

namespace {
// An empty list becomes {0, 0} and {3} becomes {3, 3}. The piecewise code relies on having at
// least one segment when it indexes times and takes the last table entry.
std::vector<float> AtLeastOneSegment(std::vector<float> times) {
  if (times.empty()) times.push_back(0);
  if (times.size() == 1) times.push_back(times[0]);
  return times;
}
}  // namespace

// The base starts with a placeholder range because the key times are completed only afterwards;
// the body then sets the real one.
CPiecewiseCurve::CPiecewiseCurve(std::vector<float> keyTimes)
    : CCurve(0, 0), times(AtLeastOneSegment(std::move(keyTimes))) {
  segmentCount = static_cast<int>(times.size()) - 1;
  tmin = times.front();
  tmax = times.back();
}

void CPiecewiseCurve::LocateSegment(float t, int& segment, float& u) const {
  const int n = segmentCount;
  if (t <= times[0]) {
    segment = 0;
    u = 0;
    return;
  }
  if (t >= times[n]) {
    segment = n - 1;
    u = times[n] - times[n - 1];
    return;
  }
  // A key time belongs to the segment that starts there. With times 0, 1, 3, t = 1 gives segment 1
  // at u = 0 and t = 2 gives segment 1 at u = 1.
  int i = 0;
  while (i < n - 1 && !(t < times[i + 1])) ++i;
  segment = i;
  u = t - times[i];
}

void CPiecewiseCurve::BuildLengthTables() const {
  segmentLengths.resize(segmentCount);
  accumulatedLengths.resize(segmentCount);
  float sum = 0;
  for (int i = 0; i < segmentCount; ++i) {
    segmentLengths[i] = SegmentLength(i, 0, SegmentDuration(i));
    sum += segmentLengths[i];
    accumulatedLengths[i] = sum;
  }
}

float CPiecewiseCurve::LengthBetween(float t0, float t1) const {
  // An empty table means not built yet; once built it holds at least one entry.
  if (accumulatedLengths.empty()) BuildLengthTables();
  int i0, i1;
  float u0, u1;
  LocateSegment(t0, i0, u0);
  LocateSegment(t1, i1, u1);
  if (i0 >= i1) return SegmentLength(i0, u0, u1);
  float length = SegmentLength(i0, u0, SegmentDuration(i0));
  // Segments strictly between the ends are whole, so their tabled lengths serve; only the two end
  // pieces are integrated.
  for (int i = i0 + 1; i < i1; ++i) length += segmentLengths[i];
  return length + SegmentLength(i1, 0, u1);
}

float CPiecewiseCurve::TimeAtLength(float length, int iterations, float tolerance) const {
  if (accumulatedLengths.empty()) BuildLengthTables();
  if (length <= 0) return tmin;
  if (length >= accumulatedLengths.back()) return tmax;

  int i = 0;
  while (i < segmentCount - 1 && !(length < accumulatedLengths[i])) ++i;
  // For segment lengths 2, 3, 5 and a length of 4, the scan stops at segment 1 with 2 before it
  // and 2 left within its 3. The range checks and the scan together ensure that segmentLength is
  // above zero when it divides.
  const float before = i == 0 ? 0 : accumulatedLengths[i - 1];
  const float within = length - before;
  const float segmentLength = accumulatedLengths[i] - before;

  float u = within * SegmentDuration(i) / segmentLength;
  for (int iteration = 0; iteration < iterations; ++iteration) {
    const float difference = SegmentLength(i, 0, u) - within;
    if (std::fabs(difference) <= tolerance) return times[i] + u;
    // The speed is the derivative of arc length, which makes this the Newton step.
    u -= difference / SegmentSpeed(i, u);
  }
  return FLT_MAX;
}

float CPiecewiseCurve::VariationBetween(float t0, float t1, const CNumVector3* p0,
                                        const CNumVector3* p1) const {
  // An empty range has no deviation, and its chord no direction.
  if (t0 == t1) return 0;
  const CNumVector3 start = p0 ? *p0 : PositionAt(t0);
  const CNumVector3 end = p1 ? *p1 : PositionAt(t1);
  // The chord is travelled at constant velocity, so the curve is compared with the chord point at
  // the same parameter. chordStart extends that line back to the segment's key time: with t0 = 0.5
  // and a key time of 0 it is start - 0.5 * slope, which returns to start at u = 0.5.
  const CNumVector3 slope = (end - start) / (t1 - t0);
  // The chord in the local time of segment i.
  auto chordStart = [&](int i) { return start + slope * (times[i] - t0); };

  int i0, i1;
  float u0, u1;
  LocateSegment(t0, i0, u0);
  LocateSegment(t1, i1, u1);
  if (i0 >= i1) return SegmentVariation(i0, u0, u1, chordStart(i0), slope);
  float variation = SegmentVariation(i0, u0, SegmentDuration(i0), chordStart(i0), slope);
  for (int i = i0 + 1; i < i1; ++i) {
    variation += SegmentVariation(i, 0, SegmentDuration(i), chordStart(i), slope);
  }
  return variation + SegmentVariation(i1, 0, u1, chordStart(i1), slope);
}
