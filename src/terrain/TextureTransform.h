// Texture transforms: each multiplies the current texture matrix by one elementary transform
// computed from the time, then hands the time to the next transform of its chain (the stage that
// holds the chain walks it). Transform parameters are value functions of time, owned by the
// transform. So far the translate, rotate and scale kinds that material shaders build.
#pragma once

#include "render/RenderShader.h"
#include "render/WaveFunction.h"

class CTextureTranslation : public CTextureTransform {
 public:
  CTextureTranslation(CTextureValueFunction* u, CTextureValueFunction* v) : U(u), V(v) {}
  ~CTextureTranslation() override;
  CTextureTranslation(const CTextureTranslation&) = delete;
  CTextureTranslation& operator=(const CTextureTranslation&) = delete;
  // Wrapped into (-1, 1), so a drift that runs for hours keeps its precision.
  void Apply(float time) override;
  CTextureValueFunction* U;
  CTextureValueFunction* V;
};

class CTextureScale : public CTextureTransform {
 public:
  CTextureScale(CTextureValueFunction* u, CTextureValueFunction* v) : U(u), V(v) {}
  ~CTextureScale() override;
  CTextureScale(const CTextureScale&) = delete;
  CTextureScale& operator=(const CTextureScale&) = delete;
  void Apply(float time) override;
  CTextureValueFunction* U;
  CTextureValueFunction* V;
};

// A rotation in degrees about the texture's centre (0.5, 0.5).
class CTextureRotation : public CTextureTransform {
 public:
  explicit CTextureRotation(CTextureValueFunction* angle) : Angle(angle) {}
  ~CTextureRotation() override;
  CTextureRotation(const CTextureRotation&) = delete;
  CTextureRotation& operator=(const CTextureRotation&) = delete;
  void Apply(float time) override;
  // The column-major matrix of the rotation at a time.
  void GetMatrix(float time, float out[16]);
  CTextureValueFunction* Angle;
};
