// What a character keeps for following a path: its two movement targets (the point or object it
// walks to and the node it heads for now), the path buffers and the cells it has visited. The
// character owns the record from construction to destruction; the walking itself comes with the
// path following.
#pragma once

#include <set>
#include <tuple>

#include "core/Dynarray.h"
#include "world/math/MathTypes.h"

class CBaseObject;

struct sMovementTarget {
  CVector3 Point{0, 0, 0};
  CBaseObject* Object = nullptr;
  bool Active = false;
  // No target: no point, no object.
  void Reset() { *this = sMovementTarget(); }
};

struct sPathFollowing {
  sMovementTarget Targets[2];
  Dynarray<CVector3> Nodes;
  Dynarray<CVector3> Smoothed;
  std::set<std::tuple<int, int, int>> VisitedCells;
  // Back to the start values: both targets reset, the buffers and the visited cells emptied.
  void Reset() {
    for (sMovementTarget& target : Targets) target.Reset();
    Nodes.count = 0;
    Smoothed.count = 0;
    VisitedCells.clear();
  }
};
