// The collision solvers of the movement step: the player's, which sweeps his world box through
// the free-space map and slides along what it meets, and everybody else's, which moves the
// character's cell box along the map's cells and follows the ground a cell up or down. Both
// first free a character stuck where it stands, within a bounded number of attempts.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "characters/BaseCharacterObject.h"
#include "characters/MovementModes.h"
#include "core/Console.h"
#include "navigation/FreeSpaceMap.h"
#include "properties/GameDebugFeel.h"
#include "properties/GlobalFeel.h"
#include "world/manager/ObjectManager.h"

namespace {

constexpr int kCharacterHit = 3;
constexpr int kPlayerHit = 5;
constexpr int kObjectHit = 0x10;
constexpr int kRefused = 8;
constexpr int kSweeps = 10;
constexpr float kPlaneBackOff = 0.005f;
constexpr float kPlaneEpsilon = 1e-4f;
constexpr float kPlatformProbe = 5;  // how far a rider that lost its platform looks for it
constexpr float kPlatformReach = 1;
constexpr float kMinGeneralSpeed = 0.05f;
constexpr float kMinHorizontalSpeed = 1;
constexpr float kMinVerticalSpeed = 5;
constexpr float kCell = 5;
constexpr int kWorldStopped = 0x200;

CFreeSpaceMap* Map() { return gObjectManager ? gObjectManager->FreeSpaceMap : nullptr; }

float FrameStep() { return CObjectManager::FrameElapsed ? *CObjectManager::FrameElapsed : 0; }

bool WorldStopped() {
  return CObjectManager::FilterFlags && (*CObjectManager::FilterFlags & kWorldStopped);
}

bool IsAlive(const CBaseObject* o, uint64_t stamp) {
  return !gObjectManager || !stamp || gObjectManager->Registry.IsAlive(o, stamp);
}

Vector Point(const CVector3& v) { return Vector(v.x, v.y, v.z, 1); }

// A plane the character's position must stay in front of: n . p + w >= 0.
struct sPlane {
  CVector3 n;
  float w;
  float Distance(const CVector3& p) const { return n.dot(p) + w; }
  bool Same(const sPlane& o) const {
    return std::fabs(n.x - o.n.x) < kPlaneEpsilon && std::fabs(n.y - o.n.y) < kPlaneEpsilon &&
           std::fabs(n.z - o.n.z) < kPlaneEpsilon && std::fabs(w - o.w) < kPlaneEpsilon;
  }
};

// The point of the line where both planes meet that lies nearest to p; false for parallel planes.
bool OntoCrease(const sPlane& a, const sPlane& b, CVector3& p) {
  const CVector3 line = a.n.cross(b.n);
  const float square = line.dot(line);
  if (square < 1e-8f) return false;
  const CVector3 onBoth = (b.n.cross(line) * -a.w + line.cross(a.n) * -b.w) * (1 / square);
  p = onBoth + line * (line.dot(p - onBoth) / square);
  return true;
}

// Whether the rescue freed the character within the bounded attempts.
bool Unstick(CBaseCharacterObject& c, int flags, bool clearController) {
  const uint64_t stamp = gObjectManager ? gObjectManager->Registry.GetStamp(&c) : 0;
  for (int attempt = 0; !c.FitsAt(CVector3(c.Position), flags); ++attempt) {
    if (clearController && c.AnimationMovementControllerOn) {
      c.AnimationMovementControllerOn = false;
      CConsole::print(1, "%s: Bad Lock forcing AMC disable.", c.Name);
    }
    // The next frame tries again: a character with no free place must not hang the game.
    if (attempt >= CBaseCharacterObject::kRescueAttempts) return false;
    if (c.RescueFromBadLock(flags, attempt) || !IsAlive(&c, stamp)) return IsAlive(&c, stamp);
  }
  return true;
}

void Report(const char* label, const CVector3& v) {
  if (gGameDebugFeel && gGameDebugFeel->Report_movement_params)
    CConsole::print("%s%f %f %f", label, v.x, v.y, v.z);
}

}  // namespace

