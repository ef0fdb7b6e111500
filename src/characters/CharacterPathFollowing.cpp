// The character's path following: TryToMoveTowardsPoint decides whether the goal is met, moves
// straight when asked to, or asks the path finder for a path, waits for it, takes it over and
// walks it waypoint by waypoint through the movement step. It also keeps the character's
// reservation of map columns, which other characters' searches may respect.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "characters/BaseCharacterObject.h"
#include "characters/BaseCharacterTemplate.h"
#include "characters/MovementModes.h"
#include "characters/WeaponTemplate.h"
#include "core/Console.h"
#include "core/StatsTable.h"
#include "navigation/FreeSpaceMap.h"
#include "navigation/PathCalculator.h"
#include "navigation/PathDistanceBand.h"
#include "navigation/PathSearcher.h"
#include "navigation/Pathfinder.h"
#include "properties/GameDebugFeel.h"
#include "properties/SceneMainFeel.h"
#include "render/RenderShader.h"
#include "terrain/Terrain.h"
#include "world/manager/ObjectManager.h"

namespace {

// The script debug flag that makes every new path request fail at once.
constexpr int32_t kDisablePathfinding = 0x400;
// Highest cell index on an axis; the clamps below hold to it so that no rectangle leaves the grid.
constexpr int kLastCell = CPathSearcher::kGrid - 1;

CFreeSpaceMap* Map() { return gObjectManager ? gObjectManager->FreeSpaceMap : nullptr; }
// Gives 0 while no frame time is set, so a caller that divides by the step must test it first.
float FrameStep() { return CObjectManager::FrameElapsed ? *CObjectManager::FrameElapsed : 0; }
CGameTime Now() { return gGlobalTimer.GetTime(); }

// The gap between two boxes' facing sides on one axis, 0 when they overlap.
int Gap(int aMin, int aMax, int bMin, int bMax) {
  // At most one of the two differences is positive. Neighbouring boxes, such as cells 0 to 3 and 4
  // to 6, give 1 and not 0, so a gap of n leaves n - 1 free cells between them.
  return std::max({0, bMin - aMax, aMin - bMax});
}

// A range in units as whole cells of reach (a range not finite or past the grid is held to it).
int ReachCells(float range) {
  // A cell is 5 units wide, hence the 0.2. The 0.1 taken off first makes an exact multiple fall to
  // the cell below: a range of 10 gives floor(1.98) = 1, a range of 12 gives floor(2.38) = 2.
  const double cells = std::floor((double(range) - 0.1) * 0.2);
  // Written as a negation so that a range that is not a number also ends here with 0, before the
  // conversion to an integer.
  if (!(cells > 0)) return 0;
  return int(std::min(cells, double(CPathSearcher::kGrid)));
}

int ClampCell(int cell) { return std::clamp(cell, 0, kLastCell); }

// The zero vector in CurrentNodeVectorDestination stands for "no path asked for", which is what
// this is used to test.
bool IsZero(const CVector3& v) {
  return std::fabs(v.x) <= 1e-6f && std::fabs(v.y) <= 1e-6f && std::fabs(v.z) <= 1e-6f;
}

// The square of columns around the cell, half the size wide on each side, within the grid.
void SquareAround(const COctElement& cell, int half, int32_t (&rectangle)[4]) {
  // The order is lowest x, highest x, lowest z, highest z, as MarkColumns is given them. Half 2
  // around cell 1 gives 0 to 3. The clamping also keeps the first entry from being negative, which
  // would read as no reservation.
  half = std::clamp(half, 0, kLastCell);
  rectangle[0] = ClampCell(cell.x - half);
  rectangle[1] = ClampCell(cell.x + half);
  rectangle[2] = ClampCell(cell.z - half);
  rectangle[3] = ClampCell(cell.z + half);
}

}  // namespace

// ---- Reservations ----

namespace {

// Half the character's width in whole cells plus the radius in whole cells, each rounded down by
// itself: width 3 and radius 12 give 1 + 2 = 3. Values are clamped before they become integers,
// and a radius that is not finite adds nothing.
int MarkHalfSize(const CBaseCharacterObject& c, float radius) {
  const CBaseCharacterTemplate* t = c.CharacterTemplate();
  const float width = t ? t->XZ_tiles : 1.0f;
  const float cells = std::isfinite(radius) ? std::clamp(radius / 5.0f, 0.0f, 2048.0f) : 0.0f;
  return int(std::clamp(width, 0.0f, 2048.0f)) / 2 + int(cells);
}

}  // namespace

