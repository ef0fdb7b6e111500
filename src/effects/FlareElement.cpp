#include "effects/FlareElement.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "effects/EffectKindTexture.h"
#include "render/GLProjection.h"
#include "render/SpriteDrawing.h"
#include "world/manager/EffectParameters.h"

namespace {

constexpr const char* kDefaultTexture = "flare_A.tga";
constexpr int kAdditiveBlend = 2;
constexpr float kSheetFramesPerSecond = 16;
constexpr int kSheetLastFrame = 7;

}  // namespace

void CFlareElement::Init(CCombatEffect* effect, const char* parameters, CEffectCarrier* carrier) {
  Attach(effect, carrier);
  char name[CEffectParameterText::kTokenSize] = {};
  std::snprintf(name, sizeof(name), "%s", kDefaultTexture);
  Vector color(1, 1, 1, 1);
  float life = -1;
  CEffectParameterText text(parameters ? parameters : "");
  while (text.Next()) {
    if (ParseBaseParameter(text)) continue;
    if (ParseEffectColor(text, "color", color, true, false) ||
        ParseEffectFloat(text, "animate", animate) || ParseEffectFloat(text, "life", life) ||
        ParseEffectString(text, "tex", name, sizeof(name)) ||
        ParseEffectFloat(text, "size", size) || ParseEffectFloat(text, "sizeInAnim", sizeInAnim))
      continue;
    ParseEffectFloat(text, "destonAT", destonAT);
  }
  colour[0] = color.x;
  colour[1] = color.y;
  colour[2] = color.z;
  if (life >= 0) endTime = startTime + EffectTicks(life);
  texture = AcquireEffectKindTexture(name, nullptr);
  CBoundingBox box;
  GetWorldBounds(box);
}

void CFlareElement::Remove(CCombatEffect* effect) {
  ReleaseEffectKindTexture(texture);
  CEffectElement::Remove(effect);
}

void CFlareElement::Precache(const char* parameters) {
  PrecacheEffectKindTexture(parameters, kDefaultTexture);
}

int CFlareElement::SheetFrame(float elapsed) {
  if (!(elapsed > 0)) return 0;
  return int(std::min(std::floor(elapsed * kSheetFramesPerSecond), float(kSheetLastFrame)));
}

float CFlareElement::SpriteSize(float elapsed) {
  if (sizeInAnim != 0 && elapsed < sizeInAnim) return size * std::max(elapsed, 0.0f) / sizeInAnim;
  sizeInAnim = 0;
  return size;
}

void CFlareElement::DrawPass(int pass) {
  if (pass != 2 || state != STATE_RUNNING) return;
  const float elapsed = EffectSeconds(lastUpdate, startTime);
  const float s = SpriteSize(elapsed);
  const unsigned glName = EffectKindGLName(texture);
  const float opaque[4] = {colour[0], colour[1], colour[2], 1.0f};
  Matrix anchor;
  GetAnchorMatrix(anchor);
  GLPushMatrix();
  GLMultMatrix(anchor);
  if (animate != 0) {
    const int n = SheetFrame(elapsed);
    DrawFacingSpriteRect(glName, s, s, opaque, kAdditiveBlend, 0, float(n % 4) * 0.25f,
                         float(1 - n / 4) * 0.5f, 0.25f, 0.5f);
    if (n > 0) {
      const float half[4] = {colour[0], colour[1], colour[2], 0.5f};
      const int p = n - 1;
      DrawFacingSpriteRect(glName, s, s, half, kAdditiveBlend, 0, float(p % 4) * 0.25f,
                           float(1 - p / 4) * 0.5f, 0.25f, 0.5f);
    }
  } else {
    DrawFacingSpriteRect(glName, s, s, opaque, kAdditiveBlend, 0, 0, 0, 1, 1);
  }
  GLPopMatrix();
}
