// The effect kinds that only hand their settings to the camera: "quake" shakes the game camera
// for a while, "shock-camera" starts the game control's back shock. Both draw nothing.
//
// The camera's quake record and the game control live above the effects, so the application
// installs the two hand-overs here; without them (tests, tools) the kinds hand nothing over.
#pragma once

#include "core/GlobalTimer.h"
#include "world/manager/EffectElement.h"

struct sCameraQuake {
  CGameTime start;
  CGameTime end;
  float amplitudeX = 0;
  float amplitudeY = 0;
  float frequencyX = 0;
  float frequencyY = 0;
};

struct sCameraShakeHooks {
  // Fills the one quake record (a running quake is replaced) and raises the camera's quake flag.
  void (*StartQuake)(const sCameraQuake& quake) = nullptr;
  // The game control's back shock: from the start for the life in seconds with that strength.
  void (*StartBackShock)(const CGameTime& start, float life, float amplitude, float split) =
      nullptr;
};
extern sCameraShakeHooks gCameraShakeHooks;

class CQuakeElement : public CEffectElement {
 public:
  void Init(CCombatEffect* effect, const char* parameters, CEffectCarrier* carrierElement);

  float amplitudeX = 0.02f;
  float amplitudeY = 0;
  float frequencyX = 1.0f;
  float frequencyY = 1.0f;
};

class CShockCameraElement : public CEffectElement {
 public:
  // Finished at once: the shock lives on in the game control.
  void Init(CCombatEffect* effect, const char* parameters, CEffectCarrier* carrierElement);
};
