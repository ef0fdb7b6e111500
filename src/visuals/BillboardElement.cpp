/*
 * Implements two effect kinds that draw billboard systems and registers their hooks during static
 * initialization. Init reads the parameter text, copies the named template's system into the
 * element and attaches it; UpdateState advances the animation, and Draw builds a matrix and queues
 * the mesh. The bullet line reuses that Init and its ready flag but replaces the matrix with one
 * stretched along its flight, worked out from the game time at each Draw. Without a template,
 * ready stays 0 and both kinds draw nothing.
 */
#include "visuals/BillboardElement.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/Console.h"
#include "effects/EffectKindTexture.h"
#include "effects/InstalledKinds.h"
#include "effects/ProjectileElement.h"
#include "properties/Item.h"
#include "visuals/BillboardSystemTemplate.h"
#include "world/manager/CombatEffect.h"
#include "world/manager/EffectParameters.h"
#include "world/objects/BaseObject.h"

namespace {

// A template of another class gives null here, which Init treats like a name it cannot find.
CBillboardSystemTemplate* FindBillboardTemplate(const char* name) {
  return dynamic_cast<CBillboardSystemTemplate*>(FindKindTemplate(name, OBJ_BILLBOARD_SYSTEM));
}

Matrix Turn(float x, float y, float z) {
  return CProjectileElement::LaunchRotationMatrix(CVector3(x, y, z), CVector3(0, 0, 0));
}

CGameTime Now() { return CGameTime(CBaseObject::GetGameTicks()); }

}  // namespace

void CBillboardElement::Init(CCombatEffect* effect, const char* parameters,
                             CEffectCarrier* carrierElement) {
  owner = effect;
  char name[CEffectParameterText::kTokenSize] = {};
  CEffectParameterText text(parameters ? parameters : "");
  while (text.Next()) {
    // Each parameter goes to the first parser that accepts it, and what is left reaches the
    // virtual ParseKindParameter, where a derived kind reads its own.
    if (ParseBaseParameter(text)) continue;
    if (ParseEffectString(text, "name", name, sizeof(name))) continue;
    float life = 0;
    if (ParseEffectFloat(text, "life", life)) {
      endTime = startTime + EffectTicks(life);
      continue;
    }
    Vector rotation;
    // The colour parser is used here to read three plain numbers, the angles about x, y and z.
    if (ParseEffectColor(text, "rotation", rotation, false, false)) {
      angles = Vector(rotation.x, rotation.y, rotation.z, 1);
      continue;
    }
    ParseKindParameter(text);
  }
  ready = 0;
  if (name[0]) {
    if (CBillboardSystemTemplate* t = FindBillboardTemplate(name)) {
      // The element animates its own copy, so several effects can share one template, each with
      // its own start time.
      CopyItemProperties(&billboards, &t->billboardSystem);
      billboards.Refresh();
      // The factory's start: a "delay" moves the element, not the animation's beginning.
      billboards.Restart(startTime.Value);
      ready = 1;
    } else {
      CConsole::print(1, "Warning! Billboard effect names no billboard-system template \"%s\"\n",
                      name);
    }
  }
  Attach(effect, carrierElement);
  CBoundingBox box;
  GetWorldBounds(box);
}

void CBillboardElement::UpdateState(CCombatEffect* effect, const CGameTime& now) {
  CEffectElement::UpdateState(effect, now);
  if (ready) billboards.Update(now.Value);
}

void CBillboardElement::Draw() {
  Matrix anchor;
  GetAnchorMatrix(anchor);
  // Row vectors: about z first, then y, then x, then the anchor.
  drawMatrix = anchor * Turn(angles.x, 0, 0) * Turn(0, angles.y, 0) * Turn(0, 0, angles.z);
  if (!ready) {
    billboards.Clear();
    return;
  }
  billboards.BuildMesh(false, drawMatrix, true);
  billboards.DrawMesh(1.0f);
}

void CBillboardElement::Precache(const char* parameters) {
  // The last name counts because in Init a later "name" overwrites an earlier one in the same
  // buffer.
  const std::string last = LastKindName(parameters);
  if (!last.empty()) FindBillboardTemplate(last.c_str());
}

// ---- bullet line ----

bool CBulletLineElement::ParseKindParameter(CEffectParameterText& text) {
  return ParseEffectFloat(text, "width", width) || ParseEffectFloat(text, "length", length) ||
         ParseEffectFloat(text, "speed", speed);
}

