// The fourteen kinds of visualisation primitive, by type number. Each holds the parameters it
// lists, in its file order; the sound and the event act on their triggers, the others so far
// hold their common parameters and draw nothing.
#pragma once

#include "visuals/Efx3dLight.h"
#include "visuals/Efx3dLissajou.h"
#include "visuals/Efx3dParticle.h"
#include "visuals/Efx3dPrimitive.h"

// A tessellated cylinder.
class CEfx3dCylinder : public CEfx3dPrimitive {
 public:
  const char* GetParameterName(int index) const override;
  CEfx3dParameter* GetParameter(int index) override;
  void Transfer(CChunkFile& file) override;
};

// A tessellated sphere.
class CEfx3dSphere : public CEfx3dPrimitive {
 public:
  const char* GetParameterName(int index) const override;
  CEfx3dParameter* GetParameter(int index) override;
  void Transfer(CChunkFile& file) override;
};

// A camera-facing or fixed quad.
class CEfx3dRectangle : public CEfx3dPrimitive {
 public:
  const char* GetParameterName(int index) const override;
  CEfx3dParameter* GetParameter(int index) override;
  void Transfer(CChunkFile& file) override;
};

// A flat ring.
class CEfx3dFlatTorus : public CEfx3dPrimitive {
 public:
  const char* GetParameterName(int index) const override;
  CEfx3dParameter* GetParameter(int index) override;
  void Transfer(CChunkFile& file) override;
};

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

// A tessellated torus.
class CEfx3dTorus : public CEfx3dPrimitive {
 public:
  const char* GetParameterName(int index) const override;
  CEfx3dParameter* GetParameter(int index) override;
  void Transfer(CChunkFile& file) override;
};

// A quad with a plasma texture.
class CEfx3dPlasma : public CEfx3dPrimitive {
 public:
  const char* GetParameterName(int index) const override;
  CEfx3dParameter* GetParameter(int index) override;
  void Transfer(CChunkFile& file) override;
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

