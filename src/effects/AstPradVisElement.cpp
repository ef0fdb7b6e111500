/*
 * Draws a bundle of jagged, textured bolts from the midpoint between the source character's hands
 * toward the effect's target point. Init reads the parameters, fixes both end points and draws the
 * first random shape. Each Draw then rerolls the shape when it is due, rebuilds the frame, asks
 * BoltLength how far the bundle reaches and emits quads in the frame's own space. Once BoltLength
 * finds the projectile's way blocked, the hit flag and point stay set and decide the length from
 * then on. The texture slot held in Init is given back in Remove.
 */
#include "effects/AstPradVisElement.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "characters/BaseCharacterObject.h"
#include "core/Random.h"
#include "effects/ElementTexture.h"
#include "effects/ProjectileElement.h"
#include "render/NRAEffects.h"
#include "render/RenderShader.h"
#include "render/TextureManager.h"
#include "world/manager/CombatEffect.h"
#include "world/manager/EffectParameters.h"
#include "world/objects/BaseObject.h"

namespace {

// The lightning texture lies in the sfx folder of the textures' own category.
constexpr const char* kDefaultTexture = "sfx\\lightning.tga";
constexpr int kRandomStream = 3;
constexpr float kGrowthSpeed = 600.0f;
constexpr float kMaxLength = 1000.0f;
constexpr float kRandomizeInterval = 0.05f;
constexpr float kDegreesToRadians = 0.017453292f;

float Random() { return RandomFloat(kRandomStream); }

// A life read from the parameters: none below 0 (nor NaN), none beyond the endless 2^31 s.
CGameTime Ticks(double seconds) {
  if (!(seconds > 0)) return CGameTime(0);
  return CGameTime(int64_t(std::min(seconds, 2147483648.0) * CGlobalTimer::GetFrequency()));
}

// Only x, y and z count: w is left out before normalizing, so that it cannot distort the
// direction.
Vector Unit(const Vector& v) {
  Vector out(v.x, v.y, v.z, 0);
  out.normalize();
  out.w = 0;
  return out;
}

}  // namespace

void CAstPradVisElement::Randomize() {
  for (int b = 0; b < kBolts; ++b) {
    for (int j = 0; j < kSegments; ++j) {
      // Each mirror flag is 1 when the draw is above one half, else 0; the offsets fall between -2
      // and 2 units.
      mirrorA[b][j] = 1 - 2 * Random() < 0 ? 1.0f : 0.0f;
      mirrorB[b][j] = 1 - 2 * Random() < 0 ? 1.0f : 0.0f;
      offsets[b][j] = (1 - 2 * Random()) * 2;
    }
    // The bolt has to start on the axis, so the random first offset is overwritten. The loop stops
    // short of entry kSegments, which gets its value here.
    offsets[b][0] = 0;
    offsets[b][kSegments] = 0;
    roll[b] = (1 - 2 * Random()) * 180;
  }
}

void CAstPradVisElement::Init(CCombatEffect* effect, const char* parameters,
                              CEffectCarrier* carrierElement) {
  Attach(effect, carrierElement);
  // The span already set on the element is the default when the text gives no life; endTime is
  // worked out again below from whichever value results.
  life = float(endTime.TimeDifference(startTime));
  char texture[CEffectParameterText::kTokenSize];
  std::strcpy(texture, kDefaultTexture);
  CEffectParameterText text(std::string_view(parameters ? parameters : ""));
  while (text.Next()) {
    if (ParseBaseParameter(text)) continue;
    if (ParseEffectFloat(text, "life", life)) continue;
    if (ParseEffectFloat(text, "hitSpeedTime", hitSpeedTime)) continue;
    if (ParseEffectString(text, "tex", texture, sizeof texture)) continue;
    if (ParseEffectFloat(text, "segmentWidth", segmentWidth)) continue;
    if (ParseEffectFloat(text, "segmentLength", segmentLength)) continue;
    ParseEffectInt(text, "numberOfParts", numberOfParts);
  }
  // No more bolts than are kept; none for a negative count.
  numberOfParts = std::clamp(numberOfParts, 0, kBolts);
  textureSlot = HoldElementTexture(texture, TEXTURE_OBJECT, true);
  endTime = startTime + Ticks(life);
  CBaseObject* source = effect ? effect->GetSource() : nullptr;
  auto* character = source && (source->GetType() & OBJ_CHARACTER)
                        ? dynamic_cast<CBaseCharacterObject*>(source)
                        : nullptr;
  // Without a character as source both points keep their equal defaults, and Draw returns before
  // it emits anything.
  if (character) {
    const Matrix left = character->GetMarkerMatrix(SFXM_HAND_L);
    const Matrix right = character->GetMarkerMatrix(SFXM_HAND_R);
    startPoint = Vector((left[3].x + right[3].x) * 0.5f, (left[3].y + right[3].y) * 0.5f,
                        (left[3].z + right[3].z) * 0.5f, 1);
    targetPoint = Vector(effect->TargetPoint);
    BuildFrame();
  }
  Randomize();
  hit = 0;
  CBoundingBox bounds;
  GetWorldBounds(bounds);
}

