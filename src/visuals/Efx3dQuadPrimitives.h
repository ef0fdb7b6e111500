// The primitive kinds that draw one square: the rectangle, textured, which can also notice the
// player passing through it and send a script event, and the plasma, whose texture is a plasma
// pattern computed every frame. Both can be turned to face the camera.
#pragma once

#include <memory>

#include "visuals/Efx3dPlasmaTexture.h"
#include "visuals/Efx3dPrimitive.h"

// A square of 20 x "Size scale" in the local xy plane.
class CEfx3dRectangle : public CEfx3dPrimitive {
 public:
  CEfx3dRectangle();
  const char* GetParameterName(int index) const override;
  CEfx3dParameter* GetParameter(int index) override;
  void Transfer(CChunkFile& file) override;
  // The parameters, the event code and the player's position at the previous test.
  void CopyFrom(const CEfx3dPrimitive& other) override;
  void Draw(const Matrix& parent, bool draw) override;

  CEfx3dFlagParameter FaceToCamera;
  CEfx3dBlendFunctionParameter BlendFunc;
  CEfx3dColorParameter Color;
  CEfx3dTextureParameter Texture;
  CEfx3dFloatParameter UTexRepeat;
  CEfx3dFloatParameter VTexRepeat;
  CEfx3dFlagParameter AlphaTest;
  CEfx3dFloatParameter AlphaIntensity;
  CEfx3dFloatParameter SizeScale;
  CEfx3dFlagParameter ZBufferWrite;
  CEfx3dFlagParameter TwoSided;
  CEfx3dFlagParameter TestCollision;
  CEfx3dStringParameter CollisionEvent;
  int32_t eventCode = 0;
  float previousPlayer[3] = {0, 0, 0};  // (0, 0, 0): no test made yet

 private:
  // Every drawn frame: whether the player's move since the last test went through the square.
  void TestCrossing(const Matrix& world, float size);
};

// A 20 by 20 square showing its own plasma texture.
class CEfx3dPlasma : public CEfx3dPrimitive {
 public:
  CEfx3dPlasma();
  const char* GetParameterName(int index) const override;
  CEfx3dParameter* GetParameter(int index) override;
  void Transfer(CChunkFile& file) override;
  // The pattern moves on every call, drawing or not.
  void Draw(const Matrix& parent, bool draw) override;

  CEfx3dFlagParameter FaceToCamera;
  CEfx3dBlendFunctionParameter BlendFunc;
  CEfx3dColorParameter Color;
  CEfx3dFloatParameter UTexRepeat;
  CEfx3dFloatParameter VTexRepeat;
  CEfx3dFlagParameter AlphaTest;
  CEfx3dFloatParameter AlphaIntensity;
  CEfx3dFloatParameter ColumnFrequency[4];  // x-prim-freq to x-prim-freq4
  CEfx3dFloatParameter RowFrequency[4];     // y-prim-freq to y-prim-freq4
  CEfx3dFloatParameter Speed[8];            // x-prim-add1 to y-prim-add8
  CEfx3dFloatParameter ColorShift;
  CEfx3dFloatParameter ColorScale;
  std::unique_ptr<CEfx3dPlasmaTexture> texture;
};
