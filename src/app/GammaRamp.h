// The display's gamma ramp: saved at start-up, replaced by the game's, restored at the end.
#pragma once

#include <cstdint>

class CGammaRamp {
 public:
  void Save();
  void Apply();
  void Restore();

  uint16_t Ramp[3][256] = {};  // red, green, blue as found at start-up
  bool Changed = false;
};

extern CGammaRamp gGammaRamp;

// The game's ramp for a gamma value: ((i + 1) / 256) ^ gamma, scaled to 0..65535.
void BuildGammaRamp(float gamma, uint16_t ramp[3][256]);

// The scripts' gamma: the Game section's Gamma_correction, and a new value stored there and
// applied to the display at once.
float getGamma();
void setGamma(float gamma);
