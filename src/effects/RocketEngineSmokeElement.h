// "rocket-engine-smoke": a trail of smoke puffs that a moving emitter (its carrier, else the
// placement it was started at) drops at a fixed interval; each puff grows and fades over its
// life. The ring keeps the newest puffs: when a new one would meet the oldest, the oldest goes.
#pragma once

#include "world/manager/EffectElement.h"

class CRocketEngineSmokeElement : public CEffectElement {
 public:
  static constexpr int kRingSize = 100;

  void Init(CCombatEffect* effect, const char* parameters, const Matrix& emitter,
            CEffectCarrier* carrier);
  void Remove(CCombatEffect* effect) override;
  // The trail stops spawning; the puffs live out their life.
  void StopAt(const CGameTime& time) override;
  // Spawns and draws in pass 1.
  void DrawPass(int pass) override;
  static void Precache(const char* parameters);

  // The spawning step at the time (DrawPass's first half): spawning stops within one life of the
  // end; a puff is dropped when the interval has passed.
  void Spawn(const CGameTime& now);
  // How many puffs the ring holds.
  int PuffCount() const { return (writeIndex - oldestIndex + kRingSize) % kRingSize; }
  // The puff's edge at the fraction f of its life.
  float RadiusAt(float f) const { return startRadius + f * endRadius; }

  Matrix puffs[kRingSize];
  CGameTime spawnTimes[kRingSize];
  int writeIndex = 0;
  int oldestIndex = 0;
  CGameTime lastSpawn;
  Matrix emitter{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  float life = 0.7f;
  float spawnTime = 0.1f;
  float startRadius = 0.5f;
  float endRadius = 5.0f;
  float colour[4] = {1, 1, 1, 1};
  uint8_t faceToCamera = 0;
  int texture = 0;
};
