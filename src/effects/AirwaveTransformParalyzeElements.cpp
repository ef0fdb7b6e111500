/*
 * Runs three time-driven effect elements: a textured sphere that grows while it fades, a motion
 * laid on the effect's source object, and a hold on the effect's target character. Each Init reads
 * its parameter text over defaults and fixes the times or the base pose that later updates work
 * from. The sphere and the motion are computed afresh from the time since startTime instead of
 * being added up step by step, so a skipped frame leaves no error behind. Remove gives back what
 * was taken, be it the texture or the character's Paralyzed flag.
 */
#include "effects/AirwaveTransformParalyzeElements.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "characters/BaseCharacterObject.h"
#include "characters/MovementModes.h"
#include "effects/EffectKindTexture.h"
#include "render/GLProjection.h"
#include "render/RenderState.h"
#include "render/SpriteDrawing.h"
#include "world/manager/CombatEffect.h"
#include "world/manager/EffectParameters.h"
#include "world/math/BoundingBox.h"
#include "world/objects/BaseObject.h"

namespace {

constexpr const char* kAirwaveTexture = "airwave.tga";
constexpr float kAirwaveAlpha = 0.25f;
constexpr int kAirwaveRings = 6;
constexpr float kAirwaveTextureRepeat = 3.0f;
constexpr float kTwoPi = 6.2831853f;

// The products are radians, so a speed of 6.2832 makes one full swing a second. At t = 0 every
// component is 0, so a sway built on this starts without a jump.
CVector3 Sines(float t, const CVector3& speed) {
  return CVector3(std::sin(t * speed.x), std::sin(t * speed.y), std::sin(t * speed.z));
}

// Rotates the point about z, then y, then x by the angles in degrees.
CVector3 RotateZYX(const CVector3& p, const CVector3& angles) {
  const float k = 0.017453292f;
  CVector3 r = p;
  const float cz = std::cos(angles.z * k), sz = std::sin(angles.z * k);
  r = CVector3(r.x * cz - r.y * sz, r.x * sz + r.y * cz, r.z);
  const float cy = std::cos(angles.y * k), sy = std::sin(angles.y * k);
  r = CVector3(r.x * cy + r.z * sy, r.y, -r.x * sy + r.z * cy);
  const float cx = std::cos(angles.x * k), sx = std::sin(angles.x * k);
  return CVector3(r.x, r.y * cx - r.z * sx, r.y * sx + r.z * cx);
}

// fmod keeps the sign of its first argument, hence the correction: -390 leaves -30, which becomes
// 330.
float Wrap360(float a) {
  a = std::fmod(a, 360.0f);
  return a < 0 ? a + 360.0f : a;
}

}  // namespace

// ---- airwave ----

void CGrenadeAirwaveElement::Init(CCombatEffect* effect, const char* parameters,
                                  CEffectCarrier* carrierElement) {
  Vector at(0, 0, 0, 1);
  // A missing effect, or a source that is no character, gives a null cast and leaves the place at
  // the origin.
  if (auto* character = dynamic_cast<CBaseCharacterObject*>(effect ? effect->GetSource() : nullptr)) {
    const Matrix point = character->GetWeaponPointMatrix();
    at = Vector(point[3].x, point[3].y, point[3].z, 1);
  }
  Init(effect, at, parameters, carrierElement);
}

// The life starts as the span already held between startTime and endTime, so both must be set
// before this call; a "life" parameter replaces it. A carrier's position takes precedence over the
// place passed in.
void CGrenadeAirwaveElement::Init(CCombatEffect* effect, const Vector& at, const char* parameters,
                                  CEffectCarrier* carrierElement) {
  Vector place = at;
  if (carrierElement) place = Vector(carrierElement->Position.x, carrierElement->Position.y,
                                     carrierElement->Position.z, 1);
  float life = EffectSeconds(endTime, startTime);
  float startRadius = 10;
  float endValue = 80;
  char name[CEffectParameterText::kTokenSize] = {};
  std::snprintf(name, sizeof(name), "%s", kAirwaveTexture);
  CEffectParameterText text(parameters ? parameters : "");
  while (text.Next()) {
    if (ParseEffectFloat(text, "life", life) || ParseEffectFloat(text, "sradius", startRadius) ||
        ParseEffectFloat(text, "eradius", endValue))
      continue;
    ParseEffectString(text, "tex", name, sizeof(name));
  }
  // A life of none or less, or one that is not a number, finishes at once without drawing.
  if (!(life > 0)) life = 0;
  // The end time has to be final before SetUp, which calls ShapeAt and so reads the span.
  endTime = startTime + EffectTicks(life);
  texture = AcquireEffectKindTexture(name, nullptr);
  SetUp(effect, place, startRadius, endValue, carrierElement);
}

