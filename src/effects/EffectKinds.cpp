#include "effects/EffectKinds.h"

#define DUNVARROW_EFFECT_KIND(Class)                                                        \
  void Class::Init(CCombatEffect* effect, const char*, CEffectCarrier* carrier) {          \
    Attach(effect, carrier);                                                               \
  }

DUNVARROW_EFFECT_KIND(CGrenadeAirwaveElement)
DUNVARROW_EFFECT_KIND(CGhostShadowElement)
DUNVARROW_EFFECT_KIND(CMeatElement)
DUNVARROW_EFFECT_KIND(CTransformationElement)
DUNVARROW_EFFECT_KIND(CObjectWhitnessElement)
DUNVARROW_EFFECT_KIND(CParticleElement)
DUNVARROW_EFFECT_KIND(CBillboardElement)
DUNVARROW_EFFECT_KIND(CBulletLineElement)
DUNVARROW_EFFECT_KIND(CFlashScreenElement)
DUNVARROW_EFFECT_KIND(CSmudgeMeshElement)
DUNVARROW_EFFECT_KIND(CPhantomCharacterElement)
DUNVARROW_EFFECT_KIND(CIceCrystalElement)
DUNVARROW_EFFECT_KIND(CRunAnimationElement)
DUNVARROW_EFFECT_KIND(CParalyzeElement)
DUNVARROW_EFFECT_KIND(CSetShaderElement)
DUNVARROW_EFFECT_KIND(CLineOfSightElement)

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
