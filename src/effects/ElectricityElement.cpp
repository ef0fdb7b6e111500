/*
 * Builds and draws a jagged electric arc. Init reads the parameter text and calls Regenerate,
 * which fills the points and their colours in local space, from the origin to the length along z.
 * SetPlacement or SetEndpoints supplies the position and localMatrix that carry those points into
 * the world, so the arc can move without being remade. UpdateState remakes it at intervals while
 * the element runs. Draw asks VisibleRange which segments show now and queues a quad for each.
 */
#include "effects/ElectricityElement.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "core/Random.h"
#include "effects/ElementTexture.h"
#include "render/GLProjection.h"
#include "render/NRAEffects.h"
#include "render/RenderShader.h"
#include "render/SpriteDrawing.h"
#include "render/TextureManager.h"
#include "world/manager/EffectParameters.h"
#include "world/objects/BaseObject.h"

namespace {

constexpr const char* kDefaultTexture = "prad333.tga";
constexpr int kRandomStream = 3;
constexpr float kPi = 3.14159265f;
// The arc grows over 0.3 s and is eaten from its first point over 0.2 s.
constexpr float kGrowRate = 3.3333333f;
constexpr float kEatRate = 5.0f;
constexpr float kStraightTolerance = 1.1920929e-7f;

float Random() { return RandomFloat(kRandomStream); }

Matrix RotationOf(const Vector& degrees) {
  Matrix m;
  m.BuildLocationMatrix(Vector(0, 0, 0, 1), degrees, Vector(1, 1, 1, 1));
  return m;
}

}  // namespace

void CElectricityElement::Init(CCombatEffect* effect, const char* parameters,
                               const Vector& where, const Vector& angles,
                               float defaultAmplitude, CEffectCarrier* carrierElement) {
  Attach(effect, carrierElement);
  position = where;
  rotation = angles;
  localMatrix = RotationOf(rotation);
  length = 30.0f;
  amplitude = defaultAmplitude;
  color = Vector(0.3f, 0.3f, 0.7f, 1.0f);
  updateInterval = 0.07f;
  size = 2.0f;
  float requestedPoints = 5;
  char texture[CEffectParameterText::kTokenSize];
  std::strcpy(texture, kDefaultTexture);
  CEffectParameterText text(std::string_view(parameters ? parameters : ""));
  while (text.Next()) {
    if (ParseBaseParameter(text)) continue;
    if (ParseEffectString(text, "tex", texture, sizeof texture)) continue;
    if (ParseEffectColor(text, "color", color, true, false)) continue;
    if (ParseEffectFloat(text, "amplitude", amplitude)) continue;
    if (ParseEffectFloat(text, "update", updateInterval)) continue;
    if (ParseEffectFloat(text, "points", requestedPoints)) continue;
    ParseEffectFloat(text, "size", size);
  }
  // A count beyond the point arrays is held to what they hold; NaN reads as the least.
  pointCount = requestedPoints >= float(kMaxPointCount) ? kMaxPointCount
               : requestedPoints >= 2                   ? int(requestedPoints)
                                                        : 2;
  colorRandomizer = 0.2f;
  grow = taper = 0;
  startDelay = 0;
  // The start and end times are read here, so the timing has to be set before Init.
  drawingEnd = Seconds(endTime);
  nextRegeneration = Seconds(startTime);
  Regenerate();
  textureSlot = HoldElementTexture(texture, TEXTURE_SFX, false);
  CBoundingBox bounds;
  GetWorldBounds(bounds);
}

void CElectricityElement::Regenerate() {
  const int n = pointCount;
  const float step = 1.0f / float(n - 1);
  points[0] = Vector(0, 0, 0, 1);
  pointColors[0] = color;
  for (int i = 1; i < n; ++i) {
    float t = float(i) * step;
    // The inner points slide by up to two fifths of a step: with 5 points the step is 0.25, so a
    // draw of 0 moves t from 0.5 to 0.6. The sine below spreads the arc widest in the middle and
    // almost not at all at its ends.
    if (t < 1) t += (1 - 2 * Random()) * step * 0.4f;
    const float h = std::sin(kPi * t) * amplitude;
    const float x = (1 - 2 * Random()) * h;
    const float y = (1 - 2 * Random()) * h;
    const float z = t * length;
    Vector c = color;
    const float v = 1 - 2 * Random();
    // Brightening adds the same amount to all channels, dimming scales them. With a randomizer of
    // 0.2, a channel of 0.3 becomes 0.4 for v = 0.5 and 0.27 for v = -0.5.
    if (v > 0)
      c = c + Vector(1, 1, 1, 1) * (v * colorRandomizer);
    else
      c = c * (1 + v * colorRandomizer);
    c.x = std::min(c.x, 1.0f);
    c.y = std::min(c.y, 1.0f);
    c.z = std::min(c.z, 1.0f);
    pointColors[i] = c;
    // y and z go three tenths of the way from the previous point to their target, while x is taken
    // whole. With a target z of 7.5 the first stored z is 2.25.
    const Vector& previous = points[i - 1];
    points[i] = Vector(x, previous.y + (y - previous.y) * 0.3f, previous.z + (z - previous.z) * 0.3f,
                       1);
  }
  // The loop ends at n - 1, so slot n gets the exact far end here. That makes n segments from n +
  // 1 points.
  points[n] = Vector(0, 0, length, 1);
  pointColors[n] = color;
  uFlip = Random() > 0.5f;
  vFlip = Random() > 0.5f;
}

