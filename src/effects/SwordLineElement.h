// The "sword-line" kind: the fading trail a blade (or any two moving points) leaves behind. Every
// drawn frame it samples two points into a ring with their times and draws a strip through the
// samples, coloured from one edge to the other and fading with each sample's age.
#pragma once

#include "world/manager/EffectElement.h"

class CMeshModel;

class CSwordLineElement : public CEffectElement {
 public:
  static constexpr int kRingSize = 200;

  void Init(CCombatEffect* effect, const char* parameters, CEffectCarrier* carrier);
  // Samples and draws through the frame's geometry pools.
  void Draw() override;
  void Remove(CCombatEffect* effect) override;
  // The trail stops there and fades for its life.
  void StopAt(const CGameTime& time) override;
  // The effect's phase 1 ends sampling, unless the trail ignores phase ends.
  void OnPhaseEvent(int index, const CGameTime& time) override;
  // Points that whoever steers the trail sets itself, in place of a blade's.
  void SetManualPoints(const Vector& a, const Vector& b);
  static void Precache(const char* parameters);

  // The samples the strip goes through: from the oldest to the newest.
  int SampleCount() const { return (writeIndex - oldestIndex + kRingSize) % kRingSize; }
  const Vector& SampleA(int i) const { return samples[(oldestIndex + i) % kRingSize][0]; }
  const Vector& SampleB(int i) const { return samples[(oldestIndex + i) % kRingSize][1]; }

  float life = 0.3f;
  Vector colorUp{0, 0.3f, 1.0f, 1.0f};
  Vector colorDown{0, 0.3f, 0.3f, 1.0f};
  CMeshModel* trailMesh = nullptr;
  float expand = 0;
  uint8_t useStandardMatrix = 0;
  uint8_t ignorePhaseEnd = 0;
  int textureSlot = -1;

 private:
  // The two points of this frame's sample.
  void SamplePoints(Vector& a, Vector& b);
  void AddSample(double now);

  Vector samples[kRingSize][2] = {};
  float sampleTimes[kRingSize] = {};
  int writeIndex = 0;
  int oldestIndex = 0;
  double lastSampleTime = 0;
  uint8_t manualPoints = 0;
  Vector manualA{0, 0, 0, 1};
  Vector manualB{0, 0, 0, 1};
};
