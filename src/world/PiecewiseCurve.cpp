/*
 * Answers questions about a whole curve by finding the segments that hold the end times and adding
 * up what the derived class gives for each part. LocateSegment turns a global time into a segment
 * and a local time, and the length and deviation queries build on it. The length tables are filled
 * on the first length query and then reused, so key times and segment shapes must not change
 * afterwards.
 */
#include "world/PiecewiseCurve.h"

#include <cfloat>
#include <cmath>
#include <utility>

namespace {
std::vector<float> AtLeastOneSegment(std::vector<float> times) {
  if (times.empty()) times.push_back(0);
  if (times.size() == 1) times.push_back(times[0]);
  return times;
}
}  // namespace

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
  // A key time belongs to the segment it starts: with times 0, 1, 3, t = 1 gives segment 1 at u =
  // 0, and t = 2.5 gives u = 1.5.
  int i = 0;
  while (i < n - 1 && !(t < times[i + 1])) ++i;
  segment = i;
  u = t - times[i];
}

// SegmentLength is pure virtual here, so the constructor could not fill these tables.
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
  if (accumulatedLengths.empty()) BuildLengthTables();
  int i0, i1;
  float u0, u1;
  LocateSegment(t0, i0, u0);
  LocateSegment(t1, i1, u1);
  if (i0 >= i1) return SegmentLength(i0, u0, u1);
  float length = SegmentLength(i0, u0, SegmentDuration(i0));
  for (int i = i0 + 1; i < i1; ++i) length += segmentLengths[i];
  return length + SegmentLength(i1, 0, u1);
}

float CPiecewiseCurve::TimeAtLength(float length, int iterations, float tolerance) const {
  if (accumulatedLengths.empty()) BuildLengthTables();
  if (length <= 0) return tmin;
  if (length >= accumulatedLengths.back()) return tmax;

  int i = 0;
  while (i < segmentCount - 1 && !(length < accumulatedLengths[i])) ++i;
  const float before = i == 0 ? 0 : accumulatedLengths[i - 1];
  // With segment lengths 2 and 3, a length of 3 falls in segment 1 with 1 left to cover.
  const float within = length - before;
  const float segmentLength = accumulatedLengths[i] - before;

  // The first guess assumes constant speed within the segment.
  float u = within * SegmentDuration(i) / segmentLength;
  for (int iteration = 0; iteration < iterations; ++iteration) {
    const float difference = SegmentLength(i, 0, u) - within;
    if (std::fabs(difference) <= tolerance) return times[i] + u;
    // Speed is the derivative of arc length, which makes this the Newton step.
    u -= difference / SegmentSpeed(i, u);
  }
  // No convergence within the given iterations; callers must tell this value from a time.
  return FLT_MAX;
}

float CPiecewiseCurve::VariationBetween(float t0, float t1, const CNumVector3* p0,
                                        const CNumVector3* p1) const {
  // An empty range has no deviation, and its chord no direction.
  if (t0 == t1) return 0;
  const CNumVector3 start = p0 ? *p0 : PositionAt(t0);
  const CNumVector3 end = p1 ? *p1 : PositionAt(t1);
  // The chord is a line in global time; chordStart shifts its origin to the segment's start, even
  // when that lies before t0.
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
