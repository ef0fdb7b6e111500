#include "effects/AttackResolution.h"

CCombatEffect* CreateAttack(CBaseObject*, CBaseObject*, CWeaponObject*, int) { return nullptr; }

void Fire(CCombatEffect&) {}

void DetonateImmediately(CCombatEffect&) {}

void ResolveAttack(CCombatEffect&, bool, const CVector3&, CBaseCharacterObject*) {}

void ApplyHit(CCombatEffect&, CBaseCharacterObject*, bool, float) {}
