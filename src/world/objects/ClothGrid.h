// The cloth's sheet: 4 by 4 mass points joined to their neighbours by springs, hanging from two
// corners, pulled by a gravity with random gusts and damped by drag. One step per frame, whatever
// the frame's length.
#pragma once

#include <cstdint>

#include "world/math/MathTypes.h"

class CChunkFile;
class CClothTemplate;

struct sClothNode {
  Vector position;
  Vector velocity;
};

class CClothGrid {
 public:
  static constexpr int kSide = 4;
  static constexpr int kNodeCount = kSide * kSide;
  // The two corners at the largest y of the last column: the sheet hangs from them.
  static constexpr int kFixedA = 3;
  static constexpr int kFixedB = 15;
  // Neighbours closer than this exert no spring: the force divides by their distance.
  static constexpr float kMinSpringLength = 1e-6f;

  // The 15 by 15 sheet in the x-y plane, at rest.
  CClothGrid();
  // One step with the template's gravity, gusts, drag and stiffness; the seconds are not used.
  void Step(const CClothTemplate& settings, float seconds);
  // The sheet as a textured surface in the slot's texture.
  void Draw() const;
  // The same surface queued through the effects pools under the world matrix, lit by the lights
  // collected last; false when the pools are exhausted (nothing is drawn this frame).
  bool Queue(const Matrix& world) const;
  // "tex#" and the counted "NODS" of sixteen "elem" with "posi" and "velo". A "NODS" of another
  // count, or none, leaves the sheet as it was.
  void Serialize(CChunkFile& file);
  void Reset() {}

  sClothNode nodes[kNodeCount];
  int32_t textureSlot = 0;
};