void CGrenadeAirwaveElement::SetUp(CCombatEffect* effect, const Vector& at, float,
                                   float endRadiusValue, CEffectCarrier* carrierElement) {
  position = at;
  // An end radius that is infinite or not a number becomes 0, which keeps the radius at 0 and
  // makes DrawPass skip the dome.
  endRadius = std::isfinite(endRadiusValue) ? endRadiusValue : 0;
  ShapeAt(startTime, radius, alpha);
  Attach(effect, carrierElement);
}

// Times before the start or past the end are clamped to the nearer end and still return true; only
// a span that is not positive returns false. With an end radius of 80 and a life of 2 s, 0.5 s
// gives f = 0.25, a radius of 20 and an alpha of 0.25 * 0.75 = 0.1875.
bool CGrenadeAirwaveElement::ShapeAt(const CGameTime& now, float& r, float& a) const {
  r = 0;
  a = 0;
  const float span = EffectSeconds(endTime, startTime);
  if (!(span > 0)) return false;
  const float f = std::clamp(EffectSeconds(now, startTime) / span, 0.0f, 1.0f);
  r = endRadius * f;
  a = kAirwaveAlpha * (1 - f);
  return true;
}

void CGrenadeAirwaveElement::UpdateState(CCombatEffect* effect, const CGameTime& now) {
  // The state tested here is the one from before the base update, so an element that only starts
  // running in that call keeps the values SetUp stored until the next update.
  if (state == STATE_RUNNING) ShapeAt(now, radius, alpha);
  CEffectElement::UpdateState(effect, now);
  // With no life there is nothing to show, so an element the base update leaves running is
  // finished here.
  if (EffectSeconds(endTime, startTime) <= 0 && state == STATE_RUNNING) state = STATE_FINISHED;
}

void CGrenadeAirwaveElement::Remove(CCombatEffect* effect) {
  // Balances the acquire in Init; without it the texture's use would never be given back.
  ReleaseEffectKindTexture(texture);
  CEffectElement::Remove(effect);
}

void CGrenadeAirwaveElement::Precache(const char* parameters) {
  PrecacheEffectKindTexture(parameters, kAirwaveTexture);
}

void CGrenadeAirwaveElement::DrawPass(int pass) {
  // The negated comparisons also turn away a radius or alpha that is not a number.
  if (pass != 1 || state != STATE_RUNNING || !(radius > 0) || !(alpha > 0)) return;
  // The dome is translucent, so it must not write depth and hide what is drawn behind it later.
  // Depth writes are switched on again at the end.
  GLDepthMask(false);
  GLPushMatrix();
  // The carrier is read at each draw, so the dome follows it; the stored position serves only
  // without one.
  if (carrier)
    GLTranslate(carrier->Position.x, carrier->Position.y, carrier->Position.z);
  else
    GLTranslate(position.x, position.y, position.z);
  DrawTexturedSphere(EffectKindGLName(texture), alpha, radius, kAirwaveRings,
                     kAirwaveTextureRepeat);
  GLPopMatrix();
  GLDepthMask(true);
}

// ---- transformation ----

float CTransformationElement::WrapAngle(float angle, float maximum) {
  // The remainder keeps its sign here: -370 gives -10.
  if (maximum == 0) return std::fmod(angle, 360.0f);
  // One whole swing takes `maximum` degrees of input. With a maximum of 30, an angle of 7.5 gives
  // 30, 15 gives 0 and 22.5 gives -30.
  return maximum * std::sin(kTwoPi * std::fmod(angle, maximum) / maximum);
}

CVector3 CTransformationElement::BaseAngles(const CVector3& r) {
  CVector3 a = r;
  // Rounding lets y from 179.5 up to just under 180.5 count as 180. Turning x and z by 180 and
  // mirroring y keeps the orientation: (10, 180, 20) becomes (190, 0, 200).
  if (std::floor(a.y + 0.5f) == 180.0f) {
    float y = 180.0f - a.y;
    while (y < 0) y += 360.0f;
    a = CVector3(std::fmod(a.x + 180.0f, 360.0f), std::fmod(y, 360.0f),
                 std::fmod(a.z + 180.0f, 360.0f));
  }
  return CVector3(Wrap360(a.x), Wrap360(a.y), Wrap360(a.z));
}

