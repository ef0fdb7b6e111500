// The element an attack's shot flies as, and the anchor a special effect or a hit sets its items
// on: the elements it carries follow it. It flies by its trajectory, tests each step's segment
// for a hit and, at the impact, stops its elements, starts the impact and hit items, resolves the
// attack when the weapon detonates on contact, and comes to rest where it struck.
#pragma once

#include "world/manager/EffectElement.h"
#include "world/math/MathTypes.h"

class CBaseCharacterObject;

class CProjectileElement : public CEffectCarrier {
 public:
  // The trajectories: the "Ammo_trajectory" values, and the debris that flesh kinds throw.
  enum : int32_t {
    TRAJECTORY_NONE = 0,
    TRAJECTORY_STATIC = 1,
    TRAJECTORY_LINEAR = 2,
    TRAJECTORY_HEAT_SEEK = 3,
    TRAJECTORY_THROWED = 4,
    TRAJECTORY_DEBRIS = 5
  };

  // Sets the flight up from the position along the unit direction and attaches to the effect
  // (the caller has timed it already).
  void Init(CCombatEffect* effect, int trajectory, float speed, float parameterA,
            const CVector3& position, const CVector3& direction);
  // Flies one step and tests it for a hit; ends once it carries nothing.
  void UpdateState(CCombatEffect* effect, const CGameTime& now) override;
  // Nothing from outside stops a projectile: it ends with what it carries.
  void StopAt(const CGameTime&) override {}
  bool IsProjectile() const override { return true; }
  // Sets the projectile down at the point without a flight between (no path is tested).
  void MoveTo(const CVector3& point);
  // It is the carrier, not a thing the effect draws.
  bool IsDrawnByEffect() const override { return false; }
  // The impact test of the segment; on a hit the projectile rests at the point (also given in
  // hitPoint) and true. With resolve the attack is resolved there whatever its trigger.
  virtual bool TestPath(const CVector3& previous, const CVector3& current, CVector3& hitPoint,
                        bool resolve);

  // The frame of a flight along the forward vector at the position: rows right, up and forward
  // (up points down for a level flight), then the position.
  static Matrix FlightFrame(const CVector3& forward, const CVector3& position);
  // The rotation of the angles in degrees about x, then y, then z, at the position.
  static Matrix LaunchRotationMatrix(const CVector3& degrees, const CVector3& position);

  uint8_t collisionOn = 0;
  // The anchor a special effect sets its items on: it is kept at the effect's object. Whatever
  // else flies in the effect (a meat chunk's debris) keeps to its own flight.
  uint8_t followsSource = 0;
  CVector3 previousPosition{0, 0, 0};
  // The current position is the carrier's Position, which the elements follow.
  CVector3 launchRotation{0, 0, 0};
  CVector3 travelled{0, 0, 0};
  // Linear and Heat-Seek: the unit flight direction; Debris and Throwed: the velocity.
  CVector3 flightVector{0, 0, 0};
  uint8_t seekingArmed = 0;
  float speed = 0;
  float gravityScale = 0;
  Vector surfaceData{0, 0, 0, 0};
  float parameterA = 0;
  CVector3 startPosition{0, 0, 0};
  CVector3 targetPoint{0, 0, 0};
  float bulletLength = 0;
  float launchSpeed = 0;
  uint8_t impactDone = 0;
  int32_t trajectory = TRAJECTORY_NONE;
  CVector3 launchVelocity{0, 0, 0};
  CVector3 launchPosition{0, 0, 0};

 private:
  void SetUpThrow();
  // Heat-Seek: the flight turns towards the nearest living character in range.
  void Seek();
  // The impact's items and resolution, once per attack.
  void Impact(CCombatEffect* effect, int material, bool metCharacter,
              CBaseCharacterObject* hitCharacter, bool resolve);
};
