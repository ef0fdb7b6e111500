// The "billboard" effect kind: a billboard system of a template at the element's anchor, turned
// by fixed angles; and the "bullet-line" kind built on it, a stretched quad that flies from the
// weapon to the target point as a tracer.
#pragma once

#include <cstdint>

#include "visuals/BillboardSystem.h"
#include "world/manager/EffectElement.h"

class CBillboardElement : public CEffectElement {
 public:
  virtual void Init(CCombatEffect* effect, const char* parameters, CEffectCarrier* carrier);
  void UpdateState(CCombatEffect* effect, const CGameTime& now) override;
  // Rz · Ry · Rx, then the anchor; without a template nothing is queued.
  void Draw() override;

  // Loads the template of the last "name".
  static void Precache(const char* parameters);

  CBillboardSystem billboards;
  uint8_t ready = 0;
  Vector angles{0, 0, 0, 1};  // degrees
  Matrix drawMatrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

class CBulletLineElement : public CBillboardElement {
 public:
  bool ParseKindParameter(CEffectParameterText& text) override;
  void Init(CCombatEffect* effect, const char* parameters, CEffectCarrier* carrier) override;
  void Draw() override;

  // The back and front of the tracer at the flight fraction h (the back's share of the path);
  // false once the back has passed the end or when there is no path to fly.
  bool Ends(double h, Vector& back, Vector& front) const;
  // The back's share of the path at the time; above 1 once it has arrived.
  double FlightFraction(const CGameTime& now) const;

  float width = 1.0f;
  float length = 10000.0f;  // after Init: the share of the path
  float speed = 20.0f;
  Vector startPoint{0, 0, 0, 1};
  Vector endPoint{0, 0, 0, 1};
  CGameTime launchTime;
  CGameTime flightTime;
};
