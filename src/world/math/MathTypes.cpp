// The out-of-line operations of the math value types.
#include "world/math/MathTypes.h"

#include <emmintrin.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>

namespace {

const float kDegreesPerRadian = 57.29578f;
const double kRadiansPerDegree = 3.14159265358979323846 / 180.0;

// The side test of the point (pu, pv) against the directed line from a to b in one axis plane.
bool LeftOf(float pu, float pv, float au, float av, float bu, float bv) {
  return (pv - av) * (pu - bu) < (pv - bv) * (pu - au);
}

// Inside when the three edge tests agree, so both windings work.
bool InsideTriangle2D(float pu, float pv, const float (&u)[3], const float (&v)[3]) {
  const bool ab = LeftOf(pu, pv, u[0], v[0], u[1], v[1]);
  const bool bc = LeftOf(pu, pv, u[1], v[1], u[2], v[2]);
  const bool ca = LeftOf(pu, pv, u[2], v[2], u[0], v[0]);
  return ab == bc && bc == ca;
}

// The triangle projected on the plane that drops the normal's dominant axis.
template <class Point>
bool InsideTriangleAlongNormal(const Point& p, const Point* triangle, const CVector3& normal) {
  int axisU, axisV;
  ProjectionPlaneAxes(normal, axisU, axisV);
  float u[3], v[3];
  for (int i = 0; i < 3; ++i) {
    u[i] = triangle[i][axisU];
    v[i] = triangle[i][axisV];
  }
  return InsideTriangle2D(p[axisU], p[axisV], u, v);
}

}  // namespace

float WrapDegrees(float angle) {
  // An angle with no remainder (infinite or NaN) has no direction to keep.
  if (!std::isfinite(angle)) return 0.0f;
  float wrapped = std::fmod(angle, 360.0f);
  if (wrapped < 0) wrapped += 360.0f;
  if (wrapped >= 360.0f) wrapped -= 360.0f;  // a tiny negative angle rounds up to 360
  return wrapped;
}

namespace {

// Into 0..360 as adding or subtracting 360 while outside would: 360 itself and its positive
// multiples end at 360, a whole negative multiple at 0. A remainder gets there at once, so a huge
// angle cannot loop; an infinite or NaN one becomes 0.
float WrapClosed(float angle) {
  if (!std::isfinite(angle)) return 0.0f;
  if (angle < 0.0f) {
    angle = std::fmod(angle, 360.0f);
    if (angle < 0.0f) angle += 360.0f;
  } else if (angle > 360.0f) {
    angle = std::fmod(angle, 360.0f);
    if (angle == 0.0f) angle = 360.0f;
  }
  return angle + 0.0f;  // no negative zero
}

}  // namespace

float AngleLerp(float a, float b, float t) {
  a = WrapClosed(a);
  b = WrapClosed(b);
  float d = b - a;
  if (d < -180.0f) {
    d += 360.0f;
  } else if (d > 180.0f) {
    d -= 360.0f;
  }
  return WrapClosed(a + d * t);
}

