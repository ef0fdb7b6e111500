// The record that owns the effect elements of one event in the world and gives them their clock,
// their source and target objects and their phases. There are three kinds: an attack (a shot or
// blow of a weapon, on the object manager's Attacks list), a special effect bound to an object (on
// the Effects list) and a character's damage modifier. The world keeps and walks the records; the
// attack's state step, its phases and the special effect come with the combat effects above it
// and are reached through the effect hooks.
#pragma once

#include <cstdint>
#include <vector>

#include "core/GlobalTimer.h"
#include "world/manager/LiveObjectRef.h"
#include "world/manager/ObjectList.h"
#include "world/manager/PreciseHitWrp.h"
#include "world/math/MathTypes.h"

class CBaseObject;
class CEffectElement;
class CItemObject;
class CWeaponModuleTemplate;
class CWeaponTemplate;

class CCombatEffect {
 public:
  // Attack results, the index into GetResultName.
  enum : int {
    RESULT_NONE = 0,
    RESULT_OUT_OF_RANGE = 1,
    RESULT_INVALID_ANGLE = 2,
    RESULT_NO_TARGET = 3,
    RESULT_ROLL_MISSED = 4,
    RESULT_NO_LINE_OF_SIGHT = 5,
    RESULT_HIT = 6
  };
  // Attack states.
  enum : int { ATTACK_CREATED = 0, ATTACK_WAITING = 1, ATTACK_RELEASED = 2, ATTACK_ENDED = 3 };
  // Detonation triggers.
  enum : int {
    DETONATE_NONE = 0,
    DETONATE_AT_SOURCE = 1,
    DETONATE_AT_TARGET = 2,
    DETONATE_ON_CONTACT = 3
  };

  CCombatEffect();
  CCombatEffect(const CCombatEffect&) = delete;
  CCombatEffect& operator=(const CCombatEffect&) = delete;
  // Clears the attacker's reference to it, removes the elements, leaves both lists, reports the
  // attack's result when asked to and lets go of its script reference.
  virtual ~CCombatEffect();
  // The object is going away: when it is the source or the target, the elements hear of it and
  // every reference to it is cleared.
  virtual void OnObjectRemoved(const CBaseObject* object);
  // Draws the running elements that lie in the view through the per-frame pools; nothing when
  // the flag is set or the draw filter holds the effects back.
  virtual void DrawElements(int flag);
  // A character changed into another object: the references and the elements follow it.
  virtual void OnObjectReplaced(CBaseObject* old, CBaseObject* replacement);
  // Passes an event code to the elements; answers how many remain.
  virtual int SendEvent(int32_t code);
  // The world's per-frame hook over the Effects list, before the elements' update; empty.
  virtual void PerFrameHook(const CGameTime& now) {}
  // The per-frame step: an attack's state step (the combat effects answer it through their
  // hook); a special effect follows its object and updates its elements.
  virtual void Update(const CGameTime& now);

  // Finishes every element that ends with an aborted attack; the attack has ended.
  void StopElements();
  // Every element ends now.
  void StopAllElements();
  // Phase event n (0 to 3) for every element and the phase's items of the weapon's strings.
  void StartPhase(int n);
  // The element step: the clock, every element's state, the pending source destruction, then the
  // finished elements go.
  void UpdateElements(const CGameTime& now);
  // Runs the pending source destruction when one is asked for.
  void DestroyPendingSource();
  // The GL passes 0, 1 and 2 of the elements DrawElements draws, after the pools' flush.
  void DrawElementPasses();

  // "None", "Out of Range", "Invalid Angle", "No Target", "Roll Missed", "No Line Of Sight",
  // "HIT!"; "None" outside the table.
  static const char* GetResultName(int result);

  // The kept objects, read through the live-object registry: a deleted one reads as none.
  CBaseObject* GetSource() const { return Source.Get(); }
  CBaseObject* GetTarget() const { return Target.Get(); }
  CItemObject* GetWeapon() const;
  void SetSource(CBaseObject* object) { Source.Set(object); }
  void SetTarget(CBaseObject* object) { Target.Set(object); }
  void SetWeapon(CItemObject* weapon);
  // Whether the object is the one kept, alive or not: for an object that is going away.
  bool IsSource(const CBaseObject* object) const { return Source.Is(object); }
  bool IsTarget(const CBaseObject* object) const { return Target.Is(object); }

  uint32_t id = 0;  // the record id that the lists' lookups compare
  char Name[64] = {};
  int WeaponType = 0;
  int WeaponCategory = 0;
  float Range = 0;
  float AttackNoiseRange = 0;
  float ExplosionNoiseRange = 0;
  int DetonationTrigger = DETONATE_NONE;
  const CWeaponTemplate* WeaponTemplate = nullptr;
  const CWeaponModuleTemplate* ModuleTemplate = nullptr;
  CLiveObjectRef Weapon;
  int Result = RESULT_NONE;
  int AttackState = ATTACK_CREATED;
  float StartSeconds = 0;
  float SplashRadius = 0;
  float Damage = 0;
  float Accuracy = 0;
  int AdditionalEffectType = 0;
  float AdditionalEffectParameter = 0;
  float TimeOfEffect = 0;
  char AttackType[11] = {};
  int SplashDamage = 2;  // 0 square, 1 linear, 2 constant falloff
  int StartedByScript = 0;
  int DamageScriptRef = -1;
  sPreciseHitWrp PreciseHit;
  CLiveObjectRef Source;
  CLiveObjectRef Target;
  CVector3 SourcePoint{0, 0, 0};
  CVector3 EyePoint{0, 0, 0};
  CVector3 TargetPoint{0, 0, 0};
  sListNode<CCombatEffect> AttacksNode;
  sListNode<CCombatEffect> EffectsNode;
  float ClockSeconds = 0;
  float TimeShift = 0;
  std::vector<CEffectElement*> Elements;  // owned
  bool DestroySource = false;
  bool Running = false;
  bool Started = false;
  CGameTime SpecialStartTime;
  CGameTime SpecialEndTime;
  // A special effect nobody else keeps (a script's, the hover highlight): the Effects walk
  // deletes it once it no longer runs or its object is gone, and the manager's close deletes it.
  bool OwnedByEffectsList = false;

 private:
  // The running elements the effect draws whose box lies in the view, in list order, each box
  // shown and reported as the debug settings ask.
  template <class Visit>
  void ForEachVisibleElement(int flag, Visit visit);
};

// Sends the code to every effect of the Effects list whose source is the object.
void SendEventToObjectEffects(const CBaseObject* object, int32_t code);
