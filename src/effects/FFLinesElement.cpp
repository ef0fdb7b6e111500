#include "effects/FFLinesElement.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/Random.h"
#include "effects/EffectKindTexture.h"
#include "render/NRAEffects.h"
#include "render/RenderShader.h"
#include "world/manager/EffectParameters.h"

namespace {

constexpr const char* kDefaultTexture = "sword_line.tga";
constexpr int kAlphaBlend = 4;
constexpr float kRayLength = 1000.0f;

// -1 to 1 from the effects' random stream.
float SignedRandom() { return 1.0f - 2.0f * float(RandomNext(RANDOM_VISUAL)) / 32767.0f; }

}  // namespace

void CFFLinesElement::Init(CCombatEffect* effect, const char* parameters,
                           CEffectCarrier* carrier) {
  Attach(effect, carrier);
  char name[CEffectParameterText::kTokenSize] = {};
  std::snprintf(name, sizeof(name), "%s", kDefaultTexture);
  Vector color(colour[0], colour[1], colour[2], colour[3]);
  float rotationSpeed = 40;
  life = EffectSeconds(endTime, startTime);
  CEffectParameterText text(parameters ? parameters : "");
  while (text.Next()) {
    if (ParseBaseParameter(text)) continue;
    if (ParseEffectColor(text, "color", color, true, true) ||
        ParseEffectString(text, "tex", name, sizeof(name)) ||
        ParseEffectFloat(text, "size", size) ||
        ParseEffectFloat(text, "rotationSpeed", rotationSpeed) ||
        ParseEffectFloat(text, "numOfLines", lineCount) ||
        ParseEffectFloat(text, "endSize", endSize) || ParseEffectFloat(text, "life", life))
      continue;
    ParseEffectFloat(text, "fade", fade);
  }
  colour[0] = color.x;
  colour[1] = color.y;
  colour[2] = color.z;
  colour[3] = color.w;
  endTime = startTime + EffectTicks(life);
  lineCount = std::min(lineCount, float(kMaxLines));
  // Each gap is half to one and a half times the even spacing.
  float a = SignedRandom() * 360.0f;
  const int rays = RayCount();
  for (int i = 0; i < rays; ++i) {
    startAngles[i] = a;
    a += (SignedRandom() * 0.5f + 1.0f) * (360.0f / lineCount);
  }
  texture = AcquireEffectKindTexture(name, nullptr);
  // A period of 0 (or one that is not a number) would turn the fan at an infinite rate.
  turnRate = std::isfinite(360.0f / rotationSpeed) ? 360.0f / rotationSpeed : 0.0f;
  CBoundingBox box;
  GetWorldBounds(box);
}

int CFFLinesElement::RayCount() const {
  return lineCount > 0 ? int(std::ceil(std::min(lineCount, float(kMaxLines)))) : 0;
}

float CFFLinesElement::AlphaAt(const CGameTime& now) const {
  const float left = EffectSeconds(endTime, now);
  if (fade > 0 && left < fade) return colour[3] * std::max(left, 0.0f) / fade;
  return colour[3];
}

void CFFLinesElement::Remove(CCombatEffect* effect) {
  ReleaseEffectKindTexture(texture);
  CEffectElement::Remove(effect);
}

void CFFLinesElement::Precache(const char* parameters) {
  PrecacheEffectKindTexture(parameters, kDefaultTexture);
}

void CFFLinesElement::Draw() {
  const int rays = RayCount();
  if (rays == 0 || !gNRAEffects.IsAllocated()) return;
  Matrix anchor;
  GetAnchorMatrix(anchor);
  if (!gNRAEffects.BeginBatch()) return;
  Matrix& m = *gNRAEffects.BatchMatrix();
  m = Matrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, anchor[3].x, anchor[3].y, anchor[3].z, 1);
  const float color[4] = {colour[0], colour[1], colour[2], AlphaAt(lastUpdate)};
  CRenderShader* shader = gNRAEffects.Shader();
  shader->rgbgenType = RGBGEN_CONSTANT;
  shader->SetConstantColor(color);
  shader->SetBlendKind(kAlphaBlend);
  shader->twoSided = 1;
  shader->backFaceCulling = 0;
  if (CRenderShaderStages* stage = gNRAEffects.Stager()) {
    stage->enabled = 1;
    stage->texture0 = EffectKindGLName(texture);
  }
  if (gNRAEffects.BeginElement(PRIMITIVE_QUADS)) {
    const float elapsed = EffectSeconds(lastUpdate, startTime);
    const int start = gNRAEffects.Cursor();
    for (int i = 0; i < rays; ++i) {
      const float theta = RayAngle(i, elapsed) * 0.017453292f;
      const float sx = std::cos(theta), sy = -std::sin(theta);
      const float fx = kRayLength * std::sin(theta), fy = kRayLength * std::cos(theta);
      const float near = size / 2, far = endSize / 2;
      gNRAEffects.SetTexCoord0(0, 0);
      gNRAEffects.AddPosition(-sx * near, -sy * near, 0);
      gNRAEffects.SetTexCoord0(0, 1);
      gNRAEffects.AddPosition(sx * near, sy * near, 0);
      gNRAEffects.SetTexCoord0(0, 1);
      gNRAEffects.AddPosition(fx + sx * far, fy + sy * far, 0);
      gNRAEffects.SetTexCoord0(1, 0);
      gNRAEffects.AddPosition(fx - sx * far, fy - sy * far, 0);
    }
    gNRAEffects.AddSequentialIndices(gNRAEffects.Cursor() - start);
    gNRAEffects.EndElement();
  }
  gNRAEffects.EndBatch();
}
