#include "effects/FlatTorusElement.h"

#include <cmath>
#include <cstdio>

#include "effects/EffectKindTexture.h"
#include "render/NRAEffects.h"
#include "render/RenderShader.h"
#include "world/manager/CombatEffect.h"
#include "world/manager/EffectParameters.h"

namespace {

constexpr const char* kDefaultTexture = "gradient_ogien.tga";
constexpr int kAdditiveBlend = 2;
constexpr float kPi = 3.14159265358979f;
// More segments than the vertex pool could ever take in one frame draw nothing.
constexpr float kMaxSegments = 30000;

void SetColour(float out[4], const Vector& v) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
  out[3] = v.w;
}

Matrix Translation(float x, float y, float z) {
  return Matrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1);
}

Matrix RotationAbout(int axis, float degrees) {
  const float a = degrees * kPi / 180.0f, c = std::cos(a), s = std::sin(a);
  switch (axis) {
    case 0: return Matrix(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1);
    case 1: return Matrix(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
    default: return Matrix(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  }
}

}  // namespace

void CFlatTorusElement::Init(CCombatEffect* effect, const char* parameters,
                             CEffectCarrier* carrier) {
  Attach(effect, carrier);
  char name[CEffectParameterText::kTokenSize] = {};
  std::snprintf(name, sizeof(name), "%s", kDefaultTexture);
  Vector color(1, 1, 1, 1), start(1, 1, 1, 1);
  CEffectParameterText text(parameters ? parameters : "");
  while (text.Next()) {
    if (ParseBaseParameter(text)) continue;
    if (ParseEffectColor(text, "color", color, true, true) ||
        ParseEffectColor(text, "startColor", start, true, true) ||
        ParseEffectFloat(text, "colorAttackTime", colourAttackTime) ||
        ParseEffectFloat(text, "srad1", srad1) || ParseEffectFloat(text, "srad2", srad2) ||
        ParseEffectFloat(text, "erad1", erad1) || ParseEffectFloat(text, "erad2", erad2) ||
        ParseEffectFloat(text, "life", life) || ParseEffectFloat(text, "segs", segs) ||
        ParseEffectFloat(text, "repeat", repeat) ||
        ParseEffectString(text, "tex", name, sizeof(name)) ||
        ParseEffectPoint(text, "posvec", posvec) || ParseEffectPoint(text, "rotation", rotation))
      continue;
    ParseEffectPoint(text, "rotationAdd", rotationAdd);
  }
  SetColour(colour, color);
  SetColour(startColour, start);
  endTime = startTime + EffectTicks(life);
  texture = AcquireEffectKindTexture(name, nullptr);
  Matrix anchor;
  GetAnchorMatrix(anchor);
  torusPlacement = Translation(anchor[3].x, anchor[3].y, anchor[3].z);
  CBoundingBox box;
  GetWorldBounds(box);
}

void CFlatTorusElement::Remove(CCombatEffect* effect) {
  ReleaseEffectKindTexture(texture);
  CEffectElement::Remove(effect);
}

void CFlatTorusElement::Precache(const char* parameters) {
  PrecacheEffectKindTexture(parameters, kDefaultTexture);
}

void CFlatTorusElement::RadiiAt(float t, float& inner, float& outer) const {
  const float k = EaseOut(t);
  inner = srad1 + k * (erad1 - srad1);
  outer = srad2 + k * (erad2 - srad2);
}

void CFlatTorusElement::ColourAt(float s, float t, float out[4]) const {
  for (int c = 0; c < 4; ++c) out[c] = colour[c];
  if (colourAttackTime != 0 && s < colourAttackTime) {
    const float f = s / colourAttackTime;
    for (int c = 0; c < 4; ++c) out[c] = startColour[c] + f * (colour[c] - startColour[c]);
  }
  out[3] *= 1 - t;
}

void CFlatTorusElement::Draw() {
  if (owner && owner->GetSource()) {
    Matrix anchor;
    GetAnchorMatrix(anchor);
    torusPlacement = Translation(anchor[3].x, anchor[3].y, anchor[3].z);
  }
  Matrix m = torusPlacement;
  if (posvec.x != 0 || posvec.y != 0 || posvec.z != 0)
    m = m * Translation(posvec.x, posvec.y, posvec.z);
  if (rotation.x != 0 || rotation.y != 0 || rotation.z != 0)
    m = m * RotationAbout(2, rotation.z) * RotationAbout(1, rotation.y) *
        RotationAbout(0, rotation.x);
  for (int c = 0; c < 4; ++c) rotation[c] += rotationAdd[c] * frameTime;
  // A life of nothing, or no whole segment, has no ring to draw (and no fraction to divide by).
  if (!(life > 0) || !(segs >= 1) || segs > kMaxSegments) return;
  const float s = EffectSeconds(lastUpdate, startTime);
  const float t = s / life;
  float inner, outer, color[4];
  RadiiAt(t, inner, outer);
  ColourAt(s, t, color);
  if (!gNRAEffects.IsAllocated() || !gNRAEffects.BeginBatch()) return;
  *gNRAEffects.BatchMatrix() = m;
  CRenderShader* shader = gNRAEffects.Shader();
  shader->twoSided = 1;
  shader->backFaceCulling = 0;
  shader->rgbgenType = RGBGEN_CONSTANT;
  shader->SetConstantColor(color);
  shader->SetBlendKind(kAdditiveBlend);
  if (CRenderShaderStages* stage = gNRAEffects.Stager()) {
    stage->enabled = 1;
    stage->texture0 = EffectKindGLName(texture);
  }
  if (gNRAEffects.BeginElement(PRIMITIVE_TRIANGLE_STRIP)) {
    const float uStep = repeat / segs;
    const int start = gNRAEffects.Cursor();
    for (int i = 0; float(i) <= segs; ++i) {
      const float a = float(i) * (2 / segs) * kPi;
      gNRAEffects.SetTexCoord0(float(i) * uStep, 0);
      gNRAEffects.AddPosition(std::sin(a) * inner, 0, std::cos(a) * inner);
      gNRAEffects.SetTexCoord0(float(i) * uStep, 1);
      gNRAEffects.AddPosition(std::sin(a) * outer, 0, std::cos(a) * outer);
    }
    // An index for every vertex written: a fractional count would name one past the strip.
    gNRAEffects.AddSequentialIndices(gNRAEffects.Cursor() - start);
    gNRAEffects.EndElement();
  }
  gNRAEffects.EndBatch();
}
