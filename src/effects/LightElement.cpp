/*
 * Owns one dynamic light and keeps its colour and place current while the element runs. Init sets
 * the range, colour and first placement and enters the light into the grid blocks; UpdateState
 * then blends the colour and moves the light, and Remove takes it out again. Each move is a
 * SetTransform followed by UpdateBlocks, in that order, so that the blocks match the new position.
 */
#include "effects/LightElement.h"

#include <algorithm>

#include "effects/ProjectileElement.h"
#include "render/GLProjection.h"
#include "render/Gizmos.h"
#include "world/manager/EffectParameters.h"

namespace {

CGameTime Ticks(double seconds) {
  return CGameTime(int64_t(seconds * CGlobalTimer::GetFrequency()));
}

const float kWhite[4] = {1, 1, 1, 1};
const float kGizmoColor[4] = {1.0f, 0.5f, 0.5f, 1.0f};

}  // namespace

Matrix CLightElement::OffsetByPosvec(const Matrix& base) const {
  Matrix out = base;
  // Only the translation row changes; the base's rotation and scale are kept.
  out[3] = base * lightOffset;
  return out;
}

void CLightElement::Init(CCombatEffect* effect, const char* parameters,
                         CEffectCarrier* carrierElement) {
  Attach(effect, carrierElement);
  double life = (endTime - startTime).Value / CGlobalTimer::GetFrequency();
  float draw_ = 0;
  CEffectParameterText text(parameters ? parameters : "");
  while (text.Next()) {
    if (ParseBaseParameter(text)) continue;
    float value = 0;
    if (ParseEffectFloat(text, "life", value)) {
      life = value;
      continue;
    }
    if (ParseEffectFloat(text, "sfall", sfall) || ParseEffectFloat(text, "efall", efall) ||
        ParseEffectFloat(text, "draw", draw_) || ParseEffectFloat(text, "useboff", useboff) ||
        ParseEffectColor(text, "color", color, true, false))
      continue;
    bool on = false;
    if (ParseEffectBool(text, "linkWithMount", on)) {
      linkWithMount = on ? 1 : 0;
      continue;
    }
    if (ParseEffectFloat4(text, "fade", fadeColor.x, fadeColor.y, fadeColor.z, fadeSeconds)) {
      // Channels are given on a scale of 256, so 128 becomes 0.5. The fourth value of "fade" is
      // its length in seconds, not an alpha.
      fadeColor = Vector(fadeColor.x / 256.0f, fadeColor.y / 256.0f, fadeColor.z / 256.0f, 1.0f);
      fade = 1;
    }
  }
  endTime = startTime + Ticks(life);
  draw = draw_ != 0 ? 1 : 0;
  fadeEnd = endTime;
  // A fade longer than the life is cut to it: with a life of 1 s and a fade of 2 s it begins at
  // the start.
  if (fade) fadeStart = std::max(startTime, endTime - Ticks(fadeSeconds));

  light.SetRange(sfall, efall);
  light.SetColorTerms(kWhite);
  light.SetColor(&color.x);
  Matrix anchor;
  light.SetTransform(OffsetByPosvec(GetAnchorMatrix(anchor)));
  light.UpdateBlocks();
  light.lightModel = 1;
  // No light map holds an effect's light: light-mapped surfaces and the ground add it to theirs.
  light.isDynamic = 1;
  CBoundingBox bounds;
  GetWorldBounds(bounds);
}

void CLightElement::SetEndSeconds(double seconds) {
  // The argument is a point on the clock, not a length from the start as "life" is in Init. With a
  // start at 10, an end at 14 and a fade of 3, the fade begins at 11.
  endTime = Ticks(seconds);
  fadeEnd = endTime;
  fadeStart = std::max(startTime, endTime - Ticks(fadeSeconds));
}

void CLightElement::UpdateState(CCombatEffect* effect, const CGameTime& now) {
  CEffectElement::UpdateState(effect, now);
  if (state != STATE_RUNNING) return;
  if (fade && now >= fadeStart) {
    const double length = (fadeEnd - fadeStart).Value;
    if (length > 0) {
      // Runs from 0 at fadeStart to 1 at fadeEnd: for a fade from 11 to 14, time 12.5 gives 0.5,
      // halfway between the two colours. A fade of no length takes the final colour at once,
      // without dividing by zero.
      const float f = float((now - fadeStart).Value / length);
      Vector c = color + (fadeColor - color) * f;
      c.w = 1.0f;
      light.SetColor(&c.x);
    } else {
      light.SetColor(&fadeColor.x);
    }
  }
  Matrix placed;
  // The anchor wins over the carrier; with neither, the light stays where Init put it.
  if (linkWithMount) {
    Matrix anchor;
    placed = OffsetByPosvec(GetAnchorMatrix(anchor));
  } else if (carrier) {
    Matrix base = carrier->matrix;
    if (useboff != 0)
      if (auto* projectile = dynamic_cast<CProjectileElement*>(carrier)) {
        // Shifts the light by useboff times the projectile's surface vector, in the base's outer
        // space, before the light's own offset is applied.
        base[3].x += useboff * projectile->surfaceData.x;
        base[3].y += useboff * projectile->surfaceData.y;
        base[3].z += useboff * projectile->surfaceData.z;
      }
    placed = OffsetByPosvec(base);
  } else {
    return;
  }
  light.SetTransform(placed);
  light.UpdateBlocks();
}

void CLightElement::Remove(CCombatEffect* effect) {
  light.RemoveFromBlocks();
  CEffectElement::Remove(effect);
}

void CLightElement::DrawPass(int pass) {
  if (pass != 0 || !draw) return;
  GLPushMatrix();
  // Only the position is applied, so the gizmo's axes don't turn with the light.
  GLTranslate(light.position.x, light.position.y, light.position.z);
  DrawAxisGizmo(sfall, efall, kGizmoColor);
  GLPopMatrix();
}
