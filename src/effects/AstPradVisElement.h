// The "ast-prad-vis" kind: a bundle of lightning bolts from between the attacker's hands toward
// the effect's target point. The bundle grows at a fixed speed until the attack's projectile
// reports an obstacle on its way, and its zigzags are drawn anew twenty times a second.
#pragma once

#include "world/manager/EffectElement.h"

class CAstPradVisElement : public CEffectElement {
 public:
  static constexpr int kBolts = 10;
  static constexpr int kSegments = 50;

  void Draw() override;
  void Remove(CCombatEffect* effect) override;
  void Init(CCombatEffect* effect, const char* parameters, CEffectCarrier* carrier);
  static void Precache(const char* parameters);
  // Every bolt's mirror flags, offsets and roll anew from random stream 3.
  void Randomize();
  // The bolts' length this frame: grown with the time, or up to the hit; it asks the attack's
  // projectile about the way when nothing was hit yet.
  float BoltLength();

  float life = 0;
  float segmentWidth = 1.0f;
  float segmentLength = 15.0f;
  float hitSpeedTime = 0.3f;
  int numberOfParts = kBolts;
  Vector startPoint{0, 0, 0, 1};
  Vector targetPoint{0, 0, 0, 1};
  Matrix frame{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  uint8_t hit = 0;
  Vector hitPoint{0, 0, 0, 1};
  float accumulator = 0;
  float mirrorA[kBolts][kSegments] = {};
  float mirrorB[kBolts][kSegments] = {};
  // Each segment's sideways offset at its start, and one more for the end of the last segment
  // (on the axis, where the bolt meets its target).
  float offsets[kBolts][kSegments + 1] = {};
  float roll[kBolts] = {};
  int textureSlot = -1;

 private:
  void BuildFrame();
};
