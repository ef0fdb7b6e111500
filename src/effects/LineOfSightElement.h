// "line-of-sight": a sight line cast from the anchor along its X axis every frame; the attacker
// hears through named events when a character enters the line and when it leaves it. The line
// can be drawn.
#pragma once

#include <cstdint>

#include "world/manager/EffectElement.h"
#include "world/manager/LiveObjectRef.h"

class CLineOfSightElement : public CEffectElement {
 public:
  void Init(CCombatEffect* effect, const char* parameters, CEffectCarrier* carrier);
  void UpdateState(CCombatEffect* effect, const CGameTime& now) override;
  void Draw() override;
  // The line's two ends from the anchor.
  void LineEnds(CVector3& from, CVector3& to);
  // What the line met this frame (a character or none): enter and leave events to the source.
  void See(CBaseObject* source, CBaseObject* met);

  float colour[4] = {1, 0, 0, 1};
  int32_t enterEvent = 0;
  int32_t leaveEvent = 0;
  float length = 10;
  uint8_t draw = 0;
  // The character on the line, read through the registry: one deleted meanwhile reads as none.
  CLiveObjectRef seen;
};
