// A curve made of segments between increasing key times. Within segment i the local time u runs
// from 0 to times[i + 1] - times[i]; the kind of curve gives each segment's speed, length and
// deviation from a line, and this class joins the segments into lengths over the whole curve.
#pragma once

#include <vector>

#include "world/Curve.h"

class CPiecewiseCurve : public CCurve {
 public:
  // n + 1 times give n segments. Fewer than two times give one segment of no duration at the
  // one time given (or at 0).
  explicit CPiecewiseCurve(std::vector<float> times);

  int GetSegmentCount() const { return segmentCount; }
  const std::vector<float>& GetTimes() const { return times; }

  // The segment holding t and the local time within it; a t outside the range falls to the
  // nearer end segment, at its start or its end.
  void LocateSegment(float t, int& segment, float& u) const;

  float LengthBetween(float t0, float t1) const override;
  // Newton's method on the arc length.
  float TimeAtLength(float length, int iterations, float tolerance) const override;
  float VariationBetween(float t0, float t1, const CNumVector3* p0 = nullptr,
                         const CNumVector3* p1 = nullptr) const override;

  // The speed at local time u of segment i.
  virtual float SegmentSpeed(int i, float u) const = 0;
  // The arc length of segment i between local times u0 and u1.
  virtual float SegmentLength(int i, float u0, float u1) const = 0;
  // The integral over local times u0 to u1 of segment i of the squared distance to the line
  // a + u*b.
  virtual float SegmentVariation(int i, float u0, float u1, const CNumVector3& a,
                                 const CNumVector3& b) const = 0;

 protected:
  float SegmentDuration(int i) const { return times[i + 1] - times[i]; }

  int segmentCount;
  std::vector<float> times;

 private:
  // Built on the first length query, since building integrates every segment.
  void BuildLengthTables() const;

  mutable std::vector<float> segmentLengths;
  // accumulatedLengths[i]: the length of segments 0 to i.
  mutable std::vector<float> accumulatedLengths;
};
