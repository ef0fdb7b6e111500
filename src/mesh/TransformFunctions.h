// The small transform functions the mesh code shares: quaternions to matrices and back through
// Euler angles, the blend of two rotations, the angle constants, and the Euler motion record of
// the particle systems. Quaternions are four floats w, x, y, z; matrices are column-major with
// the translation in elements 12 to 14; Euler angles are degrees applied x, then y, then z.
#pragma once

#include "mesh/animation/AnimPose.h"
#include "world/math/MathTypes.h"

// Single precision, as the animation data was made with them.
constexpr float kDegreesToRadians = 0.017453294f;
constexpr float kRadiansToDegrees = 57.295776f;
constexpr float kSquareRootOf2 = 1.4142135f;

// The rotation of a quaternion, used as it is (no normalisation), with no translation.
void QuaternionToMatrix(Matrix& out, const float q[4]);
// The determinant of a 3 by 3 matrix given row by row.
inline float Det3(float a, float b, float c, float d, float e, float f, float g, float h,
                  float i) {
  return Determinant3Values(a, b, c, d, e, f, g, h, i);
}
inline void CopyMatrix(float* out, const float* in) {
  for (int i = 0; i < 16; ++i) out[i] = in[i];
}
inline void CopyVector4(float* out, const float* in) {
  for (int i = 0; i < 4; ++i) out[i] = in[i];
}

// The quaternion of Euler angles in degrees: Rz * Ry * Rx.
void EulerToQuaternion(float out[4], float x, float y, float z);
// The Euler angles in degrees of a matrix's rotation part (its columns divided by their
// lengths first); each angle in [0, 360). A quarter turn about y leaves z at 0.
void MatrixToEulerAngles(const Matrix& m, float angles[3]);
// The Hamilton product a * b.
void MultiplyQuaternions(float out[4], const float a[4], const float b[4]);
// From a towards b by t in [0, 1] along the shorter arc: spherical unless the two are within
// 1 - dot <= 0.1 of each other, where the blend is linear. Not renormalised.
void BlendQuaternions(float out[4], const float a[4], const float b[4], float t);

// Scale (the column lengths; z negative for a mirroring matrix), rotation and translation of a
// matrix. A zero-length column gives ratios of 0 instead of a division by zero.
void MatrixToPoseEntry(sAnimPoseEntry& out, const Matrix& m);

// A point moving at a constant velocity for a time, as the particle systems step it.
struct sEulerTransform {
  void Init();
  // The time runs from -duration.
  void Start(const float startPosition[4], const float startVelocity[4], float duration);
  // The time goes down by dt and the position moves by the velocity (x, y, z).
  void Step(float dt);

  float position[4] = {0, 0, 0, 1};
  float velocity[4] = {0, 0, 0, 1};
  float values[2] = {0, 1.0f};
  float time = 0;
};

// The local matrix of a pose entry: translation * rotation * scale.
void PoseEntryToMatrix(Matrix& out, const sAnimPoseEntry& entry);