namespace {

void CorrectRotationTriple(float& x, float& y, float& z) {
  // A half turn about z is the same rotation as its mirror image about x and y.
  if (std::floor(z + 0.5f) == 180.0f) {
    x = std::fmod(x + 180.0f, 360.0f);
    y = std::fmod(180.0f - y, 360.0f);
    z = std::fmod(z + 180.0f, 360.0f);
  }
  x = WrapDegrees(x);
  y = WrapDegrees(y);
  z = WrapDegrees(z);
}

// Solves a*s + b*t = vx, c*s + d*t = vy, choosing the elimination by which of a and c is near
// zero. A divisor of exactly zero means the system has no single answer: (0, 0).
bool SolveLinear2(float a, float b, float c, float d, float vx, float vy, float& s, float& t) {
  s = t = 0;
  if (std::fabs(a) < 1e-6f) {
    if (b == 0 || c == 0) return false;
    t = vx / b;
    s = (vy - d * t) / c;
  } else if (std::fabs(c) < 1e-6f) {
    if (d == 0) return false;
    t = vy / d;
    s = (vx - b * t) / a;
  } else {
    const float k = c / a;
    const float divisor = d - k * b;
    if (divisor == 0) return false;
    t = (vy - vx * k) / divisor;
    s = (vx - b * t) / a;
  }
  return true;
}

// The determinant of the matrix left without row `row` and column `column`.
double Minor(const Matrix& matrix, int row, int column) {
  double cells[3][3];
  for (int i = 0, r = 0; i < 4; ++i) {
    if (i == row) continue;
    for (int j = 0, c = 0; j < 4; ++j) {
      if (j == column) continue;
      cells[r][c++] = matrix.m[4 * i + j];
    }
    ++r;
  }
  return cells[0][0] * (cells[1][1] * cells[2][2] - cells[1][2] * cells[2][1]) -
         cells[0][1] * (cells[1][0] * cells[2][2] - cells[1][2] * cells[2][0]) +
         cells[0][2] * (cells[1][0] * cells[2][1] - cells[1][1] * cells[2][0]);
}

// Along the w column; a term whose element is exactly 0 is skipped.
double Determinant(const Matrix& matrix) {
  double det = 0;
  for (int i = 0; i < 4; ++i) {
    const float w = matrix.m[4 * i + 3];
    if (w != 0) det += (i % 2 == 0 ? -w : w) * Minor(matrix, i, 3);
  }
  return det;
}

// The rotation Rx, Ry, Rz of a triple in degrees as three rows (row-vector convention).
void RotationRows(const Vector& rotation, double (&rows)[3][3]) {
  const double rx = rotation.x * kRadiansPerDegree;
  const double ry = rotation.y * kRadiansPerDegree;
  const double rz = rotation.z * kRadiansPerDegree;
  const double cx = std::cos(rx), sx = std::sin(rx);
  const double cy = std::cos(ry), sy = std::sin(ry);
  const double cz = std::cos(rz), sz = std::sin(rz);
  rows[0][0] = cy * cz;
  rows[0][1] = cy * sz;
  rows[0][2] = -sy;
  rows[1][0] = sy * sx * cz - sz * cx;
  rows[1][1] = sx * sz * sy + cz * cx;
  rows[1][2] = cy * sx;
  rows[2][0] = sx * sz + cz * sy * cx;
  rows[2][1] = cx * sz * sy - sx * cz;
  rows[2][2] = cx * cy;
}

float Ratio(float numerator, float denominator) {
  return denominator != 0 ? numerator / denominator : 0.0f;
}

}  // namespace

float Determinant3Values(float a0, float a1, float a2, float a3, float a4, float a5, float a6,
                         float a7, float a8) {
  return a0 * a4 * a8 + a1 * a5 * a6 + a2 * a3 * a7 - a0 * a5 * a7 - a1 * a3 * a8 - a2 * a4 * a6;
}

float Determinant3(const float rows[3][3]) {
  return Determinant3Values(rows[0][0], rows[0][1], rows[0][2], rows[1][0], rows[1][1],
                            rows[1][2], rows[2][0], rows[2][1], rows[2][2]);
}

void ProjectionPlaneAxes(const CVector3& normal, int& u, int& v) {
  const float ax = std::fabs(normal.x), ay = std::fabs(normal.y), az = std::fabs(normal.z);
  u = 0;
  v = 1;
  if (ax >= ay && ax >= az) {
    u = 1;
    v = 2;
  } else if (ay >= az) {
    v = 2;
  }
}

// ---------------------------------------------------------------------------------------------
// CVector2

CVector2::CVector2(const CVector2& a, const CVector2& b, const CVector2& c) {
  SolveLinear2(a.x, b.x, a.y, b.y, c.x, c.y, x, y);
}

void CVector2::projectOnLine(const CVector2& a, const CVector2& b) {
  const CVector2 d = b - a;
  const float dd = d.x * d.x + d.y * d.y;
  if (std::fabs(dd) <= 1.1920929e-7f) return;
  const float t = ((x - a.x) * d.x + (y - a.y) * d.y) / dd;
  if (t <= 0) {
    *this = a;
  } else if (t >= 1) {
    *this = b;
  } else {
    *this = a + d * t;
  }
}

