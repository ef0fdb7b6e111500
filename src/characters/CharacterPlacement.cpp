// Where a character is: every change of its position with the bookkeeping that follows it
// (terrain block lists, platform riders, move events, perception, water, ground snapping and the
// fall timer), the rescue of a character stuck in geometry or in another character, and the
// placement at its start.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "characters/BaseCharacterObject.h"
#include "characters/MovementModes.h"
#include "core/Console.h"
#include "navigation/FreeSpaceMap.h"
#include "properties/GlobalFeel.h"
#include "properties/SceneMainFeel.h"
#include "sound/SoundStub.h"
#include "terrain/Terrain.h"
#include "characters/BaseCharacterTemplate.h"
#include "world/manager/ObjectManager.h"

namespace {

constexpr int kPlacementForce = 1;      // bookkeeping even without a change of position
constexpr int kPlacementNoZone = 2;     // the encounters skip the zone test
constexpr int kDrowning = 1;            // damage-modifier entries
constexpr int kFire = 3;
constexpr float kDrowningValue = 50;    // life per second
constexpr float kDrowningSeconds = 10000;
constexpr float kPlayerSnapReach = 5;   // how far below a player the ground still holds him
constexpr float kOtherSnapReach = 20;
// How far below the feet the ground under a character's middle still is what he stands on.
constexpr float kFooting = 0.1f;
constexpr float kPushSpeed = 100;       // units per second between overlapping characters
constexpr int kStartRaises = 5;
constexpr float kStartRaise = 5;
constexpr float kPlayerDrop = 9999;
constexpr float kOtherDrop = 200;
constexpr float kDropClearance = 0.01f;
constexpr float kDropLift = 0.1f;
constexpr float kRescueFirstRise = 5.01f;
constexpr int kRescueStepsPerAttempt = 200;
constexpr float kRescueStep = 0.1f;
constexpr uint8_t kAirborne = 255;

CFreeSpaceMap* Map() { return gObjectManager ? gObjectManager->FreeSpaceMap : nullptr; }

double NowSeconds() { return gGlobalTimer.GetTime().TimeDifference(CGameTime::ZERO); }

bool IsAlive(const CBaseObject* o, uint64_t stamp) {
  return !gObjectManager || !stamp || gObjectManager->Registry.IsAlive(o, stamp);
}

bool HasNaN(const Vector& p) { return p.x != p.x || p.y != p.y || p.z != p.z; }

// Whether two cell boxes touch on x and z and lie at most one cell apart vertically.
bool Overlaps(const COctBox& a, const COctBox& b) {
  return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.z <= b.max.z && b.min.z <= a.max.z &&
         b.min.y - a.max.y <= 1 && a.min.y - b.max.y <= 1;
}

}  // namespace

int CBaseCharacterObject::GetMovementQueryFlags(bool verticalMove, bool towardsPathNode) const {
  int flags = Dead ? INTERSECT_TURNOFF_CHARACTERS : 0;
  if (AttackFlags & AF_ATT_FLYING) {
    flags |= INTERSECT_USE_WATERLEVEL | INTERSECT_TURNOFF_TERRAIN_SNAP;
  } else if (!IsPlayerCharacter()) {
    flags |= INTERSECT_USE_WATERLEVEL;
  }
  if (verticalMove) flags |= INTERSECT_TURNOFF_TERRAIN_SNAP;
  if (towardsPathNode) flags |= INTERSECT_TURNOFF_SLIDE;
  return flags;
}

bool CBaseCharacterObject::FitsAt(const CVector3& at, int queryFlags,
                                  const CBaseObject* ignore) const {
  const CFreeSpaceMap* map = Map();
  if (!map) return true;
  if (IsPlayerCharacter()) return map->Fits(GetTileFormV(at), queryFlags, this, this, ignore);
  return map->Fits_TileOnly(GetTileBoxV(at), queryFlags, this, this, ignore);
}

CMeshObject* CBaseCharacterObject::FindPlatformUnder(const CVector3& at, float reach) const {
  const CFreeSpaceMap* map = Map();
  if (!map) return nullptr;
  const float height = map->GetHeightAt(Vector(at.x, at.y + 0.5f, at.z, 1), nullptr,
                                        GetMovementQueryFlags(false), this);
  if (map->GetCollisionInfo() != CI_DCMESH || at.y - height > reach) return nullptr;
  CMeshObject* mesh = map->GetIntersectingDCMesh();
  return mesh && mesh->IsPlatform() ? mesh : nullptr;
}

