// The engine's math value types: positions, directions, rotation triples, planes and transforms.
//
// Plain values: copies are bitwise, nothing allocates, and default construction leaves the
// components unset (callers set every component before use), so arrays of them cost nothing to
// make. y is up; rotation triples are degrees about x, y and z.
//
// A Matrix is sixteen floats in the order OpenGL loads them, seen as four rows: rows 0-2 are the
// local X, Y and Z axes (each scaled) in the parent's space and row 3 is the position. A point
// (x, y, z, w) maps to x*r0 + y*r1 + z*r2 + w*r3, and A * B transforms by B first, then by A.
// A plane is a Vector (nx, ny, nz, d): X is on it when n.X + d = 0, in front when n.X + d > 0.
#pragma once

#include <cmath>
#include <type_traits>

class CVector3;
class Vector;
class Matrix;

class CVector2 {
 public:
  CVector2() = default;
  CVector2(float x, float y) : x(x), y(y) {}
  explicit CVector2(const CVector3& v);
  explicit CVector2(const Vector& v);
  // The coefficients (s, t) with s*a + t*b = c.
  CVector2(const CVector2& a, const CVector2& b, const CVector2& c);

  void Set(float nx, float ny) {
    x = nx;
    y = ny;
  }
  bool equal(const CVector2& v, float eps = 1.1920929e-7f) const {
    return std::fabs(v.x - x) < eps && std::fabs(v.y - y) < eps;
  }

  CVector2 operator+(const CVector2& v) const { return {x + v.x, y + v.y}; }
  CVector2 operator-(const CVector2& v) const { return {x - v.x, y - v.y}; }
  CVector2 operator-() const { return {-x, -y}; }
  CVector2 operator*(float s) const { return {x * s, y * s}; }
  CVector2 operator/(float s) const { return *this * (1.0f / s); }

  float length() const { return std::sqrt(length2()); }
  float length2() const { return x * x + y * y; }

  // Which side of the line from a to b this point lies on (an exact zero is on the line).
  bool leftOfLine(const CVector2& a, const CVector2& b) const { return LineSide(a, b) > 0; }
  bool rightOfLine(const CVector2& a, const CVector2& b) const { return LineSide(a, b) < 0; }
  bool onLine(const CVector2& a, const CVector2& b) const { return LineSide(a, b) == 0; }

  // Moves this point to the nearest point of the segment from a to b.
  void projectOnLine(const CVector2& a, const CVector2& b);
  bool insideTriangle(const CVector2& a, const CVector2& b, const CVector2& c) const;
  bool insideConvexPolygon(const CVector2* points, int count) const;
  bool insideBox(const CVector2& lo, const CVector2& hi) const {
    return lo.x < x && x < hi.x && lo.y < y && y < hi.y;
  }
  bool insideCircle(const CVector2& centre, float r) const {
    const float dx = x - centre.x, dy = y - centre.y;
    return r * r > dx * dx + dy * dy;
  }

  float x, y;

 private:
  float LineSide(const CVector2& a, const CVector2& b) const {
    return (y - a.y) * (x - b.x) - (y - b.y) * (x - a.x);
  }
};

class CVector3 {
 public:
  CVector3() = default;
  CVector3(float x, float y, float z) : x(x), y(y), z(z) {}
  explicit CVector3(const CVector2& v) : x(v.x), y(v.y), z(0) {}
  explicit CVector3(const Vector& v);

  // Indices outside 0-2 address x.
  float& operator[](int i) { return i == 1 ? y : i == 2 ? z : x; }
  float operator[](int i) const { return i == 1 ? y : i == 2 ? z : x; }

  void Set(float nx, float ny, float nz) {
    x = nx;
    y = ny;
    z = nz;
  }
  void Set(const CVector3& v) { *this = v; }
  void Set(const Vector& v);

