// The "evil-one-attack-2-banan-w-rekach" kind: a thrown attack of a character. A mesh (the
// banana) is held stretched between the attacker's hands under four electric arcs (from the
// ground and from the two effect mounts to the hands) and two glowing lights; released, it flies
// towards the effect's target point trailing a streak and resolves the attack where it strikes.
//
// The arcs, lights, streak and sound are elements of the owner effect like any other: the effect
// may remove them first (StopAllElements), and then this element forgets them.
#pragma once

#include "effects/MeshElement.h"
#include "world/manager/EffectParameters.h"

class CElectricityElement;
class CLightElement;
class CSoundElement;
class CSwordLineElement;

class CEvilOneAttackElement : public CMeshElement {
 public:
  static constexpr int kArcs = 4;
  static constexpr float kGroundReach = 30.0f;
  static constexpr float kFullScale = 3.0f;

  void UpdateState(CCombatEffect* effect, const CGameTime& now) override;
  void Remove(CCombatEffect* effect) override;
  void ReleaseAt(const CGameTime& time) override { released = 1; }
  void OnElementRemoved(const CEffectElement* element) override;
  void Init(CCombatEffect* effect, const char* parameters, CEffectCarrier* carrier) override;
  static void Precache(const char* parameters);

  // The fade-in's alpha at t seconds, before the jitter.
  static float FadeIn(float t);
  // The banana's stretch from its x extent: 1 for an extent of 0.
  static float Stretch(float handDistance, float extent);
  // The flight's stretch at s seconds after the release from the scale held then.
  static float FlightScale(float sinceRelease, float releaseScale);

  CCombatEffect* ownerEffect = nullptr;
  CElectricityElement* arcs[kArcs] = {};
  CLightElement* bananaLight = nullptr;
  CLightElement* arcLight = nullptr;
  CSwordLineElement* streak = nullptr;
  CSoundElement* sound = nullptr;
  Vector groundPoints[2] = {{0, 0, 0, 1}, {0, 0, 0, 1}};
  Vector leftHand{0, 0, 0, 1};
  Vector rightHand{0, 0, 0, 1};
  int phaseState = 1;  // 1 held, 2 flying
  uint8_t released = 0;
  uint8_t releaseHandled = 0;
  Vector flightDirection{0, 0, 0, 0};
  float releaseTime = 0;
  float releaseScale = 1;
  Vector flightStart{0, 0, 0, 1};
  float handDistance = 0;
  Vector handVector{1, 0, 0, 0};
  Vector bananaPosition{0, 0, 0, 1};
  Vector arcLightColor{0, 0, 1, 1};
  float arcLightRandomizer = 0.1f;
  float streakLife = 0.2f;
  Vector streakColor{0.5f, 0.5f, 1, 1};
  char streakTexture[CEffectParameterText::kTokenSize] = "sword_line.tga";
  float ghostLife = 1.0f;
  char ghostMesh[CEffectParameterText::kTokenSize] = {};
  Vector ghostColor{1, 1, 1, 0.5f};
  float ghostMoveSpeed = 5.0f;
  char soundFile[CEffectParameterText::kTokenSize] = {};
  // The frame the banana is drawn in this frame (before its own matrix).
  Vector sideAxis{0, 0, 1, 0};

 private:
  bool SourceIsCharacter() const;
  void Throw(const CGameTime& now);
  void Fly(const CGameTime& now);
};