void CBaseCharacterObject::LeavePlatform() {
  if (auto* platform = dynamic_cast<CMeshObject*>(GetLive(Platform))) {
    platform->RemoveRider(this);
    CConsole::print("remove from platform @ %f", NowSeconds());
  }
  Platform = nullptr;
}

void CBaseCharacterObject::RideOn(CBaseObject* platform) {
  // These lines are always shown: a rider lost or gained shows at once.
  CBaseObject* current = GetLive(Platform);
  if (platform && platform != current) {
    if (current) LeavePlatform();
    if (auto* mesh = dynamic_cast<CMeshObject*>(platform)) {
      if (std::find(mesh->riders.begin(), mesh->riders.end(), this) == mesh->riders.end()) {
        mesh->AddRider(this);
        CConsole::print("add to platform @ %f", NowSeconds());
      }
    }
    Platform = platform;
  } else if (!platform && current) {
    LeavePlatform();
  }
}

void CBaseCharacterObject::MoveToPosition(const Vector& position, int material,
                                          CBaseObject* platform, int placementFlags) {
  // 1. Nowhere, or nothing to do.
  if (HasNaN(position)) return;
  const bool same =
      position.x == Position.x && position.y == Position.y && position.z == Position.z;
  if (same && !(placementFlags & kPlacementForce)) return;
  CObjectManager* manager = gObjectManager;
  const uint64_t stamp = manager ? manager->Registry.GetStamp(this) : 0;
  const auto* t = CharacterTemplate();
  const bool player = IsPlayerCharacter();
  const CGameTime now = gGlobalTimer.GetTime();

  // 2. The move events.
  if (!Moving && t && t->Send_movement_events) {
    Moving = true;  // a script moving the character from the event raises no second one
    if (!CallScript("OnMoveStart")) return;
  }
  MovedThisFrame = Moving = true;
  LastMoveTime = now;

  // 3. The position.
  PreviousPosition = CVector3(Position);
  SetPosition(WorldToParentSpace(Vector(position.x, position.y, position.z, 1)));
  const CVector3 p(position.x, position.y, position.z);

  // 4. The terrain block's character list.
  CTerrain* terrain = manager ? manager->Terrain : nullptr;
  if (TerrainBlockOwner != terrain || !TerrainSlotLink.InList) TerrainBlock = nullptr;
  sTerrainBlockSlot* slot = terrain ? terrain->GetBlockSlotAt(Vector(p.x, p.y, p.z, 1)) : nullptr;
  if (slot != TerrainBlock) {
    if (TerrainBlock) TerrainBlock->RemoveCharacter(this);
    if (slot) slot->AddCharacter(this);
    TerrainBlock = slot;
    TerrainBlockOwner = terrain;
  }

  // 5. The boxes at the new place.
  TileBox = GetTileBoxV(p);
  TileForm = GetTileFormV(p);

  // 6. The platform ridden.
  RideOn(platform);

  // 7. Perception, but not while a level or a saved game is being loaded.
  const bool loading = CObjectManager::LoadingState && *CObjectManager::LoadingState != 0;
  if (manager && !loading) {
    ResolveEncounters(placementFlags & kPlacementNoZone ? 1 : 0);
    if (!IsAlive(this, stamp)) return;
    if (!player) {
      if (manager->PlayerCharacters.first) ResolveSee(false);
    } else if (!Dead && !Paralyzed) {
      for (CBaseCharacterObject* c = AsCharacter(manager->Characters.first); c;) {
        CBaseCharacterObject* next = AsCharacter(c->CharactersNode.next);
        const uint64_t nextStamp = next ? manager->Registry.GetStamp(next) : 0;
        if (c != this && !c->IsPlayerCharacter()) c->ResolveSee(true);
        if (!IsAlive(this, stamp)) return;
        if (next && !IsAlive(next, nextStamp)) break;
        c = next;
      }
    }
    if (!IsAlive(this, stamp)) return;
  }

  // 8. Water, for players.
  if (player && terrain && gSceneMainFeel) {
    const float water = terrain->GetWaterLevel(Vector(p.x, p.y, p.z, 1));
    const float height = TileForm.max.y - TileForm.min.y;
    CDamageModifier* drowning = DamageModifiers[kDrowning];
    CDamageModifier* fire = DamageModifiers[kFire];
    if (gSceneMainFeel->Water_damage == 1 && drowning) {
      // The modifier runs on while he stays under: starting it again would restart its time.
      if (water > p.y + 0.75f * height) {
        if (!drowning->Active) StartDamageEffect(kDrowning, kDrowningValue, kDrowningSeconds);
      } else if (drowning->Active) {
        drowning->Stop(this);
      }
      if (!IsAlive(this, stamp)) return;
    } else if (gSceneMainFeel->Water_damage == 2 && water > p.y + 0.05f * height &&
               !(fire && fire->Active)) {
      if (!CallScriptString("ApplyDamageStd", "MovementFire")) return;
    }
  }

  // 9. The ground.
  if (AttackFlags & AF_ATT_FLYING) GroundSnap = false;
  const int flags = GetMovementQueryFlags(false);
  float ground = -FLT_MAX;
  uint8_t groundMaterial = uint8_t(material);
  if (CFreeSpaceMap* map = Map()) {
    // From half a cell up: a character standing a little in the ground still finds its top.
    ground = map->GetHeightAt(Vector(p.x, p.y + 2.5f, p.z, 1), nullptr, flags, this);
    groundMaterial = map->GetIntersectingMaterial();
  }
  const bool wasPending = FallPending;
  FallPending = false;
  const Matrix& world = GetRenderMatrix();
  if (GroundSnap) {
    const float reach = player ? kPlayerSnapReach : kOtherSnapReach;
    if (ground >= p.y - reach) {
      // Held up by a contact at the edge of his box (a plank's edge, with the water under his
      // middle), he walks on what holds him: the contact's material, handed in, stays.
      if (!OnGround || ground >= p.y - kFooting) material = groundMaterial;
      DrawOffsetY = ground - p.y;
    } else if (!OnGround) {
      FallPending = true;
      if (!wasPending) {
        CGameTime delay;
        delay.Set(gGlobalFeel ? gGlobalFeel->Time_to_enter_fall_mode : 0.1);
        FallTime = now + delay;
      }
    }
    if (player && manager) {
      for (CBaseCharacterObject* c = AsCharacter(manager->Characters.first); c;
           c = AsCharacter(c->CharactersNode.next)) {
        if (c == this || c->Dead || !c->enabled || !Overlaps(TileBox, c->TileBox)) continue;
        CVector3 away(p.x - c->Position.x, 0, p.z - c->Position.z);
        const float length = away.length();
        // Two characters at one place have no direction between them.
        if (length > 0) AdditionalVelocity = away * (kPushSpeed / length);
      }
    }
    CurrentMatrix = world;
    CurrentMatrix.m[13] += DrawOffsetY;
  } else {
    DrawOffsetY = 0;
    CurrentMatrix = world;
  }

  // 10. The player's line of the statistics overlay.
  if (player) {
    std::snprintf(gMovementDebugText, sizeof gMovementDebugText,
                  "Material = %03d %s%s%s. AbvGr = %.2f", material, GroundSnap ? "S" : "_",
                  OnGround ? "G" : "_", FallPending ? "F" : "_", DrawOffsetY);
  }

  // 11. The model never floats above its position.
  if (DrawOffsetY > 0) {
    DrawOffsetY = 0;
    CurrentMatrix = world;
  }
  GroundMaterial = !OnGround && !GroundSnap ? kAirborne : uint8_t(material);
  // The footsteps take the sound block of the ground walked on.
  if (soundStub) soundStub->UpdatePosition(Position, GroundMaterial);
}

