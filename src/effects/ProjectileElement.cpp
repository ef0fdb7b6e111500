#include "effects/ProjectileElement.h"

void CProjectileElement::Init(CCombatEffect* effect, int trajectory, float speed,
                              float parameterA, const CVector3& position,
                              const CVector3& direction) {
  Trajectory = trajectory;
  Speed = speed;
  ParameterA = parameterA;
  Position = position;
  // At rest it stands unturned where it was put; the flight turns it.
  matrix[3] = Vector(position.x, position.y, position.z, 1);
  Direction = direction;
  Attach(effect);
}
