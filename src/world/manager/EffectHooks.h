// What the world and the characters ask of the combat effects above them: start an object-bound
// special effect, make an attack, and make and play the named effect players an item owns. The
// effects register each hook from a static object in the file of the class that answers it;
// without a hook the step makes nothing.
#pragma once

#include "core/GlobalTimer.h"

class CBaseObject;
class CCombatEffect;
class CNamedEffectPlayer;
class CWeaponObject;

// The named effects an item plays: floating while it lies in the world, taken, dropped.
enum class eItemEffect { Floating, Taken, Dropped };

struct sEffectHooks {
  // Starts the effect string on the object (CSpecialEffect) from the time for the seconds; the
  // record joins the Effects list, which owns it.
  CCombatEffect* (*StartSpecialEffect)(CBaseObject* object, const char* effect, double seconds,
                                       int number, bool preciseHit,
                                       const CGameTime& time) = nullptr;
  // CreateAttack: an attack of the attacker at the target with the weapon, or none.
  CCombatEffect* (*CreateAttack)(CBaseObject* attacker, CBaseObject* target,
                                 CWeaponObject* weapon, int startedByScript) = nullptr;
  // CNamedEffectPlayer::Create, a player's item effect played on the item until stopped, its
  // StopAllElements and its deletion.
  CNamedEffectPlayer* (*CreateNamedEffectPlayer)() = nullptr;
  void (*PlayItemEffect)(CNamedEffectPlayer* player, CBaseObject* item,
                         eItemEffect effect) = nullptr;
  void (*StopNamedEffectPlayer)(CNamedEffectPlayer* player) = nullptr;
  void (*DeleteNamedEffectPlayer)(CNamedEffectPlayer* player) = nullptr;
};

extern sEffectHooks gEffectHooks;

// Deletes a named effect player through its hook: the items own theirs by a unique pointer to a
// class the world does not see.
struct sNamedEffectPlayerDeleter {
  void operator()(CNamedEffectPlayer* player) const;
};
