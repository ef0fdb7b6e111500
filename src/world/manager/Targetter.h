// The player's aiming record, embedded in the object manager (scripts see it as Targetter): the
// aim update fills it each frame, attacks read the target and the current accuracy, the drawing
// pass and the overlay draw the aim marker from it, and scripts read and write its variables.
#pragma once

#include <cstdint>

#include "navigation/RayShootTriangleInfo.h"
#include "world/math/MathTypes.h"

class CBaseObject;
class CLuaSystem;

class CTargetter {
 public:
  CTargetter() = default;
  CTargetter(const CTargetter&) = delete;
  CTargetter& operator=(const CTargetter&) = delete;

  uint8_t validTarget = 0;  // the aim ray found a point within the weapon's range this frame
  Vector plane{0, 0, 0, 0};  // of the surface triangle hit
  CVector3 aimPoint{0, 0, 0};
  CBaseObject* target = nullptr;   // the object under the aim point
  CBaseObject* mTarget = nullptr;  // the object of a hit of the third kind
  CVector3 ray{0, 0, 0};  // the camera's view direction of the aim ray
  // The manager constructs the record with every field zero.
  Matrix matrix{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // the marker facing the camera
  Matrix tmatrix{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // the marker on the surface
  sRayShootTriangleInfo triangle;
  int32_t aimFrame = 0;  // frame of the last aim update: at most one per frame
  int32_t info = 0;      // the free-space map's result of the last aim ray (0 nothing hit)
  uint8_t IntersectDead = 0;
  uint8_t IsVisible = 0;
  float PosX = 0;
  float PosY = 0;
  float CurrentAccuracy = 0;
  float MinAccuracy = 0;
  float MaxAccuracy = 0;
  uint8_t CriticalHitMode = 0;
  uint8_t SilentAttackMode = 0;

  // The record goes with its manager: the script side forgets it and its triangle. The manager
  // calls this while it still knows its script host.
  void ForgetScriptSide(CLuaSystem& host);
};
