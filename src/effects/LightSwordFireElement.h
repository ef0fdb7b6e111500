// "light-sword-fire": a swarm of small glowing flares around the blade of the player's weapon
// while the weapon in hand is of category 2. Each flare lives a short time, is reborn at a random
// point along the blade, brightens in and fades out, and is hidden where the blade itself covers
// it (a stencil mask of the weapon).
#pragma once

#include "world/manager/EffectElement.h"

class CBaseCharacterObject;
class CMeshObject;

class CLightSwordFireElement : public CEffectElement {
 public:
  static constexpr int kFlares = 256;
  // The weapon category that burns.
  static constexpr int kBurningCategory = 2;

  struct sFlare {
    Vector position{0, 0, 0, 1};
    float remaining = 0;
  };

  void Init(CCombatEffect* effect, const char* parameters, CEffectCarrier* carrier);
  void Remove(CCombatEffect* effect) override;
  // Draws in pass 2.
  void DrawPass(int pass) override;

  // The player when the weapon in his hand is of the burning category, with that weapon; none
  // otherwise.
  static CBaseCharacterObject* BurningHolder(CMeshObject** weapon);
  // The colour of a flare with p seconds left of its life T: ramped in from the attack colour
  // over its first 0.3 T and out to the release colour over its last 0.3 T.
  void FlareColour(float p, float T, float out[4]) const;
  // Ages the flares by the seconds; those run out are reborn along the blade from `base` down
  // the third axis of the mount for its length.
  void AgeFlares(float seconds, const Matrix& mount, float length);

  float flareLife = 0.3f;
  float colour[4] = {1, 1, 1, 1};
  float releaseColour[4] = {1, 1, 1, 1};
  float attackColour[4] = {1, 1, 1, 1};
  sFlare flares[kFlares];
  int texture = -1;
};
