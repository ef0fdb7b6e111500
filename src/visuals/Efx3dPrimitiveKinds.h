// The fourteen kinds of visualisation primitive, by type number. So far each holds the common
// parameters it lists, in its file order, and draws nothing.
#pragma once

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

// A points along a Lissajou curve.
class CEfx3dLissajou : public CEfx3dPrimitive {
 public:
  const char* GetParameterName(int index) const override;
  CEfx3dParameter* GetParameter(int index) override;
  void Transfer(CChunkFile& file) override;
};

// A particle system.
class CEfx3dParticle : public CEfx3dPrimitive {
 public:
  const char* GetParameterName(int index) const override;
  CEfx3dParameter* GetParameter(int index) override;
  void Transfer(CChunkFile& file) override;
};

// A mesh template shown.
class CEfx3dMeshObject : public CEfx3dPrimitive {
 public:
  const char* GetParameterName(int index) const override;
  CEfx3dParameter* GetParameter(int index) override;
  void Transfer(CChunkFile& file) override;
};

// A positioned sound.
class CEfx3dSound : public CEfx3dPrimitive {
 public:
  const char* GetParameterName(int index) const override;
  CEfx3dParameter* GetParameter(int index) override;
  void Transfer(CChunkFile& file) override;
};

// A tessellated torus.
class CEfx3dTorus : public CEfx3dPrimitive {
 public:
  const char* GetParameterName(int index) const override;
  CEfx3dParameter* GetParameter(int index) override;
  void Transfer(CChunkFile& file) override;
};

// A dynamic point light.
class CEfx3dLight : public CEfx3dPrimitive {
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

// A script event.
class CEfx3dGenerateEvent : public CEfx3dPrimitive {
 public:
  const char* GetParameterName(int index) const override;
  CEfx3dParameter* GetParameter(int index) override;
  void Transfer(CChunkFile& file) override;
};

// A star of spikes.
class CEfx3dFantasyStar : public CEfx3dPrimitive {
 public:
  const char* GetParameterName(int index) const override;
  CEfx3dParameter* GetParameter(int index) override;
  void Transfer(CChunkFile& file) override;
};

// A dynamic spot light.
class CEfx3dSpotLight : public CEfx3dPrimitive {
 public:
  const char* GetParameterName(int index) const override;
  CEfx3dParameter* GetParameter(int index) override;
  void Transfer(CChunkFile& file) override;
};
