// Two drawing kinds of visualisation primitives: the Lissajou, a chain of small camera-facing
// squares whose centres run along a Lissajous figure that moves with time, and the fantasy
// star, thin triangular spikes around the local origin. Both stop at what one batch of the
// effect pools holds, so no key can make a frame emit without end.
#pragma once

#include "visuals/Efx3dPrimitive.h"

class CEfx3dLissajou : public CEfx3dPrimitive {
 public:
  CEfx3dLissajou();
  const char* GetParameterName(int index) const override;
  CEfx3dParameter* GetParameter(int index) override;
  void Transfer(CChunkFile& file) override;
  void Draw(const Matrix& parent, bool draw) override;

  // The centre of square k at the local time in seconds.
  Vector Centre(int k, float seconds) const;
  // The colour of square k of n: Begin color, running to End color at the middle while that is
  // enabled; the alpha times Alpha Intensity.
  void SquareColor(int k, int n, float out[4]) const;
  // The squares drawn: "Number of primitives", at most what one batch holds.
  int SquareCount() const;

  CEfx3dIntParameter NumberOfPrimitives;
  CEfx3dFloatParameter Radius[3];  // x, y, z
  CEfx3dFloatParameter Step[3];    // degrees between neighbouring squares
  CEfx3dFloatParameter Slide[3];   // degrees per second
  CEfx3dFloatParameter Offset[3];  // degrees
  CEfx3dFloatParameter PrimitiveSize;
  CEfx3dBlendFunctionParameter BlendFunc;
  CEfx3dColorParameter BeginColor;
  CEfx3dColorParameter EndColor;  // optional
  CEfx3dTextureParameter Texture;
  CEfx3dFlagParameter AlphaTest;
  CEfx3dFloatParameter AlphaIntensity;  // clamped to 0..1
};

// The star: its own Additive color (the base's parameter, listed and saved in the star's own
// order with a default of its own).
class CEfx3dFantasyStar : public CEfx3dPrimitive {
 public:
  CEfx3dFantasyStar();
  const char* GetParameterName(int index) const override;
  CEfx3dParameter* GetParameter(int index) override;
  void Transfer(CChunkFile& file) override;
  void Draw(const Matrix& parent, bool draw) override;

  // The triangles the spike loop makes: none for a count or a distance of 0 or below, at most
  // what one batch holds.
  int SpikeCount() const;

  CEfx3dBlendFunctionParameter BlendFunc;
  CEfx3dColorParameter Color;
  CEfx3dTextureParameter Texture;
  CEfx3dFloatParameter AlphaIntensity;
  CEfx3dFloatParameter NumberOfSpikes;
  CEfx3dFloatParameter Radius;
  CEfx3dFloatParameter SpikeSize;
  CEfx3dFloatParameter SpikeDistance;
};
