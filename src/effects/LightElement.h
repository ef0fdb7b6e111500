// The effect kind that lights the world around its anchor or its carrier for its life: a dynamic
// light in the light grid, which can fade to another colour before it ends.
#pragma once

#include <cstdint>

#include "render/DynamicLight.h"
#include "world/manager/EffectElement.h"
#include "world/math/MathTypes.h"

class CLightElement : public CEffectElement {
 public:
  void Init(CCombatEffect* effect, const char* parameters, CEffectCarrier* carrierElement);
  // Fades, follows the anchor (with "linkWithMount") or the carrier, and moves in the grid.
  void UpdateState(CCombatEffect* effect, const CGameTime& now) override;
  // The fade ends with the element and starts its duration before, not before the start.
  void SetEndSeconds(double seconds) override;
  // Leaves the light grid first.
  void Remove(CCombatEffect* effect) override;
  // Pass 0 with "draw": the ranges as an axis gizmo at the light.
  void DrawPass(int pass) override;

  // The placement the light takes: the base matrix moved by posvec in its own frame.
  Matrix OffsetByPosvec(const Matrix& base) const;

  float useboff = 0;
  uint8_t fade = 0;
  CGameTime fadeStart;
  CGameTime fadeEnd;
  Vector fadeColor{0, 0, 0, 1};
  float fadeSeconds = 0;
  Vector color{1, 1, 1, 1};
  float sfall = 0.01f;
  float efall = 30.0f;
  uint8_t draw = 0;
  // The light's own offset. A "posvec" in the text is a common parameter, read first, so it
  // moves the anchor and leaves this at the origin.
  Vector lightOffset{0, 0, 0, 1};
  CDynamicLight light;
  uint8_t linkWithMount = 0;
};
