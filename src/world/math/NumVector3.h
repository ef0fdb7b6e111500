// The 3-vector of the curve framework: the splines, the solvers that build them and the camera
// tracks that read them work in these, apart from the engine's own vector types.
#pragma once

class CNumVector3 {
 public:
  static const CNumVector3 Zero;
  static const CNumVector3 AxisX;
  static const CNumVector3 AxisY;
  static const CNumVector3 AxisZ;

  // Zero by default, so coefficient arrays never hold unset values.
  constexpr CNumVector3() : x(0), y(0), z(0) {}
  constexpr CNumVector3(float x, float y, float z) : x(x), y(y), z(z) {}

  bool operator==(const CNumVector3& v) const { return x == v.x && y == v.y && z == v.z; }
  bool operator!=(const CNumVector3& v) const { return !(*this == v); }

  CNumVector3 operator+(const CNumVector3& v) const { return {x + v.x, y + v.y, z + v.z}; }
  CNumVector3 operator-(const CNumVector3& v) const { return {x - v.x, y - v.y, z - v.z}; }
  CNumVector3 operator-() const { return {-x, -y, -z}; }
  CNumVector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  // A division by 0 gives the largest float in every component instead of dividing.
  CNumVector3 operator/(float s) const;

  CNumVector3& operator+=(const CNumVector3& v);
  CNumVector3& operator-=(const CNumVector3& v);
  CNumVector3& operator*=(float s);
  CNumVector3& operator/=(float s);

  float LengthSquared() const { return x * x + y * y + z * z; }
  float Length() const;
  float Dot(const CNumVector3& v) const { return x * v.x + y * v.y + z * v.z; }
  CNumVector3 Cross(const CNumVector3& v) const {
    return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x};
  }
  // The cross product made unit when its length exceeds 1e-6, else left as it is.
  CNumVector3 CrossNormalized(const CNumVector3& v) const;
  // Makes the vector unit and returns its former length when that exceeds the tolerance;
  // otherwise leaves it and returns 0.
  float Normalize(float tolerance);

  float x, y, z;
};

inline CNumVector3 operator*(float s, const CNumVector3& v) { return v * s; }

// Gram-Schmidt in place: u made unit, v made unit and perpendicular to u, w perpendicular to
// both. A part too short to normalise is left at its length.
void OrthonormalizeTriple(CNumVector3& u, CNumVector3& v, CNumVector3& w);

// Two unit vectors u and v that make a right-handed frame with the axis w (u x v = w);
// w is normalised first unless the caller says it already is unit.
void MakeBasisFromAxis(CNumVector3& u, CNumVector3& v, CNumVector3& w, bool wIsUnit);