  bool equal(const CVector3& v, float eps = 1.1920929e-7f) const {
    return std::fabs(v.x - x) < eps && std::fabs(v.y - y) < eps && std::fabs(v.z - z) < eps;
  }
  bool XYZ_G(const CVector3& v) const { return x > v.x && y > v.y && z > v.z; }
  bool XYZ_L(const CVector3& v) const { return x < v.x && y < v.y && z < v.z; }
  bool XYZ_GE(const CVector3& v) const { return x >= v.x && y >= v.y && z >= v.z; }
  bool XYZ_LE(const CVector3& v) const { return x <= v.x && y <= v.y && z <= v.z; }

  CVector3 operator+(const CVector3& v) const { return {x + v.x, y + v.y, z + v.z}; }
  CVector3 operator-(const CVector3& v) const { return {x - v.x, y - v.y, z - v.z}; }
  CVector3 operator-() const { return {-x, -y, -z}; }
  CVector3 operator*(const CVector3& v) const { return {x * v.x, y * v.y, z * v.z}; }
  CVector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  CVector3 operator/(float s) const { return *this * (1.0f / s); }

  CVector3 cross(const CVector3& v) const {
    return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x};
  }
  float dot(const CVector3& v) const { return x * v.x + y * v.y + z * v.z; }
  float length() const { return std::sqrt(length2()); }
  float length2() const { return x * x + y * y + z * z; }
  float lengthXZ() const { return std::sqrt(x * x + z * z); }
  float manhattan_length() const { return std::fabs(x) + std::fabs(y) + std::fabs(z); }
  float max_length() const;

  // A zero vector stays zero.
  CVector3& normalize();
  CVector3 normalized() const { return CVector3(*this).normalize(); }

  bool insideBox(const CVector3& lo, const CVector3& hi) const { return XYZ_G(lo) && XYZ_L(hi); }
  bool insideSphere(const CVector3& centre, float r) const {
    return r * r > (*this - centre).length2();
  }
  bool equalXYZ(const CVector3& v, float eps = 1e-6f) const { return equalXYZ(v, eps, eps, eps); }
  bool equalXYZ(const CVector3& v, float ex, float ey, float ez) const;
  bool equalXZ(const CVector3& v, float eps = 1e-6f) const;

  // A length of 0 gives the zero vector; a zero vector keeps its length of 0.
  CVector3& setLength(float length);
  // Scales x and z to the horizontal length; y is kept. No change without a horizontal part.
  CVector3& setLengthXZ(float length);

  bool isOnLeftSideXZ(const CVector3& a, const CVector3& b) const;
  bool isOnLeftSideYZ(const CVector3& a, const CVector3& b) const;
  bool isOnLeftSideXY(const CVector3& a, const CVector3& b) const;
  // The triangle is three consecutive corners. Either winding works.
  bool isInsideTriangleXZ(const CVector3* triangle) const;
  bool isInsideTriangle(const CVector3* triangle, const CVector3& normal) const;
  // The height of the triangle's plane at this point's x and z; a vertical or degenerate
  // triangle has none and gives this point's own y.
  float IntersectTriangleXZ(const CVector3* triangle) const;

  // Brings a rotation triple in degrees into its normal form, each angle in [0, 360).
  void CorrectRotation();

  float x, y, z;
};

class Vector {
 public:
  // The tolerance of IsIdentity, isBetween and the default of equalXYZ and equalXZ.
  static constexpr float Epsilon = 1e-6f;

  Vector() = default;
  Vector(float x, float y, float z, float w = 1.0f) : x(x), y(y), z(z), w(w) {}
  Vector(const CVector3& v) : x(v.x), y(v.y), z(v.z), w(1.0f) {}  // NOLINT: a point widens
  // The direction from one point to another, w 1.
  Vector(const Vector& from, const Vector& to)
      : x(to.x - from.x), y(to.y - from.y), z(to.z - from.z), w(1.0f) {}

  // Indices outside 0-3 address x.
  float& operator[](int i) { return i == 1 ? y : i == 2 ? z : i == 3 ? w : x; }
  float operator[](int i) const { return i == 1 ? y : i == 2 ? z : i == 3 ? w : x; }

  void Set(float nx, float ny, float nz, float nw = 1.0f) {
    x = nx;
    y = ny;
    z = nz;
    w = nw;
  }
  void Set(const Vector& v) { *this = v; }

