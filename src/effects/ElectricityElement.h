// The "electricity" kind: a jagged arc of a few points along its local z axis, drawn anew at
// random every fraction of a second as a camera-facing ribbon with a colour per point.
#pragma once

#include "world/manager/EffectElement.h"

class CElectricityElement : public CEffectElement {
 public:
  // The arc uses points 0 .. N; the arrays hold 32 points, so N is at most 31.
  static constexpr int kPointSlots = 32;
  static constexpr int kMaxPointCount = kPointSlots - 1;

  void UpdateState(CCombatEffect* effect, const CGameTime& now) override;
  // Queues the ribbon through the frame's geometry pools.
  void Draw() override;
  void Remove(CCombatEffect* effect) override;
  // At the position, turned by the angles (degrees about x, y and z), with the amplitude as the
  // default of the "amplitude" keyword.
  void Init(CCombatEffect* effect, const char* parameters, const Vector& position,
            const Vector& rotation, float defaultAmplitude, CEffectCarrier* carrier);
  // A new length stretches the stored points' x by the ratio of the lengths.
  virtual void SetPlacement(const Vector& position, const Vector& rotation, float newLength);
  // The arc from the first point to the second.
  virtual void SetEndpoints(const Vector& first, const Vector& second);
  // A new random arc from random stream 3.
  void Regenerate();
  static void Precache(const char* parameters);

  Vector position{0, 0, 0, 1};
  Vector rotation{0, 0, 0, 1};
  Matrix localMatrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  float length = 30.0f;
  float amplitude = 0;
  float updateInterval = 0.07f;
  float size = 2.0f;
  Vector color{0.3f, 0.3f, 0.7f, 1.0f};
  float colorRandomizer = 0.2f;
  int pointCount = 5;
  Vector points[kPointSlots] = {};
  Vector pointColors[kPointSlots] = {};
  double nextRegeneration = 0;
  double drawingEnd = 0;  // seconds; the arc is eaten from its first point after it
  float startDelay = 0;
  uint8_t grow = 0;
  uint8_t taper = 0;
  uint8_t uFlip = 0;
  uint8_t vFlip = 0;
  int textureSlot = -1;

  // The point range a frame at `now` draws: segments first .. visible - 1; false for none.
  bool VisibleRange(double now, int& first, int& visible) const;
};
