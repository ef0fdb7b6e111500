#include "effects/CombatEffect.h"

#include "world/manager/EffectHooks.h"
#include "world/manager/ObjectManager.h"

CCombatEffect* CreateAttack(CBaseObject*, CBaseObject*, CWeaponObject*, int) { return nullptr; }

void CSpecialEffect::Start(CBaseObject* object, const char* effect, double duration, int number,
                           bool preciseHit) {
  Source = object;
  Target = object;
  Effect = effect ? effect : "";
  Duration = duration;
  Number = number;
  PreciseHit = preciseHit;
  Running = 1;
  if (gObjectManager) gObjectManager->AddObjectToEffectsList(this);
}

namespace {

CCombatEffect* StartSpecialEffect(CBaseObject* object, const char* effect, double seconds,
                                  int number, bool preciseHit, const CGameTime& time) {
  auto* record = new CSpecialEffect(time);
  record->Start(object, effect, seconds, number, preciseHit);
  return record;
}

const bool kHooksInstalled = [] {
  gEffectHooks.StartSpecialEffect = &StartSpecialEffect;
  gEffectHooks.CreateAttack = &CreateAttack;
  return true;
}();

}  // namespace
