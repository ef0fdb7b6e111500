// Visits, in order, every 5-unit cell of the free-space grid that a straight segment passes
// through, axis crossing by axis crossing, and can give the point where the segment leaves each
// cell. The map's ray pass, the tile-line tests and the path smoothing walk with it; one walker
// per walk, on the caller's stack, with no allocation.
#pragma once

#include <cstdint>

#include "world/math/MathTypes.h"
#include "world/math/OctBox.h"

class CFsmSegmentWalker {
 public:
  // Sets the walk up. An end lying exactly on a cell boundary of an axis the segment moves along
  // is pulled 0.01 back towards the start, so the last cell is the one the segment really ends in.
  void Begin(const CVector3& start, const CVector3& end);
  // The current cell (y not biased: callers add 1024), then advances; false once the end cell
  // has been reported.
  bool NextCell(COctElement& cell);
  // The same, with the point where the segment leaves the cell (the end for the last cell),
  // pulled inside the reported cell.
  bool NextCellAndPoint(COctElement& cell, CVector3& point);
  // Moves the whole walk by n cells in y.
  void ShiftY(int n);

  bool IsActive() const { return Active; }
  const CVector3& GetStart() const { return Start; }
  const CVector3& GetEnd() const { return End; }
  const CVector3& GetPreviousPoint() const { return Previous; }

 private:
  bool Advance(COctElement& cell, CVector3* point);

  CVector3 Start{0, 0, 0};
  CVector3 End{0, 0, 0};
  CVector3 Previous{0, 0, 0};
  CVector3 Direction{0, 0, 0};
  CVector3 Crossing[3];
  CVector3 Step[3];
  float StepLength[3] = {0, 0, 0};
  float Distance[3] = {0, 0, 0};
  float Total = 0;
  int16_t Cell[3] = {0, 0, 0};
  bool Active = false;
};
