/*
 * Draws three effect elements straight through GL: a beam with flat rings, a jittering sphere and
 * a circle of star quads. Each Init reads its text parameters over the member defaults and turns
 * the life into an end time. The beam and the sphere take their position once, from the source
 * character's hands, and draw nothing if there was no such character. Both redraw from a vertex
 * table that is refilled with random radii on a countdown, so the countdown must run before the
 * table is used. The stars are instead computed anew on each draw from the anchor and a running
 * phase.
 */
#include "effects/BlastBallStarElements.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "characters/BaseCharacterObject.h"
#include "core/Random.h"
#include "effects/EffectKindTexture.h"
#include "effects/ElementTexture.h"
#include "render/GLProjection.h"
#include "render/RenderState.h"
#include "render/RenderStatistics.h"
#include "render/TextureUpload.h"
#include "world/manager/CombatEffect.h"
#include "world/manager/EffectParameters.h"

namespace {

constexpr const char* kBlastTexture = "astaroths_blast.tga";
constexpr const char* kRingTexture = "sfx\\astaroths_rings.tga";
constexpr const char* kStarTexture = "flare_A.tga";
constexpr int kAdditiveBlend = 2;
constexpr float kPi = 3.14159265358979f;
constexpr float kRadians = kPi / 180.0f;
// The generator's range: a draw of 0 gives +1, one of 32767 gives -1.
constexpr float kRandomMax = 32767.0f;
// The beam's end when no strip was drawn: no ring lies beyond it.
constexpr float kNoBeam = -1000;
// The rings stand no farther out than this.
constexpr float kRingReach = 200;
// The rings fade over the blast's last 0.4 s.
constexpr float kRingFade = 0.4f;

void SetColour(float out[4], const Vector& v) {
  out[0] = v.x, out[1] = v.y, out[2] = v.z, out[3] = v.w;
}

CVector3 UnitOr(const CVector3& v, const CVector3& fallback) {
  const float length = v.length();
  return length > 0 ? v * (1.0f / length) : fallback;
}

CBaseCharacterObject* SourceCharacter(CCombatEffect* effect) {
  CBaseObject* source = effect ? effect->GetSource() : nullptr;
  // The kind flag is tested first, so the cast is tried only on objects marked as characters; a
  // null source gives null.
  return source && (source->kind & OBJ_CHARACTER) ? dynamic_cast<CBaseCharacterObject*>(source)
                                                  : nullptr;
}

// A fresh draw mapped onto 1 - 2r / 32767: -1 to 1.
float Jitter() { return 1 - 2 * float(RandomNext(RANDOM_VISUAL)) / kRandomMax; }

// Counts the frame time off a refresh countdown; true when the table is due, the countdown then
// raised by whole periods until it is positive again.
bool Tick(float& countdown, float period, float seconds) {
  // A countdown that starts at 0 is due on the first call, before any time is taken off.
  if (countdown > 0) countdown -= seconds;
  if (countdown > 0) return false;
  // The overshoot is carried into the next period: 0.005 s left, a 0.016 s frame and a 0.01 s
  // period give -0.011, a remainder of 0.001 and a new countdown of 0.009. A period of 0 or less
  // waits 1 s instead, since fmod needs a non-zero divisor.
  countdown = period > 0 ? period - std::fmod(-countdown, period) : 1;
  return true;
}

// The point through the row-vector matrix.
CVector3 Through(const Matrix& m, const CVector3& p) {
  return CVector3(p.x * m[0].x + p.y * m[1].x + p.z * m[2].x + m[3].x,
                  p.x * m[0].y + p.y * m[1].y + p.z * m[2].y + m[3].y,
                  p.x * m[0].z + p.y * m[1].z + p.z * m[2].z + m[3].z);
}

}  // namespace

Vector HandsMidpoint(CBaseCharacterObject& character) {
  const Vector left = character.GetMarkerMatrix(SFXM_HAND_L)[3];
  const Vector right = character.GetMarkerMatrix(SFXM_HAND_R)[3];
  return Vector((left.x + right.x) / 2, (left.y + right.y) / 2, (left.z + right.z) / 2,
                (left.w + right.w) / 2);
}

// ---- blast ----

