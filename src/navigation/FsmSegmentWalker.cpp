/*
 * Walks a straight segment through a grid of 5-unit cells, one boundary crossing at a time. Begin
 * finds, per axis, the distance along the segment to the next boundary plane and the spacing
 * between planes. Both public step calls go through Advance, which reports the current cell, then
 * moves only the axis whose crossing is nearest. A walker yields nothing until Begin has run.
 */
#include "navigation/FsmSegmentWalker.h"

#include <cmath>
#include <limits>

namespace {

constexpr float kCell = 5.0f;
constexpr float kPerUnit = 1.0f / kCell;
constexpr float kPull = 0.01f;
constexpr float kEndless = std::numeric_limits<float>::infinity();

bool OnBoundary(float c) { return std::ceil(c / kCell) * kCell == c; }

// Kept within 16 bits before the conversion, as the cells are: a far point (or NaN) must not
// overflow it.
int CellOf(float c) {
  const float cell = std::floor(c * kPerUnit);
  if (!(cell > -32768.0f)) return -32768;
  if (!(cell < 32767.0f)) return 32767;
  return int(cell);
}

}  // namespace

void CFsmSegmentWalker::Begin(const CVector3& start, const CVector3& end) {
  Start = start;
  End = end;
  for (int a = 0; a < 3; ++a) {
    if (End[a] == Start[a] || !OnBoundary(End[a])) continue;
    // A segment from x = 2 to x = 10 now ends at 9.99, in cell 1, not in cell 2.
    End[a] += End[a] > Start[a] ? -kPull : kPull;
  }
  const CVector3 delta = End - Start;
  Total = delta.length();
  Direction = Total > 0 ? delta * (1.0f / Total) : CVector3(0, 0, 0);
  for (int a = 0; a < 3; ++a) {
    const float d = Direction[a];
    if (d == 0) {
      // Never nearer than a finite crossing; with all three infinite, a zero-length segment
      // reports its one cell and ends.
      Distance[a] = kEndless;
      StepLength[a] = kEndless;
      Crossing[a] = Start;
      Step[a] = CVector3(0, 0, 0);
      continue;
    }
    float plane;
    if (d > 0) {
      plane = std::ceil(Start[a] / kCell) * kCell;
      // A start on a boundary belongs to the upper cell: going up from 10 the next plane is 15,
      // going down it is 10 itself, at distance 0.
      if (plane == Start[a]) plane += kCell;
    } else {
      plane = std::floor(Start[a] / kCell) * kCell;
    }
    Distance[a] = (plane - Start[a]) / d;
    Crossing[a] = Start + Direction * Distance[a];
    Crossing[a][a] = plane;  // exactly on the boundary, whatever the rounding
    StepLength[a] = kCell / std::fabs(d);
    Step[a] = Direction * StepLength[a];
    Step[a][a] = d > 0 ? kCell : -kCell;
  }
  for (int a = 0; a < 3; ++a) Cell[a] = int16_t(CellOf(Start[a]));
  Active = true;
  Previous = Start;
}

bool CFsmSegmentWalker::Advance(COctElement& cell, CVector3* point) {
  if (!Active) return false;
  cell.Set(Cell[0], Cell[1], Cell[2]);
  // Ties go to x, then y, then z, then the end.
  int axis = 0;
  for (int a = 1; a < 3; ++a)
    if (Distance[a] < Distance[axis]) axis = a;
  if (Total < Distance[axis]) {
    if (point) *point = End;
    Active = false;
    return true;
  }
  if (point) {
    CVector3 p = Crossing[axis];
    for (int a = 0; a < 3; ++a) {
      if (CellOf(p[a]) == Cell[a]) continue;
      const float low = Cell[a] * kCell;
      // Leaving cell 1 upwards gives 9.99, as 10 belongs to cell 2; its lower boundary 5 is
      // already inside.
      p[a] = p[a] < low || (a == axis && Direction[a] <= 0) ? low : (Cell[a] + 1) * kCell - kPull;
    }
    *point = p;
  }
  Previous = Crossing[axis];
  Crossing[axis] = Crossing[axis] + Step[axis];
  Distance[axis] += StepLength[axis];
  Cell[axis] = int16_t(Cell[axis] + (Direction[axis] > 0 ? 1 : -1));
  return true;
}

bool CFsmSegmentWalker::NextCell(COctElement& cell) { return Advance(cell, nullptr); }

bool CFsmSegmentWalker::NextCellAndPoint(COctElement& cell, CVector3& point) {
  return Advance(cell, &point);
}

// Whole cells keep the boundaries aligned, so distances and steps stay valid mid-walk.
void CFsmSegmentWalker::ShiftY(int n) {
  const float dy = n * kCell;
  Start.y += dy;
  End.y += dy;
  Previous.y += dy;
  for (CVector3& c : Crossing) c.y += dy;
  Cell[1] = int16_t(Cell[1] + n);
}
