/*
 * Converts rotations between quaternions, matrices and Euler angles, and uses these steps to take
 * pose entries out of matrices and build matrices from them. MatrixToPoseEntry goes through Euler
 * angles to reach its quaternion, while PoseEntryToMatrix converts the quaternion directly.
 * Nothing here normalises a quaternion, so a matrix is a pure rotation only for unit input.
 */
#include "mesh/TransformFunctions.h"

#include <cmath>

void QuaternionToMatrix(Matrix& out, const float q[4]) {
  const float w = q[0], x = q[1], y = q[2], z = q[3];
  float* m = out.m;
  // A quarter turn about z, (0.7071, 0, 0, 0.7071), gives m[0] = 0 and m[1] = 1: the x axis lands
  // on y.
  m[0] = 1 - 2 * (y * y + z * z);
  m[1] = 2 * (x * y + w * z);
  m[2] = 2 * (x * z - w * y);
  m[3] = 0;
  m[4] = 2 * (x * y - w * z);
  m[5] = 1 - 2 * (x * x + z * z);
  m[6] = 2 * (y * z + w * x);
  m[7] = 0;
  m[8] = 2 * (x * z + w * y);
  m[9] = 2 * (y * z - w * x);
  m[10] = 1 - 2 * (x * x + y * y);
  m[11] = 0;
  m[12] = m[13] = m[14] = 0;
  m[15] = 1;
}

void EulerToQuaternion(float out[4], float x, float y, float z) {
  // Quaternions use half angles: z = 90 alone gives cosine and sine of 45 degrees, so w and z are
  // both 0.7071.
  const float hx = x * kDegreesToRadians * 0.5f;
  const float hy = y * kDegreesToRadians * 0.5f;
  const float hz = z * kDegreesToRadians * 0.5f;
  const float cx = std::cos(hx), sx = std::sin(hx);
  const float cy = std::cos(hy), sy = std::sin(hy);
  const float cz = std::cos(hz), sz = std::sin(hz);
  out[0] = cx * cy * cz + sx * sy * sz;
  out[1] = sx * cy * cz - cx * sy * sz;
  out[2] = cx * sy * cz + sx * cy * sz;
  out[3] = cx * cy * sz - sx * sy * cz;
}

void MatrixToEulerAngles(const Matrix& m, float angles[3]) {
  // The placement decomposition of the world code takes the same angles (and mends the sign of
  // a quarter turn the other way about y, which a plain arc sine of element 4 would lose).
  Vector position, rotation, scale;
  m.DecomposeLocationMatrix(position, rotation, scale);
  angles[0] = rotation.x;
  angles[1] = rotation.y;
  angles[2] = rotation.z;
}

void MultiplyQuaternions(float out[4], const float a[4], const float b[4]) {
  // All four results are computed before the first is stored, so out may be a or b.
  const float w = a[0] * b[0] - a[1] * b[1] - a[2] * b[2] - a[3] * b[3];
  const float x = a[0] * b[1] + a[1] * b[0] + a[2] * b[3] - a[3] * b[2];
  const float y = a[0] * b[2] - a[1] * b[3] + a[2] * b[0] + a[3] * b[1];
  const float z = a[0] * b[3] + a[1] * b[2] - a[2] * b[1] + a[3] * b[0];
  out[0] = w;
  out[1] = x;
  out[2] = y;
  out[3] = z;
}

void BlendQuaternions(float out[4], const float a[4], const float b[4], float t) {
  float target[4] = {b[0], b[1], b[2], b[3]};
  float d = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
  // A quaternion and its negative are the same rotation; flipping the target takes the shorter
  // arc.
  if (d < 0) {
    d = -d;
    for (float& c : target) c = -c;
  }
  float wa = 1 - t, wb = t;
  // Close rotations keep the linear weights, which avoids dividing by a tiny sine and keeps a dot
  // rounded above 1 away from acos. A dot of 0.5 at t = 0.5 gives 60 degrees and both weights
  // 0.577.
  if (1 - d > 0.1f) {
    const float angle = std::acos(d);
    const float s = std::sin(angle);
    wa = std::sin((1 - t) * angle) / s;
    wb = std::sin(t * angle) / s;
  }
  for (int i = 0; i < 4; ++i) out[i] = wa * a[i] + wb * target[i];
}

void MatrixToPoseEntry(sAnimPoseEntry& out, const Matrix& m) {
  Vector position, rotation, scale;
  m.DecomposeLocationMatrix(position, rotation, scale);
  out.scale[0] = scale.x;
  out.scale[1] = scale.y;
  out.scale[2] = scale.z;
  EulerToQuaternion(out.rotation, rotation.x, rotation.y, rotation.z);
  // The translation is read straight from the matrix; the decomposed position is not used.
  out.translation[0] = m.m[12];
  out.translation[1] = m.m[13];
  out.translation[2] = m.m[14];
}

void sEulerTransform::Init() {
  *this = sEulerTransform();
}

// Both inputs must hold four floats. values[1] keeps what it had.
void sEulerTransform::Start(const float startPosition[4], const float startVelocity[4],
                            float duration) {
  CopyVector4(position, startPosition);
  CopyVector4(velocity, startVelocity);
  values[0] = 0;
  time = -duration;
}

void sEulerTransform::Step(float dt) {
  time -= dt;
  for (int i = 0; i < 3; ++i) position[i] += velocity[i];
}

void PoseEntryToMatrix(Matrix& out, const sAnimPoseEntry& entry) {
  QuaternionToMatrix(out, entry.rotation);
  for (int column = 0; column < 3; ++column) {
    // Scaling whole columns applies the scale before the rotation.
    for (int row = 0; row < 4; ++row) out.m[4 * column + row] *= entry.scale[column];
  }
  out.m[12] = entry.translation[0];
  out.m[13] = entry.translation[1];
  out.m[14] = entry.translation[2];
  out.m[15] = 1;
}
