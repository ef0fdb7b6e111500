// The combat effects on the world's effect records (world/manager/CombatEffect.h): attacks and the
// special effect that runs on one object. The records' elements come with the combat effects.
#pragma once

#include <string>

#include "core/GlobalTimer.h"
#include "world/manager/CombatEffect.h"

class CBaseObject;
class CWeaponObject;

// An attack of the attacker at the target (or none) with the weapon, on the Attacks list;
// startedByScript is 1 for an attack a script started through the weapon, 0 for the action mode.
// None when no attack can be made. Attacks come with the combat effects: until then, none.
CCombatEffect* CreateAttack(CBaseObject* attacker, CBaseObject* target, CWeaponObject* weapon,
                            int startedByScript);

// An object-bound combat effect: started on an object with an effect string, it runs on the
// object manager's Effects list until stopped. So far the record and its start; the effect
// string's elements come with the combat effects.
class CSpecialEffect : public CCombatEffect {
 public:
  // Both time stamps at the time given.
  explicit CSpecialEffect(const CGameTime& time) : StartTime(time), LastTime(time) {}

  // Runs the effect string on the object for the duration in seconds and joins the Effects
  // list, which owns the record from then on.
  virtual void Start(CBaseObject* object, const char* effect, double duration, int number,
                     bool preciseHit);

  CGameTime StartTime;
  CGameTime LastTime;
  std::string Effect;
  double Duration = 0;
  int Number = 0;
  bool PreciseHit = false;
};
