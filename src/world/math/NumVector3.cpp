/*
 * Supplies the vector arithmetic that is not inline and builds perpendicular unit frames from it.
 * The cross product and the Gram-Schmidt helper scale through Normalize, which leaves vectors too
 * short to divide by as they are.
 */
#include "world/math/NumVector3.h"

#include <cfloat>
#include <cmath>

const CNumVector3 CNumVector3::Zero(0, 0, 0);
const CNumVector3 CNumVector3::AxisX(1, 0, 0);
const CNumVector3 CNumVector3::AxisY(0, 1, 0);
const CNumVector3 CNumVector3::AxisZ(0, 0, 1);

namespace {
const float kUnitTolerance = 1e-6f;
}

CNumVector3 CNumVector3::operator/(float s) const {
  // Only an exact zero is caught; a tiny s still divides.
  if (s == 0) return {FLT_MAX, FLT_MAX, FLT_MAX};
  return {x / s, y / s, z / s};
}

CNumVector3& CNumVector3::operator+=(const CNumVector3& v) {
  x += v.x;
  y += v.y;
  z += v.z;
  return *this;
}

CNumVector3& CNumVector3::operator-=(const CNumVector3& v) {
  x -= v.x;
  y -= v.y;
  z -= v.z;
  return *this;
}

CNumVector3& CNumVector3::operator*=(float s) {
  x *= s;
  y *= s;
  z *= s;
  return *this;
}

CNumVector3& CNumVector3::operator/=(float s) { return *this = *this / s; }

float CNumVector3::Length() const { return std::sqrt(LengthSquared()); }

CNumVector3 CNumVector3::CrossNormalized(const CNumVector3& v) const {
  CNumVector3 cross = Cross(v);
  cross.Normalize(kUnitTolerance);
  return cross;
}

float CNumVector3::Normalize(float tolerance) {
  const float length = Length();
  if (length > tolerance) {
    *this /= length;
    return length;
  }
  return 0;
}

void OrthonormalizeTriple(CNumVector3& u, CNumVector3& v, CNumVector3& w) {
  u.Normalize(kUnitTolerance);
  // u must be unit before its share is removed: u = (2, 0, 0) and v = (1, 1, 0) end as (1, 0, 0)
  // and (0, 1, 0).
  v -= u * u.Dot(v);
  v.Normalize(kUnitTolerance);
  w -= u * u.Dot(w) + v * v.Dot(w);
  w.Normalize(kUnitTolerance);
}

void MakeBasisFromAxis(CNumVector3& u, CNumVector3& v, CNumVector3& w, bool wIsUnit) {
  if (!wIsUnit) w.Normalize(kUnitTolerance);
  // Of the two candidates, the one built from the larger components stays far from zero.
  if (std::fabs(w.y) <= std::fabs(w.x)) {
    u = CNumVector3(-w.z, 0, w.x) / std::sqrt(w.x * w.x + w.z * w.z);
  } else {
    u = CNumVector3(0, w.z, -w.y) / std::sqrt(w.y * w.y + w.z * w.z);
  }
  // Needs no scaling, as w and u are unit and perpendicular; w = (0, 0, 1) gives u = (-1, 0, 0)
  // and v = (0, -1, 0).
  v = w.Cross(u);
}
