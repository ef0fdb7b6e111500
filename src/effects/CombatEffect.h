// An attack or an object-bound effect record, and the special effect that runs on one object.
// So far their ids, source and target objects, their nodes of the Attacks and Effects lists and
// what objects ask of them; the records' elements come with the combat effects.
#pragma once

#include <cstdint>
#include <string>

#include "core/GlobalTimer.h"
#include "world/ObjectList.h"

class CBaseObject;
class CWeaponObject;

class CCombatEffect {
 public:
  // Leaves the Attacks and Effects lists: the world update walks them.
  virtual ~CCombatEffect();

  // The world update's four walks: attacks get Update, then effects their per-frame hook, then
  // attacks UpdateElements, then running effects their update. They come with the effects.
  virtual void Update(const CGameTime& time) {}
  virtual void UpdateElements(const CGameTime& time) {}
  virtual void FrameHook(const CGameTime& time) {}
  virtual void UpdateRunning(const CGameTime& time) {}
  // The object is being deleted: the record lets go of it as source or target.
  virtual void ForgetObject(const CBaseObject* object);
  // A character changed into another object: the record follows it as source or target.
  virtual void ReplaceObject(CBaseObject* old, CBaseObject* replacement) {
    if (Source == old) Source = replacement;
    if (Target == old) Target = replacement;
  }
  virtual void StopAllElements() { Running = 0; }
  // The record's drawing in the world pass, by stage; it comes with the effects.
  virtual void Draw(int stage) {}
  // An event code sent to the effects of an object; the elements that answer come with them.
  virtual void ReceiveEvent(int32_t code) {}
  uint8_t Running = 0;  // an object-bound effect that is running

  uint32_t id = 0;  // the record's own id
  CBaseObject* Source = nullptr;
  CBaseObject* Target = nullptr;
  sListNode<CCombatEffect> AttacksNode;
  sListNode<CCombatEffect> EffectsNode;
};

// Sends the code to every effect whose source is the object.
void SendEventToObjectEffects(const CBaseObject* object, int32_t code);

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
