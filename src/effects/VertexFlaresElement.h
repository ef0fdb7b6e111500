// The effect kind that makes the attacking character glow with small flares on its mesh's
// vertices for a while: it hands a texture, size, colour and time window to the character, whose
// own drawing shows them.
#pragma once

#include <cstdint>

#include "world/manager/EffectElement.h"

class CVertexFlaresElement : public CEffectElement {
 public:
  // The texture category the flare texture is kept in.
  static constexpr int kTextureCategory = 3;

  void Init(CCombatEffect* effect, const char* parameters, CEffectCarrier* carrierElement);
  // Keeps the "tex" texture loaded and bound for the effects.
  static void Precache(const char* parameters);

  int32_t texture = -1;
};
