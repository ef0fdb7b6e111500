#include "effects/EffectKinds.h"

#define DUNVARROW_EFFECT_KIND(Class)                                                        \
  void Class::Init(CCombatEffect* effect, const char*, CEffectCarrier* carrier) {          \
    Attach(effect, carrier);                                                               \
  }

DUNVARROW_EFFECT_KIND(CGhostShadowElement)
DUNVARROW_EFFECT_KIND(CMeatElement)
DUNVARROW_EFFECT_KIND(CParticleElement)
DUNVARROW_EFFECT_KIND(CBillboardElement)
DUNVARROW_EFFECT_KIND(CBulletLineElement)
DUNVARROW_EFFECT_KIND(CSmudgeMeshElement)

sEfx3dVisKind gEfx3dVisKind;

CEffectElement* MakeEfx3dVisElement() {
  return gEfx3dVisKind.Make ? gEfx3dVisKind.Make() : nullptr;
}

void StartEfx3dVisElement(CEffectElement* element, CCombatEffect* effect, const char* parameters,
                          CEffectCarrier* carrier) {
  if (gEfx3dVisKind.Init) gEfx3dVisKind.Init(element, effect, parameters, carrier);
}

void PrecacheEfx3dVisElement(const char* parameters) {
  if (gEfx3dVisKind.Preload) gEfx3dVisKind.Preload(parameters);
}
