// An attack or an object-bound effect record. So far its id and its nodes of the Attacks and
// Effects lists; the records come with the combat effects.
#pragma once

#include <cstdint>

#include "world/ObjectList.h"

class CCombatEffect {
 public:
  virtual ~CCombatEffect() = default;

  uint32_t id = 0;  // the record's own id
  sListNode<CCombatEffect> AttacksNode;
  sListNode<CCombatEffect> EffectsNode;
};
