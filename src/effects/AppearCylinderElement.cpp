/*
 * Draws a glowing, textured open tube built from stacked rings of points, joined by one triangle
 * strip per pair of neighbouring rings. Init reads the parameters and limits the ring counts to
 * what the point buffers hold. DrawPass then asks ShapeAt for the current radius, height and
 * colour and has RingPoints fill the rings from bottom to top. It also moves yOffset and uOffset
 * on by the frame time, so the sinking and the texture's slide advance per draw and expect one
 * draw a frame.
 */
#include "effects/AppearCylinderElement.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>

#include "core/DegreeTables.h"
#include "effects/EffectKindTexture.h"
#include "render/GLProjection.h"
#include "render/RenderState.h"
#include "render/RenderStatistics.h"
#include "render/TextureUpload.h"
#include "world/manager/EffectParameters.h"

namespace {

constexpr const char* kDefaultTexture = "pasy.tga";
constexpr int kAdditiveBlend = 2;
constexpr sEffectUploadFlags kCylinderUpload{false, true, false};

}  // namespace

void CAppearCylinderElement::Init(CCombatEffect* effect, const char* parameters,
                                  CEffectCarrier* carrier) {
  Attach(effect, carrier);
  // The span the element already has is the default, replaced if the text gives a "life".
  life = EffectSeconds(endTime, startTime);
  char name[CEffectParameterText::kTokenSize] = {};
  std::snprintf(name, sizeof(name), "%s", kDefaultTexture);
  Vector color(1, 1, 1, 1);
  bool shrink = true;
  CEffectParameterText text(parameters ? parameters : "");
  while (text.Next()) {
    if (ParseBaseParameter(text)) continue;
    if (ParseEffectColor(text, "color", color, true, true) ||
        ParseEffectFloat(text, "cylinderHeight", cylinderHeight) ||
        ParseEffectFloat(text, "cylinderRadius", cylinderRadius) ||
        ParseEffectFloat(text, "radiusDistort", radiusDistort) ||
        ParseEffectFloat(text, "attack", attack) || ParseEffectFloat(text, "release", release) ||
        ParseEffectFloat(text, "life", life) ||
        ParseEffectFloat(text, "uTexRepeat", uTexRepeat) ||
        ParseEffectFloat(text, "vTexRepeat", vTexRepeat) ||
        ParseEffectFloat(text, "uRotate", uRotate) || ParseEffectFloat(text, "yOffset", yOffset) ||
        ParseEffectFloat(text, "yOffsetChange", yOffsetChange) ||
        ParseEffectFloat(text, "attackRadius", attackRadius) ||
        ParseEffectFloat(text, "attackRadiusTime", attackRadiusTime) ||
        ParseEffectFloat(text, "attackHeight", attackHeight) ||
        ParseEffectFloat(text, "attackHeightTime", attackHeightTime) ||
        ParseEffectInt(text, "randomSeed", randomSeed) ||
        ParseEffectInt(text, "longitude", longitude) ||
        ParseEffectInt(text, "latitude", latitude) ||
        ParseEffectString(text, "tex", name, sizeof(name)) ||
        ParseEffectPoint(text, "rotation", spin))
      continue;
    ParseEffectBool(text, "shrinkAtEnd", shrink);
  }
  for (int c = 0; c < 4; ++c) colour[c] = color[c];
  shrinkAtEnd = shrink ? 1 : 0;
  // Keeps the seed within 0 to 32767, the range RingPoints scales to -1 up to just under 1; a seed
  // of -1 becomes 32767.
  randomSeed &= 0x7fff;
  // A ring holds 600 points with its closing one; a ring of none would repeat a point never
  // computed.
  longitude = std::clamp(longitude, 1, kMaxRingPoints - 1);
  // Only the upper end is limited: DrawPass draws nothing for a latitude below 1, which also keeps
  // RingPoints from dividing by 0.
  latitude = std::min(latitude, kMaxRings);
  endTime = startTime + EffectTicks(life);
  uOffset = 0;
  texture = AcquireEffectKindTexture(name, &kCylinderUpload);
  CBoundingBox box;
  GetWorldBounds(box);
}

void CAppearCylinderElement::Remove(CCombatEffect* effect) {
  ReleaseEffectKindTexture(texture);
  CEffectElement::Remove(effect);
}

void CAppearCylinderElement::OnEvent(const CGameTime& time, int32_t code) {
  // The end moves to `release` seconds after the event, whether that is sooner or later than
  // before, so the fade in ShapeAt begins at full strength.
  if (code == endEvent) endTime = time + EffectTicks(release);
}

void CAppearCylinderElement::Precache(const char* parameters) {
  PrecacheEffectKindTexture(parameters, kDefaultTexture);
}

