/*
 * Moves a shot or a chunk of debris along its trajectory and turns a hit into the attack's
 * effects. Init fills the launch state; UpdateState then advances Position, rebuilds the matrix
 * and hands the segment from previousPosition to Position to TestPath. A hit sets the projectile
 * down at the struck point, fills the effect's PreciseHit and calls Impact, after which the
 * trajectory is static and no further step is tested. Init zeroes attachedElements, so items must
 * be attached after it and before the first running update, or the projectile finishes at once.
 */
#include "effects/ProjectileElement.h"

#include <cmath>

#include "characters/BaseCharacterObject.h"
#include "characters/WeaponModuleTemplate.h"
#include "core/Random.h"
#include "effects/AttackResolution.h"
#include "effects/CombatEffect.h"
#include "effects/EffectStrings.h"
#include "navigation/FreeSpaceMap.h"
#include "properties/GlobalFeel.h"
#include "world/manager/CombatEffect.h"
#include "world/manager/ObjectManager.h"
#include "world/objects/BaseObject.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kGravity = 98.1f;
// Throws fall with kGravity scaled by the speed: a speed of 400 gives a scale of 1, a speed of 100
// only 0.25, so a slower throw also falls more slowly.
constexpr float kThrowGravityPerSpeed = 0.0025f;
// Heat-Seek flies straight this far before it looks for a character.
constexpr float kSeekArmingDistance = 5.0f;
// The scenery and the characters; with precise bullets also the meshes' own triangles.
constexpr int kPathMask = 0x420;
constexpr int kPrecisePathMask = 0x80520;
// The impact's frames stand this far off the surface.
constexpr float kSurfaceLift = 0.1f;
constexpr int kRandomStream = 3;
constexpr int kPhaseImpact = 0;
constexpr int kPhaseHit = 2;
constexpr int kHitSceneryFirst = 2;
constexpr uint32_t kSceneRootKind = 4;

float Radians(float degrees) { return degrees * kPi / 180.0f; }
// An angle of exactly 0 turns nothing, free of rounding.
float Sin(float degrees) { return degrees == 0 ? 0.0f : std::sin(Radians(degrees)); }
float Cos(float degrees) { return degrees == 0 ? 1.0f : std::cos(Radians(degrees)); }

CVector3 UnitOr(const CVector3& v, const CVector3& fallback) {
  const float length = v.length();
  return length > 0 ? v * (1.0f / length) : fallback;
}

const CVector3 kUnitX(1, 0, 0);
const CVector3 kUp(0, 1, 0);

Vector Row(const CVector3& v, float w) { return Vector(v.x, v.y, v.z, w); }

// The frame looking along f (already unit) at the position, its up made as r x f.
Matrix ImpactFrame(const CVector3& f, const CVector3& position) {
  const CVector3 r = UnitOr(f.cross(kUp), kUnitX);
  const CVector3 u = UnitOr(r.cross(f), kUnitX);
  return Matrix(Row(r, 0), Row(u, 0), Row(f, 0), Row(position, 1));
}

CGameTime Now() { return CGameTime(CBaseObject::GetGameTicks()); }

}  // namespace

Matrix CProjectileElement::FlightFrame(const CVector3& forward, const CVector3& position) {
  const CVector3 f = UnitOr(forward, kUnitX);
  const CVector3 r = UnitOr(f.cross(kUp), kUnitX);
  // Crossing f x r, the reverse of the order in ImpactFrame, is what turns this row downwards: a
  // flight along +x has r = (0, 0, 1) and u = (0, -1, 0).
  const CVector3 u = UnitOr(f.cross(r), kUnitX);
  return Matrix(Row(r, 0), Row(u, 0), Row(f, 0), Row(position, 1));
}

