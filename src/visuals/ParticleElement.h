// The "particle" effect kind: a particle system of a template at the element's anchor. It spawns
// from the element's start and stops early enough that the last particles live out their life by
// the element's end; its emitter may be stretched to the attacker's box or emit from the
// attacker's mesh vertices.
#pragma once

#include <cstdint>

#include "visuals/ParticleSystem.h"
#include "world/manager/EffectElement.h"

class CParticleSystemTemplate;

class CParticleElement : public CEffectElement {
 public:
  // The emitter's box reaches this many times the template's box scale from its centre.
  static constexpr float kEmitterExtent = 11.0f;

  ~CParticleElement() override;

  virtual void Init(CCombatEffect* effect, const char* parameters, CEffectCarrier* carrier);
  void UpdateState(CCombatEffect* effect, const CGameTime& now) override;
  void Draw() override;
  // Spawning stops and the texture goes back, then the element leaves the effect.
  void Remove(CCombatEffect* effect) override;
  // The particles alive at the stop still live out their life.
  void StopAt(const CGameTime& time) override;
  // The mesh the particles leave from is gone: nothing more is shown.
  void OnObjectRemoved(const CBaseObject* object) override;

  // Loads the template of the last "name".
  static void Precache(const char* parameters);

  // The template's particle life in seconds; 0 without a template.
  float ParticleLife() const;
  // The emitter's box of the last drawing, grown by the live particles.
  const CBoundingBox& EmitterBox() const { return emitterBox; }

  const CParticleSystemTemplate* particleTemplate = nullptr;
  CParticleSystem particles;
  uint8_t scaleToCharBB = 0;
  uint8_t drawBB = 0;
  Vector emitterScale{1, 1, 1, 1};
  uint8_t emiterOnVertices = 0;
  uint8_t visible = 0;
  Vector emitterAngles{0, 0, 0, 1};
  Vector emitterSpin{0, 0, 0, 1};

 private:
  void ReleaseSystem();
  CBoundingBox emitterBox;
  bool textureTaken = false;
};
