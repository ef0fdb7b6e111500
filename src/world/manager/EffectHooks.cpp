#include "world/manager/EffectHooks.h"

sEffectHooks gEffectHooks;

void sNamedEffectPlayerDeleter::operator()(CNamedEffectPlayer* player) const {
  if (player && gEffectHooks.DeleteNamedEffectPlayer) gEffectHooks.DeleteNamedEffectPlayer(player);
}
