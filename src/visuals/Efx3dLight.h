// The light kinds of visualisation primitives: a point light and a spot light, each holding a
// dynamic light of the renderer at the primitive's place with its keyframed colour and falloff.
// Only a played copy (one with an owner element) files its light in the light grid: the
// library's patterns are played once for their bounds, at the origin, and would otherwise stay
// lit there for the rest of the game.
#pragma once

#include "render/DynamicLight.h"
#include "visuals/Efx3dPrimitive.h"

// What the two kinds share: the owned light, its on switch, colour, falloffs and gizmo switch.
class CEfx3dLightBase : public CEfx3dPrimitive {
 public:
  // Neither kind draws anything but its gizmo, and the world box keeps its first cube.
  void Draw(const Matrix& parent, bool draw) override;

  CEfx3dColorParameter Color;
  CEfx3dFlagParameter TurnedOn;
  CEfx3dFloatParameter StartFalloff;
  CEfx3dFloatParameter EndFalloff;
  CEfx3dFlagParameter DrawLight;
  CDynamicLight light;

 protected:
  CEfx3dLightBase(float startFalloff, float endFalloff);
  // The five parameters both kinds list first (indices 0 to 4); null for any other index.
  CEfx3dParameter* GetLightParameter(int index);
  // Both kinds' file order, ending in the two keys of the kind's own.
  void TransferLight(CChunkFile& file, const sEfx3dKeyed& first, const sEfx3dKeyed& second);
  // The range and the colour terms from the parameters, with the alpha given.
  void SetRangeAndColor(float alpha);
  // Into the grid cells of the light's place and range, for a played copy only.
  void FileInGrid();
  virtual void DrawGizmo(const Matrix& world, float inner, float outer) const = 0;
};

// A point light: its colour's alpha counts as 1.0, and it has a specular colour.
class CEfx3dLight : public CEfx3dLightBase {
 public:
  CEfx3dLight();
  const char* GetParameterName(int index) const override;
  CEfx3dParameter* GetParameter(int index) override;
  void Transfer(CChunkFile& file) override;
  // While "Turned On" is on; off keeps the last frame's light.
  void Update(const Matrix& parent) override;

  CEfx3dFlagParameter SpecularModel;
  CEfx3dColorParameter SpecularColor;

 protected:
  void DrawGizmo(const Matrix& world, float inner, float outer) const override;
};

// A spot light shining along the primitive's local z axis.
class CEfx3dSpotLight : public CEfx3dLightBase {
 public:
  CEfx3dSpotLight();
  const char* GetParameterName(int index) const override;
  CEfx3dParameter* GetParameter(int index) override;
  void Transfer(CChunkFile& file) override;
  void Update(const Matrix& parent) override;

  CEfx3dFloatParameter SpreadAngle;  // degrees
  CEfx3dFloatParameter SpotExponent;

 protected:
  void DrawGizmo(const Matrix& world, float inner, float outer) const override;
};
