// Three kinds that act on the world more than they show: "grenade-airwave", an expanding, fading
// shock dome; "transformation", which turns and shakes the effect's source object; and
// "paralyze", which holds the effect's target character in the paralysed movement mode.
#pragma once

#include "world/manager/EffectElement.h"
#include "world/math/MathTypes.h"

class CGrenadeAirwaveElement : public CEffectElement {
 public:
  // The factory's entry: the dome starts at the carrier, else at the source character's weapon
  // point, else at the origin.
  void Init(CCombatEffect* effect, const char* parameters, CEffectCarrier* carrier);
  void Init(CCombatEffect* effect, const Vector& at, const char* parameters,
            CEffectCarrier* carrier);
  // Stores the place and the end radius, sets the start values and attaches.
  void SetUp(CCombatEffect* effect, const Vector& at, float startRadius, float endRadiusValue,
             CEffectCarrier* carrier);
  void UpdateState(CCombatEffect* effect, const CGameTime& now) override;
  void Remove(CCombatEffect* effect) override;
  // The textured dome, in pass 1.
  void DrawPass(int pass) override;
  static void Precache(const char* parameters);
  // The radius and alpha at the time; false (both 0) for a life of none or a time outside it.
  bool ShapeAt(const CGameTime& now, float& r, float& a) const;

  Vector position{0, 0, 0, 1};
  float radius = 0;
  float alpha = 0;
  float endRadius = 80;
  int texture = 0;
};

class CTransformationElement : public CEffectElement {
 public:
  void Init(CCombatEffect* effect, const char* parameters, CEffectCarrier* carrier);
  void UpdateState(CCombatEffect* effect, const CGameTime& now) override;
  // The source leaving ends the element.
  void OnObjectRemoved(const CBaseObject* object) override;
  // One angle component wrapped: a swing of the maximum's amplitude when there is one, else a
  // turn kept inside 360.
  static float WrapAngle(float angle, float maximum);
  // A y angle of 180 given as the same orientation with y near 0; every angle into [0, 360).
  static CVector3 BaseAngles(const CVector3& rotation);

  CVector3 rotationSpeed{0, 0, 0};
  CVector3 translationAmplitude{0, 0, 0};
  CVector3 translationSpeed{0, 0, 0};
  Vector basePosition{0, 0, 0, 1};
  CVector3 baseRotation{0, 0, 0};
  CVector3 rotationCentre{0, 0, 0};
  uint8_t rotateAboutCentre = 0;
  CVector3 translation{0, 0, 0};
  CVector3 maxRotation{0, 0, 0};
};

class CParalyzeElement : public CEffectElement {
 public:
  void Init(CCombatEffect* effect, const char* parameters, CEffectCarrier* carrier);
  void UpdateState(CCombatEffect* effect, const CGameTime& now) override;
  void OnObjectRemoved(const CBaseObject* object) override;
  // The target character lets go of the paralysis the element started.
  void Remove(CCombatEffect* effect) override;
};
