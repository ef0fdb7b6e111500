// The record of a precise hit: where a shot or blow struck, what it struck and the hit's frames.
// The combat code fills it and hands it to the hit and miss events; scripts see it as an opaque
// value that they may pass on to an object's special effect, which keeps a copy.
#pragma once

#include "navigation/RayShootTriangleInfo.h"
#include "world/manager/LiveObjectRef.h"
#include "world/math/MathTypes.h"

struct sPreciseHitWrp {
  sPreciseHitWrp() = default;
  sPreciseHitWrp(const sPreciseHitWrp&) = default;
  sPreciseHitWrp& operator=(const sPreciseHitWrp&) = default;
  // The triangle may have been shown to scripts: its script side goes with the record.
  ~sPreciseHitWrp();

  int valid = 0;
  // The object hit, read through the live-object registry: a script may keep the record after
  // the object died.
  CLiveObjectRef object;
  CVector3 point{0, 0, 0};
  Matrix matrix{};   // the hit's frame in the world
  Matrix tmatrix{};  // the same frame in the hit object's own space
  sRayShootTriangleInfo triangle;
};
