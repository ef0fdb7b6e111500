// The effect kind that shows a lens-flare template's flare at the element's anchor for its life.
#pragma once

#include <cstdint>

#include "render/LensFlare.h"
#include "world/manager/EffectElement.h"

class CLensFlareTemplate;

class CLensFlareElement : public CEffectElement {
 public:
  // The kind bit of lens-flare templates; a "name" of any other template shows nothing.
  static constexpr uint32_t kLensFlareKind = 0x2000000;

  void Init(CCombatEffect* effect, const char* parameters, CEffectCarrier* carrierElement);
  // Releases the flare textures it loaded.
  void Remove(CCombatEffect* effect) override;
  // Pass 0: the flare from the anchor's point into the frame's flare queue.
  void DrawPass(int pass) override;

  int32_t flareTextures[kFlareElements] = {};
  const CLensFlareTemplate* flareTemplate = nullptr;
};
