// "ice-crystal": encases the effect's source character in a translucent, environment-mapped
// block of ice shaped to its body: a closed hull of stacked bevelled octagons that follow the
// outline of the character's mesh slice by slice, built once where the character stands. The
// hull grows in over its first 0.6 s and fades out over its last 0.6 s.
#pragma once

#include <cstdint>

#include "world/manager/EffectElement.h"

class CIceCrystalElement : public CEffectElement {
 public:
  static constexpr int kRings = 12;
  static constexpr int kRingPoints = 8;
  static constexpr int kMaxPoints = kRings * kRingPoints;
  static constexpr int kMaxQuads = (kRings - 1) * kRingPoints + 3;
  // Growth and fade take this long.
  static constexpr float kRampSeconds = 0.6f;
  static constexpr float kAlpha = 0.4f;

  void Init(CCombatEffect* effect, const char* parameters, CEffectCarrier* carrier);
  void Draw() override;
  void Remove(CCombatEffect* effect) override;
  // Ends after the fade that follows the time.
  void StopAt(const CGameTime& time) override;
  static void Precache(const char* parameters);

  // The hull around the positions (x, y, z, w each, count of them) in a box of that height range.
  void BuildHull(const float* positions, int count, float minY, float maxY);
  // How many quad corners are drawn, and the alpha, at the time.
  int CornersAt(const CGameTime& now) const;
  float AlphaAt(const CGameTime& now) const;
  CGameTime Now() const { return lastUpdate; }

  float points[kMaxPoints][3] = {};
  float normals[kMaxPoints][3] = {};
  int pointCount = 0;
  int32_t quads[kMaxQuads][4] = {};
  int quadCount = 0;
  Matrix where{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  float colour[4] = {1, 1, 1, 1};
  int texture = 0;
  CBoundingBox hullBounds;
};