void CAstarothsBlastElement::Init(CCombatEffect* effect, const char* parameters,
                                  CEffectCarrier* carrier) {
  Attach(effect, carrier);
  float life = EffectSeconds(endTime, startTime);
  char name[CEffectParameterText::kTokenSize] = {};
  std::snprintf(name, sizeof(name), "%s", kBlastTexture);
  Vector color(colour[0], colour[1], colour[2], colour[3]);
  bool noTexture = false;
  CEffectParameterText text(parameters ? parameters : "");
  while (text.Next()) {
    // The chain stops at the first parser that accepts the keyword, so one pass of the loop
    // handles one parameter.
    if (ParseEffectColor(text, "color", color, true, true) || ParseEffectFloat(text, "life", life) ||
        ParseEffectFloat(text, "attack", attack) || ParseEffectFloat(text, "release", release) ||
        ParseEffectString(text, "tex", name, sizeof(name)) ||
        ParseEffectBool(text, "notex", noTexture) ||
        ParseEffectFloat(text, "flatTorDist", flatTorDist) ||
        ParseEffectFloat(text, "srad1", srad1) || ParseEffectFloat(text, "srad2", srad2) ||
        ParseEffectFloat(text, "erad1", erad1) || ParseEffectFloat(text, "erad2", erad2) ||
        ParseEffectFloat(text, "segs", segs) || ParseEffectFloat(text, "repeat", repeat) ||
        ParseEffectPoint(text, "rotation", rotation))
      continue;
    ParseEffectPoint(text, "rotationAdd", rotationAdd);
  }
  SetColour(colour, color);
  notex = noTexture ? 1 : 0;
  endTime = startTime + EffectTicks(life);
  // The blast leaves from between the attacker's hands: without an attacking character there
  // is nothing to aim, and nothing is drawn.
  if (CBaseCharacterObject* character = SourceCharacter(effect)) {
    // Centre and frame are fixed here, so the beam does not follow the hands or the target
    // afterwards.
    centre = HandsMidpoint(*character);
    frame = BeamFrame(CVector3(centre), effect->TargetPoint);
    placed = true;
  }
  blastTexture = AcquireEffectKindTexture(name, nullptr);
  ringTexture = HoldElementTexture(kRingTexture, 0, false);
  CBoundingBox box;
  GetWorldBounds(box);
}

Matrix CAstarothsBlastElement::BeamFrame(const CVector3& centre, const CVector3& target) {
  const CVector3 x1(1, 0, 0);
  // When the target coincides with the centre there is no direction, and the beam points along X.
  const CVector3 d = UnitOr(target - centre, x1);
  const CVector3 up(0, 1, 0);
  // This is the part of the world's up that is perpendicular to d. With d = (0, 0, 1) it gives y =
  // (0, 1, 0) and then x = (1, 0, 0). A vertical d makes the cross product zero; the X axis used
  // instead is still perpendicular to it.
  const CVector3 y = UnitOr(d.cross(up).cross(d), x1);
  const CVector3 x = UnitOr(y.cross(d), x1);
  return Matrix(Vector(x.x, x.y, x.z, 0), Vector(y.x, y.y, y.z, 0), Vector(d.x, d.y, d.z, 0),
                Vector(0, 0, 0, 1));
}

void CAstarothsBlastElement::Remove(CCombatEffect* effect) {
  ReleaseEffectKindTexture(blastTexture);
  DropElementTexture(ringTexture);
  ringTexture = -1;
  CEffectElement::Remove(effect);
}

void CAstarothsBlastElement::StripRange(float a, float q, int& first, int& last) {
  // The attack moves the far end out and the release pulls the near end after it: a = 0.5 with q =
  // 0 gives strips 0 to 18, and a = 1 with q = 0.5 gives 19 to 38. The last strip can be 38 at
  // most, which reads ring 39, the final row of the table. The clamps keep both indices in the
  // table even when a ramp runs past 1.
  first = int(std::floor(38 * std::clamp(q, 0.0f, 1.0f)));
  last = int(std::floor(39 * std::clamp(a, 0.0f, 1.0f)));
}

void CAstarothsBlastElement::RampsAt(const CGameTime& now, float& a, float& q,
                                     float& fade) const {
  const float t = EffectSeconds(now, startTime);
  const float left = EffectSeconds(endTime, now);
  // An attack of 0 or less means full length at once, and a release of 0 or less means the near
  // end never moves.
  a = attack > 0 && t < attack ? t / attack : 1;
  // With a release of 0.2 s and 0.05 s left, q is 0.75. After the end time it exceeds 1, which
  // StripRange clamps.
  q = release > 0 && left < release ? 1 - left / release : 0;
  fade = left < kRingFade ? std::max(left, 0.0f) / kRingFade : 1;
}

bool CAstarothsBlastElement::TickRingTable(float seconds) {
  if (!Tick(ringCountdown, ringPeriod, seconds)) return false;
  FillRingTable();
  return true;
}

