// The bloody eagle's two kinds, both drawn with their own GL calls at the element's anchor:
// "bloody-eagle-ball", a glowing ball (a randomly spun textured sphere, a camera-facing halo and
// random light rays), and "bloody-eagle-expl", its explosion (a ring of flares that flies apart,
// turns and fades).
#pragma once

#include "world/manager/EffectElement.h"

class CBloodyEagleBallElement : public CEffectElement {
 public:
  static constexpr int kRays = 128;

  void Init(CCombatEffect* effect, const char* parameters, CEffectCarrier* carrier);
  void Remove(CCombatEffect* effect) override;
  // Draws in pass 2.
  void DrawPass(int pass) override;
  // Draws the frame's flicker: the sphere's turn and the rays' directions.
  void Shuffle();

  int haloTexture = -1;
  int sphereTexture = -1;
  // The present frame's turn (degrees about x, y and z) and ray directions.
  float turn[3] = {0, 0, 0};
  float rays[kRays][3] = {};
};

class CBloodyEagleExplElement : public CEffectElement {
 public:
  // More flares than this would only spend the frame.
  static constexpr int kMaxFlares = 4096;

  void Init(CCombatEffect* effect, const char* parameters, CEffectCarrier* carrier);
  void Remove(CCombatEffect* effect) override;
  // Draws in pass 2.
  void DrawPass(int pass) override;
  // The fraction of the life passed at the time (1 for a life of nothing).
  float LifeFraction(const CGameTime& now) const;
  // The flares' alpha: 1, then from 0.6 of the life the seconds left times 2.5.
  float AlphaAt(const CGameTime& now) const;
  // The flares drawn.
  int FlareCount() const;

  int texture = -1;
  int numOfFlares = 8;
  float radius2 = 12;
  float flareSize = 4;
  float rotation = 50;
  float angle = 0;
  float colour[4] = {1, 1, 1, 1};
};
