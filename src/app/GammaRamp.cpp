/*
 * Swaps the display's gamma ramp for one computed from the game's setting and can put the old one
 * back. Save must run before Apply, because Restore writes back whatever Ramp holds.
 */
#include "app/GammaRamp.h"

#include <cmath>

#include "app/Game.h"
#include "core/Console.h"
#include "platform/Platform.h"
#include "properties/GameFeel.h"

CGammaRamp gGammaRamp;

void BuildGammaRamp(float gamma, uint16_t ramp[3][256]) {
  for (int i = 0; i < 256; i++) {
    // Adding 0.5 rounds to nearest: at gamma 1, entry 127 gives 0.5 * 65535 + 0.5 = 32768. Entry
    // 255 reaches 65535.5 and is clamped below.
    double v = std::pow((i + 1) / 256.0, double(gamma)) * 65535.0 + 0.5;
    if (!(v > 0)) v = 0;  // also catches NaN from a nonsensical gamma
    if (v > 65535) v = 65535;
    ramp[0][i] = ramp[1][i] = ramp[2][i] = uint16_t(v);
  }
}

void CGammaRamp::Save() {
  if (!Sys_GetDeviceGammaRamp(gGame.DeviceContext, &Ramp[0][0]))
    CConsole::print(1, "GetDeviceGammaRamp failed.");
}

void CGammaRamp::Apply() {
  uint16_t ramp[3][256];
  BuildGammaRamp(gGameFeel ? gGameFeel->Gamma_correction : 1.0f, ramp);
  if (Sys_SetDeviceGammaRamp(gGame.DeviceContext, &ramp[0][0]))
    Changed = true;
  else
    CConsole::print(1, "SetDeviceGammaRamp failed.");
}

void CGammaRamp::Restore() {
  // Without a successful Apply there is nothing to undo; a failed restore keeps Changed set, so a
  // later call tries again.
  if (!Changed) return;
  if (Sys_SetDeviceGammaRamp(gGame.DeviceContext, &Ramp[0][0]))
    Changed = false;
  else
    CConsole::print(1, "SetDeviceGammaRamp failed.");
}

float getGamma() { return gGameFeel ? gGameFeel->Gamma_correction : 1.0f; }

void setGamma(float gamma) {
  if (gGameFeel) gGameFeel->Gamma_correction = gamma;
  gGammaRamp.Apply();
}