bool CVector2::insideTriangle(const CVector2& a, const CVector2& b, const CVector2& c) const {
  const float e1 = (x - b.x) * (y - a.y) - (y - b.y) * (x - a.x);
  const float e2 = (y - b.y) * (x - c.x) - (x - b.x) * (y - c.y);
  const float e3 = (x - a.x) * (y - c.y) - (y - a.y) * (x - c.x);
  if (e1 > 0) return e2 >= 0 && e3 >= 0;
  return e2 <= 0 && e3 <= 0;
}

bool CVector2::insideConvexPolygon(const CVector2* points, int count) const {
  if (!points || count < 1) return false;
  auto side = [this](const CVector2& u, const CVector2& w) {
    return (y - u.y) * (x - w.x) - (x - u.x) * (y - w.y);
  };
  // The closing edge decides the winding.
  const bool positive = side(points[count - 1], points[0]) > 0;
  for (int i = 0; i + 1 < count; ++i) {
    const float s = side(points[i], points[i + 1]);
    if (positive ? s < 0 : s > 0) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// CVector3

float CVector3::max_length() const {
  return std::max(std::fabs(x), std::max(std::fabs(y), std::fabs(z)));
}

CVector3& CVector3::normalize() {
  if (x != 0 || y != 0 || z != 0) *this = *this * (1.0f / length());
  return *this;
}

bool CVector3::equalXYZ(const CVector3& v, float ex, float ey, float ez) const {
  return v.x - ex < x && x < v.x + ex && v.y - ey < y && y < v.y + ey && v.z - ez < z &&
         z < v.z + ez;
}

bool CVector3::equalXZ(const CVector3& v, float eps) const {
  return v.x - eps < x && x < v.x + eps && v.z - eps < z && z < v.z + eps;
}

CVector3& CVector3::setLength(float newLength) {
  const float current = length();
  if (newLength == 0 || current == 0) {
    Set(0, 0, 0);
  } else {
    *this = *this * (newLength / current);
  }
  return *this;
}

CVector3& CVector3::setLengthXZ(float newLength) {
  const float current = lengthXZ();
  if (current > 0) {
    const float k = newLength / current;
    x *= k;
    z *= k;
  }
  return *this;
}

bool CVector3::isOnLeftSideXZ(const CVector3& a, const CVector3& b) const {
  return LeftOf(x, z, a.x, a.z, b.x, b.z);
}

bool CVector3::isOnLeftSideYZ(const CVector3& a, const CVector3& b) const {
  return LeftOf(y, z, a.y, a.z, b.y, b.z);
}

bool CVector3::isOnLeftSideXY(const CVector3& a, const CVector3& b) const {
  return LeftOf(x, y, a.x, a.y, b.x, b.y);
}

bool CVector3::isInsideTriangleXZ(const CVector3* triangle) const {
  const float u[3] = {triangle[0].x, triangle[1].x, triangle[2].x};
  const float v[3] = {triangle[0].z, triangle[1].z, triangle[2].z};
  return InsideTriangle2D(x, z, u, v);
}

bool CVector3::isInsideTriangle(const CVector3* triangle, const CVector3& normal) const {
  return InsideTriangleAlongNormal(*this, triangle, CVector3(normal));
}

float CVector3::IntersectTriangleXZ(const CVector3* triangle) const {
  const CVector3& a = triangle[0];
  const CVector3 n = (triangle[1] - a).cross(triangle[2] - a).normalize();
  if (n.y == 0) return y;
  return (n.dot(a) - n.x * x - n.z * z) / n.y;
}

void CVector3::CorrectRotation() { CorrectRotationTriple(x, y, z); }

// ---------------------------------------------------------------------------------------------
// Vector

Vector Vector::operator*(const Matrix& m) const {
  return {m[0].dot4(*this), m[1].dot4(*this), m[2].dot4(*this), m[3].dot4(*this)};
}

Vector& Vector::normalize() {
  const float len = length();
  if (len > 0) {
    *this = *this * (1.0f / len);
  } else {
    x = 1;
    y = 0;
    z = 0;
  }
  return *this;
}

bool Vector::isInsideTriangle(const Vector* triangle, const Vector& normal) const {
  return InsideTriangleAlongNormal(*this, triangle, CVector3(normal));
}

void Vector::CorrectRotation() { CorrectRotationTriple(x, y, z); }

void Vector::PreMul3(const Matrix& m) {
  const Vector& r0 = m[0];
  const Vector& r1 = m[1];
  const Vector& r2 = m[2];
  Set(x * r0.x + y * r1.x + z * r2.x, x * r0.y + y * r1.y + z * r2.y,
      x * r0.z + y * r1.z + z * r2.z, 1.0f);
}

float Vector::GetT(const Vector& target, const Vector& dir) const {
  const float ax = std::fabs(dir.x), ay = std::fabs(dir.y), az = std::fabs(dir.z);
  int axis = 2;
  if (ax >= ay && ax >= az) {
    axis = 0;
  } else if (ay >= az) {
    axis = 1;
  }
  if (dir[axis] == 0) return 0;
  return (target[axis] - (*this)[axis]) / dir[axis];
}

void Vector::clamp() {
  for (int i = 0; i < 4; ++i) (*this)[i] = std::min(1.0f, std::max(0.0f, (*this)[i]));
}

bool Vector::isBetween(const Vector& a, const Vector& b) const {
  const int order[3] = {0, 2, 1};  // x, then z, then y
  for (int axis : order) {
    if (std::fabs(a[axis] - b[axis]) >= Epsilon) {
      const float lo = std::min(a[axis], b[axis]), hi = std::max(a[axis], b[axis]);
      return lo < (*this)[axis] && (*this)[axis] < hi;
    }
  }
  return equalXYZ(a, Epsilon);
}

int Vector::projectionAxis() const {
  const float ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);
  if (ax > ay) return ax < az ? 2 : 0;
  return az > ay ? 2 : 1;
}

bool Vector::PlanePlaneIntersection(const Vector& plane, CVector3& point, CVector3& dir) const {
  const CVector3 na(*this), nb(plane);
  if (1.0f - std::fabs(na.dot(nb)) < 1.1920929e-7f) return false;
  const CVector3 line = na.cross(nb);
  const float ax = std::fabs(line.x), ay = std::fabs(line.y), az = std::fabs(line.z);
  const float da = w, db = plane.w;
  CVector3 p;
  if (az > ax && az > ay) {
    p.Set((db * na.y - da * nb.y) / line.z, (da * nb.x - db * na.x) / line.z, 0);
  } else if (ay > ax) {
    p.Set((da * nb.z - db * na.z) / line.y, 0, (db * na.x - da * nb.x) / line.y);
  } else {
    if (line.x == 0) return false;  // normals that are not unit vectors
    p.Set(0, (db * na.z - da * nb.z) / line.x, (da * nb.y - db * na.y) / line.x);
  }
  point = p;
  dir = line;
  return true;
}

void Vector::print(char (&buffer)[64]) const {
  // Four fields of up to 23 characters may not fit: the text is cut to the buffer.
  char text[4 * 24 + 1];
  std::snprintf(text, sizeof text, "%.16g %.16g %.16g %.16g\n", x, y, z, w);
  std::snprintf(buffer, sizeof buffer, "%.63s", text);
}

// ---------------------------------------------------------------------------------------------
// Matrix

Matrix::Matrix(const Vector& r0, const Vector& r1, const Vector& r2, const Vector& r3) {
  (*this)[0] = r0;
  (*this)[1] = r1;
  (*this)[2] = r2;
  (*this)[3] = r3;
}

Matrix::Matrix(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7,
               float m8, float m9, float m10, float m11, float m12, float m13, float m14, float m15)
    : m{m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15} {}

Matrix Matrix::operator+(const Matrix& b) const {
  Matrix r;
  for (int k = 0; k < 16; ++k) r.m[k] = m[k] + b.m[k];
  return r;
}

Matrix Matrix::operator-(const Matrix& b) const {
  Matrix r;
  for (int k = 0; k < 16; ++k) r.m[k] = m[k] - b.m[k];
  return r;
}

Matrix Matrix::operator*(float s) const {
  Matrix r;
  for (int k = 0; k < 16; ++k) r.m[k] = m[k] * s;
  return r;
}

Vector Matrix::operator*(const Vector& v) const {
  const Matrix& a = *this;
  return a[0] * v.x + a[1] * v.y + a[2] * v.z + a[3] * v.w;
}

Matrix Matrix::operator*(const Matrix& b) const {
  Matrix r;
  r.Mult(*this, b);
  return r;
}

void Matrix::Mult(const Matrix& a, const Matrix& b) {
  // Row i of the product is row i of b transformed by a. Summed into a local so that this
  // matrix may also be an operand.
  float result[16];
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += double(b.m[4 * i + k]) * a.m[4 * k + j];
      result[4 * i + j] = float(sum);
    }
  }
  std::copy(result, result + 16, m);
}

