// A procedural bone controller: drives one node of a model from angles and a translation that
// game code sets directly (eyes, eyelids, jaws, body, legs and head turns, plant bending)
// instead of from an animation track. The node adds its pose on top of the track's.
#pragma once

#include "mesh/NamedValue.h"

class CProceduralBone : public CNamedValue {
 public:
  explicit CProceduralBone(const char* name);

  void SetAngleX(float degrees) { angleX = degrees; }
  void SetAngleY(float degrees) { angleY = degrees; }
  void SetAngleZ(float degrees) { angleZ = degrees; }
  void SetTranslation(float x, float y, float z);
  // The three angles of a rotation quaternion (w, x, y, z).
  void SetRotation(const float q[4]);
  // The entry's translation and the angles of its rotation; its scale is not kept.
  void SetFromPoseEntry(const sAnimPoseEntry& entry);

  // Scale 1, the rotation of the three angles and the translation; the time plays no part.
  void Evaluate(sAnimPoseEntry& out, float time) const override;
  float GetEndTime() const override { return 1.0f; }

  float angleX = 0, angleY = 0, angleZ = 0;  // degrees
  float translation[3] = {0, 0, 0};
};
