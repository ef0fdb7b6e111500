// The raw path's waypoints and their smoothing. So far the waypoints are the raw points: the
// start, the centre of every cell of the chain and the destination; straightening them comes with
// the smoothing.
#include <cmath>

#include "navigation/PathSearcher.h"

COctElement CPathSearcher::RoundingFlags(const COctElement& a, const COctElement& b,
                                         const CVector3& crossing) {
  COctElement flags(0, 0, 0);
  const int16_t ac[3] = {a.x, a.y, a.z}, bc[3] = {b.x, b.y, b.z};
  int stepped = -1;
  for (int k = 0; k < 3 && stepped < 0; ++k)
    if (ac[k] != bc[k]) stepped = k;
  if (stepped < 0) return flags;
  const float point[3] = {crossing.x, crossing.y, crossing.z};
  int16_t out[3] = {0, 0, 0};
  for (int k = 0; k < 3; ++k) {
    if (k == stepped) continue;
    const float m = std::fmod(point[k], 5.0f);
    out[k] = m < 0.1f ? -1 : (m > 5.0f - 0.1f ? 1 : 0);
  }
  flags.Set(out[0], out[1], out[2]);
  return flags;
}

void CPathSearcher::GrowBox(COctBox& extents, const COctElement& flags) {
  const int16_t f[3] = {flags.x, flags.y, flags.z};
  int16_t* below[3] = {&extents.min.x, &extents.min.y, &extents.min.z};
  int16_t* above[3] = {&extents.max.x, &extents.max.y, &extents.max.z};
  for (int k = 0; k < 3; ++k) {
    if (f[k] < 0) ++*below[k];
    if (f[k] > 0) ++*above[k];
  }
}

void CPathSearcher::ShrinkBox(COctBox& extents, const COctElement& flags) {
  const int16_t f[3] = {flags.x, flags.y, flags.z};
  int16_t* below[3] = {&extents.min.x, &extents.min.y, &extents.min.z};
  int16_t* above[3] = {&extents.max.x, &extents.max.y, &extents.max.z};
  for (int k = 0; k < 3; ++k) {
    if (f[k] < 0) --*below[k];
    if (f[k] > 0) --*above[k];
  }
}

void CPathSearcher::BuildRawPoints() {
  PathPoints.Clear();
  PathPoints.Add(StartPoint, true);
  for (const COctElement& cell : RawCells) PathPoints.Add(CentreOf(cell), true);
  PathPoints.Add(DestinationPoint, true);
  AnchorIndex = PathPoints.count - 1;
  AnchorPoint = PathPoints[AnchorIndex];
  SkipCount = 0;
  CandidateIndex = PathPoints.count - 3;
  const int segments = 1;
  SkipLimit = PathPoints.count / segments;
}

void CPathSearcher::smooth_path() {
  CandidateIndex = -2;
  Stats.smooth_path_length = PathPoints.count;
}

void CGroundPathSearcher::smooth_path() { CPathSearcher::smooth_path(); }
void CFlyingPathSearcher::smooth_path() { CPathSearcher::smooth_path(); }