void CElectricityElement::UpdateState(CCombatEffect* effect, const CGameTime& now) {
  CEffectElement::UpdateState(effect, now);
  if (state != STATE_RUNNING) return;
  // One redraw per call, and the clock moves by one interval, not to the present. A frame 0.25 s
  // after the start with an interval of 0.07 is thus followed by two more redraws in the next
  // frames.
  if (Seconds(now) > nextRegeneration + updateInterval) {
    Regenerate();
    nextRegeneration += updateInterval;
  }
}

void CElectricityElement::SetPlacement(const Vector& where, const Vector& angles,
                                       float newLength) {
  if (newLength != length && length != 0)
    for (Vector& p : points) p.x *= newLength / length;
  position = where;
  rotation = angles;
  length = newLength;
  localMatrix = RotationOf(rotation);
}

void CElectricityElement::SetEndpoints(const Vector& first, const Vector& second) {
  position = first;
  Vector d = second - first;
  d.w = 0;
  // The stored points keep the length they were made with until the next Regenerate, so a caller
  // that needs the new length at once calls it afterwards.
  length = d.length();
  if (length > 0) d = d * (1.0f / length);
  // For d = (0, 1, 0) the general reference would be d itself and the cross product zero, so a
  // vertical arc takes the x axis instead.
  const bool straight = std::fabs(d.x) <= kStraightTolerance &&
                        std::fabs(d.z) <= kStraightTolerance &&
                        std::fabs(std::fabs(d.y) - 1) <= kStraightTolerance;
  Vector reference = straight ? Vector(1, 0, 0, 0) : Vector(-d.z, d.y, d.x, 0);
  Vector side = reference.cross(d);
  localMatrix[0] = Vector(side.x, side.y, side.z, 0);
  localMatrix[1] = Vector(reference.x, reference.y, reference.z, 0);
  localMatrix[2] = Vector(d.x, d.y, d.z, 0);
  localMatrix[3] = Vector(0, 0, 0, 1);
}

bool CElectricityElement::VisibleRange(double now, int& first, int& visible) const {
  const double start = Seconds(startTime);
  if (now < start + startDelay) return false;
  const int n = pointCount;
  float shown = float(n);
  if (grow) shown = std::min(shown, float(n) * kGrowRate * float(now - start + startDelay));
  float eaten = 0;
  if (now > drawingEnd) {
    eaten = float(n) * kEatRate * float(now - drawingEnd);
    if (eaten >= float(n)) return false;
  }
  // Both ends are cut to whole segments, and a lone segment is not drawn. With 5 points, 0.1 s
  // after drawingEnd eaten is 2.5, so segments 2 to 4 show; at 0.17 s only segment 4 would be left
  // and nothing is drawn.
  first = int(eaten);
  visible = int(shown);
  return visible - first >= 2;
}

void CElectricityElement::Draw() {
  const double now = Seconds(CGameTime(CBaseObject::GetGameTicks()));
  int first = 0;
  int visible = 0;
  if (!VisibleRange(now, first, visible)) return;
  if (!gNRAEffects.IsAllocated() || !gNRAEffects.BeginBatch()) return;
  Matrix modelview;
  GLGetModelview(modelview);
  // The quads are made in view space; the batch's matrix takes them back under the camera.
  *gNRAEffects.BatchMatrix() = CofactorInverse(modelview);
  CRenderShader* shader = gNRAEffects.Shader();
  shader->twoSided = 1;
  shader->backFaceCulling = 0;
  shader->rgbgenType = RGBGEN_RGBA_ARRAY;
  shader->SetBlendKind(2);
  if (CRenderShaderStages* stage = gNRAEffects.Stager()) {
    stage->enabled = 1;
    stage->texture0 = ElementTextureName(textureSlot);
  }
  if (gNRAEffects.BeginElement(PRIMITIVE_QUADS)) {
    const int start = gNRAEffects.Cursor();
    const float uSign = uFlip ? -1.0f : 1.0f;
    const float vFar = vFlip ? -1.0f : 1.0f;
    const float uStep = 1.0f / float(pointCount - 1);
    auto view = [&](int i) {
      Vector local = localMatrix * points[i];
      Vector world(local.x + position.x, local.y + position.y, local.z + position.z, 1);
      return modelview * world;
    };
    auto vertex = [&](const Vector& p, float dx, float u, float v, const Vector& c) {
      gNRAEffects.SetColor(c.x, c.y, c.z, 1.0f);
      gNRAEffects.SetTexCoord0(u, v);
      gNRAEffects.AddPosition(p.x + dx, p.y, p.z);
    };
    for (int i = first; i < visible; ++i) {
      const Vector a = view(i);
      const Vector b = view(i + 1);
      const float ua = uSign * float(i) * uStep;
      const float ub = uSign * float(i + 1) * uStep;
      // Both near corners fall on point 0, so the first quad closes to a triangle, its tip at
      // mid-texture.
      const bool pointed = taper && i == 0;
      if (pointed) {
        vertex(a, 0, 0, 0.5f, pointColors[i]);
        vertex(a, 0, 0, 0.5f, pointColors[i]);
      } else {
        vertex(a, -size, ua, 0, pointColors[i]);
        vertex(a, size, ua, vFar, pointColors[i]);
      }
      vertex(b, size, ub, vFar, pointColors[i + 1]);
      vertex(b, -size, ub, 0, pointColors[i + 1]);
    }
    gNRAEffects.AddSequentialIndices(gNRAEffects.Cursor() - start);
    gNRAEffects.EndElement();
  }
  gNRAEffects.EndBatch();
}

void CElectricityElement::Remove(CCombatEffect* effect) {
  DropElementTexture(textureSlot);
  // With the slot at -1 a second drop does nothing.
  textureSlot = -1;
  CEffectElement::Remove(effect);
}

void CElectricityElement::Precache(const char* parameters) {
  PrecacheElementTexture(parameters, kDefaultTexture, TEXTURE_SFX);
}
