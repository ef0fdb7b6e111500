/*
 * Draws two elements in pass 2: a textured sphere with a halo and short light rays, and a ring of
 * flares that spreads while it turns and fades. The first picks a new random turn and new ray
 * directions on each draw, so its flicker follows the draw rate and not the clock. The second
 * derives its spread and alpha from the last update time against the element's start and end, and
 * keeps only its turning angle between draws. Both hold their textures from Init until Remove.
 */
#include "effects/BloodyEagleElements.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "core/Random.h"
#include "effects/EffectKindTexture.h"
#include "effects/ElementTexture.h"
#include "render/Gizmos.h"
#include "render/GLProjection.h"
#include "render/RenderState.h"
#include "render/SpriteDrawing.h"
#include "render/TextureUpload.h"
#include "world/manager/EffectParameters.h"

namespace {

constexpr const char* kHaloTexture = "sfx\\bloody_eagle_cir1.tga";
constexpr const char* kSphereTexture = "sfx\\bloody_eagle_sp1.tga";
constexpr const char* kExplosionTexture = "sfx\\bloody_eagle_exp.tga";
constexpr int kAdditiveBlend = 2;
constexpr int kAlphaBlend = 4;
constexpr float kHaloSize = 6;
constexpr float kRadians = 3.14159265358979f / 180.0f;

float R() { return RandomFloat(RANDOM_VISUAL); }

}  // namespace

// ---- ball ----

void CBloodyEagleBallElement::Init(CCombatEffect* effect, const char* parameters,
                                   CEffectCarrier* carrier) {
  CEffectParameterText text(parameters ? parameters : "");
  while (text.Next()) ParseBaseParameter(text);
  haloTexture = HoldElementTexture(kHaloTexture, 0, false);
  sphereTexture = HoldElementTexture(kSphereTexture, 0, false);
  Attach(effect, carrier);
  CBoundingBox box;
  GetWorldBounds(box);
}

void CBloodyEagleBallElement::Remove(CCombatEffect* effect) {
  DropElementTexture(haloTexture);
  DropElementTexture(sphereTexture);
  // Resetting the handles leaves no reference to textures this element has given up.
  haloTexture = sphereTexture = -1;
  CEffectElement::Remove(effect);
}

void CBloodyEagleBallElement::Shuffle() {
  // For R between 0 and 1 this gives an angle from 0 to 360 degrees.
  turn[1] = (2 - 2 * R()) * 180;
  turn[0] = (2 - 2 * R()) * 180;
  turn[2] = (2 - 2 * R()) * 180;
  for (float(&ray)[3] : rays) {
    float length = 0;
    // A draw of three zeros has no direction: draw again.
    while (!(length > 0)) {
      for (float& c : ray) c = 1 - 2 * R();
      length = std::sqrt(ray[0] * ray[0] + ray[1] * ray[1] + ray[2] * ray[2]);
    }
    // DrawPass multiplies these by fixed distances, so they must have unit length.
    for (float& c : ray) c /= length;
  }
}

void CBloodyEagleBallElement::DrawPass(int pass) {
  if (pass != 2) return;
  Shuffle();
  Matrix anchor;
  GetAnchorMatrix(anchor);
  GLPushMatrix();
  GLMultMatrix(anchor);
  // The inner matrix level confines the random turn to the sphere; the halo and the rays use the
  // anchor alone.
  GLPushMatrix();
  GLRotateXYZ(turn[0], turn[1], turn[2]);
  GLColor4(1, 1, 1, 1);
  GLEnable(GL_TEXTURE_2D);
  GLBindTexture(ElementTextureName(sphereTexture));
  DrawSolidSphere(1.0f);
  GLDisable(GL_TEXTURE_2D);
  GLPopMatrix();
  const float halo[4] = {1, 1, 1, 0.4f};
  DrawFacingSpriteRect(ElementTextureName(haloTexture), kHaloSize, kHaloSize, halo, kAlphaBlend, 0,
                       0, 0, 1, 1);
  GLSetBlendMode(kAdditiveBlend);
  GLBegin(GL_LINES);
  for (const float(&d)[3] : rays) {
    // Each ray runs from 3 to 6 units out, with a brighter colour at the near end and a nearly
    // transparent one at the far end.
    GLColor4(0.5f, 1.0f, 1.0f, 0.3f);
    GLVertex3(3 * d[0], 3 * d[1], 3 * d[2]);
    GLColor4(0.2f, 0.2f, 1.0f, 0.05f);
    GLVertex3(6 * d[0], 6 * d[1], 6 * d[2]);
  }
  GLEnd();
  GLSetBlendMode(0);
  GLPopMatrix();
}