bool CBaseCharacterObject::PlayerCollisionSolver(CVector3& d, int& result, CVector3& velocity,
                                                 bool testOnly, bool keepPlatform,
                                                 CBaseObject* ignore) {
  result = 0;
  velocity = CVector3(0, 0, 0);
  if (WorldStopped() || Hypnotised || Paralyzed) {
    d = CVector3(0, 0, 0);
    return false;
  }
  CFreeSpaceMap* map = Map();
  const int flags = GetMovementQueryFlags(false);
  const bool wished = d.x != 0 || d.y != 0 || d.z != 0;
  if (wished && !Unstick(*this, flags, false)) {
    d = CVector3(0, 0, 0);
    result = kRefused;
    return false;
  }
  const CVector3 position(Position);
  const float wishY = d.y;
  CVector3 start = position, target = position + d;
  const float step = gGlobalFeel ? gGlobalFeel->Step : 3;
  if (map && FitsAt(position + CVector3(0, step, 0), flags, ignore))
    start = position + CVector3(0, step, 0);

  bool onGround = false, hitCharacter = false;
  sPlane ground{CVector3(0, 1, 0), 0};
  float groundY = -FLT_MAX;
  uint8_t material = GroundMaterial;
  CBaseObject* groundObject = nullptr;
  sPlane planes[kSweeps];
  int count = 0;
  const float slideNormal = gGlobalFeel ? gGlobalFeel->Max_movement_surface_normal : 0.1f;
  const bool walkingMode = CurrentMovementMode == MM_RUN || CurrentMovementMode == MM_SQUAT;
  for (int sweep = 0; map && sweep < kSweeps; ++sweep) {
    const CVector3 motion = target - start;
    if (motion.x == 0 && motion.y == 0 && motion.z == 0) break;
    float f = 1;
    Vector contact(0, 0, 0, 0);
    uint8_t hitMaterial = 0;
    const int kind = map->IntersectBox(Point(start), GetTileFormV(start), Point(target),
                                       GetTileFormV(target), &f, &contact, &hitMaterial, flags,
                                       this, this, ignore);
    if (kind == CI_NONE) break;
    CBaseObject* hit = map->GetIntersectingObject();
    if (kind == CI_CHARACTER) {
      auto* other = dynamic_cast<CBaseCharacterObject*>(hit);
      result |= other && other->IsPlayerCharacter() ? kPlayerHit : kCharacterHit;
      hitCharacter = true;
    }
    CVector3 n(contact.x, contact.y, contact.z);
    const float length = n.length();
    n = length > 0 ? n * (1 / length) : CVector3(0, 1, 0);
    if (n.dot(motion) > 0) n = n * -1;  // against the movement
    const CVector3 at = start + motion * std::max(0.0f, f);
    const sPlane plane{n, -n.dot(at) - kPlaneBackOff};
    if (n.y > groundY) {
      groundY = n.y;
      ground = plane;
      material = hitMaterial;
      groundObject = hit;
      onGround = true;
    }
    bool repeated = false;
    for (int i = 0; i < count; ++i) repeated = repeated || planes[i].Same(plane);
    // The place of the contact, kept just in front of it.
    start = at + n * kPlaneBackOff;
    if (repeated || sweep == kSweeps - 1) {
      target = start;
      break;
    }
    planes[count++] = plane;
    if (n.y < slideNormal && walkingMode) {
      // Along a steep wall the runner slides sideways and keeps his height.
      CVector3 flat(n.x, 0, n.z);
      const float flatLength = flat.length();
      if (flatLength > 0) {
        flat = flat * (1 / flatLength);
        target = target - flat * (flat.dot(target - start));
      }
    } else {
      target = target - n * plane.Distance(target);
    }
    for (int i = 0; i < count - 1; ++i) {
      if (planes[i].Distance(target) < 0) {
        // Nearly parallel planes meet far away: a crease point that is no number, lies back
        // against the motion or farther than it reaches is no way on.
        const CVector3 wished = target - start;
        if (!OntoCrease(planes[count - 1], planes[i], target) || !std::isfinite(target.x) ||
            !std::isfinite(target.y) || !std::isfinite(target.z) ||
            (target - start).dot(motion) < 0 ||
            (target - start).length() > std::max(motion.length(), wished.length()))
          target = start;
        break;
      }
    }
  }

  if (map && !FitsAt(target, flags, ignore)) {
    CConsole::print("FLAP, FLAP, FLAP!");
    d = CVector3(0, 0, 0);
    return false;
  }
  d = target - position;
  const float dt = FrameStep();
  velocity = dt > 0 ? d * (1 / dt) : CVector3(0, 0, 0);
  if (onGround && d.y > 0 && wishY <= 0) velocity.y = 0;
  if (!testOnly) {
    OnGround = onGround;
    GroundSnap = onGround || (CurrentMovementMode != MM_JUMP && CurrentMovementMode != MM_FALL);
    if (onGround) {
      GroundPlane = Vector(ground.n.x, ground.n.y, ground.n.z, ground.w);
      ShadowPlane = GroundPlane;
      GroundMaterial = material;
    }
  }
  Report("resulting_velocity ", velocity);
  if (testOnly) return false;

  const CVector3 flat(velocity.x, 0, velocity.z);
  const bool fastEnough = velocity.length() >= 0.1f * GetMovementSpeed(CurrentMovementMode, 0) &&
                          (flat.length() >= kMinHorizontalSpeed ||
                           std::fabs(velocity.y) >= kMinVerticalSpeed);
  const float slide = gGlobalFeel ? gGlobalFeel->Max_slide_normal : 0.9f;
  const auto platformUnder = [&]() -> CBaseObject* {
    if (keepPlatform) return GetLive(Platform);
    if (auto* mesh = dynamic_cast<CMeshObject*>(groundObject); mesh && mesh->IsPlatform())
      return mesh;
    return FindPlatformUnder(target, GetLive(Platform) ? kPlatformProbe : kPlatformReach);
  };
  if (!fastEnough) {
    d = CVector3(0, 0, 0);
    if (walkingMode && OnGround && !hitCharacter) AtRest = true;
    // Standing still on a deck makes a rider of him too, or it would move away under him.
    if (onGround)
      if (CBaseObject* platform = platformUnder()) RideOn(platform);
    return false;
  }
  MoveToPosition(Point(target), GroundMaterial, platformUnder(), 0);
  AtRest = OnGround && GroundPlane.y > slide && !hitCharacter;
  if (AtRest) velocity = CVector3(0, 0, 0);
  return true;
}