void Matrix::Mult_SSE(const Matrix& a, const Matrix& b) {
  // All of a is read first, and each row of b before the same row of the result is written.
  const __m128 a0 = _mm_loadu_ps(a.m);
  const __m128 a1 = _mm_loadu_ps(a.m + 4);
  const __m128 a2 = _mm_loadu_ps(a.m + 8);
  const __m128 a3 = _mm_loadu_ps(a.m + 12);
  for (int i = 0; i < 4; ++i) {
    const __m128 row = _mm_loadu_ps(b.m + 4 * i);
    const __m128 bx = _mm_shuffle_ps(row, row, _MM_SHUFFLE(0, 0, 0, 0));
    const __m128 by = _mm_shuffle_ps(row, row, _MM_SHUFFLE(1, 1, 1, 1));
    const __m128 bz = _mm_shuffle_ps(row, row, _MM_SHUFFLE(2, 2, 2, 2));
    const __m128 bw = _mm_shuffle_ps(row, row, _MM_SHUFFLE(3, 3, 3, 3));
    const __m128 front = _mm_add_ps(_mm_mul_ps(bx, a0), _mm_mul_ps(by, a1));
    const __m128 back = _mm_add_ps(_mm_mul_ps(bz, a2), _mm_mul_ps(bw, a3));
    _mm_storeu_ps(m + 4 * i, _mm_add_ps(front, back));
  }
}

