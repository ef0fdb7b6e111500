#include "characters/DamageModifier.h"

#include "characters/BaseCharacterObject.h"

void CDamageModifier::OnObjectReplaced(CBaseObject* old, CBaseObject* replacement) {
  if (static_cast<CBaseObject*>(Owner) == old)
    Owner = dynamic_cast<CBaseCharacterObject*>(replacement);
  CCombatEffect::OnObjectReplaced(old, replacement);
}
