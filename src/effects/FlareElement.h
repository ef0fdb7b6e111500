// "flare": a textured sprite held at the anchor, facing the camera, optionally growing in and
// optionally played from a 4 by 2 sprite sheet; it may end itself when the effect releases its
// elements ("destonAT").
#pragma once

#include "world/manager/EffectElement.h"

class CFlareElement : public CEffectElement {
 public:
  void Init(CCombatEffect* effect, const char* parameters, CEffectCarrier* carrier);
  void Remove(CCombatEffect* effect) override;
  // Draws in pass 2 while running.
  void DrawPass(int pass) override;
  static void Precache(const char* parameters);

  // The sheet frame shown after the seconds: 16 a second, held at the last of the eight.
  static int SheetFrame(float elapsed);
  // The sprite's edge after the seconds (growing in over sizeInAnim, which ends at 0 once grown).
  float SpriteSize(float elapsed);

  int texture = 0;
  float colour[4] = {1, 1, 1, 1};
  float size = 20.0f;
  float animate = 0;
  float sizeInAnim = 0;
};
