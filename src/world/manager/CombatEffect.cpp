#include "world/manager/CombatEffect.h"

#include "world/manager/ObjectManager.h"

CCombatEffect::~CCombatEffect() {
  if (CObjectManager* manager = gObjectManager) {
    manager->RemoveObjectFromAttacksList(this);
    manager->RemoveObjectFromEffectsList(this);
    manager->ForgetEffect(this);
  }
}

void CCombatEffect::ForgetObject(const CBaseObject* object) {
  if (Source == object) Source = nullptr;
  if (Target == object) Target = nullptr;
}

void SendEventToObjectEffects(const CBaseObject* object, int32_t code) {
  CObjectManager* manager = gObjectManager;
  if (!manager || !object) return;
  for (CCombatEffect* effect = manager->Effects.first; effect;) {
    CCombatEffect* next = effect->EffectsNode.next;
    if (effect->Source == object) effect->ReceiveEvent(code);
    effect = next;
  }
}
