// An attack or an object-bound effect record. So far its id and its nodes of the Attacks and
// Effects lists; the records come with the combat effects.
#pragma once

#include <cstdint>

#include "core/GlobalTimer.h"
#include "world/ObjectList.h"

class CCombatEffect {
 public:
  virtual ~CCombatEffect() = default;

  // The world update's four walks: attacks get Update, then effects their per-frame hook, then
  // attacks UpdateElements, then running effects their update. They come with the effects.
  virtual void Update(const CGameTime& time) {}
  virtual void UpdateElements(const CGameTime& time) {}
  virtual void FrameHook(const CGameTime& time) {}
  virtual void UpdateRunning(const CGameTime& time) {}
  uint8_t Running = 0;  // an object-bound effect that is running

  uint32_t id = 0;  // the record's own id
  sListNode<CCombatEffect> AttacksNode;
  sListNode<CCombatEffect> EffectsNode;
};