  Vector operator+(const Vector& v) const { return {x + v.x, y + v.y, z + v.z, w + v.w}; }
  Vector operator-(const Vector& v) const { return {x - v.x, y - v.y, z - v.z, w - v.w}; }
  Vector operator-() const { return {-x, -y, -z, -w}; }
  Vector operator*(const Vector& v) const { return {x * v.x, y * v.y, z * v.z, w * v.w}; }
  Vector operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
  Vector operator/(float s) const { return *this * (1.0f / s); }
  // Vector on the left: the four-component dot products with the matrix's rows.
  Vector operator*(const Matrix& m) const;

  Vector cross(const Vector& v) const {
    return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x, 1.0f};
  }
  float dot3(const Vector& v) const { return x * v.x + y * v.y + z * v.z; }
  float dot4(const Vector& v) const { return dot3(v) + w * v.w; }
  float length() const { return std::sqrt(length2()); }
  float length2() const { return x * x + y * y + z * z; }
  float lengthXZ() const { return std::sqrt(x * x + z * z); }
  float max_length() const { return CVector3(*this).max_length(); }

  // All four components divided by the x, y, z length; a zero vector becomes (1, 0, 0, w).
  Vector& normalize();
  Vector normalized() const { return Vector(*this).normalize(); }

  bool equalXYZ(const Vector& v, float eps = Epsilon) const { return equalXYZ(v, eps, eps, eps); }
  bool equalXYZ(const Vector& v, float ex, float ey, float ez) const {
    return CVector3(*this).equalXYZ(CVector3(v), ex, ey, ez);
  }
  bool equalXZ(const Vector& v, float eps = Epsilon) const {
    return CVector3(*this).equalXZ(CVector3(v), eps);
  }
  bool isOnLeftSideXZ(const Vector& a, const Vector& b) const {
    return CVector3(*this).isOnLeftSideXZ(CVector3(a), CVector3(b));
  }
  bool isOnLeftSideYZ(const Vector& a, const Vector& b) const {
    return CVector3(*this).isOnLeftSideYZ(CVector3(a), CVector3(b));
  }
  bool isOnLeftSideXY(const Vector& a, const Vector& b) const {
    return CVector3(*this).isOnLeftSideXY(CVector3(a), CVector3(b));
  }
  // The triangle is three consecutive corners.
  bool isInsideTriangle(const Vector* triangle, const Vector& normal) const;
  bool isInsideTriangleXZ(const CVector3* triangle) const {
    return CVector3(*this).isInsideTriangleXZ(triangle);
  }
  float IntersectTriangleXZ(const CVector3* triangle) const {
    return CVector3(*this).IntersectTriangleXZ(triangle);
  }
  // x, y and z as a rotation triple in degrees; w is kept.
  void CorrectRotation();

  // (x, y, z) becomes x*r0 + y*r1 + z*r2 of the matrix (no translation), w 1.
  void PreMul3(const Matrix& m);
  // The parameter at which this point moving along dir reaches target, measured on dir's
  // dominant axis; 0 for a zero direction.
  float GetT(const Vector& target, const Vector& dir) const;
  Vector& SetW1() {
    w = 1.0f;
    return *this;
  }
  // Component-wise product in place; the result is also returned.
  Vector scale(const Vector& v) {
    *this = *this * v;
    return *this;
  }
  void clamp();
  bool isBetween(const Vector& a, const Vector& b) const;
  int sign3() const { return (x < 0 ? 4 : 0) + (y < 0 ? 2 : 0) + (z < 0 ? 1 : 0); }
  int projectionAxis() const;
  // The line where this plane meets another (both with unit normals): a point with the
  // coordinate of the direction's dominant axis 0, and the direction. False for parallel planes,
  // leaving point and dir as they were.
  bool PlanePlaneIntersection(const Vector& plane, CVector3& point, CVector3& dir) const;
  // The four components as text, cut to fit the buffer.
  void print(char (&buffer)[64]) const;

  float x, y, z, w;
};

class Matrix {
 public:
  Matrix() = default;
  Matrix(const Vector& r0, const Vector& r1, const Vector& r2, const Vector& r3);
  Matrix(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7, float m8,
         float m9, float m10, float m11, float m12, float m13, float m14, float m15);