// Radius and height each run in a straight line from their attack value to the full one: from 2 to
// 10 over 4 s, the radius at 1 s is 2 + 8 * 1 / 4 = 4.
void CAppearCylinderElement::ShapeAt(float t, const CGameTime& now, float& r, float& h,
                                     float out[4]) const {
  r = cylinderRadius;
  if (attackRadiusTime != 0 && attackRadiusTime > t)
    r = attackRadius + (cylinderRadius - attackRadius) * t / attackRadiusTime;
  h = cylinderHeight;
  if (attackHeightTime != 0 && attackHeightTime > t)
    h = attackHeight + (cylinderHeight - attackHeight) * t / attackHeightTime;
  for (int c = 0; c < 4; ++c) out[c] = colour[c];
  const float left = EffectSeconds(endTime, now);
  // The fade-in wins where the two overlap. With a release of 2 s and 0.5 s left, f is 0.25: alpha
  // falls to a quarter, and so does the radius if shrinkAtEnd is set, while the height stays.
  if (attack > 0 && t < attack) {
    out[3] *= t / attack;
  } else if (release > 0 && left < release) {
    const float f = std::max(left, 0.0f) / release;
    out[3] *= f;
    if (shrinkAtEnd) r *= f;
  }
}

void CAppearCylinderElement::RingPoints(int i, float r, float h, uint32_t& seed,
                                        float (*points)[5]) const {
  const float y = float(i) * h / float(latitude);
  const float v = float(i) * vTexRepeat / float(latitude);
  // Scaled by the full radius and not by r, so the unevenness keeps its size while the tube grows
  // or shrinks.
  const float k = radiusDistort * cylinderRadius;
  for (int j = 0; j < longitude; ++j) {
    // The tables are indexed by whole degrees, and j below longitude keeps the index under 360;
    // with 7 points, j = 1 gives 51.
    const int a = (j * 360) / longitude;
    const uint32_t s1 = seed;
    const uint32_t s2 = NextSeed(s1);
    // Each point uses two values, one for x and one for z, and the seed is handed on by reference,
    // so the next point and the next ring continue the sequence.
    seed = NextSeed(s2);
    points[j][0] = r * gCosTable[a] + k * (float(s1) / 16384.0f - 1) * 0.0075f;
    points[j][1] = y;
    points[j][2] = r * gSinTable[a] + k * (float(s2) / 16384.0f - 1) * 0.0075f;
    points[j][3] = float(j) * uTexRepeat / float(longitude) + uOffset;
    points[j][4] = v;
  }
  // The seam closes on the ring's first point, with the texture's far edge.
  points[longitude][0] = points[0][0];
  points[longitude][1] = y;
  points[longitude][2] = points[0][2];
  // Reusing the first point's u would run the texture backwards across the last quad.
  points[longitude][3] = uTexRepeat + uOffset;
  points[longitude][4] = v;
}

void CAppearCylinderElement::DrawPass(int pass) {
  if (pass != 2 || state != STATE_RUNNING || latitude < 1) return;
  const CGameTime now = lastUpdate;
  const float t = EffectSeconds(now, startTime);
  GLDepthMask(false);
  // Both faces are needed, as the inside of the tube shows through its open ends.
  GLDisable(GL_CULL_FACE);
  GLBindTexture(EffectKindGLName(texture));
  GLEnable(GL_TEXTURE_2D);
  GLSetBlendMode(kAdditiveBlend);
  GLPushMatrix();
  Matrix anchor;
  GetAnchorMatrix(anchor);
  GLMultMatrix(anchor);
  // Applied after the anchor, so the offset is along the anchor's own y axis, and before the spin,
  // so the tube turns about its raised base.
  GLTranslate(0, yOffset, 0);
  if (spin.x != 0 || spin.y != 0 || spin.z != 0) GLRotateXYZ(t * spin.x, t * spin.y, t * spin.z);
  // Takes effect at the next draw, as this one has already been translated; the offset stops at 0.
  yOffset = std::max(0.0f, yOffset - yOffsetChange * frameTime);
  float r, h, color[4];
  ShapeAt(t, now, r, h, color);
  GLColor4V(color);
  // One buffer serves all instances, so two draws must not overlap in time.
  static float rings[2][kMaxRingPoints][5];
  // Starting from the same seed at each draw keeps the uneven outline from flickering.
  uint32_t seed = uint32_t(randomSeed);
  RingPoints(0, r, h, seed, rings[0]);
  for (int i = 1; i <= latitude; ++i) {
    // The two buffers swap roles by parity, so each ring is computed once: for i = 3, ring 2 is in
    // slot 0 and ring 3 goes into slot 1.
    float (*below)[5] = rings[(i - 1) & 1];
    float (*above)[5] = rings[i & 1];
    RingPoints(i, r, h, seed, above);
    GLBegin(GL_TRIANGLE_STRIP);
    // Includes the closing point; the 2 * (longitude + 1) vertices make 2 * longitude triangles.
    for (int j = 0; j <= longitude; ++j) {
      GLTexCoord2(below[j][3], below[j][4]);
      GLVertex3V(below[j]);
      GLTexCoord2(above[j][3], above[j][4]);
      GLVertex3V(above[j]);
    }
    GLEnd();
    gRenderStatistics.AddTriangles(2 * longitude);
  }
  // uRotate is the seconds the texture takes to move by one repeat: at 4, a frame of 0.02 s adds
  // 0.005.
  if (uRotate != 0) uOffset += frameTime / uRotate;
  GLPopMatrix();
  GLDisable(GL_TEXTURE_2D);
  GLSetBlendMode(0);
  GLEnable(GL_CULL_FACE);
  GLDepthMask(true);
}
