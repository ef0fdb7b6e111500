/*
 * Forwards the making, starting and precaching of "efx3dvis" elements to the pointers in
 * gEfx3dVisKind, each tested separately, so an unset one does nothing.
 */
#include "effects/EffectKinds.h"

sEfx3dVisKind gEfx3dVisKind;

CEffectElement* MakeEfx3dVisElement() {
  return gEfx3dVisKind.Make ? gEfx3dVisKind.Make() : nullptr;
}

void StartEfx3dVisElement(CEffectElement* element, CCombatEffect* effect, const char* parameters,
                          CEffectCarrier* carrier) {
  if (gEfx3dVisKind.Init) gEfx3dVisKind.Init(element, effect, parameters, carrier);
}

void PrecacheEfx3dVisElement(const char* parameters) {
  if (gEfx3dVisKind.Preload) gEfx3dVisKind.Preload(parameters);
}