void CAstarothsBlastElement::FillRingTable() {
  for (int j = 0; j < kRings; ++j)
    for (int k = 0; k < kRingPoints; ++k) {
      // Eighteen points 20 degrees apart make the full circle without repeating the first one.
      const float b = float(k * 20) * kRadians;
      // The radius varies between 0.78 and 1.82, drawn separately for each point, which makes the
      // tube's surface flicker.
      const float rho = 1.3f + 0.52f * Jitter();
      float* p = ringTable[j][k];
      p[0] = rho * std::sin(b);
      p[1] = rho * std::cos(b);
      // Rings stand 5 units apart along the beam, so the last one lies at 195.
      p[2] = float(5 * j);
      p[3] = 1;
    }
}

void CAstarothsBlastElement::DrawPass(int pass) {
  if (pass != 1 || !placed) return;
  // The table is all zeros until its first fill, so this has to come before the strips are drawn.
  TickRingTable(frameTime);
  const CGameTime now = lastUpdate;
  const float t = EffectSeconds(now, startTime);
  float a, q, fade;
  RampsAt(now, a, q, fade);
  GLPushMatrix();
  Matrix placedFrame = frame;
  // BeamFrame leaves the translation at zero; the centre goes into the last row, where row-vector
  // matrices keep it.
  placedFrame[3] = Vector(centre.x, centre.y, centre.z, 1);
  GLMultMatrix(placedFrame);

  if (!notex) {
    GLEnable(GL_TEXTURE_2D);
    GLBindTexture(EffectKindGLName(blastTexture));
  }
  GLDepthMask(false);
  GLDisable(GL_CULL_FACE);
  GLColor4V(colour);
  GLSetBlendMode(kAdditiveBlend);
  int first, last;
  StripRange(a, q, first, last);
  float beamEnd = kNoBeam;
  for (int i = first; i < last; ++i) {
    GLBegin(GL_TRIANGLE_STRIP);
    // One step more than there are points: the last returns to point 0 but with u = 1, closing the
    // tube without running the texture backwards.
    for (int k = 0; k <= kRingPoints; ++k) {
      const int point = k % kRingPoints;
      const float u = float(k) / kRingPoints;
      // Subtracting 4 * t scrolls the texture along the beam as time passes; both edges of a strip
      // use the same shift, so neighbouring strips still match.
      GLTexCoord2(u, 0.3f * float(i) - 4 * t);
      GLVertex3V(ringTable[i][point]);
      GLTexCoord2(u, 0.3f * float(i + 1) - 4 * t);
      GLVertex3V(ringTable[i + 1][point]);
    }
    GLEnd();
    gRenderStatistics.AddTriangles(2 * kRingPoints);
    // Remembers how far the beam reaches now, so that the flat rings below appear only where it
    // has already arrived.
    beamEnd = ringTable[i + 1][0][2];
  }
  GLEnable(GL_CULL_FACE);
  GLDepthMask(true);
  if (!notex) GLDisable(GL_TEXTURE_2D);

  // Applied after the tube is drawn, so it turns only the flat rings, inside the beam's frame.
  if (rotation.x != 0 || rotation.y != 0 || rotation.z != 0)
    GLRotateXYZ(rotation.x, rotation.y, rotation.z);
  // Scaled by the frame time, so the turning speed does not depend on the frame rate.
  for (int c = 0; c < 3; ++c) rotation[c] += rotationAdd[c] * frameTime;
  // Texturing is switched on again because the block above leaves it off, or with notex never
  // enabled it.
  GLEnable(GL_TEXTURE_2D);
  GLBindTexture(ElementTextureName(ringTexture));
  GLSetBlendMode(kAdditiveBlend);
  GLDepthMask(false);
  GLDisable(GL_CULL_FACE);
  const float span = EffectSeconds(endTime, startTime);
  const float tau = span > 0 ? t / span : 1;
  // Both radii move linearly from start to end values over the life: with the defaults, halfway
  // through, the inner one is 1 and the outer one 5.
  const float ri = srad1 + tau * (erad1 - srad1);
  const float ro = srad2 + tau * (erad2 - srad2);
  GLColor4(1, 1, 1, 0.2f * fade);
  // The lower bound keeps segs usable as a divisor and the upper one limits the work per ring.
  if (segs >= 1 && segs <= kMaxSegments) {
    for (int ring = 0;; ++ring) {
      const float z = float(ring) * flatTorDist;
      // A full beam ends at 195, so a spacing of 30 gives seven rings, at 0 to 180. With no strip
      // drawn, even the ring at 0 is rejected. Written as negated comparisons, the test also stops
      // on a NaN.
      if (!(z < beamEnd) || !(z < kRingReach)) break;
      GLBegin(GL_TRIANGLE_STRIP);
      // The end is inclusive to close the ring: 20 segments take w from 0 to 20 in steps of 18
      // degrees, and a repeat of 4 takes u from 0 to 4.
      for (int w = 0; float(w) <= segs; ++w) {
        const float angle = float(w) * 2 * kPi / segs;
        const float u = float(w) * repeat / segs;
        GLTexCoord2(u, 0);
        GLVertex3(ri * std::sin(angle), ri * std::cos(angle), z);
        GLTexCoord2(u, 1);
        GLVertex3(ro * std::sin(angle), ro * std::cos(angle), z);
      }
      GLEnd();
      gRenderStatistics.AddTriangles(2 * int(segs));
      // Rings not spaced apart would all stand at the beam's start: one is enough.
      if (!(flatTorDist > 0)) break;
    }
  }
  GLEnable(GL_CULL_FACE);
  GLSetBlendMode(0);
  GLDepthMask(true);
  GLDisable(GL_TEXTURE_2D);
  GLPopMatrix();
}

