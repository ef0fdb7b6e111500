/*
 * Draws a straight run of additively blended, textured squares that widen and fade as the element
 * ages. The geometry is worked out once, when the beam is set between two ends: a step, a count
 * and two axes across the line. Each update then refreshes only the fraction of life left, which
 * drawing uses both as the alpha and for the squares' size. Drawing starts at the anchor's
 * position, because only the step and count of the line are kept.
 */
#include "effects/BeamElement.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "effects/EffectKindTexture.h"
#include "render/GLProjection.h"
#include "render/RenderState.h"
#include "render/RenderStatistics.h"
#include "render/TextureUpload.h"

namespace {

constexpr int kAdditiveBlend = 2;

CVector3 UnitOr(const CVector3& v) {
  const float length = v.length();
  return length > 0 ? v * (1.0f / length) : CVector3(1, 0, 0);
}

}  // namespace

void CBeamElement::InitTextured(CCombatEffect* effect, const char* name) {
  Attach(effect, nullptr);
  texture = AcquireEffectKindTexture(name, nullptr);
}

void CBeamElement::InitBetween(CCombatEffect* effect, const sEnds& ends, const char* name) {
  InitTextured(effect, name);
  const CVector3 d = ends.end - ends.start;
  // Half the length is the number of steps, so each step is 2 units long: a line of 10 units gives
  // m = 5 and squares at 0, 2, 4, 6 and 8 units.
  const float m = d.length() / 2;
  // Equal ends make no beam: no step to divide by and no square to draw.
  step = m > 0 ? d * (1.0f / m) : CVector3(0, 0, 0);
  // The limit is applied while the value is still a float, so a huge length cannot overflow the
  // int.
  squares = m > 0 ? int(std::min(m, float(kMaxSquares))) : 0;
  // This is the horizontal perpendicular of the step. A vertical beam has none, and UnitOr then
  // falls back to the X axis.
  side = UnitOr(CVector3(-step.z, 0, step.x));
  up = UnitOr(step.cross(side));
}

void CBeamElement::UpdateState(CCombatEffect* effect, const CGameTime& now) {
  CEffectElement::UpdateState(effect, now);
  const float span = EffectSeconds(endTime, startTime);
  // An element with no life span counts as fully spent, which avoids dividing by zero.
  remaining = span > 0 ? EffectSeconds(endTime, now) / span : 0;
}

void CBeamElement::Remove(CCombatEffect* effect) {
  ReleaseEffectKindTexture(texture);
  CEffectElement::Remove(effect);
}

void CBeamElement::DrawPass(int pass) {
  if (pass != 1) return;
  const float k = HalfSize();
  Matrix anchor;
  GetAnchorMatrix(anchor);
  CVector3 p(anchor[3]);
  GLBindTexture(EffectKindGLName(texture));
  GLColor4(1, 1, 1, remaining);
  GLEnable(GL_TEXTURE_2D);
  GLDisable(GL_CULL_FACE);
  // Depth writes stay off so that overlapping squares add up instead of hiding one another.
  GLDepthMask(false);
  GLSetBlendMode(kAdditiveBlend);
  gRenderStatistics.AddTriangles(2 * squares);
  const CVector3 s = side * k, u = up * k;
  GLBegin(GL_QUADS);
  for (int i = 0; i < squares; ++i) {
    const CVector3 corners[4] = {p - s - u, p + s - u, p + s + u, p - s + u};
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int c = 0; c < 4; ++c) {
      GLTexCoord2(uv[c][0], uv[c][1]);
      GLVertex3(corners[c].x, corners[c].y, corners[c].z);
    }
    p = p + step;
  }
  GLEnd();
  GLSetBlendMode(0);
  GLDepthMask(true);
  GLEnable(GL_CULL_FACE);
  GLDisable(GL_TEXTURE_2D);
}
