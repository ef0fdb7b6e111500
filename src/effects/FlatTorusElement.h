// "flat-torus": an expanding flat ring (a shock wave, a fire ring) in the anchor's horizontal
// plane. Its radii ease out over its life, it can spin, and its colour blends in from a start
// colour while its opacity falls to nothing at the end.
#pragma once

#include "world/manager/EffectElement.h"

class CFlatTorusElement : public CEffectElement {
 public:
  void Init(CCombatEffect* effect, const char* parameters, CEffectCarrier* carrier);
  void Draw() override;
  void Remove(CCombatEffect* effect) override;
  static void Precache(const char* parameters);

  // The ease-out at the fraction t of the life: 1 - (1 - t)^2.
  static float EaseOut(float t) { return 1 - (1 - t) * (1 - t); }
  // The inner and outer radius at the fraction of the life.
  void RadiiAt(float t, float& inner, float& outer) const;
  // The colour s seconds after the start, its alpha faded by the fraction t of the life.
  void ColourAt(float s, float t, float out[4]) const;

  float srad1 = 0, srad2 = 1.0f, erad1 = 20, erad2 = 60;
  float life = 0.8f;
  float segs = 10;
  float repeat = 4;
  float colour[4] = {1, 1, 1, 1};
  float startColour[4] = {1, 1, 1, 1};
  float colourAttackTime = 0;
  Vector posvec{0, 0, 0, 1};
  Vector rotation{0, 0, 0, 1};
  Vector rotationAdd{0, 0, 0, 1};
  Matrix torusPlacement{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  int texture = 0;
};
