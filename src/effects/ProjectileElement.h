// The element an attack's shot flies as, and the anchor a special effect or a hit sets its items
// on: the elements it carries follow it. So far the anchor at rest (the "Static" trajectory):
// where it stands and which way it points; the flight comes with the projectiles.
#pragma once

#include "world/manager/EffectElement.h"
#include "world/math/MathTypes.h"

class CProjectileElement : public CEffectCarrier {
 public:
  // Attaches to the effect at the position with the direction.
  void Init(CCombatEffect* effect, int trajectory, float speed, float parameterA,
            const CVector3& position, const CVector3& direction);

  bool IsProjectile() const override { return true; }
  // It is the carrier, not a thing the effect draws.
  bool IsDrawnByEffect() const override { return false; }

  int Trajectory = 0;
  float Speed = 0;
  float ParameterA = 0;
  CVector3 Direction{0, 0, 0};
};
