// What the world and the characters ask of the combat effects above them: start an object-bound
// special effect, make an attack, step an attack by its state, start an attack's phase, run its
// pending destruction of its source, and make the special effects items keep. The effects
// register each hook from a static object in the file of the class that answers it; without a
// hook the step makes nothing.
#pragma once

#include "core/GlobalTimer.h"

class CBaseObject;
class CBaseTemplate;
class CCombatEffect;
class CEffectElement;
class CWeaponObject;
struct sPreciseHitWrp;

struct sEffectHooks {
  // Starts the effect string or name on the object (CSpecialEffect) for the seconds with the time
  // shift and the precise hit (or none); the record joins the Effects list, which owns it, unless
  // it could not start.
  CCombatEffect* (*StartSpecialEffect)(CBaseObject* object, const char* effect, double seconds,
                                       int number, const sPreciseHitWrp* preciseHit) = nullptr;
  // CreateAttack: an attack of the attacker at the target with the weapon, or none.
  CCombatEffect* (*CreateAttack)(CBaseObject* attacker, CBaseObject* target,
                                 CWeaponObject* weapon, int startedByScript) = nullptr;
  // The attack's state step (CCombatEffect::Update), its phase n (StartPhase) and its pending
  // destruction of its source.
  void (*UpdateAttack)(CCombatEffect* attack, const CGameTime& now) = nullptr;
  void (*StartPhase)(CCombatEffect* attack, int n) = nullptr;
  void (*DestroySource)(CCombatEffect* attack) = nullptr;
  // The attack is going: a character source that runs it as its action's attack lets go of it.
  void (*ForgetAttack)(CBaseObject* source, const CCombatEffect* attack) = nullptr;
  // A special effect that its holder (an item) keeps and deletes; StartCommon plays one of the
  // common effects on it: 0 "Item-floater", 1 "Item-taken", 2 "Item-drop", 3 "Appear-character".
  CCombatEffect* (*CreateSpecialEffect)() = nullptr;
  void (*StartCommon)(CCombatEffect* effect, CBaseObject* object, int index, double seconds,
                      float timeShift) = nullptr;
  // Lets the special effect's elements end by their own timing (CSpecialEffect::Stop).
  void (*StopSpecialEffect)(CCombatEffect* effect) = nullptr;
  // Preparing templates loads in advance what their effect strings need (PrecacheEffectString,
  // PrecacheTemplateEffects).
  void (*PrecacheEffectString)(const char* text) = nullptr;
  void (*PrecacheTemplateEffects)(const CBaseTemplate* t) = nullptr;
  // A damage modifier's items: those of the text tagged with the name in the phase (9 or 10);
  // answers whether the common string may follow (no "no-commons" item among them).
  bool (*StartNamedEffects)(CCombatEffect* effect, int phase, const char* text,
                            const char* name) = nullptr;
  // One element of the kind named, timed in the phase from the start for the life (seconds)
  // and initialised with the parameter text on the effect; none for a kind not known.
  CEffectElement* (*StartEffectKind)(CCombatEffect* effect, const char* kind, int phase,
                                     double startSeconds, double lifeSeconds,
                                     const char* parameters) = nullptr;
};

extern sEffectHooks gEffectHooks;
