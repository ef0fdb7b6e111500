// Texture transforms: each multiplies the current texture matrix by one elementary transform
// computed from the time, then hands the time to the next transform of its chain. Transform parameters are value functions of time, owned by the
// transform. Water textures drift and scale, the clouds' shadow scrolls, scene and billboard
// textures move, turn or play as flipbooks.
#pragma once

#include <cstdint>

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

// A sheet of frames in columns and rows, played at a rate; frame 0 is the left cell of the top
// row. The numbers come from particle templates: a sheet without frames or columns shows frame 0.
class CTextureFlipbook : public CTextureTransform {
 public:
  CTextureFlipbook(int frames, int columns, int rows, float frameWidth, float frameHeight,
                   float framesPerSecond)
      : Frames(frames),
        Columns(columns),
        Rows(rows),
        FrameWidth(frameWidth),
        FrameHeight(frameHeight),
        FramesPerSecond(framesPerSecond) {}
  void Apply(float time) override;
  // The frame shown at a time: 0 .. frames - 1.
  int GetFrame(float time) const;
  int32_t Frames;
  int32_t Columns;
  int32_t Rows;
  float FrameWidth;
  float FrameHeight;
  float FramesPerSecond;
};

// The push and pop of the matrix stack that the stage set-up takes around texture-matrix chains.
void PushMatrixTracked();
void PopMatrixTracked();