bool CBaseCharacterObject::RescueFromBadLock(int queryFlags, int attempt) {
  const double now = NowSeconds();
  CConsole::print(2, "%s: (%f) Rescue from bad lock attempt %d.", Name, now, attempt);
  CConsole::print(2, "%s: (%f) Position: %.2f %.2f %.2f + %.2f", Name, now, Position.x,
                  Position.y, Position.z, DrawOffsetY);
  CObjectManager* manager = gObjectManager;
  if (!(queryFlags & INTERSECT_TURNOFF_CHARACTERS) && manager) {
    for (CBaseCharacterObject* c = AsCharacter(manager->Characters.first); c;
         c = AsCharacter(c->CharactersNode.next)) {
      if (c == this || !c->enabled || !c->TileForm.CollidesWithAABB(TileForm)) continue;
      CConsole::print(2, "[Bad lock with character %s]", c->Name);
      break;
    }
  }
  const CVector3 from(Position);
  auto take = [&](const CVector3& at) {
    MoveToPosition(Vector(at.x, at.y, at.z, 1), GroundMaterial, GetLive(Platform));
    CConsole::print(2, "%s: (%f) Moved to: %.2f %.2f %.2f + %.2f", Name, now, at.x, at.y, at.z,
                    DrawOffsetY);
    return true;
  };
  if (attempt == 0) {
    const CVector3 raised = from + CVector3(0, kRescueFirstRise, 0);
    if (FitsAt(raised, queryFlags)) return take(raised);
  }
  // Nearest first: every step of 0.1 units tries the 26 directions (and the place itself).
  static const float kFactors[3] = {-1, 0, 1};
  static const float kHeights[3] = {0, -1, 1};
  const int steps = std::max(0, attempt) * kRescueStepsPerAttempt;
  if (FitsAt(from, queryFlags)) return take(from);
  for (int e = 1; e <= steps; ++e) {
    const float reach = float(e) * kRescueStep;
    for (float x : kFactors) {
      for (float z : kFactors) {
        for (float y : kHeights) {
          if (x == 0 && y == 0 && z == 0) continue;
          const CVector3 at = from + CVector3(x, y, z) * reach;
          if (FitsAt(at, queryFlags)) return take(at);
        }
      }
    }
  }
  CConsole::print(2, "%s: Bad lock unresolved.", Name);
  return false;
}