namespace {

// The x, y, z elements of the four rows.
const int kSpatialElements[12] = {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14};

}  // namespace

float Matrix::Max() const {
  float result = 0;
  for (int k : kSpatialElements) result = std::max(result, m[k]);
  return result;
}

float Matrix::Min() const {
  float result = 0;
  for (int k : kSpatialElements) result = std::min(result, m[k]);
  return result;
}

float Matrix::AbsMax() const {
  float result = 0;
  for (int k : kSpatialElements) result = std::max(result, std::fabs(m[k]));
  return result;
}

bool Matrix::IsIdentity() const {
  const float e = Vector::Epsilon;
  for (int k = 0; k < 16; ++k) {
    const float expected = (k % 5 == 0) ? 1.0f : 0.0f;
    if (!(expected - e < m[k] && m[k] < expected + e)) return false;
  }
  return true;
}

void Matrix::Normalize() {
  for (int i = 0; i < 3; ++i) (*this)[i].normalize();
}

float Matrix::Det() const { return float(Determinant(*this)); }

namespace {

// The adjugate in double precision: cell (i, j) is the signed minor without row j and column i.
void Adjugate(const Matrix& matrix, double (&cells)[16]) {
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      const double sign = ((i + j) % 2 == 0) ? 1.0 : -1.0;
      cells[4 * i + j] = sign * Minor(matrix, j, i);
    }
  }
}

}  // namespace

Matrix Matrix::Adjoint() const {
  double cells[16];
  Adjugate(*this, cells);
  Matrix r;
  for (int k = 0; k < 16; ++k) r.m[k] = float(cells[k]);
  return r;
}

Matrix Matrix::InverseMatrix() const {
  double det = Determinant(*this);
  if (std::fabs(det) < 1e-12) det = 1;  // singular: the adjugate itself
  double cells[16];
  Adjugate(*this, cells);
  Matrix r;
  for (int k = 0; k < 16; ++k) r.m[k] = float(cells[k] / det);
  return r;
}

