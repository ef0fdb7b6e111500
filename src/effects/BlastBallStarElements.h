// Three kinds drawn in the effects' pass walk with their own GL calls: "astaroths-blast", a
// textured beam from between the attacker's hands towards the attack's target point with flat
// rings around it; "astaroths-ball", a jittering glowing sphere between the attacker's hands; and
// "knock-stars", a ring of textured stars circling the anchor in its X-Z plane (a stunned head).
#pragma once

#include "world/manager/EffectElement.h"

class CBaseCharacterObject;

class CAstarothsBlastElement : public CEffectElement {
 public:
  static constexpr int kRings = 40;
  static constexpr int kRingPoints = 18;
  // More ring segments than this would only spend the frame.
  static constexpr float kMaxSegments = 4096;

  void Init(CCombatEffect* effect, const char* parameters, CEffectCarrier* carrier);
  void Remove(CCombatEffect* effect) override;
  // Draws in pass 1.
  void DrawPass(int pass) override;

  // The beam's frame: rows X, Y, the direction d from the centre to the target, and (0, 0, 0, 1).
  static Matrix BeamFrame(const CVector3& centre, const CVector3& target);
  // The rings of the beam drawn for the attack value a and release value q: first .. last - 1.
  static void StripRange(float a, float q, int& first, int& last);
  // The attack (a) and release (q) values and the rings' fade at the time.
  void RampsAt(const CGameTime& now, float& a, float& q, float& fade) const;
  // Refills the ring table when its countdown has run out, after counting the frame time down.
  bool TickRingTable(float seconds);
  void FillRingTable();

  Matrix frame{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  float attack = 0.2f;
  float release = 0.2f;
  Vector centre{0, 0, 0, 1};
  float ringTable[kRings][kRingPoints][4] = {};
  float ringCountdown = 0;
  float ringPeriod = 0.01f;
  int blastTexture = 0;
  int ringTexture = -1;
  uint8_t notex = 0;
  float colour[4] = {0.8f, 0.8f, 1.0f, 0.15f};
  float flatTorDist = 30;
  Vector rotation{0, 0, 0, 1};
  Vector rotationAdd{0, 0, 0, 1};
  float srad1 = 0, srad2 = 2, erad1 = 2, erad2 = 8;
  float segs = 20;
  float repeat = 4;
  // Whether a source character gave the centre and the frame.
  bool placed = false;
};

class CAstarothsBallElement : public CEffectElement {
 public:
  static constexpr int kRows = 15;

  void Init(CCombatEffect* effect, const char* parameters, CEffectCarrier* carrier);
  // Draws in pass 1.
  void DrawPass(int pass) override;
  bool TickSphereTable(float seconds);
  void FillSphereTable();

  float sphereTable[kRows][kRows][3] = {};
  float spherePeriod = 0.01f;
  float sphereCountdown = 0;
  float colour[4] = {0.8f, 0.8f, 1.0f, 0.15f};
  Vector centre{0, 0, 0, 1};
  bool placed = false;
};

class CKnockStarsElement : public CEffectElement {
 public:
  void Init(CCombatEffect* effect, const char* parameters, CEffectCarrier* carrier);
  void Remove(CCombatEffect* effect) override;
  // Draws in pass 1.
  void DrawPass(int pass) override;
  // The stars drawn: 0 for a count below 1 or above 360, which gives no step.
  int StarCount() const;

  float colour[4] = {1, 1, 1, 0.5f};
  Vector scale{1, 1, 1, 1};
  Vector starOffset{0, 0, 0, 1};
  float starScale = 0.7f;
  float starEndScale = 0;
  float phase = 0;
  float rotation = 1500;
  int texture = 0;
  int32_t numOfStars = 14;
};

// The midpoint of the character's two hand mounts (all four components averaged).
Vector HandsMidpoint(CBaseCharacterObject& character);
