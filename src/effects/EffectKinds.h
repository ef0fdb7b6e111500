// The element kinds that effect strings name. Each kind attaches where its item asked (on its
// carrier, else on the effect) and lives the life its keyword gives it; what a kind shows, sounds
// or moves is its own class's concern and grows into these classes one by one.
#pragma once

#include "effects/CameraShakeElements.h"
#include "effects/LensFlareElement.h"
#include "effects/LightElement.h"
#include "effects/SoundElement.h"
#include "effects/VertexFlaresElement.h"
#include "world/manager/EffectElement.h"

class CCombatEffect;

// Every kind takes the effect, its parameter text (line feeds already in place) and the carrier.
#define DUNVARROW_EFFECT_KIND(Class, Base)                                                    \
  class Class : public Base {                                                                \
   public:                                                                                   \
    virtual void Init(CCombatEffect* effect, const char* parameters, CEffectCarrier* carrier); \
  };

DUNVARROW_EFFECT_KIND(CSwordLineElement, CEffectElement)
DUNVARROW_EFFECT_KIND(CRocketEngineSmokeElement, CEffectElement)
DUNVARROW_EFFECT_KIND(CGrenadeAirwaveElement, CEffectElement)
DUNVARROW_EFFECT_KIND(CMeshElement, CEffectElement)
DUNVARROW_EFFECT_KIND(CElectricityElement, CEffectElement)
DUNVARROW_EFFECT_KIND(CFlatTorusElement, CEffectElement)
DUNVARROW_EFFECT_KIND(CGhostShadowElement, CMeshElement)
DUNVARROW_EFFECT_KIND(CMeatElement, CMeshElement)
DUNVARROW_EFFECT_KIND(CEvilOneAttackElement, CMeshElement)
DUNVARROW_EFFECT_KIND(CTransformationElement, CEffectElement)
DUNVARROW_EFFECT_KIND(CFlareElement, CEffectElement)
DUNVARROW_EFFECT_KIND(CObjectWhitnessElement, CEffectElement)
DUNVARROW_EFFECT_KIND(CParticleElement, CEffectElement)
DUNVARROW_EFFECT_KIND(CFFLinesElement, CEffectElement)
DUNVARROW_EFFECT_KIND(CBillboardElement, CEffectElement)
DUNVARROW_EFFECT_KIND(CBulletLineElement, CBillboardElement)
DUNVARROW_EFFECT_KIND(CFlashScreenElement, CEffectElement)
DUNVARROW_EFFECT_KIND(CSmudgeMeshElement, CMeshElement)
DUNVARROW_EFFECT_KIND(CAppearCylinderElement, CEffectElement)
DUNVARROW_EFFECT_KIND(CPhantomCharacterElement, CEffectElement)
DUNVARROW_EFFECT_KIND(CIceCrystalElement, CEffectElement)
DUNVARROW_EFFECT_KIND(CAstarothsBlastElement, CEffectElement)
DUNVARROW_EFFECT_KIND(CAstarothsBallElement, CEffectElement)
DUNVARROW_EFFECT_KIND(CKnockStarsElement, CEffectElement)
DUNVARROW_EFFECT_KIND(CLightSwordFireElement, CEffectElement)
DUNVARROW_EFFECT_KIND(CHypnosisCirclesElement, CEffectElement)
DUNVARROW_EFFECT_KIND(CBloodyEagleBallElement, CEffectElement)
DUNVARROW_EFFECT_KIND(CBloodyEagleExplElement, CEffectElement)
DUNVARROW_EFFECT_KIND(CRunAnimationElement, CEffectElement)
DUNVARROW_EFFECT_KIND(CParalyzeElement, CEffectElement)
DUNVARROW_EFFECT_KIND(CEfx3dVisElement, CEffectElement)
DUNVARROW_EFFECT_KIND(CAstPradVisElement, CEffectElement)
DUNVARROW_EFFECT_KIND(CSetShaderElement, CEffectElement)
DUNVARROW_EFFECT_KIND(CLineOfSightElement, CEffectElement)
DUNVARROW_EFFECT_KIND(CCosikElement, CEffectElement)

#undef DUNVARROW_EFFECT_KIND