// ---- ball ----

void CAstarothsBallElement::Init(CCombatEffect* effect, const char* parameters,
                                 CEffectCarrier* carrier) {
  Attach(effect, carrier);
  float life = EffectSeconds(endTime, startTime);
  Vector color(colour[0], colour[1], colour[2], colour[3]);
  CEffectParameterText text(parameters ? parameters : "");
  while (text.Next()) {
    if (ParseEffectColor(text, "color", color, true, true)) continue;
    ParseEffectFloat(text, "life", life);
  }
  SetColour(colour, color);
  endTime = startTime + EffectTicks(life);
  if (CBaseCharacterObject* character = SourceCharacter(effect)) {
    // The sphere stays where the hands were at this moment.
    centre = HandsMidpoint(*character);
    placed = true;
  }
  CBoundingBox box;
  GetWorldBounds(box);
}

bool CAstarothsBallElement::TickSphereTable(float seconds) {
  if (!Tick(sphereCountdown, spherePeriod, seconds)) return false;
  FillSphereTable();
  return true;
}

void CAstarothsBallElement::FillSphereTable() {
  for (int m = 0; m < kRows; ++m) {
    // Fifteen rows of 24 degrees run from 0 to 336, past the lower pole at 180. There sin(lat)
    // turns negative, so the later rows pass over the sphere a second time.
    const float lat = float(m * 24) * kRadians;
    for (int n = 0; n < kRows; ++n) {
      const float lon = float(n * 24) * kRadians;
      // The radius varies between 2.4 and 5.6 around a mean of 4.
      const float rho = 4 + 1.6f * Jitter();
      float* p = sphereTable[m][n];
      p[0] = rho * std::sin(lon) * std::sin(lat);
      p[1] = rho * std::cos(lat);
      p[2] = rho * std::sin(lat) * std::cos(lon);
    }
  }
}

void CAstarothsBallElement::DrawPass(int pass) {
  if (pass != 1 || !placed) return;
  TickSphereTable(frameTime);
  GLPushMatrix();
  GLTranslate(centre.x, centre.y, centre.z);
  GLDepthMask(false);
  GLDisable(GL_CULL_FACE);
  GLColor4V(colour);
  GLSetBlendMode(kAdditiveBlend);
  // Fifteen rows give fourteen strips. Columns wrap round through the modulo, but rows do not.
  for (int m = 0; m + 1 < kRows; ++m) {
    GLBegin(GL_TRIANGLE_STRIP);
    for (int n = 0; n <= kRows; ++n) {
      GLVertex3V(sphereTable[m][n % kRows]);
      GLVertex3V(sphereTable[m + 1][n % kRows]);
    }
    GLEnd();
    gRenderStatistics.AddTriangles(2 * kRows);
  }
  GLSetBlendMode(0);
  GLEnable(GL_CULL_FACE);
  GLDepthMask(true);
  GLPopMatrix();
}

// ---- stars ----

