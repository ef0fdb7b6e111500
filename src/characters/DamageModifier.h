// A character's damage modifier: one per kind (0 "Standard" to 10 "EarthBurning", 8 none), owned
// by the character and deleted as a combat effect. So far its kind, owner, factor and running
// state; what each kind does while it runs comes with the damage modifiers.
#pragma once

#include <cstdint>

#include "world/manager/CombatEffect.h"

class CBaseCharacterObject;

class CDamageModifier : public CCombatEffect {
 public:
  // Blindness and deafness start at the full factor.
  CDamageModifier(int kind, CBaseCharacterObject* owner)
      : Kind(kind), Owner(owner), Factor(kind == kBlindness || kind == kDeafness ? 1.0f : 0.0f) {}

  static constexpr int kBlindness = 6;
  static constexpr int kDeafness = 7;

  // Starts the modifier with a value for a duration in seconds.
  virtual void Start(float value, float duration) {
    Running = 1;
    Value = value;
    Duration = duration;
  }
  // Not running, with an empty target list.
  virtual void Reset() {
    Running = 0;
    Targets = 0;
  }
  // An animation event of the owner.
  virtual void OnEvent(int32_t code) {}
  // The owner changed into another character: the modifier follows it.
  void OnObjectReplaced(CBaseObject* old, CBaseObject* replacement) override;

  int32_t Kind;
  CBaseCharacterObject* Owner;
  float Factor;
  float Value = 0;
  float Duration = 0;
  int32_t Targets = 0;  // the number of targets the modifier holds
};
