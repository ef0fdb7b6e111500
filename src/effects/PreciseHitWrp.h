// The record of a precise hit that the combat code hands to the hit and miss events, and that
// scripts may pass on to an object's special effect. So far the record itself; the combat code
// that fills it comes later.
#pragma once

#include "navigation/RayShootTriangleInfo.h"
#include "world/math/MathTypes.h"

class CBaseObject;

struct sPreciseHitWrp {
  CBaseObject* attacker = nullptr;
  CBaseObject* victim = nullptr;
  CVector3 point{0, 0, 0};      // where the hit landed
  CVector3 direction{0, 0, 0};  // of the hitting ray
  sRayShootTriangleInfo hit;    // the triangle the ray hit
  float damage = 0;
};
