/*
 * Keeps a ring of timed puffs and draws them as additive sprites. Init reads the parameters and
 * acquires the texture, which Remove releases. DrawPass lets Spawn add a puff, drops expired ones
 * from the old end and draws the rest, taking lastUpdate as its time. writeIndex is the next slot
 * to fill and oldestIndex the oldest puff; when the two are equal the ring is empty.
 */
#include "effects/RocketEngineSmokeElement.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>

#include "effects/EffectKindTexture.h"
#include "render/GLProjection.h"
#include "render/RenderState.h"
#include "render/SpriteDrawing.h"
#include "render/TextureUpload.h"
#include "world/manager/EffectParameters.h"

namespace {

constexpr const char* kDefaultTexture = "rocket_smoke.tga";
constexpr int kAdditiveBlend = 2;
constexpr sEffectUploadFlags kSmokeUpload{true, true, true};

}  // namespace

void CRocketEngineSmokeElement::Init(CCombatEffect* effect, const char* parameters,
                                     const Matrix& emitterMatrix, CEffectCarrier* carrier) {
  Attach(effect, carrier);
  emitter = emitterMatrix;
  writeIndex = oldestIndex = 0;
  // A zero time makes the first puff due as soon as the clock has passed one spawnTime.
  lastSpawn = CGameTime(0);
  char name[CEffectParameterText::kTokenSize] = {};
  std::snprintf(name, sizeof(name), "%s", kDefaultTexture);
  Vector color(1, 1, 1, 1);
  bool face = false;
  CEffectParameterText text(parameters ? parameters : "");
  while (text.Next()) {
    if (ParseEffectColor(text, "color", color, true, true) ||
        ParseEffectFloat(text, "life", life) ||
        ParseEffectFloat(text, "startRadius", startRadius) ||
        ParseEffectFloat(text, "endRadius", endRadius) ||
        ParseEffectFloat(text, "spawnTime", spawnTime) ||
        ParseEffectBool(text, "faceToCamera", face))
      continue;
    ParseEffectString(text, "tex", name, sizeof(name));
  }
  colour[0] = color.x;
  colour[1] = color.y;
  colour[2] = color.z;
  colour[3] = color.w;
  faceToCamera = face ? 1 : 0;
  texture = AcquireEffectKindTexture(name, &kSmokeUpload);
  CBoundingBox box;
  GetWorldBounds(box);
}

void CRocketEngineSmokeElement::Remove(CCombatEffect* effect) {
  ReleaseEffectKindTexture(texture);
  CEffectElement::Remove(effect);
}

void CRocketEngineSmokeElement::StopAt(const CGameTime& time) {
  // With a life of 0.7 the element ends 0.7 seconds after the stop, when a puff dropped just
  // before it has faded.
  endTime = time + EffectTicks(life);
  active = 0;
}

void CRocketEngineSmokeElement::Precache(const char* parameters) {
  PrecacheEffectKindTexture(parameters, kDefaultTexture);
}

void CRocketEngineSmokeElement::Spawn(const CGameTime& now) {
  if (EffectSeconds(endTime, now) < life) active = 0;
  // At most one puff is dropped a call: after a pause of 0.35 seconds with a spawnTime of 0.1 one
  // is added, not three.
  if (!active || !(now > lastSpawn + EffectTicks(spawnTime))) return;
  puffs[writeIndex] = carrier ? carrier->matrix : emitter;
  spawnTimes[writeIndex] = now;
  writeIndex = (writeIndex + 1) % kRingSize;
  // A full ring drops its oldest puff rather than wrapping its count to nothing.
  if (writeIndex == oldestIndex) oldestIndex = (oldestIndex + 1) % kRingSize;
  lastSpawn = now;
}

void CRocketEngineSmokeElement::DrawPass(int pass) {
  if (pass != 1 || state != STATE_RUNNING) return;
  const CGameTime now = lastUpdate;
  Spawn(now);
  const int n = PuffCount();
  // The age is divided by life below, so a life of zero or less draws nothing.
  if (n < 2 || !(life > 0)) return;
  const unsigned glName = EffectKindGLName(texture);
  GLBindTexture(glName);
  GLEnable(GL_TEXTURE_2D);
  GLDisable(GL_CULL_FACE);
  GLDepthMask(false);
  GLSetBlendMode(kAdditiveBlend);
  // The puffs are in spawn order: the ones whose life has passed are the oldest.
  for (int k = 0; k < n && EffectSeconds(now, spawnTimes[oldestIndex]) > life; ++k)
    oldestIndex = (oldestIndex + 1) % kRingSize;
  const int alive = PuffCount();
  for (int k = 0; k < alive; ++k) {
    const int i = (oldestIndex + k) % kRingSize;
    // A puff 0.35 seconds old with a life of 0.7 has f = 0.5: with the default radii RadiusAt
    // gives 0.5 + 0.5 * 5 = 3, and the alpha is halved.
    const float f = std::max(0.0f, EffectSeconds(now, spawnTimes[i])) / life;
    const float radius = RadiusAt(f);
    const float color[4] = {colour[0], colour[1], colour[2], colour[3] * (1 - f)};
    GLColor4(f, f, f, 1 - f);
    GLPushMatrix();
    GLMultMatrix(puffs[i]);
    if (faceToCamera)
      DrawFacingSprite(glName, radius, radius, 0, color, kAdditiveBlend, 0, 0.5f, 0.5f);
    else
      DrawOrientedSpriteRect(glName, true, 1, radius, radius, color, kAdditiveBlend, 0, 0, 0,
                             0.5f, 0.5f);
    GLPopMatrix();
  }
  GLSetBlendMode(0);
  GLDepthMask(true);
  GLDisable(GL_TEXTURE_2D);
  GLEnable(GL_CULL_FACE);
}
