#include "effects/ProjectileElement.h"

void CProjectileElement::Init(CCombatEffect* effect, int trajectory, float speed,
                              float parameterA, const CVector3& position,
                              const CVector3& direction) {
  Trajectory = trajectory;
  Speed = speed;
  ParameterA = parameterA;
  Position = position;
  Direction = direction;
  Attach(effect);
}
