/*
 * Turns camera angles into a local matrix and a matrix back into angles, both with the axes in
 * rows 0 to 2 and the translation in row 3. On the way back the axes are divided by their lengths,
 * arcsines give the angles, and CanonicaliseCameraAngles settles which of two equal triples is
 * returned.
 */
#include "render/CameraAngles.h"

#include <cmath>

namespace {

const float kDegToRad = 3.14159265358979f / 180.0f;
const float kRadToDeg = 180.0f / 3.14159265358979f;

// Rounding can leave a matrix element just outside -1..1, where asin would give NaN.
float Clamp1(float v) { return v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v); }

float RowLength(const Matrix& m, int row) {
  const float* r = &m.m[row * 4];
  return std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
}

}  // namespace

void CanonicaliseCameraAngles(float rotation[4]) {
  float& pitch = rotation[0];
  float& yaw = rotation[1];
  float& roll = rotation[2];
  // Takes rolls from 179.5 up to, but not including, 180.5: (10, 30, 180) becomes (190, 150, 0).
  if (std::floor(roll + 0.5f) == 180.0f) {
    // Upside down: the same view with the roll undone.
    pitch = std::fmod(pitch + 180.0f, 360.0f);
    yaw = std::fmod(180.0f - yaw, 360.0f);
    if (yaw < 0.0f) yaw += 360.0f;
    roll = std::fmod(roll + 180.0f, 360.0f);
  }
  for (int i = 0; i < 3; ++i) rotation[i] = WrapDegrees(rotation[i]);
}

void MatrixToCameraAngles(const Matrix& m, Vector& position, Vector& rotation) {
  const float kx = RowLength(m, 0), ky = RowLength(m, 1);
  float kz = RowLength(m, 2);
  // A negative determinant means a mirrored matrix; the sign turns the third axis back into that
  // of a rotation.
  if (m.Det() < 0.0f) kz = -kz;
  // Mij is row i, column j.
  const float r00 = m.m[0] / kx, r01 = m.m[1] / kx, r02 = m.m[2] / kx;
  const float r10 = m.m[4] / ky, r11 = m.m[5] / ky, r12 = m.m[6] / ky;
  const float r22 = m.m[10] / kz;
  const float s = Clamp1(r02);
  const float c = std::sqrt(1.0f - s * s);
  float yaw = std::asin(-s) * kRadToDeg;
  float pitch, roll;
  if (std::fabs(c) < 0.000001f) {
    // Looking straight up or down: the roll folds into the pitch.
    roll = 0.0f;
    pitch = std::asin(Clamp1(r10)) * kRadToDeg;
    if (r11 < 0.0f) pitch = 180.0f - pitch;
  } else {
    pitch = std::asin(Clamp1(r12 / c)) * kRadToDeg;
    // asin covers only -90..90; a negative cosine moves the angle to the other half, so 30 becomes
    // 150.
    if (r22 / c < 0.0f) pitch = 180.0f - pitch;
    roll = std::asin(Clamp1(r01 / c)) * kRadToDeg;
    if (r00 / c < 0.0f) roll = 180.0f - roll;
  }
  float* angles[3] = {&pitch, &yaw, &roll};
  // With yaw 0, (p, 0, r) and (p + 180, 180, r + 180) are the same turn. Pitch 30 alone becomes
  // (210, 180, 180), which canonicalising folds back to (30, 0, 0).
  if (std::fabs(yaw) < 0.0001f && (std::fabs(pitch) > 0.0001f || std::fabs(roll) > 0.0001f)) {
    for (float* a : angles) {
      *a += 180.0f;
      if (*a >= 360.0f) *a -= 360.0f;
    }
  } else {
    for (float* a : angles)
      if (*a < 0.0f) *a += 360.0f;
  }
  position = m[3];
  float r[4] = {pitch, yaw, roll, 1.0f};
  CanonicaliseCameraAngles(r);
  rotation = Vector(r[0], r[1], r[2], 1.0f);
}

Matrix CameraOffsetMatrix(const float* position, const float* rotationDegrees) {
  const float rx = rotationDegrees[0] * kDegToRad, ry = rotationDegrees[1] * kDegToRad,
              rz = rotationDegrees[2] * kDegToRad;
  const float sx = std::sin(rx), cx = std::cos(rx), sy = std::sin(ry), cy = std::cos(ry),
              sz = std::sin(rz), cz = std::cos(rz);
  // For row vectors this is pitch, then yaw, then roll. MatrixToCameraAngles reads the angles from
  // these places, so the two must change together.
  return Matrix(cz * cy, sz * cy, -sy, 0,                                    //
                sx * sy * cz - sz * cx, sx * sy * sz + cz * cx, sx * cy, 0,  //
                cx * sy * cz + sx * sz, cx * sy * sz - sx * cz, cx * cy, 0,  //
                position[0], position[1], position[2], 1);
}