void CTransformationElement::Init(CCombatEffect* effect, const char* parameters,
                                  CEffectCarrier* carrierElement) {
  Attach(effect, carrierElement);
  // Parsing writes only the vectors the text names, so the others must be cleared first.
  rotationSpeed = translationAmplitude = translationSpeed = translation = maxRotation =
      CVector3(0, 0, 0);
  bool aboutCentre = false;
  CEffectParameterText text(parameters ? parameters : "");
  while (text.Next()) {
    if (ParseEffectVector3(text, "rotation-speed", rotationSpeed) ||
        ParseEffectVector3(text, "translation-speed", translationSpeed) ||
        ParseEffectVector3(text, "translation-amplitude", translationAmplitude) ||
        ParseEffectVector3(text, "translation", translation) ||
        ParseEffectVector3(text, "maxRotation", maxRotation))
      continue;
    ParseEffectBool(text, "rotation-using-BB-center", aboutCentre);
  }
  rotateAboutCentre = aboutCentre ? 1 : 0;
  CBaseObject* source = effect ? effect->GetSource() : nullptr;
  if (!source) return;
  const Vector& p = source->GetPosition();
  // Updates build on this stored place and not on the object's current one; otherwise each frame's
  // sway would be added to the last.
  basePosition = Vector(p.x + translation.x, p.y + translation.y, p.z + translation.z, 1);
  baseRotation = BaseAngles(CVector3(source->GetRotation()));
  // The world box's centre carried into the space the object's position lives in.
  CBoundingBox box;
  source->GetGlobalBB(box);
  const Vector centre((box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f,
                      (box.min.z + box.max.z) * 0.5f, 1);
  // The centre must share a space with basePosition, because UpdateState subtracts one from the
  // other.
  rotationCentre = CVector3(source->WorldToParentSpace(centre));
}

void CTransformationElement::UpdateState(CCombatEffect* effect, const CGameTime& now) {
  CEffectElement::UpdateState(effect, now);
  if (state != STATE_RUNNING) return;
  CBaseObject* source = effect ? effect->GetSource() : nullptr;
  if (!source) return;
  const float t = EffectSeconds(now, startTime);
  CVector3 a = rotationSpeed * t;
  // Without a centre the base angles go in before the wrap, so a maxRotation swings the sum. About
  // a centre they are added after it, since the offset from the centre may turn only by the
  // animated part.
  if (!rotateAboutCentre) a = a + baseRotation;
  a = CVector3(WrapAngle(a.x, maxRotation.x), WrapAngle(a.y, maxRotation.y),
               WrapAngle(a.z, maxRotation.z));
  Vector p = basePosition;
  if (rotateAboutCentre) {
    // Turns the arm from the centre to the base position; adding the centre back below gives the
    // object's new place on its path around it.
    const CVector3 offset = RotateZYX(CVector3(basePosition) - rotationCentre, a);
    const CVector3 turned = a + baseRotation;
    source->SetRotation(Vector(turned.x, turned.y, turned.z, 0));
    const CVector3 at = offset + rotationCentre;
    source->SetPosition(Vector(at.x, at.y, at.z, 1));
    // Read back so that the sway below is added to the turned position instead of basePosition.
    p = source->GetPosition();
  } else {
    source->SetRotation(Vector(a.x, a.y, a.z, 0));
  }
  const CVector3 s = Sines(t, translationSpeed);
  source->SetPosition(Vector(p.x + translationAmplitude.x * s.x, p.y + translationAmplitude.y * s.y,
                             p.z + translationAmplitude.z * s.z, 1));
}

void CTransformationElement::OnObjectRemoved(const CBaseObject* object) {
  // Both are set so that the element has no span left as well as being finished.
  if (owner && owner->IsSource(object)) endTime = startTime, state = STATE_FINISHED;
}

// ---- paralyze ----

void CParalyzeElement::Init(CCombatEffect* effect, const char* parameters,
                            CEffectCarrier* carrierElement) {
  Attach(effect, carrierElement);
  float life = EffectSeconds(endTime, startTime);
  CEffectParameterText text(parameters ? parameters : "");
  while (text.Next()) ParseEffectFloat(text, "life", life);
  // A negative life ends the element at its start, and one that is not finite leaves the end time
  // as it was.
  if (std::isfinite(life)) endTime = startTime + EffectTicks(std::max(life, 0.0f));
}

void CParalyzeElement::UpdateState(CCombatEffect* effect, const CGameTime& now) {
  CEffectElement::UpdateState(effect, now);
  if (state != STATE_RUNNING) return;
  auto* character = dynamic_cast<CBaseCharacterObject*>(effect ? effect->GetTarget() : nullptr);
  if (!character) {
    // With no character to hold, the end is pulled to the present instead of waiting out the life.
    endTime = now;
    return;
  }
  // The flag keeps the movement from being restarted on each update. If it is cleared while the
  // element runs, the next update starts the paralysis again.
  if (character->Paralyzed) return;
  character->StartMovement(MM_PARALYZED, Vector(0, 0, 0, 0));
  character->Paralyzed = true;
}

void CParalyzeElement::OnObjectRemoved(const CBaseObject* object) {
  if (owner && owner->IsTarget(object)) endTime = startTime, state = STATE_FINISHED;
}

// Clearing the flag lets a later paralyze element start the movement again, as UpdateState does
// nothing while it is set.
void CParalyzeElement::Remove(CCombatEffect* effect) {
  if (auto* character = dynamic_cast<CBaseCharacterObject*>(effect ? effect->GetTarget() : nullptr))
    character->Paralyzed = false;
  CEffectElement::Remove(effect);
}