Matrix CProjectileElement::LaunchRotationMatrix(const CVector3& degrees,
                                                const CVector3& position) {
  const float sx = Sin(degrees.x), cx = Cos(degrees.x);
  const float sy = Sin(degrees.y), cy = Cos(degrees.y);
  const float sz = Sin(degrees.z), cz = Cos(degrees.z);
  return Matrix(Vector(cy * cz, cy * sz, -sy, 0),
                Vector(sx * sy * cz - cx * sz, sx * sy * sz + cx * cz, sx * cy, 0),
                Vector(cx * sy * cz + sx * sz, cx * sy * sz - sx * cz, cx * cy, 0),
                Row(position, 1));
}

void CProjectileElement::Init(CCombatEffect* effect, int trajectoryKind, float flightSpeed,
                              float parameter, const CVector3& position,
                              const CVector3& direction) {
  impactDone = 0;
  collisionOn = 1;
  startPosition = previousPosition = Position = launchPosition = position;
  targetPoint = effect ? effect->TargetPoint : position;
  const CBaseObject* source = effect ? effect->GetSource() : nullptr;
  launchRotation = source ? CVector3(source->GetRotation()) : CVector3(0, 0, 0);
  matrix = LaunchRotationMatrix(launchRotation, position);
  Attach(effect);
  speed = flightSpeed;
  parameterA = parameter;
  trajectory = trajectoryKind;
  travelled = CVector3(0, 0, 0);
  flightVector = direction;
  attachedElements = 0;
  bulletLength = effect && effect->ModuleTemplate ? effect->ModuleTemplate->Bullet_length : 0;
  switch (trajectory) {
    case TRAJECTORY_THROWED:
      SetUpThrow();
      break;
    case TRAJECTORY_DEBRIS: {
      // The draws go into locals one by one, because C++ leaves the order of evaluating
      // constructor arguments open and the stream's numbers could otherwise land on different
      // axes.
      const float r0 = RandomFloat(kRandomStream);
      const float r1 = RandomFloat(kRandomStream);
      const float r2 = RandomFloat(kRandomStream);
      // The sine gives the upward part: with parameterA at 90, r0 = 0 yields the sine of 45
      // degrees and r0 = 1 that of 90. Taking 0.5 off x and z lets them point either way.
      const CVector3 spread(r1 - 0.5f, std::sin((r0 + 1) * parameterA * kPi / 360.0f), r2 - 0.5f);
      flightVector = spread.normalized() * speed;
      break;
    }
    case TRAJECTORY_LINEAR:
      matrix = FlightFrame(direction, position);
      break;
    default:
      break;
  }
}

// All four points move together: the next tested segment starts here, and a throw, computed from
// launchPosition, is shifted too. Only the matrix's last row changes, so the orientation stays.
void CProjectileElement::MoveTo(const CVector3& point) {
  Position = previousPosition = startPosition = launchPosition = point;
  matrix[3] = Vector(point.x, point.y, point.z, 1);
}

// Solves the ballistic equation for the speed that carries a throw through targetPoint at a given
// angle. Init must have set speed, parameterA, startPosition, targetPoint and flightVector before
// the call.
void CProjectileElement::SetUpThrow() {
  gravityScale = speed * kThrowGravityPerSpeed;
  const CVector3 d = targetPoint - startPosition;
  const float h = std::sqrt(d.x * d.x + d.z * d.z);
  const float distance = std::sqrt(h * h + d.y * d.y);
  const float elevation = distance > 0 ? std::asin(d.y / distance) * 180.0f / kPi : 0.0f;
  // The launch angle lies at least one degree above the line to the target. Below 90 degrees, with
  // h above zero, this keeps h * t larger than d.y and the root's argument positive.
  const float angle = elevation + (parameterA <= 1 ? 1.0f : parameterA);
  const float c = std::cos(Radians(angle));
  const float t = std::tan(Radians(angle));
  // For a level target 10 away, an angle of 45 and a gravityScale of 1 this is the root of 981,
  // about 31.3.
  launchSpeed = std::sqrt(-(kGravity * gravityScale * h * h) / (2 * c * c * (d.y - h * t)));
  // No throw reaches the target from its own point, straight above or below it, or at 90 degrees
  // and more: the projectile then drops where it is.
  if (!std::isfinite(launchSpeed) || h == 0 || angle >= 90) launchSpeed = 0;
  // The heading comes from flightVector, only the slope from the angle. A vertical flightVector
  // has no heading, and UnitOr then throws along x.
  const CVector3 level(flightVector.x, 0, flightVector.z);
  const CVector3 along(level.x, t * level.lengthXZ(), level.z);
  launchVelocity = UnitOr(along, kUnitX) * launchSpeed;
  flightVector = launchVelocity;
}

