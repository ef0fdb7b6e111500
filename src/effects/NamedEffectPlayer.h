// The holder of one of the game's named effects, which items own to show that they lie in the
// world, are taken or are dropped. It plays effect n of a small fixed table on an object; the
// effects' elements come with the combat effects, so far it keeps what plays on what.
#pragma once

#include "effects/CombatEffect.h"

class CNamedEffectPlayer : public CCombatEffect {
 public:
  enum : int { ITEM_FLOATER = 0, ITEM_TAKEN = 1, ITEM_DROP = 2, APPEAR_CHARACTER = 3 };
  static constexpr int kNamedEffects = 4;
  // 2^31 seconds: an effect that plays until it is stopped.
  static constexpr double kEndless = 2147483648.0;

  // "Item-floater", "Item-taken", "Item-drop", "Appear-character"; null outside the table.
  static const char* GetEffectName(int effect);

  // Plays the effect on the object for the seconds; a number outside the table plays nothing.
  virtual void PlayNamedEffect(CBaseObject* object, int effect, double seconds);
  void StopAllElements() override;
  void ForgetObject(const CBaseObject* object) override;

  // The effect playing now, -1 for none.
  int Playing = -1;
  double Seconds = 0;

  // Makes the players the items own; a test installs a maker of its own to watch them.
  static CNamedEffectPlayer* Create();
  static CNamedEffectPlayer* (*Maker)();
};
