// The fourteen kinds of visualisation primitive, by type number. Each holds the parameters it
// lists, in its file order; the shapes and the quads have their own files.
#pragma once

#include "visuals/Efx3dLight.h"
#include "visuals/Efx3dLissajou.h"
#include "visuals/Efx3dParticle.h"
#include "visuals/Efx3dPrimitive.h"
#include "visuals/Efx3dQuadPrimitives.h"
#include "visuals/Efx3dShapePrimitives.h"

// A positioned sound: the named wave plays at the primitive's place, on the playing element's
// sound stub, each time "Play sound" fires.
class CEfx3dSound : public CEfx3dPrimitive {
 public:
  CEfx3dSound();
  const char* GetParameterName(int index) const override;
  CEfx3dParameter* GetParameter(int index) override;
  void Transfer(CChunkFile& file) override;
  // Plays while drawing is on; the bounds pass (draw off) leaves the trigger set.
  void Draw(const Matrix& parent, bool draw) override;
  void Precache() override;

  CEfx3dSoundParameter Name;
  CEfx3dEventParameter PlaySound;
  CEfx3dFloatParameter SoundRange;
  CEfx3dFloatParameter SoundSmallRange;
};

// A script event: each time "Generate event" fires, the named event goes to the object the
// playing effect comes from. It has no place, so it lists no position, rotation or scale.
class CEfx3dGenerateEvent : public CEfx3dPrimitive {
 public:
  const char* GetParameterName(int index) const override;
  CEfx3dParameter* GetParameter(int index) override;
  void Transfer(CChunkFile& file) override;
  void Update(const Matrix& parent) override;

  CEfx3dStringParameter EventName;
  CEfx3dEventParameter GenerateEvent;
};