void CAstPradVisElement::BuildFrame() {
  const Vector d = Unit(targetPoint - startPoint);
  // A quarter turn of d about the vertical gives a level side vector: d = (0, 0, 1) gives (-1, 0,
  // 0). The direction becomes the frame's third row, which lets Draw lay the segments along local
  // z.
  const Vector side = Unit(Vector(-d.z, 0, d.x, 0));
  Vector up = Unit(d.cross(side));
  frame[0] = side;
  frame[1] = up;
  frame[2] = d;
  frame[3] = Vector(startPoint.x, startPoint.y, startPoint.z, 1);
}

float CAstPradVisElement::BoltLength() {
  if (hit) return (hitPoint - startPoint).length();
  // Half a second gives 300 units; the cap of 1000 is reached after about 1.67 seconds.
  const float grown = kGrowthSpeed * float(lastUpdate.TimeDifference(startTime));
  const float length = std::min(std::max(grown, 0.0f), kMaxLength);
  // The registry's list as it stands: a removed projectile is no longer in it.
  if (!owner) return length;
  for (CEffectElement* element : owner->Elements) {
    if (!element->IsProjectile()) continue;
    auto* projectile = dynamic_cast<CProjectileElement*>(element);
    if (!projectile) break;
    const CVector3 from(startPoint);
    const CVector3 to = from + CVector3(frame[2]) * length;
    CVector3 where;
    // The way tested runs from the hands to the present tip. A hit found now shortens the bundle
    // from the next call on, since this call still returns the grown length.
    if (projectile->TestPath(from, to, where, true)) {
      hit = 1;
      hitPoint = Vector(where);
    }
    // The first projectile in the list is the only one asked, whatever it answers.
    break;
  }
  return length;
}

void CAstPradVisElement::Draw() {
  accumulator += frameTime;
  // What is left over is carried to the next frame: 0.12 s rerolls twice and keeps 0.02 s.
  while (accumulator >= kRandomizeInterval) {
    accumulator -= kRandomizeInterval;
    Randomize();
  }
  BuildFrame();
  const Vector& s = startPoint;
  const Vector& t = targetPoint;
  if (std::fabs(s.x - t.x) <= Vector::Epsilon && std::fabs(s.y - t.y) <= Vector::Epsilon &&
      std::fabs(s.z - t.z) <= Vector::Epsilon && std::fabs(s.w - t.w) <= Vector::Epsilon)
    return;
  const float length = BoltLength();
  // A segment of no length, or one longer than the bolts, gives nothing to draw.
  if (!(segmentLength > 0)) return;
  // Whole segments only, then stretched to fill the length: 100 units at 15 a segment give n = 6
  // and a step of about 16.7. Below one segment n is 0 and nothing is drawn.
  const int n = int(std::min(std::floor(length / segmentLength), float(kSegments)));
  const int parts = std::min(numberOfParts, kBolts);
  if (n <= 0 || parts <= 0) return;
  const float step = length / float(n);
  if (!gNRAEffects.IsAllocated() || !gNRAEffects.BeginBatch()) return;
  *gNRAEffects.BatchMatrix() = frame;
  CRenderShader* shader = gNRAEffects.Shader();
  shader->twoSided = 1;
  shader->backFaceCulling = 0;
  shader->rgbgenType = RGBGEN_RGBA_ARRAY;
  shader->SetBlendKind(1);
  shader->depthWrite = 0;
  if (CRenderShaderStages* stage = gNRAEffects.Stager()) {
    stage->enabled = 1;
    stage->texture0 = ElementTextureName(textureSlot);
  }
  if (gNRAEffects.BeginElement(PRIMITIVE_QUADS)) {
    const int start = gNRAEffects.Cursor();
    const float w = segmentWidth;
    for (int b = 0; b < parts; ++b) {
      const float angle = roll[b] * kDegreesToRadians;
      const float c = std::cos(angle);
      const float sn = std::sin(angle);
      // Turns a flat strip about the bolt's axis by its roll; z, the distance along the bolt, is
      // untouched.
      auto vertex = [&](float x, float z, float u, float v) {
        gNRAEffects.SetColor(1, 1, 1, 1);
        gNRAEffects.SetTexCoord0(u, v);
        gNRAEffects.AddPosition(x * c, x * sn, z);
      };
      for (int j = 0; j < n; ++j) {
        const float z0 = float(j) * step;
        const float z1 = z0 + step;
        const float a = mirrorA[b][j];
        const float m = mirrorB[b][j];
        // Both ends of the quad read neighbouring offsets, so segment j ends exactly where j + 1
        // begins. The flags mirror the texture along and across the strip without moving a vertex.
        vertex(offsets[b][j] - w, z0, a, m);
        vertex(offsets[b][j] + w, z0, a, 1 - m);
        vertex(offsets[b][j + 1] + w, z1, 1 - a, 1 - m);
        vertex(offsets[b][j + 1] - w, z1, 1 - a, m);
      }
    }
    gNRAEffects.AddSequentialIndices(gNRAEffects.Cursor() - start);
    gNRAEffects.EndElement();
  }
  gNRAEffects.EndBatch();
}

void CAstPradVisElement::Remove(CCombatEffect* effect) {
  DropElementTexture(textureSlot);
  textureSlot = -1;
  CEffectElement::Remove(effect);
}

void CAstPradVisElement::Precache(const char* parameters) {
  PrecacheElementTexture(parameters, kDefaultTexture, TEXTURE_OBJECT);
}
