/*
 * Turns the parameter text of two camera effects into settings and passes them through the
 * function pointers in gCameraShakeHooks. Both Init methods attach the element first, read the
 * text until it runs out, set endTime, then call their hook if one is installed. The values go
 * over once, in Init, so changing the element's fields later does not reach the camera through
 * this code.
 */
#include "effects/CameraShakeElements.h"

#include "world/manager/EffectParameters.h"

sCameraShakeHooks gCameraShakeHooks;

namespace {

// Converts seconds to timer ticks, dropping any fraction: at 1000 ticks a second, 1.2345 s becomes
// 1234.
CGameTime Ticks(double seconds) {
  return CGameTime(int64_t(seconds * CGlobalTimer::GetFrequency()));
}

}  // namespace

void CQuakeElement::Init(CCombatEffect* effect, const char* parameters,
                         CEffectCarrier* carrierElement) {
  Attach(effect, carrierElement);
  float life = 2.0f;
  CEffectParameterText text(parameters ? parameters : "");
  while (text.Next()) {
    if (ParseBaseParameter(text)) continue;
    if (ParseEffectFloat(text, "life", life) || ParseEffectFloat(text, "xamplitude", amplitudeX) ||
        ParseEffectFloat(text, "yamplitude", amplitudeY) ||
        ParseEffectFloat(text, "xfreq", frequencyX))
      continue;
    ParseEffectFloat(text, "yfreq", frequencyY);
  }
  // Computed after the loop so that a "life" anywhere in the text counts; without one the quake
  // lasts 2 seconds.
  endTime = startTime + Ticks(life);
  if (gCameraShakeHooks.StartQuake) {
    sCameraQuake quake;
    quake.start = startTime;
    quake.end = endTime;
    quake.amplitudeX = amplitudeX;
    quake.amplitudeY = amplitudeY;
    quake.frequencyX = frequencyX;
    quake.frequencyY = frequencyY;
    gCameraShakeHooks.StartQuake(quake);
  }
  CBoundingBox bounds;
  GetWorldBounds(bounds);
}

void CShockCameraElement::Init(CCombatEffect* effect, const char* parameters,
                               CEffectCarrier* carrierElement) {
  Attach(effect, carrierElement);
  float life = 1.0f;
  float amplitude = 10.0f;
  float split = 0;
  CEffectParameterText text(parameters ? parameters : "");
  while (text.Next()) {
    if (ParseBaseParameter(text)) continue;
    if (ParseEffectFloat(text, "life", life) || ParseEffectFloat(text, "amplitude", amplitude))
      continue;
    ParseEffectFloat(text, "split", split);
  }
  // The life goes to the hook only, so the element itself has no duration.
  endTime = startTime;
  if (gCameraShakeHooks.StartBackShock)
    gCameraShakeHooks.StartBackShock(startTime, life, amplitude, split);
  CBoundingBox bounds;
  GetWorldBounds(bounds);
}