// Reservation is the record of what this character has marked on the map, and a negative first
// entry means nothing is. Changes go through here so that record and map stay in step.
void CBaseCharacterObject::SetMarkRectangle(const int32_t (&rectangle)[4]) {
  CFreeSpaceMap* map = Map();
  // The old columns must be unmarked before the copy below overwrites the only record of them;
  // otherwise they would stay marked with no owner to release them.
  if (map && Reservation[0] >= 0)
    map->MarkColumns(Reservation[0], Reservation[1], Reservation[2], Reservation[3], false);
  std::copy(std::begin(rectangle), std::end(rectangle), Reservation);
  if (map && Reservation[0] >= 0)
    map->MarkColumns(Reservation[0], Reservation[1], Reservation[2], Reservation[3], true);
}

void CBaseCharacterObject::ClearMark() {
  const int32_t none[4] = {-1, -1, -1, -1};
  SetMarkRectangle(none);
}

// The extent is in units and comes on top of half the character's own width.
void CBaseCharacterObject::SetMark(const CVector3& at, float extent) {
  int32_t rectangle[4];
  SquareAround(CPathSearcher::CellOf(at), MarkHalfSize(*this, extent), rectangle);
  SetMarkRectangle(rectangle);
}

// ---- TryToMoveTowardsPoint ----

namespace {

// The largest of the distances along the axes: the tile boxes' gaps (less a cell, 5 units each)
// with a character target, else the point's (vertically only for a flier).
float AxisDistance(const CBaseCharacterObject& c, const CVector3& p,
                   const CBaseCharacterObject* target, bool flying) {
  // With a target character the point is ignored and the result is a multiple of 5: boxes at cells
  // 0 to 2 and 6 to 8 have a gap of 4, less one is 3, so 15 units. Touching boxes give 0. Height
  // counts here even for a walker.
  if (target) {
    const COctBox& a = c.GetTileBox();
    const COctBox& b = target->GetTileBox();
    const int gx = std::max(0, Gap(a.min.x, a.max.x, b.min.x, b.max.x) - 1);
    const int gy = std::max(0, Gap(a.min.y, a.max.y, b.min.y, b.max.y) - 1);
    const int gz = std::max(0, Gap(a.min.z, a.max.z, b.min.z, b.max.z) - 1);
    return 5.0f * float(std::max({gx, gy, gz}));
  }
  const float dy = flying ? std::fabs(p.y - c.Position.y) : 0.0f;
  return std::max({std::fabs(p.x - c.Position.x), dy, std::fabs(p.z - c.Position.z)});
}

}  // namespace

