// The raw path's waypoints and their smoothing: every waypoint that a straight walk can skip is
// dropped, each straight stretch tested cell by cell with the search's own validity query. The
// smoothing is sliced like the search and goes on where it stopped.
#include <cmath>
#include <cstdio>

#include "core/Console.h"
#include "navigation/FreeSpaceMap.h"
#include "navigation/FsmSegmentWalker.h"
#include "navigation/PathCalculator.h"
#include "navigation/PathDistanceBand.h"
#include "navigation/PathSearcher.h"

namespace {

constexpr int kBias = CFreeSpaceMap::kHeightBias;
constexpr float kCell = CFreeSpaceMap::kCellSize;
// A body centred this close to a cell border reaches into the next cell.
constexpr float kBorder = 0.1f;

// Removes the points first to last (both included); nothing when first is past last.
void RemovePoints(Dynarray<CVector3>& points, int first, int last) {
  if (first > last || first < 0 || last >= points.count) return;
  const int removed = last - first + 1;
  for (int i = last + 1; i < points.count; ++i) points[i - removed] = points[i];
  points.count -= removed;
}

// Walks straight from `from` to `to` as the smoothing does: every cell the walk enters is tested
// with the character's box grown by the rounding flags of the entry, and `visit` hears of each
// previous cell and cell before its test. True when every cell passed; the walk stops at the
// first one that fails.
template <typename Visit>
bool WalkIsClear(CPathSearcher& searcher, const CVector3& from, const CVector3& to, Visit&& visit) {
  CFsmSegmentWalker walker;
  walker.Begin(from, to);
  COctBox& extents = searcher.Params->Extents;
  COctElement previous = CPathSearcher::CellOf(from);
  COctElement cell;
  for (;;) {
    // Before the step: where the walk entered the cell it reports next.
    const CVector3 entry = walker.GetPreviousPoint();
    if (!walker.NextCell(cell)) return true;
    cell.y = int16_t(cell.y + kBias);
    visit(previous, cell);
    const COctElement flags = CPathSearcher::RoundingFlags(previous, cell, entry);
    CPathSearcher::GrowBox(extents, flags);
    COctElement tested = cell;  // the ground query moves the cell to the level it finds
    const bool valid = searcher.IsValidCell(&tested, extents, false);
    CPathSearcher::ShrinkBox(extents, flags);
    if (!valid) return false;
    previous = cell;
  }
}

void PrintLine(const char* line) { CConsole::print(0, "%s", line); }

int Point(char* out, size_t size, const CVector3& p) {
  return std::snprintf(out, size, "(%.3f,%.3f,%.3f)", double(p.x), double(p.y), double(p.z));
}

int Cell(char* out, size_t size, const COctElement& c) {
  return std::snprintf(out, size, "(%d,%d,%d)", c.x, c.y, c.z);
}

// The smoothed waypoints, each with its cell and the walk from the one before it. Whole lines
// are printed, so listings of two threads never mix within a line.
void PrintWaypointListing(CPathSearcher& searcher) {
  char line[256], a[96], b[96];
  PrintLine("---------path begin--------");
  if (!searcher.IsFlying()) {
    Point(a, sizeof a, searcher.StartPoint);
    Point(b, sizeof b, searcher.DestinationPoint);
    std::snprintf(line, sizeof line, "Search: %s to %s", a, b);
    PrintLine(line);
  }
  const Dynarray<CVector3>& points = searcher.PathPoints;
  for (int i = 0; i < points.count; ++i) {
    Point(a, sizeof a, points[i]);
    Cell(b, sizeof b, CPathSearcher::CellOf(points[i]));
    std::snprintf(line, sizeof line, "%s - %s", a, b);
    PrintLine(line);
    if (i == 0) continue;
    const bool clear = WalkIsClear(searcher, points[i - 1], points[i],
                                   [&](const COctElement& previous, const COctElement& cell) {
                                     Cell(a, sizeof a, previous);
                                     Cell(b, sizeof b, cell);
                                     std::snprintf(line, sizeof line, "... %s : %s", a, b);
                                     PrintLine(line);
                                   });
    std::snprintf(line, sizeof line, "Result = %d", clear ? 1 : 0);
    PrintLine(line);
  }
  PrintLine("---------path end--------");
}

}  // namespace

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
    // The remainder keeps the sign of the coordinate: just below a border at 0 it is negative,
    // which reads as close to the lower border.
    const float m = std::fmod(point[k], kCell);
    out[k] = m < kBorder ? -1 : (m > kCell - kBorder ? 1 : 0);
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
  // A path that passes its target on one side keeps a curve of a few straight segments, more
  // the farther it reaches, instead of being pulled straight past the target.
  const int segments = Params->SideMode != 0
                           ? GetPathDistanceBand((DestinationPoint - StartPoint).length()).segments
                           : 1;
  SkipLimit = PathPoints.count / segments;
}

void CPathSearcher::smooth_path() {
  const int64_t sliceEnd = Params->SliceStart.Value + Params->SliceBudget.Value;
  while (CandidateIndex >= -1) {
    if (ReadIntervalCounter() >= sliceEnd) {
      Stats.aborted = 1;
      return;
    }
    ++SkipCount;
    const bool clear =
        CandidateIndex >= 0 &&
        WalkIsClear(*this, PathPoints[CandidateIndex], AnchorPoint,
                    [](const COctElement&, const COctElement&) {});
    // The point after the candidate reaches the anchor (by the last walk, or as neighbours on the
    // raw chain): it stays, and the points between it and the anchor go.
    if (SkipCount == SkipLimit || !clear) {
      SkipCount = 0;
      PathPoints[CandidateIndex + 2] = AnchorPoint;
      RemovePoints(PathPoints, CandidateIndex + 3, AnchorIndex);
      if (CandidateIndex >= 0) {
        AnchorIndex = CandidateIndex + 1;
        AnchorPoint = PathPoints[AnchorIndex];
      }
    }
    --CandidateIndex;
  }
  Stats.smooth_path_length = PathPoints.count;
  if (CPathCalculator::ListWaypoints.load(std::memory_order_relaxed)) PrintWaypointListing(*this);
}

void CGroundPathSearcher::smooth_path() { CPathSearcher::smooth_path(); }
void CFlyingPathSearcher::smooth_path() { CPathSearcher::smooth_path(); }