  // Row i (0-3) as a Vector.
  Vector& operator[](int i) { return reinterpret_cast<Vector*>(m)[i]; }
  const Vector& operator[](int i) const { return reinterpret_cast<const Vector*>(m)[i]; }

  Matrix operator+(const Matrix& b) const;
  Matrix operator-(const Matrix& b) const;
  Matrix operator*(float s) const;
  // Transforms v: v.x*r0 + v.y*r1 + v.z*r2 + v.w*r3.
  Vector operator*(const Vector& v) const;
  // The product that transforms by b first, then by this matrix.
  Matrix operator*(const Matrix& b) const;
  // This matrix becomes a * b, summed in double precision. Either operand may be this matrix.
  void Mult(const Matrix& a, const Matrix& b);
  // The same product four lanes at a time in single precision; either operand may be this.
  void Mult_SSE(const Matrix& a, const Matrix& b);

  // The largest (smallest) of 0 and the x, y, z elements of the four rows.
  float Max() const;
  float Min() const;
  float AbsMax() const;
  bool IsIdentity() const;
  // Rows 0-2 normalised as Vectors; row 3 kept.
  void Normalize();

  float Det() const;
  // The adjugate: the transposed matrix of cofactors.
  Matrix Adjoint() const;
  // The adjugate divided by the determinant; a singular matrix gives its adjugate undivided.
  Matrix InverseMatrix() const;
  // The Vector (s, t, 0, 0) with s*r0.xy + t*r1.xy = v.xy; a degenerate system gives zeros.
  Vector LinearEquation2(const Vector& v) const;

  // The location matrix of a placement: scale, then rotation about x, y and z (degrees), then
  // the position (row 3 takes all four of its components).
  void BuildLocationMatrix(const Vector& position, const Vector& rotation, const Vector& scale);
  // Its inverse, from the inverse factors in reverse order; a zero scale inverts to 0.
  void BuildInverseLocationMatrix(const Vector& position, const Vector& rotation,
                                  const Vector& scale);
  // Splits a location matrix into position, rotation triple (degrees, each in [0, 360), w 1) and
  // scale (w kept; z negative for a mirroring matrix). Rebuilding from the three gives the
  // matrix back.
  void DecomposeLocationMatrix(Vector& position, Vector& rotation, Vector& scale) const;

  float m[16];
};

// An angle in degrees brought into [0, 360) by its remainder, so huge values end at once; an
// infinite or NaN angle becomes 0.
float WrapDegrees(float angle);
// a to b by t on the shorter arc; the angles come into 0..360, 360 itself staying 360.
float AngleLerp(float a, float b, float t);

// 3 by 3 determinants by the rule of Sarrus: of nine values row by row, and of three rows.
float Determinant3Values(float a0, float a1, float a2, float a3, float a4, float a5, float a6,
                         float a7, float a8);
float Determinant3(const float rows[3][3]);

// The two axes (0 x, 1 y, 2 z) left when the normal's dominant axis is dropped, x winning ties
// and then y; u is the earlier one. Triangle tests in 3D run on this plane.
void ProjectionPlaneAxes(const CVector3& normal, int& u, int& v);

static_assert(std::is_trivially_copyable<CVector2>::value && sizeof(CVector2) == 8, "");
static_assert(std::is_trivially_copyable<CVector3>::value && sizeof(CVector3) == 12, "");
static_assert(std::is_trivially_copyable<Vector>::value && sizeof(Vector) == 16, "");
static_assert(std::is_standard_layout<Vector>::value, "matrix rows are Vectors in place");
static_assert(std::is_trivially_copyable<Matrix>::value && sizeof(Matrix) == 64, "");

inline CVector2::CVector2(const CVector3& v) : x(v.x), y(v.y) {}
inline CVector2::CVector2(const Vector& v) : x(v.x), y(v.y) {}
inline CVector3::CVector3(const Vector& v) : x(v.x), y(v.y), z(v.z) {}
inline void CVector3::Set(const Vector& v) { Set(v.x, v.y, v.z); }
