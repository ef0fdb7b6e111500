#include "effects/HypnosisCirclesElement.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>

#include "effects/ElementTexture.h"
#include "render/GLProjection.h"
#include "render/RenderState.h"
#include "render/RenderStatistics.h"
#include "render/TextureUpload.h"
#include "world/manager/CombatEffect.h"
#include "world/manager/EffectParameters.h"

namespace {

constexpr const char* kDefaultTexture = "sfx\\hypnosis-spiral.tga";
constexpr int kAdditiveBlend = 2;
constexpr float kRadians = 3.14159265358979f / 180.0f;

CVector3 UnitOr(const CVector3& v) {
  const float length = v.length();
  return length > 0 ? v * (1.0f / length) : CVector3(1, 0, 0);
}

}  // namespace

void CHypnosisCirclesElement::Init(CCombatEffect* effect, const char* parameters,
                                   CEffectCarrier*) {
  char name[CEffectParameterText::kTokenSize] = {};
  std::snprintf(name, sizeof(name), "%s", kDefaultTexture);
  Vector color(colour[0], colour[1], colour[2], colour[3]);
  CEffectParameterText text(parameters ? parameters : "");
  while (text.Next()) {
    if (ParseBaseParameter(text)) continue;
    if (ParseEffectColor(text, "color", color, true, true) ||
        ParseEffectString(text, "tex", name, sizeof(name)) ||
        ParseEffectFloat(text, "trajAmp", trajAmp) ||
        ParseEffectFloat(text, "spirDist", spirDist) ||
        ParseEffectFloat(text, "spirRads", spirRads) ||
        ParseEffectFloat(text, "spirMoveSpeed", spirMoveSpeed) ||
        ParseEffectFloat(text, "spirScaleDist", spirScaleDist) ||
        ParseEffectFloat(text, "spirRotSpeed", spirRotSpeed) ||
        ParseEffectFloat(text, "spirScale", spirScale) ||
        ParseEffectFloat(text, "umapscale", umapscale) ||
        ParseEffectFloat(text, "fatness", fatness) ||
        ParseEffectInt(text, "numOfSpir", numOfSpir))
      continue;
    ParseEffectInt(text, "spirStep", spirStep);
  }
  colour[0] = color.x, colour[1] = color.y, colour[2] = color.z, colour[3] = color.w;
  // The train follows the line from the source, not the effect's carrier.
  Attach(effect, nullptr);
  texture = HoldElementTexture(name, 0, false);
  travel = 0;
  if (effect) frame = TrainFrame(effect->SourcePoint, effect->TargetPoint);
  CBoundingBox box;
  GetWorldBounds(box);
}

void CHypnosisCirclesElement::Remove(CCombatEffect* effect) {
  DropElementTexture(texture);
  texture = -1;
  CEffectElement::Remove(effect);
}

Matrix CHypnosisCirclesElement::TrainFrame(const CVector3& source, const CVector3& target) {
  const CVector3 d = UnitOr(target - source);
  const CVector3 side = UnitOr(CVector3(d.z, 0, -d.x));
  const CVector3 second = UnitOr(side.cross(d));
  return Matrix(Vector(side.x, side.y, side.z, 0), Vector(second.x, second.y, second.z, 0),
                Vector(d.x, d.y, d.z, 0), Vector(source.x, source.y, source.z, 1));
}

void CHypnosisCirclesElement::DrawTrain(bool draw, int& spirals, int& steps) const {
  spirals = 0;
  steps = 0;
  // A radius that cannot grow would never reach the spiral's end; none is drawn.
  if (spirStep <= 0 || !(spirScale > 0) || !(spirRads > 0) || !(umapscale != 0)) return;
  float z = travel;
  int k = 0;
  for (int i = 0; i < numOfSpir && z >= 0 && steps < kMaxSteps; ++i) {
    const float s = spirScaleDist != 0 ? z / spirScaleDist + 1 : 1;
    if (s > 0) {
      const float w = trajAmp != 0 ? z * kRadians / trajAmp : 0;
      const float cx = std::cos(w), cy = std::sin(w);
      if (draw) {
        GLPushMatrix();
        GLTranslate(0, 0, z);
        GLRotateXYZ(0, 0, z * spirRotSpeed);
        GLBegin(GL_QUAD_STRIP);
      }
      int degrees = 0;
      float q = 0;
      const int before = steps;
      do {
        if (draw) {
          const float a = float(degrees) * kRadians;
          const float u = float(k) / umapscale;
          GLTexCoord2(u, 0);
          GLVertex3(std::cos(a) * (q + fatness) + cx, std::sin(a) * (q + fatness) + cy, 0);
          GLTexCoord2(u, 1);
          GLVertex3(std::cos(a) * (q - fatness) + cx, std::sin(a) * (q - fatness) + cy, 0);
        }
        degrees += spirStep;
        q = float(degrees) / 360.0f * spirScale * s;
        ++k;
        ++steps;
      } while (q < spirRads && steps < kMaxSteps && degrees < (1 << 30) - spirStep);
      if (draw) {
        GLEnd();
        gRenderStatistics.AddTriangles(2 * (steps - before - 1));
        GLPopMatrix();
      }
      ++spirals;
    }
    // Spirals not spaced apart would all stand on the leading one.
    if (!(spirDist > 0)) break;
    z -= spirDist;
  }
}

void CHypnosisCirclesElement::DrawPass(int pass) {
  if (pass != 2) return;
  GLDisable(GL_CULL_FACE);
  GLEnable(GL_TEXTURE_2D);
  GLBindTexture(ElementTextureName(texture));
  GLSetBlendMode(kAdditiveBlend);
  GLDepthMask(false);
  GLColor4V(colour);
  GLPushMatrix();
  GLMultMatrix(frame);
  int spirals, steps;
  DrawTrain(true, spirals, steps);
  GLDepthMask(true);
  GLPopMatrix();
  travel += spirMoveSpeed * frameTime;
  GLEnable(GL_CULL_FACE);
  GLDisable(GL_TEXTURE_2D);
  GLSetBlendMode(0);
}
