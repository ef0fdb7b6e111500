/*
 * Holds a pose as Euler angles and a translation, and builds a quaternion entry from them at each
 * evaluation.
 */
#include "mesh/ProceduralBone.h"

#include "mesh/animation/AnimPose.h"
#include "mesh/TransformFunctions.h"

CProceduralBone::CProceduralBone(const char* boneName) : CNamedValue(boneName, 0) {
  kind = KIND_PROCEDURAL;
}

void CProceduralBone::SetTranslation(float x, float y, float z) {
  translation[0] = x;
  translation[1] = y;
  translation[2] = z;
}

// Goes through a matrix to reach the angles, which come back in [0, 360): a turn of -90 degrees is
// kept as 270.
void CProceduralBone::SetRotation(const float q[4]) {
  Matrix rotation;
  QuaternionToMatrix(rotation, q);
  float angles[3];
  MatrixToEulerAngles(rotation, angles);
  angleX = angles[0];
  angleY = angles[1];
  angleZ = angles[2];
}

void CProceduralBone::SetFromPoseEntry(const sAnimPoseEntry& entry) {
  SetTranslation(entry.translation[0], entry.translation[1], entry.translation[2]);
  SetRotation(entry.rotation);
}

void CProceduralBone::Evaluate(sAnimPoseEntry& out, float) const {
  // Starts from a default entry so that nothing of the caller's old one, such as its scale,
  // survives.
  out = sAnimPoseEntry();
  EulerToQuaternion(out.rotation, angleX, angleY, angleZ);
  for (int i = 0; i < 3; ++i) out.translation[i] = translation[i];
}