// ---- explosion ----

void CBloodyEagleExplElement::Init(CCombatEffect* effect, const char* parameters,
                                   CEffectCarrier* carrier) {
  float life = EffectSeconds(endTime, startTime);
  Vector color(1, 1, 1, 1);
  CEffectParameterText text(parameters ? parameters : "");
  while (text.Next()) {
    if (ParseBaseParameter(text)) continue;
    if (ParseEffectFloat(text, "life", life) ||
        ParseEffectColor(text, "color", color, true, false) ||
        ParseEffectInt(text, "numOfFlares", numOfFlares) ||
        ParseEffectFloat(text, "radius2", radius2) ||
        ParseEffectFloat(text, "flareSize", flareSize))
      continue;
    ParseEffectFloat(text, "rotation", rotation);
  }
  // The colour's fourth component is not kept, because AlphaAt supplies the alpha when drawing.
  colour[0] = color.x, colour[1] = color.y, colour[2] = color.z;
  endTime = startTime + EffectTicks(life);
  texture = HoldElementTexture(kExplosionTexture, 0, false);
  Attach(effect, carrier);
  CBoundingBox box;
  GetWorldBounds(box);
}

void CBloodyEagleExplElement::Remove(CCombatEffect* effect) {
  DropElementTexture(texture);
  texture = -1;
  CEffectElement::Remove(effect);
}

float CBloodyEagleExplElement::LifeFraction(const CGameTime& now) const {
  const float span = EffectSeconds(endTime, startTime);
  // An element with no life span counts as finished, which avoids dividing by zero.
  return span > 0 ? EffectSeconds(now, startTime) / span : 1;
}

float CBloodyEagleExplElement::AlphaAt(const CGameTime& now) const {
  // The fade works on the seconds left, not the fraction: a life of 1 s has 0.4 s left at 0.6,
  // giving 0.4 * 2.5 = 1, and 0.2 s left gives 0.5.
  return LifeFraction(now) >= 0.6f ? EffectSeconds(endTime, now) * 2.5f : 1;
}

int CBloodyEagleExplElement::FlareCount() const {
  // A negative number becomes 0, so the drawing loop does not run and its division by the count is
  // not reached.
  return std::clamp(numOfFlares, 0, kMaxFlares);
}

void CBloodyEagleExplElement::DrawPass(int pass) {
  if (pass != 2) return;
  const CGameTime now = lastUpdate;
  GLSetBlendMode(kAlphaBlend);
  GLDepthMask(false);
  const float f = LifeFraction(now);
  Matrix anchor;
  GetAnchorMatrix(anchor);
  GLPushMatrix();
  GLMultMatrix(anchor);
  GLRotateXYZ(0, 0, angle);
  // The angle is advanced after use, so the first draw shows the starting angle.
  angle += rotation * frameTime;
  const float color[4] = {colour[0], colour[1], colour[2], AlphaAt(now)};
  const unsigned name = ElementTextureName(texture);
  const int n = FlareCount();
  for (int i = 0; i < n; ++i) {
    // Spaces the flares evenly round the circle: four of them stand at 0, 90, 180 and 270 degrees.
    const float b = float(i) * 360.0f / float(n) * kRadians;
    GLPushMatrix();
    // The ring grows from the anchor's centre to radius2 at the end of the life, while the flares
    // keep their size. Each offset has its own matrix level, so the offsets do not add up.
    GLTranslate(std::sin(b) * radius2 * f, std::cos(b) * radius2 * f, 0);
    DrawFacingSpriteRect(name, flareSize, flareSize, color, kAlphaBlend, 0, 0, 0, 1, 1);
    GLPopMatrix();
  }
  GLPopMatrix();
  GLDepthMask(true);
  GLSetBlendMode(0);
}
