// A smooth 3D curve over a parameter range [tmin, tmax]: the position and its first three
// derivatives come from the kind of curve, and what follows from them (speed, the moving frame,
// curvature, torsion, samplings) is derived here once for every kind.
// Curves built of segments between key times (splines) share the piecewise base below.
#pragma once

#include <vector>

#include "world/math/NumVector3.h"

class CCurve {
 public:
  CCurve(float tmin, float tmax) : tmin(tmin), tmax(tmax) {}
  virtual ~CCurve() = default;

  virtual CNumVector3 PositionAt(float t) const = 0;
  virtual CNumVector3 FirstDerivativeAt(float t) const = 0;
  virtual CNumVector3 SecondDerivativeAt(float t) const = 0;
  virtual CNumVector3 ThirdDerivativeAt(float t) const = 0;
  // The arc length from t0 to t1.
  virtual float LengthBetween(float t0, float t1) const = 0;
  // The parameter at which the arc length from tmin reaches the given length; the largest
  // float when the search does not converge within the iterations.
  virtual float TimeAtLength(float length, int iterations, float tolerance) const = 0;
  // How far the curve strays from its chord between t0 and t1: the integral of the squared
  // distance to the line through p0 (at t0) and p1 (at t1), which default to the curve's own
  // positions there.
  virtual float VariationBetween(float t0, float t1, const CNumVector3* p0 = nullptr,
                                 const CNumVector3* p1 = nullptr) const = 0;

  float GetMinTime() const { return tmin; }
  float GetMaxTime() const { return tmax; }

  float SpeedAt(float t) const;
  CNumVector3 TangentAt(float t) const;
  CNumVector3 NormalAt(float t) const;
  CNumVector3 BinormalAt(float t) const;
  void FrameAt(float t, CNumVector3& position, CNumVector3& tangent, CNumVector3& normal,
               CNumVector3& binormal) const;
  // 0 where the curve barely moves.
  float CurvatureAt(float t) const;
  // 0 where velocity and acceleration are (nearly) parallel.
  float TorsionAt(float t) const;

  // count positions evenly spaced in the parameter; one gives the start, none for less.
  std::vector<CNumVector3> SampleByTime(int count) const;
  // count positions evenly spaced along the arc; one gives the start, none for less. Each is
  // placed to 1e-6 of its arc length, or to 1e-6 of it relative where a float length is too
  // coarse for that.
  std::vector<CNumVector3> SampleByLength(int count) const;
  // The start, then the range cut in halves wherever a piece strays from its chord by more than
  // the minimum variation, down to the given depth: the end of every piece that is kept, in
  // increasing parameter order.
  std::vector<CNumVector3> SampleByVariation(float minimumVariation, int maximumDepth) const;

 protected:
  float tmin, tmax;

 private:
  void SubdivideByVariation(float ta, float tb, const CNumVector3& pa, const CNumVector3& pb,
                            float minimumVariation, int depth,
                            std::vector<CNumVector3>& points) const;
};

// A curve made of segments between increasing key times. Within segment i the local time u runs
// from 0 to times[i + 1] - times[i]; the kind of curve gives each segment's speed, length and
// deviation from a line, and this class joins the segments into lengths over the whole curve.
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