void CKnockStarsElement::Init(CCombatEffect* effect, const char* parameters,
                              CEffectCarrier* carrier) {
  Attach(effect, carrier);
  float life = EffectSeconds(endTime, startTime);
  char name[CEffectParameterText::kTokenSize] = {};
  std::snprintf(name, sizeof(name), "%s", kStarTexture);
  Vector color(colour[0], colour[1], colour[2], colour[3]);
  CEffectParameterText text(parameters ? parameters : "");
  while (text.Next()) {
    // "posvec" moves the element and the stars' own ring alike.
    if (text.Is("posvec")) {
      ParseEffectPoint(text, "posvec", starOffset);
      posvec = CVector3(starOffset);
      continue;
    }
    if (ParseBaseParameter(text)) continue;
    if (ParseEffectColor(text, "color", color, true, true) || ParseEffectFloat(text, "life", life) ||
        ParseEffectFloat(text, "starScale", starScale) ||
        ParseEffectFloat(text, "starEndScale", starEndScale) ||
        ParseEffectPoint(text, "scale", scale) || ParseEffectString(text, "tex", name, sizeof(name)) ||
        ParseEffectFloat(text, "rotation", rotation))
      continue;
    ParseEffectInt(text, "numOfStars", numOfStars);
  }
  SetColour(colour, color);
  endTime = startTime + EffectTicks(life);
  texture = AcquireEffectKindTexture(name, nullptr);
  phase = 0;
  CBoundingBox box;
  GetWorldBounds(box);
}

void CKnockStarsElement::Remove(CCombatEffect* effect) {
  ReleaseEffectKindTexture(texture);
  CEffectElement::Remove(effect);
}

int CKnockStarsElement::StarCount() const {
  if (numOfStars < 1 || numOfStars > 360) return 0;
  const int step = 360 / numOfStars;
  // Counts the multiples of the whole-degree step below 360, which can exceed the number asked
  // for: 14 stars give a step of 25 and so 15 stars, at 0 to 350.
  return 359 / step + 1;
}

void CKnockStarsElement::DrawPass(int pass) {
  if (pass != 1) return;
  const int count = StarCount();
  if (count > 0) {
    Matrix anchor;
    GetAnchorMatrix(anchor);
    // Scales the circle along each axis and then moves it by the offset, before the anchor is
    // applied.
    Matrix starFrame(Vector(scale.x, 0, 0, 0), Vector(0, scale.y, 0, 0), Vector(0, 0, scale.z, 0),
                     Vector(starOffset.x, starOffset.y, starOffset.z, 1));
    Matrix view;
    // Must be read before GLLoadIdentity replaces it, as the star centres are carried into eye
    // space with it.
    GLGetModelview(view);
    GLEnable(GL_TEXTURE_2D);
    GLBindTexture(EffectKindGLName(texture));
    GLDepthMask(false);
    GLSetBlendMode(kAdditiveBlend);
    GLColor4V(colour);
    // The quads are turned to the camera in eye space: the corners are worked out here and
    // drawn under an identity modelview.
    GLPushMatrix();
    GLLoadIdentity();
    // A positive count means numOfStars is between 1 and 360, so the step is at least 1.
    const int step = 360 / numOfStars;
    GLBegin(GL_QUADS);
    for (int i = 0; i < count; ++i) {
      const int a = i * step;
      // The factor 0.7 squeezes the full turn into 252 degrees, so the stars form an open arc:
      // with a step of 25 the last one stands at 245 degrees.
      const float theta = (0.7f * float(a) + phase) * kRadians;
      const CVector3 local(2 * std::sin(theta), 0, 2 * std::cos(theta));
      const CVector3 eye = Through(view, Through(anchor, Through(starFrame, local)));
      // Sizes shrink along the arc: with the defaults the half-size is 0.7 at a = 0, about 0.36 at
      // a = 175 and near zero at 350.
      const float h = starScale + (starEndScale - starScale) * float(a) / 360.0f;
      GLTexCoord2(0, 0);
      // The corners differ from the centre only in eye-space x and y, which keeps the square
      // parallel to the screen.
      GLVertex3(eye.x - h, eye.y - h, eye.z);
      GLTexCoord2(1, 0);
      GLVertex3(eye.x + h, eye.y - h, eye.z);
      GLTexCoord2(1, 1);
      GLVertex3(eye.x + h, eye.y + h, eye.z);
      GLTexCoord2(0, 1);
      GLVertex3(eye.x - h, eye.y + h, eye.z);
    }
    GLEnd();
    gRenderStatistics.AddTriangles(2 * count);
    GLPopMatrix();
    GLSetBlendMode(0);
    GLDepthMask(true);
    GLDisable(GL_TEXTURE_2D);
  }
  // Degrees per second: 1500 over a 0.016 s frame turns the arc by 24 degrees. Since the phase
  // falls, the star at a = 0 leads and the others trail. It advances even when no star is drawn.
  phase -= rotation * frameTime;
}