void CBulletLineElement::Init(CCombatEffect* effect, const char* parameters,
                              CEffectCarrier* carrierElement) {
  // Set before the base Init, whose parsing overwrites them with the given parameters; set
  // afterwards, they would wipe those out. It also makes length a distance again if Init runs
  // twice, since it ends up as a share of the path.
  width = 1.0f;
  length = 10000.0f;
  speed = 20.0f;
  CBillboardElement::Init(effect, parameters, carrierElement);
  Matrix anchor;
  GetAnchorMatrix(anchor);
  startPoint = Vector(anchor[3].x, anchor[3].y, anchor[3].z, 1);
  // Without an effect the tracer aims at the world's origin.
  const CVector3 target = effect ? effect->TargetPoint : CVector3(0, 0, 0);
  endPoint = Vector(target.x, target.y, target.z, 1);
  launchTime = Now();
  const float distance = CVector3(endPoint.x - startPoint.x, endPoint.y - startPoint.y,
                                  endPoint.z - startPoint.z).length();
  // A target at the muzzle leaves no path: the tracer shows nothing and ends with its life.
  if (distance > 0 && speed > 0 && std::isfinite(distance)) {
    // For a path of 400 at speed 20 the flight lasts EffectTicks(20), and a length of 100 becomes
    // 0.25. The default length of 10000 becomes 25, which Ends limits to the end of the path.
    flightTime = EffectTicks(double(distance) / double(speed));
    length = length / distance;
  } else {
    flightTime = CGameTime(0);
    length = 0;
  }
  // The box spans the whole path as it stands now, so it need not follow the quad during the
  // flight.
  CBoundingBox box;
  box.Reset();
  box.Expand(CVector3(startPoint.x, startPoint.y, startPoint.z));
  box.Expand(CVector3(endPoint.x, endPoint.y, endPoint.z));
  worldBounds = box;
  fixedBounds = 1;
}

double CBulletLineElement::FlightFraction(const CGameTime& now) const {
  // Any value above 1 means arrived, so 2.0 makes Ends refuse a missing path, and the division by
  // zero below is avoided.
  if (flightTime.Value <= 0) return 2.0;
  return double((now - launchTime).Value) / double(flightTime.Value);
}

bool CBulletLineElement::Ends(double h, Vector& back, Vector& front) const {
  // Written as a negated comparison so that a NaN is refused too.
  if (flightTime.Value <= 0 || !(h <= 1)) return false;
  // With a length of 0.25, h = 0.5 puts the front at 0.75. At h = 0.9 the front is held at 1, so
  // the tracer shrinks into the target instead of passing it.
  const double t = std::min(1.0, h + double(length));
  auto along = [this](double f) {
    const float a = float(f), b = float(1 - f);
    return Vector(a * endPoint.x + b * startPoint.x, a * endPoint.y + b * startPoint.y,
                  a * endPoint.z + b * startPoint.z, 1);
  };
  back = along(h);
  front = along(t);
  return true;
}

void CBulletLineElement::Draw() {
  // While there is an owner the start follows the moving anchor, but the target and flight time
  // stay as Init took them. Without an owner the last start is kept.
  if (owner) {
    Matrix anchor;
    GetAnchorMatrix(anchor);
    startPoint = Vector(anchor[3].x, anchor[3].y, anchor[3].z, 1);
  }
  Vector back, front;
  if (!ready || !Ends(FlightFraction(Now()), back, front)) {
    billboards.Clear();
    return;
  }
  // Half the way from back to front. With the midpoint as the matrix's origin, -1 to 1 along the
  // first axis covers the tracer exactly.
  const Vector a((front.x - back.x) * 0.5f, (front.y - back.y) * 0.5f, (front.z - back.z) * 0.5f,
                 0);
  // Perpendicular to the flight and without a y part: a = (3, 0, 4) gives (-4, 0, 3), normalized
  // to (-0.8, 0, 0.6). A flight straight along y leaves length 0, so the x axis stands in and
  // nothing is divided by zero.
  Vector side(-a.z, 0, a.x, 0);
  const float sideLength = std::sqrt(side.x * side.x + side.z * side.z);
  if (sideLength > 0)
    side = Vector(side.x / sideLength, 0, side.z / sideLength, 0);
  else
    side = Vector(1, 0, 0, 0);
  drawMatrix = Matrix(a, side * width, Vector(0, 0, 1, 0),
                      Vector((back.x + front.x) * 0.5f, (back.y + front.y) * 0.5f,
                             (back.z + front.z) * 0.5f, 1));
  billboards.BuildMesh(false, drawMatrix, true);
  billboards.DrawMesh(1.0f);
}

namespace {

struct sInstallBillboardKinds {
  sInstallBillboardKinds() {
    gBillboardKind.Make = []() -> CEffectElement* { return new CBillboardElement; };
    gBillboardKind.Init = [](CEffectElement* element, CCombatEffect* effect,
                             const char* parameters, CEffectCarrier* carrier) {
      static_cast<CBillboardElement*>(element)->Init(effect, parameters, carrier);
    };
    gBillboardKind.Precache = &CBillboardElement::Precache;
    gBulletLineKind.Make = []() -> CEffectElement* { return new CBulletLineElement; };
    // The shared hook works for both kinds because Init is virtual: the call reaches
    // CBulletLineElement::Init for the elements made here.
    gBulletLineKind.Init = gBillboardKind.Init;
    gBulletLineKind.Precache = &CBillboardElement::Precache;
  }
} gInstallBillboardKinds;

}  // namespace