bool CBaseCharacterObject::GeneralCollisionSolver(CVector3& d, int& result, CVector3& velocity,
                                                  bool testOnly, bool keepPlatform,
                                                  CBaseObject* ignore) {
  result = 0;
  velocity = CVector3(0, 0, 0);
  if (WorldStopped() || Hypnotised || Paralyzed || AnimationMovementControllerOn) {
    d = CVector3(0, 0, 0);
    return false;
  }
  const bool flying = AttackFlags & AF_ATT_FLYING;
  const bool vertical = d.x == 0 && d.z == 0 && d.y != 0;
  const bool walking = !flying && !vertical;
  const int flags = GetMovementQueryFlags(vertical);
  if (!Unstick(*this, flags, true)) {
    d = CVector3(0, 0, 0);
    result = kRefused;
    return false;
  }
  CFreeSpaceMap* map = Map();
  const CVector3 position(Position);
  CVector3 target = position + d;
  bool hitCharacter = false;
  bool fits = true;
  if (map) {
    Vector reached;
    const int kind = map->IntersectCharacterTileBox(this, Point(position), Point(target),
                                                    &reached, nullptr, flags, this, ignore);
    if (kind == CI_WALL || kind == CI_DCMESH) result |= kObjectHit;
    if (kind == CI_CHARACTER) {
      const CBaseCharacterObject* other = map->GetIntersectingCharacter();
      result |= other && other->IsPlayerCharacter() ? kPlayerHit : kCharacterHit;
      hitCharacter = true;
    }
    target = CVector3(reached.x, reached.y, reached.z);
    const COctBox box = GetTileBoxV(target);
    if (walking) {
      // The ground may rise or fall by a cell where it ends.
      COctElement cell = box.min;
      fits = map->GetValidTile(&cell, box, 1, flags, this, this, ignore);
      if (fits) target.y += kCell * float(cell.y - box.min.y);
    } else {
      fits = map->GetValidTile_Flying(box.min, box, flags, this, this, ignore);
    }
  }
  if (!fits) {
    d = CVector3(0, 0, 0);
    result |= kRefused;
    if (!testOnly) {
      OnGround = GroundSnap = walking;
      if (walking && !hitCharacter) AtRest = true;
    }
    return false;
  }
  CVector3 moved = target - position;
  const CVector3 made = moved;
  if (walking) moved.y = 0;
  d = moved;
  // A step of no time achieves no velocity.
  const float dt = FrameStep();
  velocity = dt > 0 ? moved * (1 / dt) : CVector3(0, 0, 0);
  if (velocity.length() >= kMinGeneralSpeed && !testOnly) {
    OnGround = GroundSnap = walking;
    CBaseObject* platform =
        keepPlatform ? GetLive(Platform)
                     : FindPlatformUnder(target, GetLive(Platform) ? kPlatformProbe : kPlatformReach);
    const float slide = gGlobalFeel ? gGlobalFeel->Max_slide_normal : 0.9f;
    MoveToPosition(Point(position + made), 0, platform, 0);
    AtRest = walking && slide < 1 && !hitCharacter;
    return true;
  }
  if (velocity.length() >= kMinGeneralSpeed) return false;  // test only
  d = CVector3(0, 0, 0);
  if (testOnly) return false;
  if ((walking || OnGround) && !hitCharacter) AtRest = true;
  // A character standing still on a deck rides it: it stands in the cell above whatever it
  // stands on, which may lie anywhere in the cell below.
  if (walking && !keepPlatform) {
    const float cellBelow = (std::floor(position.y / kCell) - 1) * kCell;
    if (CMeshObject* platform = FindPlatformUnder(position, position.y - cellBelow))
      RideOn(platform);
  }
  result |= kRefused;
  if (walking && !OnGround) {
    OnGround = GroundSnap = true;
    MoveToPosition(Point(position), GroundMaterial, GetLive(Platform), 1);
  }
  return false;
}
