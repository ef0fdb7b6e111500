// The combat effects on the world's effect records (world/manager/CombatEffect.h): the attack's
// state step and phases, its pending destruction of its source, and the special effect that runs
// on one object.
#pragma once

#include "core/GlobalTimer.h"
#include "world/manager/CombatEffect.h"

class CBaseObject;
class CEffectCarrier;
class CEffectElement;
struct sEffectSelector;
struct sPreciseHitWrp;

// The centre of the object's own box in the world (the scene root's box is in the world already):
// where attacks aim from and effects start on an object.
CVector3 WorldBoxCentre(const CBaseObject& object);

// The attack's state step (CCombatEffect::Update): created, waiting for release, released (it
// fires), ended (deleted once its last element has gone).
void UpdateAttack(CCombatEffect& attack, const CGameTime& now);
// Phase event n for the attack's elements and the phase's items of its weapon's strings.
void StartAttackPhase(CCombatEffect& attack, int n);
// The phase's items of the attack's weapon strings, the module's first; the weapon's follow when
// there is no module or its string lets the common one follow. With projectile values the items
// fly on the template's trajectory; with a carrier they ride on it; the selector picks hit items.
void StartWeaponEffects(CCombatEffect& attack, int phase, bool withProjectile,
                        CEffectCarrier* carrier, const sEffectSelector& selector);
// The source asked to be destroyed by the attack's effect string: a character leaves its death
// items; the source is deleted and every record lets go of it.
void DestroyAttackSource(CCombatEffect& attack);

// An object-bound combat effect: started on an object with a name or an effect string, it runs
// on the object manager's Effects list while it has elements.
class CSpecialEffect : public CCombatEffect {
 public:
  // The common effects of StartCommon's index.
  enum : int { ITEM_FLOATER = 0, ITEM_TAKEN = 1, ITEM_DROP = 2, APPEAR_CHARACTER = 3 };
  static constexpr int kCommonEffects = 4;
  // 2^31 seconds: an effect that runs until it is stopped.
  static constexpr double kEndless = 2147483648.0;

  // The items that keep it let go of it; the base leaves the Effects list.
  ~CSpecialEffect() override;

  // Binds the effect to the object and starts the name's items, or the items of the effect
  // string from a "#" on; the precise hit, when given, is copied. Joins the Effects list.
  virtual bool Start(CBaseObject* object, const char* name, double duration, float timeShift,
                     const sPreciseHitWrp* preciseHit);
  // Start with the common effect of the index; false outside the table.
  virtual bool StartCommon(CBaseObject* object, int index, double duration, float timeShift);
  // The elements end by their own timing.
  virtual void Stop();
  // The elements go at once.
  virtual void Clear();
  // Follows the object and updates the elements; stops running when none remains.
  void Update(const CGameTime& now) override;

  // "Item-floater", "Item-taken", "Item-drop", "Appear-character"; null outside the table.
  static const char* GetCommonName(int index);
};