bool CBaseCharacterObject::SetStartingTile() {
  // 1. A fresh start.
  CurrentVelocity = CVector3(0, 0, 0);
  CurrentAcceleration = CVector3(0, 0, 0);
  AdditionalVelocity = CVector3(0, 0, 0);
  PreviousPosition = StartPosition = CVector3(Position);
  LeavePlatform();
  TileBox = GetTileBoxV(CVector3(Position));
  TileForm = GetTileFormV(CVector3(Position));
  CObjectManager* manager = gObjectManager;
  const uint64_t stamp = manager ? manager->Registry.GetStamp(this) : 0;
  const int flags = GetMovementQueryFlags(false);

  // 2. Out of a wall, upwards.
  bool fits = false;
  for (int i = 0; i < kStartRaises && !fits; ++i) {
    fits = FitsAt(CVector3(Position), flags);
    if (!fits) {
      MoveToPosition(Vector(Position.x, Position.y + kStartRaise, Position.z, 1), 0, nullptr, 3);
      if (!IsAlive(this, stamp)) return false;
    }
  }
  if (!fits) CConsole::print(1, "Character %s has invalid starting position. ", Name);

  // 3. Down onto the ground below: a player's box swept down (from a little above, since a box
  // touching the ground where it starts would pass through it), others to the ground under them.
  if (const CFreeSpaceMap* map = Map()) {
    const CVector3 from(Position);
    float ground = -FLT_MAX;
    uint8_t material = 0;
    if (IsPlayerCharacter()) {
      const CVector3 top = from + CVector3(0, kDropLift, 0);
      const CVector3 to = from - CVector3(0, kPlayerDrop, 0);
      float f = 1;
      Vector plane;
      if (map->IntersectBox(Vector(top.x, top.y, top.z, 1), GetTileFormV(top),
                            Vector(to.x, to.y, to.z, 1), GetTileFormV(to), &f, &plane, &material,
                            flags, this, this, nullptr) != CI_NONE)
        ground = top.y + f * (to.y - top.y);
    } else {
      ground = map->GetHeightAt(Vector(from.x, from.y, from.z, 1), nullptr, flags, this);
      material = map->GetIntersectingMaterial();
      if (from.y - ground > kOtherDrop) ground = -FLT_MAX;
    }
    if (ground > -FLT_MAX) {
      MoveToPosition(Vector(from.x, ground + kDropClearance, from.z, 1), material, nullptr, 3);
      if (!IsAlive(this, stamp)) return false;
    }
  }

  // 4. One settling step.
  AtRest = false;
  MoveAndRotateCharacter(CVector3(0, 0, 0), 0, kSettleFlag, 0, 0);
  if (!IsAlive(this, stamp)) return false;
  AtRest = true;

  // 5. Whether it can stand where it ended.
  const CFreeSpaceMap* map = Map();
  if (!map) return true;
  const COctBox box = GetTileBoxV(CVector3(Position));
  if (AttackFlags & AF_ATT_FLYING)
    return map->GetValidTile_Flying(box.min, box, flags, this, this, nullptr);
  COctElement cell = box.min;
  return map->GetValidTile(&cell, box, 0, flags, this, this, nullptr);
}
