// "fflines": a fan of long textured rays in the world's horizontal plane that turn around the
// anchor and fade out over the last seconds of the element's life.
#pragma once

#include "world/manager/EffectElement.h"

class CFFLinesElement : public CEffectElement {
 public:
  static constexpr int kMaxLines = 8;

  void Init(CCombatEffect* effect, const char* parameters, CEffectCarrier* carrier);
  void Draw() override;
  void Remove(CCombatEffect* effect) override;
  static void Precache(const char* parameters);

  // The rays' alpha at the time: the colour's, falling linearly to 0 over the last `fade`
  // seconds.
  float AlphaAt(const CGameTime& now) const;
  // Ray i's angle in degrees after the seconds.
  float RayAngle(int i, float elapsed) const { return elapsed * turnRate + startAngles[i]; }
  // How many rays are drawn.
  int RayCount() const;

  int texture = 0;
  float size = 1.0f;
  float endSize = 1.0f;
  float turnRate = 9.0f;  // degrees a second
  float lineCount = 2;
  float startAngles[kMaxLines] = {};
  float colour[4] = {1, 1, 0, 0.5f};
  float life = 0;
  float fade = 2.0f;
};