// Does one frame's share of the move and is meant to be called again while it answers that it
// continues. Between calls the state lives in CurrentNodeVectorDestination (the point last asked
// for), LastMoveFlags, PathState and the path being walked, PathPoints with WaypointIndex. From
// the definition of finish on, each return must go through it, or the statistics row stays open.
int CBaseCharacterObject::TryToMoveTowardsPoint(CVector3 point, CBaseObject* target, float range,
                                                float verticalRange, int flags,
                                                int obstacleMask) {
  CObjectManager::StartStatRow(STAT_ROW_PATH_FOLLOWING);
  const CGameTime now = Now();
  const float step = FrameStep();
  const CBaseCharacterTemplate* t = CharacterTemplate();
  const bool flying = (AttackFlags & kFlyingAttackFlag) != 0;
  const int queryFlags = GetMovementQueryFlags(false);
  CFreeSpaceMap* map = Map();
  // Any point that is not a number would poison the distances and the path request.
  if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z)) {
    CConsole::print(2, "%s: TryToMoveTowardsPoint to a point that is not finite", Name);
    CObjectManager::StopStatRow(STAT_ROW_PATH_FOLLOWING);
    return TTMTP_NO_PATH_OBSTACLE;
  }
  // Arriving or giving up moves the reservation to where the character stands, while a continuing
  // move leaves it alone. The flags are captured by reference, so LastMoveFlags receives them as
  // changed below, and the next call compares like with like.
  auto finish = [&](int result) {
    if ((flags & MOVE_SET_MARK) && (result == TTMTP_FULFILLED ||
                                    result == TTMTP_NO_PATH_MOVEABLE_OBSTACLE ||
                                    result == TTMTP_NO_PATH_OBSTACLE)) {
      int32_t rectangle[4];
      SquareAround(CPathSearcher::CellOf(CVector3(Position)),
                   MarkHalfSize(*this, float(MarkExtent)), rectangle);
      SetMarkRectangle(rectangle);
    }
    LastMoveFlags = flags;
    CObjectManager::StopStatRow(STAT_ROW_PATH_FOLLOWING);
    return result;
  };
  // The heading difference to a point in degrees, and the turn of this frame towards it.
  auto headingTo = [&](const CVector3& at) {
    float a = 0;
    Get2ndObjectPositionV(Vector(at.x, at.y, at.z, 1), t ? t->Front_quarter_angle : 120.0f, &a);
    return std::isfinite(a) ? a : 0.0f;
  };
  // Limits the turn to what the turning speed allows in this frame and keeps its side: 90 degrees
  // to go at 360 degrees a second in a step of 0.05 gives 18.
  auto turnTowards = [&](const CVector3& at) {
    const float a = headingTo(at);
    const float most = step * (t ? t->Turn_speed : 360.0f);
    return std::copysign(std::fmin(std::fabs(a), most), a);
  };
  auto stop = [&] { MoveAndRotateCharacter(CVector3(0, 0, 0), 0, flags | MOVE_FORWARD, 0, 0); };

  // 1. No speed, no move.
  if (GetMovementSpeed(0, 0) == 0) return finish(TTMTP_NO_PATH_OBSTACLE);

  // 2. The target, the kind of move and the distances.
  CBaseCharacterObject* targetCharacter = dynamic_cast<CBaseCharacterObject*>(target);
  // A character sent towards itself is treated as having no target character, so the point alone
  // counts.
  if (targetCharacter == this) targetCharacter = nullptr;
  CurrentTTMTPInfo = (flags & MOVE_OUTSIDE) ? 4 : targetCharacter ? 1 : 0;
  const CVector3 here(Position);
  const CVector3 d = point - here;
  // A walker ignores height, which makes d3 and dh equal for it.
  const float dy = flying ? d.y : 0.0f;
  const float d3 = std::sqrt(d.x * d.x + dy * dy + d.z * d.z);
  const float dh = std::sqrt(d.x * d.x + d.z * d.z);
  float dmax = AxisDistance(*this, point, targetCharacter, flying);

  // 3. Sight of the target character.
  bool sight = true;
  if (targetCharacter && map) {
    if (flags & MOVE_USE_LOS) {
      sight = map->IsLineOfSight(this, targetCharacter, INTERSECT_AS_BULLET, nullptr);
    } else if (flags & MOVE_USE_NO_LOS) {
      // From here on sight means "the sight condition of the goal holds", so for a move out of
      // sight it is true when the target cannot see the character. Without a map it stays true.
      sight = !map->IsLineOfSight(targetCharacter, this, INTERSECT_AS_BULLET, nullptr);
      // The distance goal must not end a move that is about hiding; the request below sets the
      // outside search by itself.
      flags &= ~MOVE_OUTSIDE;
    }
  }
  // The request below reads the target's position and eye height for this kind of move, so it must
  // not get that far without one.
  if ((flags & MOVE_USE_NO_LOS) && !targetCharacter) {
    CConsole::print(2, "%s: TryToMoveTowardsPoint out of sight needs a target character", Name);
    return finish(TTMTP_NO_PATH_OBSTACLE);
  }

  // 4. The goal may be met already.
  if (!(flags & MOVE_EXEC_FULL_PATH)) {
    bool check = true;
    if ((flags & MOVE_USE_MARKS) && map) {
      // The character's own reservation is lifted for the test, or its own columns would count as
      // taken and it could never arrive. It is put back right after, also when there was none.
      const int32_t own[4] = {Reservation[0], Reservation[1], Reservation[2], Reservation[3]};
      ClearMark();
      check = !map->AreColumnsMarked(TileBox.min.x, TileBox.max.x, TileBox.min.z, TileBox.max.z);
      SetMarkRectangle(own);
    }
    if (check) {
      // When the tile is not valid the move goes on, because the plain distance test further down
      // leaves this kind of goal out.
      if ((flags & MOVE_DEST_ON_GROUND) && dmax <= range && sight && map) {
        COctElement cell = CPathSearcher::CellOf(here);
        if (map->GetValidTile(&cell, TileBox, 0, queryFlags & ~INTERSECT_TURNOFF_TERRAIN_SNAP,
                              this, this, nullptr))
          return finish(TTMTP_FULFILLED);
      }
      if ((flags & MOVE_OUTSIDE) && dmax >= range && sight) return finish(TTMTP_FULFILLED);
      // Being hidden counts only once no path is walked and none is asked for, so a character that
      // drops out of sight halfway still walks to the path's end.
      if ((flags & MOVE_USE_NO_LOS) && sight && !FollowingPath &&
          CurrentNodeVectorDestination.x == 0 && CurrentNodeVectorDestination.y == 0 &&
          CurrentNodeVectorDestination.z == 0)
        return finish(TTMTP_FULFILLED);
      if (!(flags & (MOVE_OUTSIDE | MOVE_USE_NO_LOS | MOVE_DEST_ON_GROUND))) {
        // Either distance may satisfy the range. A flier 6 units off and 12 below the point, with
        // range 10 and vertical range 15, fails the first test with 12 but passes the second with
        // 6 and 12.
        const bool inRange = dmax <= range || (dh <= range && std::fabs(dy) <= verticalRange);
        if (inRange && sight) {
          if (!(flags & MOVE_CLOSE_COMBAT) || !targetCharacter) return finish(TTMTP_FULFILLED);
          // Close combat also needs the tile boxes to be near each other. As neighbours have a gap
          // of 1, reach + 1 allows reach free cells between them: range 10 gives reach 1 and a gap
          // of up to 2.
          const int reach = ReachCells(range);
          const COctBox& a = TileBox;
          const COctBox& b = targetCharacter->GetTileBox();
          const int gx = Gap(a.min.x, a.max.x, b.min.x, b.max.x);
          const int gy = Gap(a.min.y, a.max.y, b.min.y, b.max.y);
          const int gz = Gap(a.min.z, a.max.z, b.min.z, b.max.z);
          const bool near = gx <= reach + 1 && gz <= reach + 1;
          if (!flying && near && gy <= 6) return finish(TTMTP_FULFILLED);
          // A flier must also be level with its target: its lowest cell on the target's lowest or
          // one above, or its top no higher than the target's top.
          if (flying && near && gy <= 1 &&
              (a.min.y == b.min.y || a.min.y == b.min.y + 1 || a.max.y <= b.max.y))
            return finish(TTMTP_FULFILLED);
        }
      }
    }
  }

  // 5. This frame's speed, never past the point.
  float speed = GetMovementSpeed(0, flags);
  // With 2 units left and a step of 0.05 the speed is held to 40, which covers just those 2 units.
  // A step of 0 skips the division.
  if (step > 0) speed = std::min(speed, d3 / step);

  // 6. Straight towards the point, no path.
  if (flags & MOVE_STRAIGHTLINE) {
    const float turn = turnTowards(point);
    if (gSceneMainFeel && gSceneMainFeel->Water_level_detection &&
        (queryFlags & INTERSECT_USE_WATERLEVEL) && gObjectManager && gObjectManager->Terrain) {
      // Water above the point drowns the way; where there is no water the level is the lowest
      // float and the way stays open.
      const float level =
          gObjectManager->Terrain->GetWaterLevel(Vector(point.x, point.y, point.z, 1));
      if (level > point.y) return finish(TTMTP_NO_PATH_OBSTACLE);
    }
    const int obstacles = MoveAndRotateCharacter(d, speed, flags | MOVE_FORWARD, turn, 0);
    // All bits of the mask must be hit, and running into what the caller asked for counts as
    // arriving. The test for 0 is needed because an empty mask would match every move.
    if (obstacleMask != 0 && (obstacles & obstacleMask) == obstacleMask)
      return finish(TTMTP_FULFILLED);
    return finish(obstacles ? TTMTP_NO_PATH_OBSTACLE : TTMTP_CONTINUE);
  }

  // 7. Along a path.
  int32_t s = PathState.load(std::memory_order_acquire);
  // Whether the path asked for earlier still serves this call. Changed flags or a cleared
  // destination rule that out.
  bool keep = false;
  if (flags == LastMoveFlags && !IsZero(CurrentNodeVectorDestination)) {
    const CVector3 from = point - CurrentNodeVectorDestination;
    // The point may rise or sink by up to 7.6 units without a new search, but any sideways change
    // beyond rounding counts as a move.
    if (std::fabs(from.x) <= 1e-6f && std::fabs(from.z) <= 1e-6f && std::fabs(from.y) <= 7.6f) {
      keep = true;
    } else if (!(flags & MOVE_TO_POINT) && targetCharacter) {
      // A chased character that moved keeps the old path for the delay of its distance band.
      CGameTime delay;
      // The band is chosen by how far the point has moved since the request, not by the distance
      // to the character. The delay runs from LastPathRequestTime, which is renewed when a path is
      // taken over.
      delay.Set(double(GetPathDistanceBand(from.length()).delay));
      keep = !(now > LastPathRequestTime + delay);
    }
  }
  if (!keep) {
    CurrentNodeVectorDestination = CVector3(0, 0, 0);
    // The Pathfinder is reused, so it must not be reset and filled again while its request is
    // queued. The character cancels, stands still and asks anew in a later call.
    if (s == PATH_QUEUED) {
      if (PathCalculatorUsed) PathCalculatorUsed->CancelRequest(this);
      stop();
      return finish(TTMTP_NO_PATH_MOVEABLE_OBSTACLE);
    }
  }
  // A withdrawn request also blocks a new one; the character stands until the state changes.
  if (s == PATH_WITHDRAWN) {
    stop();
    return finish(TTMTP_NO_PATH_MOVEABLE_OBSTACLE);
  }
  // A path that was found but not yet taken over is dropped here too, since it leads to a point
  // that no longer holds.
  if (!keep && (s == PATH_NONE || s == PATH_FOUND || s == PATH_FAILED || s == PATH_PARTIAL)) {
    // A new request.
    if (!Pathfinder) Pathfinder = new CPathfinder;
    Pathfinder->Reset();
    sPathRequest request;
    request.Start = here;
    request.Destination = point;
    request.Character = this;
    request.Target = targetCharacter;
    const int width = t ? int(std::clamp(t->XZ_tiles, 0.0f, 2048.0f)) : 1;
    const int height = t ? int(std::clamp(t->Y_tiles, 0.0f, 2048.0f)) : 4;
    // The box the character takes standing on a cell's centre, as its tile box has it: an odd
    // width's extra cell lies below. A narrower box would lead it along a wall it then scrapes.
    request.Extents[0] = width / 2 + width % 2;
    // Width 3 gives 2 below and 1 above, width 4 gives 2 on both sides.
    request.Extents[1] = width / 2;
    request.Extents[2] = 0;
    // The upper extent counts from the standing cell, so a height of 4 cells reaches 3 above it.
    request.Extents[3] = std::max(0, height - 1);
    request.SideMode = targetCharacter ? MovementDeflectionPriority : 0;
    request.HorizontalReach = ReachCells(range);
    request.VerticalReach = ReachCells(verticalRange);
    request.MinimumAltitude = 0;
    uint32_t search = 0;
    if (flags & MOVE_USE_MARKS) search |= PATH_SEARCH_USE_MARKS;
    if (flags & MOVE_CLOSE_COMBAT) search |= PATH_SEARCH_CLOSE_COMBAT;
    if (flags & MOVE_DEST_ON_GROUND) search |= PATH_SEARCH_DEST_ON_GROUND;
    if (flags & MOVE_MAINTAIN_HEIGHT) search |= PATH_SEARCH_MAINTAIN_HEIGHT;
    // Heights are stored relative to each character's position, not as world heights. The target
    // character must exist; both places that call this have made sure of it.
    auto eyeHeights = [&] {
      Vector eye, aim;
      GetLOSStart(eye);
      targetCharacter->GetLOSEnd(aim);
      request.OwnEyeHeight = eye.y - Position.y;
      request.TargetEyeHeight = aim.y - targetCharacter->Position.y;
    };
    if (flags & MOVE_OUTSIDE) {
      search |= PATH_SEARCH_OUTSIDE;
      // Makes up for ReachCells rounding down: range 10 gives 1 cell, and with 2 more it is 3
      // cells or 15 units, past the range and not short of it.
      request.HorizontalReach += 2;
    }
    if ((flags & MOVE_USE_LOS) && targetCharacter) {
      search |= PATH_SEARCH_SIGHT;
      eyeHeights();
    } else if (flags & MOVE_USE_NO_LOS) {
      // A hiding place is sought around the target itself, so its position replaces the caller's
      // point and the reach from the range is replaced by a wide one.
      search |= PATH_SEARCH_NO_SIGHT | PATH_SEARCH_OUTSIDE;
      request.HorizontalReach = 1000;
      request.Destination = CVector3(targetCharacter->Position);
      eyeHeights();
    }
    if (flags & MOVE_TOWARDS) search |= PATH_SEARCH_TOWARDS;
    if (flying) {
      search |= PATH_SEARCH_FLYING;
      const CBaseObject* weapon = CurrentWeapon;
      const auto* wt = weapon ? dynamic_cast<const CWeaponTemplate*>(weapon->Template) : nullptr;
      if ((flags & MOVE_USE_MIN_ALTITUDE) && wt)
        request.MinimumAltitude = ReachCells(wt->Minimal_attack_altitude);
    }
    request.Flags = search;
    // Keeps the caller's point even where the request's destination was replaced, because later
    // calls compare their own point with it.
    CurrentNodeVectorDestination = point;
    LastPathRequestTime = now;
    // Lifted before the search so that a search that respects marks is not hindered by the
    // character's own. A found path sets a new one at its end if the flags ask for it.
    ClearMark();
    // What the statistics overlay shows of the request.
    PathRequestFlags = (targetCharacter ? 1 : 0) | ((flags & MOVE_OUTSIDE) ? 4 : 0);
    PathSecondFlag = 0;
    Pathfinder->Setup(request, map);
    // A request that fails at once is handled by the failure branch below within the same call.
    if (gRenderDrawFilter & kDisablePathfinding) {
      PathState.store(PATH_FAILED);
    } else {
      if (PathCalculatorUsed) PathCalculatorUsed->RequestPath(this);
      else PathState.store(PATH_FAILED);
    }
  }

  // Read again, as the request above may have changed it. The rest of the call works with this one
  // reading, and the acquire order belongs before the Pathfinder's points are read.
  s = PathState.load(std::memory_order_acquire);
  if (s == PATH_FOUND || s == PATH_PARTIAL) {
    // Take the path over.
    WaypointIndex = 1;
    // The points are copied so that the character can go on walking them while the Pathfinder
    // searches for the next path. Walking begins at index 1, so a path of a single point is over
    // at once.
    PathPoints.Clear();
    for (const CVector3& p : Pathfinder->PathPoints) PathPoints.Add(p);
    LastPathRequestTime = now;
    // Marks the result as consumed; otherwise the next call would take the same path over again
    // and start from its beginning.
    PathState.store(PATH_NONE);
    FollowingPath = 1;
    OnItemList = 1;
    FollowingPartial = s == PATH_PARTIAL;
    // The reservation goes to the path's last point, ahead of the character, so that others can
    // keep clear of where it will stand.
    if ((flags & MOVE_SET_MARK) && PathPoints.count > 0) {
      int32_t rectangle[4];
      SquareAround(CPathSearcher::CellOf(PathPoints[PathPoints.count - 1]),
                   MarkHalfSize(*this, float(MarkExtent)), rectangle);
      SetMarkRectangle(rectangle);
    }
    s = PATH_NONE;
  } else if (s == PATH_QUEUED) {
    // With an older path at hand the character keeps walking it while the new one is searched,
    // unless the flags tell it to stand.
    if (!FollowingPath || (flags & kMoveStandWhileAsking)) {
      stop();
      return finish(TTMTP_CONTINUE);
    }
    CurrentTTMTPInfo |= 4;
    PathSecondFlag = 1;
  } else if (s == PATH_FAILED) {
    WaypointIndex = 0;
    PathPoints.Clear();
    FollowingPath = 0;
    OnItemList = 0;
    if (gGameDebugFeel && gGameDebugFeel->Report_pathfinding_information)
      CConsole::print(4, "-= cannot find path =-");
    stop();
    // Resetting the state and the destination lets the next call make a new request.
    PathState.store(PATH_NONE);
    CurrentNodeVectorDestination = CVector3(0, 0, 0);
    return finish(TTMTP_NO_PATH_OBSTACLE);
  }

  // Follow.
  auto abandon = [&] {
    // Leaves CurrentNodeVectorDestination alone: while a request is queued it belongs to that
    // request, so the callers clear it themselves where needed.
    WaypointIndex = 0;
    PathPoints.Clear();
    FollowingPath = 0;
    OnItemList = 0;
  };
  const bool partial = FollowingPartial != 0;
  if (WaypointIndex < 0 || WaypointIndex >= PathPoints.count) {
    // Nothing left to walk: as at the end of a path.
    abandon();
  } else {
    const CVector3 w = PathPoints[WaypointIndex];
    CVector3 delta = w - here;
    if (!flying) delta.y = 0;
    CVector3 facing = w;
    // Here the character looks at the target and may walk in another direction; the turn and the
    // direction of the steps are worked out separately.
    if (flags & MOVE_FACE_TARGET) facing = target ? CVector3(target->Position) : point;
    const float turn = turnTowards(facing);
    int direction = MOVE_FORWARD;
    if (flags & MOVE_FACE_TARGET) {
      // The heading splits into eight sectors of 45 degrees: 45 is left and forward, 90 is left
      // alone, 120 is left and backward, 180 is backward alone.
      const float a = headingTo(w);
      direction = 0;
      if (a > 22.5f && a < 157.5f) direction |= MOVE_STRAFE_LEFT;
      if (a > -157.5f && a < -22.5f) direction |= MOVE_STRAFE_RIGHT;
      if (a > -67.5f && a < 67.5f) direction |= MOVE_FORWARD;
      else if (a < -112.5f || a > 112.5f) direction |= MOVE_BACKWARD;
      // Asked again because the speed may depend on the direction, so the limit by the remaining
      // distance has to be applied again too.
      speed = GetMovementSpeed(0, flags | direction);
      if (step > 0) speed = std::min(speed, d3 / step);
    }
    const int obstacles =
        MoveAndRotateCharacter(delta, speed, flags | direction | MOVE_CONSTANT_VELOCITY, turn, 0);
    if (obstacleMask != 0 && (obstacles & obstacleMask) == obstacleMask) {
      abandon();
      CurrentNodeVectorDestination = CVector3(0, 0, 0);
      return finish(TTMTP_FULFILLED);
    }
    // Measured from the position after the movement step, since an obstacle may have cut the move
    // short.
    CVector3 moved = CVector3(Position) - here;
    if (!flying) moved.y = 0;
    const float m = moved.x * moved.x + moved.y * moved.y + moved.z * moved.z;
    const float wanted = delta.x * delta.x + delta.y * delta.y + delta.z * delta.z;
    // Compares squared lengths only. With 5 units to go, a move of 2 gives 4 against 25 and the
    // waypoint stays; the next call then measures the remaining way afresh. One call passes at
    // most one waypoint.
    if (m >= wanted - 1e-6f) {
      ++WaypointIndex;
    } else if (m < 1e-6f) {
      // Hardly any movement means the way is blocked, so the path is given up. If a new one is
      // already queued the character just waits for it, and the destination must stay for that
      // request.
      abandon();
      if (s != PATH_QUEUED) {
        CurrentNodeVectorDestination = CVector3(0, 0, 0);
        return finish(TTMTP_NO_PATH_MOVEABLE_OBSTACLE);
      }
      return finish(TTMTP_CONTINUE);
    }
    if (WaypointIndex != PathPoints.count)
      return finish(partial ? TTMTP_CONTINUE_TOOLONG : TTMTP_CONTINUE);
    abandon();
  }
  // The path is walked to its end.
  if (s != PATH_NONE) return finish(partial ? TTMTP_CONTINUE_TOOLONG : TTMTP_CONTINUE);
  // The path is used up, so if the goal is not met the next call has to ask for a new one.
  CurrentNodeVectorDestination = CVector3(0, 0, 0);
  // The character has moved since the first measurement, and a target character may stand
  // elsewhere than when the path was made.
  dmax = AxisDistance(*this, point, targetCharacter, flying);
  if (flags & MOVE_OUTSIDE) return finish(dmax <= range ? TTMTP_CONTINUE : TTMTP_FULFILLED);
  if (flags & MOVE_USE_NO_LOS) {
    const bool seen = targetCharacter && map &&
                      map->IsLineOfSight(targetCharacter, this, INTERSECT_AS_BULLET, nullptr);
    // The path's end was meant to be hidden; if the target still sees the character there, the
    // caller is told that no place was reached.
    return finish(seen ? TTMTP_NO_PATH_MOVEABLE_OBSTACLE : TTMTP_FULFILLED);
  }
  // A distance equal to the range still continues here, while the goal test at the start of a call
  // accepts it.
  return finish(dmax >= range ? TTMTP_CONTINUE : TTMTP_FULFILLED);
}
