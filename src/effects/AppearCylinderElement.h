// "appear-cylinder": a textured open cylinder standing on the anchor, a column of light in which
// something comes into view. Its radius and height can grow in, its wall is made ragged by a
// seeded distortion that is the same in every frame, its texture can scroll around it, and it
// can sink, spin, fade in and fade out, shrinking as it fades.
#pragma once

#include "world/manager/EffectElement.h"

class CAppearCylinderElement : public CEffectElement {
 public:
  // Points a ring holds: longitude is kept below it.
  static constexpr int kMaxRingPoints = 600;
  // Rings up the wall: more would only spend the frame.
  static constexpr int kMaxRings = 1000;

  void Init(CCombatEffect* effect, const char* parameters, CEffectCarrier* carrier);
  void Remove(CCombatEffect* effect) override;
  // The end event ends it after its release.
  void OnEvent(const CGameTime& time, int32_t code) override;
  // Draws in pass 2.
  void DrawPass(int pass) override;
  static void Precache(const char* parameters);

  // One step of the wall's 15-bit generator.
  static uint32_t NextSeed(uint32_t s) { return ((s * 214013u + 2531011u) >> 16) & 0x7fff; }
  // The radius, height and colour at the time (seconds since the start t, now).
  void ShapeAt(float t, const CGameTime& now, float& r, float& h, float colour[4]) const;
  // Ring i's longitude + 1 points (x, y, z, u, v) for the radius and height, the wall's
  // generator running on from `seed`.
  void RingPoints(int i, float r, float h, uint32_t& seed, float (*points)[5]) const;

  float cylinderHeight = 40;
  float cylinderRadius = 10;
  float life = 0;
  float attack = 0;
  float release = 0;
  float radiusDistort = 0;
  int randomSeed = 123450;
  float uTexRepeat = 1, vTexRepeat = 1;
  float uRotate = 0;
  float uOffset = 0;
  float yOffset = 0;
  float yOffsetChange = 0;
  uint8_t shrinkAtEnd = 1;
  int longitude = 16;
  int latitude = 8;
  float colour[4] = {1, 1, 1, 1};
  Vector spin{0, 0, 0, 1};
  float attackRadius = 0, attackRadiusTime = 0;
  float attackHeight = 0, attackHeightTime = 0;
  int texture = 0;
};
