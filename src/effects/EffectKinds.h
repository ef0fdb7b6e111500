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

#include "effects/RocketEngineSmokeElement.h"
#include "effects/AirwaveTransformParalyzeElements.h"
#include "effects/MeshElement.h"
#include "effects/FlatTorusElement.h"
#include "effects/MeshVariantElements.h"
#include "effects/EvilOneAttackElement.h"
#include "effects/FlareElement.h"
#include "effects/FlashAnimationShaderElements.h"
#include "effects/FFLinesElement.h"
#include "effects/AppearCylinderElement.h"
#include "effects/PhantomCharacterElement.h"
#include "effects/IceCrystalElement.h"
#include "effects/BlastBallStarElements.h"
#include "effects/LightSwordFireElement.h"
#include "effects/HypnosisCirclesElement.h"
#include "effects/BloodyEagleElements.h"
#include "effects/LineOfSightElement.h"
#include "effects/CosikElement.h"

#undef DUNVARROW_EFFECT_KIND

// "efx3dvis" plays a visualisation, and the visualisations live on a floor above this one: that
// floor installs the kind here when the program starts. Until then the kind makes nothing and
// precaches nothing.
struct sEfx3dVisKind {
  CEffectElement* (*Make)() = nullptr;
  void (*Init)(CEffectElement* element, CCombatEffect* effect, const char* parameters,
               CEffectCarrier* carrier) = nullptr;
  void (*Preload)(const char* parameters) = nullptr;
};
extern sEfx3dVisKind gEfx3dVisKind;
// The factory's entries for the kind, through what was installed.
CEffectElement* MakeEfx3dVisElement();
void StartEfx3dVisElement(CEffectElement* element, CCombatEffect* effect, const char* parameters,
                          CEffectCarrier* carrier);
void PrecacheEfx3dVisElement(const char* parameters);