void CProjectileElement::Seek() {
  CObjectManager* manager = gObjectManager;
  if (!manager || !gGlobalFeel) return;
  const CListedCharacter* player = manager->PlayerCharacters.first;
  const float range = gGlobalFeel->Heat_seek_scan_range;
  float nearest = range;
  bool found = false;
  CVector3 aim(0, 0, 0);
  for (CListedCharacter* listed = manager->Characters.first; listed;
       listed = listed->CharactersNode.next) {
    auto* character = static_cast<CBaseCharacterObject*>(listed);
    if (listed == player || character->Dead) continue;
    const CVector3 centre = WorldBoxCentre(*character);
    const float distance = (centre - previousPosition).length();
    // The bound shrinks with each find, so the last accepted character is the nearest. One exactly
    // at the range still counts, and of two equally near the later in the list wins.
    if (distance > nearest) continue;
    nearest = distance;
    aim = centre;
    found = true;
  }
  // A target at the projectile's own point gives no way: the flight keeps its vector.
  if (found && (aim - previousPosition).length() > 0)
    flightVector = (aim - previousPosition).normalized();
}

void CProjectileElement::UpdateState(CCombatEffect* effect, const CGameTime& now) {
  CEffectElement::UpdateState(effect, now);
  if (state != STATE_RUNNING) return;
  const float t = frameTime;
  switch (trajectory) {
    case TRAJECTORY_LINEAR:
    case TRAJECTORY_HEAT_SEEK: {
      const CVector3 step = flightVector * (speed * t);
      Position = Position + step;
      travelled = travelled + step;
      if (trajectory == TRAJECTORY_LINEAR) {
        matrix[3] = Row(Position, 1);
        break;
      }
      matrix = LaunchRotationMatrix(launchRotation, Position);
      if (!seekingArmed && travelled.length() > kSeekArmingDistance) seekingArmed = 1;
      if (seekingArmed) Seek();
      break;
    }
    case TRAJECTORY_THROWED: {
      // The arc is computed from the time since startTime, not summed up step by step, so the
      // frame rate does not bend it.
      const float since = float(double((now - startTime).Value) / CGlobalTimer::GetFrequency());
      const CVector3 next =
          launchPosition + CVector3(since * launchVelocity.x,
                                    since * launchVelocity.y -
                                        kGravity * gravityScale * since * since / 2,
                                    since * launchVelocity.z);
      const CVector3 step = next - Position;
      Position = next;
      travelled = travelled + step;
      matrix = FlightFrame(step, next);
      flightVector.y -= kGravity * gravityScale * t;
      break;
    }
    case TRAJECTORY_DEBRIS: {
      // Debris carries its speed inside flightVector, so unlike a linear shot the step is not
      // multiplied by speed.
      const CVector3 step = flightVector * t;
      Position = Position + step;
      travelled = travelled + step;
      matrix = LaunchRotationMatrix(launchRotation, Position);
      flightVector.y -= kGravity * t;
      break;
    }
    default:
      break;
  }
  if (collisionOn && trajectory != TRAJECTORY_STATIC && attachedElements >= 1 && t != 0) {
    CVector3 hit;
    // On a miss the next segment starts where this one ended, leaving no gap; on a hit TestPath
    // has already set both points to the hit.
    if (!TestPath(previousPosition, Position, hit, false)) previousPosition = Position;
  }
  if (attachedElements == 0) state = STATE_FINISHED;
}

