/*
 * Multiplies the current GL matrix by a shift, scale or turn whose amounts are value functions
 * read at the given time. Each transform deletes its functions, so two transforms must never share
 * one.
 */
#include "terrain/TextureTransform.h"

#include <cmath>

#include "render/GLTable.h"

namespace {

constexpr float kDegreesToRadians = 0.017453292f;

}  // namespace

CTextureTranslation::~CTextureTranslation() {
  delete U;
  delete V;
}

void CTextureTranslation::Apply(float time) {
  gGL.Translatef(std::fmod(U->GetValue(time), 1.0f), std::fmod(V->GetValue(time), 1.0f), 0);
}

CTextureScale::~CTextureScale() {
  delete U;
  delete V;
}

void CTextureScale::Apply(float time) { gGL.Scalef(U->GetValue(time), V->GetValue(time), 1); }

CTextureRotation::~CTextureRotation() { delete Angle; }

void CTextureRotation::GetMatrix(float time, float out[16]) {
  const float a = Angle->GetValue(time) * kDegreesToRadians;
  const float c = std::cos(a);
  const float s = std::sin(a);
  // At 90 degrees the offsets are 0 and 1, so (x, y) goes to (y, 1 - x) and the centre stays put.
  const float matrix[16] = {c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0,
                            (1 - c - s) / 2, (1 + s - c) / 2, 0, 1};
  for (int i = 0; i < 16; ++i) out[i] = matrix[i];
}

void CTextureRotation::Apply(float time) {
  float matrix[16];
  GetMatrix(time, matrix);
  gGL.MultMatrixf(matrix);
}