Vector Matrix::LinearEquation2(const Vector& v) const {
  Vector result(0, 0, 0, 0);
  SolveLinear2(m[0], m[4], m[1], m[5], v.x, v.y, result.x, result.y);
  return result;
}

void Matrix::BuildLocationMatrix(const Vector& position, const Vector& rotation,
                                 const Vector& scale) {
  double rows[3][3];
  RotationRows(rotation, rows);
  for (int i = 0; i < 3; ++i) {
    const float s = scale[i];
    (*this)[i] = Vector(float(rows[i][0] * s), float(rows[i][1] * s), float(rows[i][2] * s), 0);
  }
  (*this)[3] = position;
}

void Matrix::BuildInverseLocationMatrix(const Vector& position, const Vector& rotation,
                                        const Vector& scale) {
  double rows[3][3];
  RotationRows(rotation, rows);
  // Rotations invert by transposing; the scale applies last, per column.
  double inverseScale[3];
  for (int j = 0; j < 3; ++j) inverseScale[j] = scale[j] != 0 ? 1.0 / scale[j] : 0.0;
  double cells[3][3];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) cells[i][j] = rows[j][i] * inverseScale[j];
  }
  for (int i = 0; i < 3; ++i) {
    (*this)[i] = Vector(float(cells[i][0]), float(cells[i][1]), float(cells[i][2]), 0);
  }
  Vector& translation = (*this)[3];
  for (int j = 0; j < 3; ++j) {
    double sum = 0;
    for (int i = 0; i < 3; ++i) sum -= double(position[i]) * cells[i][j];
    translation[j] = float(sum);
  }
  translation.w = 1.0f;
}

void Matrix::DecomposeLocationMatrix(Vector& position, Vector& rotation, Vector& scale) const {
  const Vector& r0 = (*this)[0];
  const Vector& r1 = (*this)[1];
  const Vector& r2 = (*this)[2];
  position = (*this)[3];
  scale.x = r0.length();
  scale.y = r1.length();
  scale.z = r2.length();
  if (Det() < 0) scale.z = -scale.z;

  // A zero axis gives ratios of 0 instead of dividing by it.
  const float s = std::min(1.0f, std::max(-1.0f, Ratio(r0.z, scale.x)));
  rotation.y = std::asin(-s) * kDegreesPerRadian;
  const float c = std::sqrt(1.0f - s * s);
  if (std::fabs(c) < 1e-6f) {
    // A quarter turn about y: only x - z (or x + z) is fixed; z is taken as 0. Row 1 then holds
    // (sin x, cos x) for +90 degrees and (-sin x, cos x) for -90 degrees (s = -1 or 1).
    rotation.z = 0;
    rotation.x = std::atan2(-s * Ratio(r1.x, scale.y), Ratio(r1.y, scale.y)) * kDegreesPerRadian;
  } else {
    // The sine over the cosine of each angle, both divided by c > 0: atan2 keeps the quadrant
    // and stays exact near a quarter turn, where an arc sine of the quotient loses precision.
    rotation.x = std::atan2(Ratio(r1.z, scale.y), Ratio(r2.z, scale.z)) * kDegreesPerRadian;
    rotation.z = std::atan2(Ratio(r0.y, scale.x), Ratio(r0.x, scale.x)) * kDegreesPerRadian;
  }

  float* angles[3] = {&rotation.x, &rotation.y, &rotation.z};
  if (std::fabs(rotation.y) < 0.0001f &&
      (std::fabs(rotation.x) > 0.0001f || std::fabs(rotation.z) > 0.0001f)) {
    for (float* angle : angles) {
      *angle += 180.0f;
      if (*angle >= 360.0f) *angle -= 360.0f;
    }
  } else {
    for (float* angle : angles) {
      if (*angle < 0) *angle += 360.0f;
      if (*angle >= 360.0f) *angle = 0;  // a tiny negative angle rounds up to 360
    }
  }
  rotation.w = 1.0f;
}