bool CProjectileElement::TestPath(const CVector3& previous, const CVector3& current,
                                  CVector3& hitPoint, bool resolve) {
  CObjectManager* manager = gObjectManager;
  const CFreeSpaceMap* map = manager ? manager->FreeSpaceMap : nullptr;
  CCombatEffect* effect = owner;
  if (!map || !effect) return false;
  const int mask =
      gGlobalFeel && gGlobalFeel->Precise_targetting_for_bullets ? kPrecisePathMask : kPathMask;
  float fraction = 1;
  Vector plane(0, 0, 0, 0);
  const int code = map->IntersectLine(Vector(previous), Vector(current), &fraction, &plane, mask,
                                      nullptr, nullptr, effect->GetSource(), nullptr);
  if (code == CI_NONE) return false;
  const bool metCharacter = code == CI_CHARACTER;
  CBaseCharacterObject* hitCharacter = metCharacter ? map->GetIntersectingCharacter() : nullptr;
  const CVector3 p = previous + (current - previous) * fraction;
  sPreciseHitWrp& hit = effect->PreciseHit;
  if (metCharacter) {
    // The other fields keep what they held before, so valid must be read before them.
    hit.valid = 0;
  } else {
    hit.valid = 1;
    CBaseObject* object = map->GetIntersectingObject();
    hit.object.Set(object);
    hit.point = p;
    const CVector3 normal(plane.x, plane.y, plane.z);
    const CVector3 lifted = p + normal * kSurfaceLift;
    hit.matrix = ImpactFrame(UnitOr(previous - current, previous - current), lifted);
    hit.tmatrix = ImpactFrame(normal, lifted);
    hit.triangle = map->Context().TriangleInfo;
    // Carried into the object's own space, so that the hit follows the object; only while the
    // object is still alive.
    if (object && manager->Registry.IsAlive(object)) {
      const Matrix& inverse = object->inverseLocationMatrix;
      if (!(object->kind & kSceneRootKind)) hit.point = CVector3(Vector(p) * inverse);
      hit.matrix = inverse * hit.matrix;
      hit.tmatrix = inverse * hit.tmatrix;
    }
  }
  // Impact resolves the attack at Position, so the point must be set before that call.
  previousPosition = Position = p;
  hitPoint = p;
  surfaceData = plane;
  matrix = LaunchRotationMatrix(launchRotation, p);
  const CGameTime now = Now();
  // Stopping comes before Impact: the items it starts are given this projectile and could
  // otherwise be stopped as well.
  for (size_t i = 0; i < effect->Elements.size(); ++i) {
    CEffectElement* element = effect->Elements[i];
    if (element->carrier == this) element->StopAt(now);
  }
  Impact(effect, map->GetIntersectingMaterial(), metCharacter, hitCharacter, resolve);
  // Set only after Impact, which still has to tell debris from a shot by the trajectory.
  trajectory = TRAJECTORY_STATIC;
  return true;
}

void CProjectileElement::Impact(CCombatEffect* effect, int material, bool metCharacter,
                                CBaseCharacterObject* hitCharacter, bool resolve) {
  if (impactDone) return;
  // When an effect has several projectiles, the first to strike takes the impact for the rest;
  // they still come to rest at their own hits.
  for (CEffectElement* element : effect->Elements)
    if (element != this && element->IsProjectile())
      static_cast<CProjectileElement*>(element)->impactDone = 1;
  if (trajectory != TRAJECTORY_DEBRIS)
    StartWeaponEffects(*effect, kPhaseImpact, false, this, sEffectSelector());
  // A weapon with another trigger gets its impact items but neither the attack nor the hit items,
  // unless the caller asked for resolve.
  if (!resolve && effect->DetonationTrigger != CCombatEffect::DETONATE_ON_CONTACT) return;
  if (trajectory != TRAJECTORY_DEBRIS) ResolveAttack(*effect, true, Position, hitCharacter);
  if (!metCharacter) {
    sEffectSelector selector;
    // Scenery codes follow from the material: material 3 gives a hit code of 5.
    selector.hitCode = kHitSceneryFirst + material;
    StartWeaponEffects(*effect, kPhaseHit, false, this, selector);
  }
}
