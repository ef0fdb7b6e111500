// The effect kinds whose classes live with the particle and billboard systems, a floor above the
// combat effects: that floor fills these records when the program starts. Until then a kind
// makes nothing and precaches nothing.
#pragma once

#include <cstdint>
#include <string>

#include "world/math/MathTypes.h"

class CBaseTemplate;
class CCombatEffect;
class CEffectCarrier;
class CEffectElement;

struct sInstalledKind {
  CEffectElement* (*Make)() = nullptr;
  void (*Init)(CEffectElement* element, CCombatEffect* effect, const char* parameters,
               CEffectCarrier* carrier) = nullptr;
  void (*Precache)(const char* parameters) = nullptr;
  // The particle kind's emitter rotation in degrees, which the flesh kinds set at random.
  void (*SetAngles)(CEffectElement* element, const Vector& degrees) = nullptr;
};

extern sInstalledKind gParticleKind;
extern sInstalledKind gBillboardKind;
extern sInstalledKind gBulletLineKind;

// The element of an installed kind, timed and started; null while the kind is not installed.
CEffectElement* StartInstalledKind(const sInstalledKind& kind, CCombatEffect* effect,
                                   const char* parameters, CEffectCarrier* carrier, int phase,
                                   double startSeconds, double lifeSeconds);

// The template of a file name when it is of the kind (its kind bit set); null otherwise.
CBaseTemplate* FindKindTemplate(const char* name, uint32_t kindBit);
// The last "name" of a parameter text; "" when none.
std::string LastKindName(const char* parameters);
