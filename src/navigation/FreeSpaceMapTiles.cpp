// The free-space map's cell-level queries: whether a cell is empty, where a character's tile box
// can stand near a cell, whether a line of cells is free, where the nearest wall is, whether a
// tile box fits, how far a character's tile box moves along a segment, and the reservations
// characters keep on the columns they are about to enter.
//
// These read the leaves of the columns, not their triangles (the slope test of GetValidTile
// aside). On the path finder's thread the characters and meshes come from the frame's snapshot;
// the reservations are single bytes the main thread alone changes.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "navigation/FreeSpaceMap.h"
#include "navigation/FsmQueryObjects.h"
#include "navigation/FsmSegmentWalker.h"
#include "navigation/NavigationCharacters.h"
#include "properties/GlobalFeel.h"
#include "properties/SceneMainFeel.h"
#include "terrain/Terrain.h"

using namespace fsm_query;

namespace {

constexpr int kGrid = CFreeSpaceMap::kOutside;  // cells 0..2047 lie in the sectors
constexpr float kCell = CFreeSpaceMap::kCellSize;
constexpr int kBias = CFreeSpaceMap::kHeightBias;
constexpr int kNearestWallRings = 19;
constexpr int kMarkFull = 255;

// A box of cells in plain ints, so that moving it by levels cannot wrap.
struct sTiles {
  int x0, y0, z0, x1, y1, z1;

  sTiles Raised(int levels) const { return {x0, y0 + levels, z0, x1, y1 + levels, z1}; }
  COctBox Box() const { return COctBox(COctElement(x0, y0, z0), COctElement(x1, y1, z1)); }
};

// A tile box as a caller gives it, each coordinate clamped to the grid and its outside value
// (0..2048): a box from a script cannot make the loops over its columns run away.
sTiles Clamped(const COctBox& box) {
  auto c = [](int v) { return std::clamp(v, 0, kGrid); };
  return {c(box.min.x), c(box.min.y), c(box.min.z), c(box.max.x), c(box.max.y), c(box.max.z)};
}

// Calls f(column) for every column of x0..x1, z0..z1 that has leaves; f answers true to stop.
template <class F>
bool ForEachColumn(const CFreeSpaceMap& map, const sTiles& t, F f) {
  const int x1 = std::min(t.x1, kGrid - 1), z1 = std::min(t.z1, kGrid - 1);
  for (int x = std::max(t.x0, 0); x <= x1; ++x) {
    for (int z = std::max(t.z0, 0); z <= z1; ++z) {
      const sFsmCell* column = map.GetColumn(x, z);
      if (column && f(x, z, *column)) return true;
    }
  }
  return false;
}

// Calls f(leaf) for each leaf of the column; f answers true to stop.
template <class F>
bool ForEachLeaf(const CFreeSpaceMap& map, const sFsmCell& column, F f) {
  for (int64_t l = column.first; l < int64_t(column.first) + column.count; ++l) {
    if (l < 0 || l >= map.Leaves.count) break;
    if (f(map.Leaves.data[l])) return true;
  }
  return false;
}

// Whether no leaf of the box's columns reaches into its levels.
bool FreeOfMap(const CFreeSpaceMap& map, const sTiles& t) {
  return !ForEachColumn(map, t, [&](int, int, const sFsmCell& column) {
    return ForEachLeaf(map, column,
                       [&](const sFsmLeaf& leaf) { return leaf.bottom <= t.y1 && leaf.top >= t.y0; });
  });
}

// The first character whose tile box overlaps the box; null when none.
const sCharacterView* CharacterIn(CQueryObjects& objects, const sTiles& t, int flags,
                                  const CBaseObject* ignore1, const CBaseObject* ignore2,
                                  sCharacterView& found) {
  const COctBox box = t.Box();
  bool any = false;
  objects.ForEachCharacter(flags, ignore1, ignore2, [&](const sCharacterView& c) {
    if (any || !c.TileBox.Intersects(box)) return;
    found = c;
    any = true;
  });
  return any ? &found : nullptr;
}

// How far inside its faces a tile box's world extent is taken for the triangle test. A triangle
// that only lies on a face (a deck whose top is a cell's floor, a wall flush with a cell's side)
// touches the cells without taking any room in them: whoever stands on the deck fits.
constexpr float kTouchMargin = 0.01f;

// The first dynamic-collision mesh with cells over the box and an obstacle triangle in it.
const sMeshView* MeshIn(CQueryObjects& objects, const sTiles& t,
                        const CBaseCharacterObject* character, const CBaseObject* ignore1,
                        const CBaseObject* ignore2, sMeshView& found) {
  const COctBox box = t.Box();
  CBoundingBox world = box.ConvertToTileForm();
  const CVector3 margin(kTouchMargin, kTouchMargin, kTouchMargin);
  world.Set(CVector3(world.min) + margin, CVector3(world.max) - margin);
  bool any = false;
  objects.ForEachMesh(character, false, ignore1, ignore2, [&](const sMeshView& m) {
    if (any || !m.TileBox.Intersects(box) || !MeshTouchesBox(m, world)) return;
    found = m;
    any = true;
  });
  return any ? &found : nullptr;
}

// Whether an object the flags let through blocks the box.
bool ObjectIn(CQueryObjects& objects, const sTiles& t, int flags,
              const CBaseCharacterObject* character, const CBaseObject* ignore1,
              const CBaseObject* ignore2) {
  sCharacterView c{};
  sMeshView m{};
  return (!(flags & INTERSECT_TURNOFF_CHARACTERS) &&
          CharacterIn(objects, t, flags, ignore1, ignore2, c)) ||
         (!(flags & INTERSECT_TURNOFF_DCMESHES) &&
          MeshIn(objects, t, character, ignore1, ignore2, m));
}

bool WaterDetection(int flags) {
  return (flags & INTERSECT_USE_WATERLEVEL) && gSceneMainFeel &&
         gSceneMainFeel->Water_level_detection;
}

// Whether the terrain's water at the centre of column (x, z) lies above the height.
bool WaterAbove(const CTerrain* terrain, int x, int z, float height) {
  if (!terrain) return false;
  return terrain->GetWaterLevel(Vector((x + 0.5f) * kCell, 0, (z + 0.5f) * kCell, 1)) > height;
}

// Whether every corner of the triangle lies under the plane.
bool WhollyUnder(const sFsmTriangle& t, const sFsmTriangleInfo& plane) {
  for (const float* c : {t.a, t.b, t.c})
    if (!(c[0] * plane.nx + c[1] * plane.ny + c[2] * plane.nz + plane.d < 0)) return false;
  return true;
}

// The slope test of a standing place: a column under the box is good when it has leaves and,
// in each leaf whose top is the floor level, every steep triangle lies wholly under a flat one
// of the same leaf (a slope covered by a walkable floor). Kind 3 takes no part.
bool AnyColumnWalkable(const CFreeSpaceMap& map, const sTiles& t, float threshold) {
  const int floor = t.y0 - 1;
  const auto& triangles = map.TriangleList.Triangles;
  const auto& infos = map.TriangleList.Infos;
  auto listed = [&](const sFsmLeaf& leaf, auto f) {
    for (int64_t i = leaf.first; i < int64_t(leaf.first) + leaf.count; ++i) {
      if (i < 0 || i >= map.Indices.count) break;
      const int n = map.Indices.data[i];
      if (n < 0 || n >= triangles.count || n >= infos.count || infos.data[n].kind == 3) continue;
      if (f(n)) return true;
    }
    return false;
  };
  auto steep = [&](int n) { return infos.data[n].ny >= 0 && infos.data[n].ny < threshold; };
  auto flat = [&](int n) { return infos.data[n].ny >= threshold; };
  return ForEachColumn(map, t, [&](int, int, const sFsmCell& column) {
    const bool bad = ForEachLeaf(map, column, [&](const sFsmLeaf& leaf) {
      if (leaf.top != floor) return false;
      // An uncovered steep triangle makes the leaf, and so the column, bad.
      return listed(leaf, [&](int s) {
        if (!steep(s)) return false;
        return !listed(leaf, [&](int f) {
          return flat(f) && WhollyUnder(triangles.data[s], infos.data[f]);
        });
      });
    });
    return !bad;
  });
}

bool SameBox(const COctBox& a, const COctBox& b) {
  return a.min.x == b.min.x && a.min.y == b.min.y && a.min.z == b.min.z && a.max.x == b.max.x &&
         a.max.y == b.max.y && a.max.z == b.max.z;
}

sTiles Tiles(const COctBox& box) {
  return {box.min.x, box.min.y, box.min.z, box.max.x, box.max.y, box.max.z};
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Cells

bool CFreeSpaceMap::IsTileEmpty(const COctElement& cell) const {
  const sFsmCell* column = GetColumn(cell.x, cell.z);
  if (!column) return true;
  return !ForEachLeaf(*this, *column, [&](const sFsmLeaf& leaf) {
    return leaf.bottom <= cell.y && cell.y <= leaf.top;
  });
}

void CFreeSpaceMap::DropToFloor(COctElement* cell) const {
  const sFsmCell* column = GetColumn(cell->x, cell->z);
  if (!column) {
    cell->y = -kBias;
    return;
  }
  int floor = 0;
  ForEachLeaf(*this, *column, [&](const sFsmLeaf& leaf) {
    if (leaf.top < cell->y) floor = std::max(floor, leaf.top + 1);
    return false;
  });
  cell->y = int16_t(floor);
}

bool CFreeSpaceMap::IsFreeTileLine(const COctElement& a, const COctElement& b,
                                   bool skipEnds) const {
  auto centre = [](const COctElement& c) {
    return CVector3((c.x + 0.5f) * kCellSize, (c.y - kBias + 0.5f) * kCellSize,
                    (c.z + 0.5f) * kCellSize);
  };
  auto same = [](const COctElement& p, const COctElement& q) {
    return p.x == q.x && p.y == q.y && p.z == q.z;
  };
  CFsmSegmentWalker walker;
  walker.Begin(centre(a), centre(b));
  COctElement cell;
  while (walker.NextCell(cell)) {
    cell.y = int16_t(cell.y + kBias);
    if (skipEnds && (same(cell, a) || same(cell, b))) continue;
    if (!IsTileEmpty(cell)) return false;
  }
  return true;
}

bool CFreeSpaceMap::FindNearestWall(const Vector& point, Vector* wall) const {
  const int px = CellX(point.x), py = CellY(point.y), pz = CellZ(point.z);
  for (int r = 1; r <= kNearestWallRings; ++r) {
    bool found = false;
    float best = FLT_MAX;
    CVector3 nearest(0, 0, 0);
    auto visit = [&](int x, int z) {
      if (x < 0 || z < 0 || IsTileEmpty(COctElement(x, py, z))) return;
      const CVector3 c((x + 0.5f) * kCellSize, (py - kBias + 0.5f) * kCellSize,
                       (z + 0.5f) * kCellSize);
      const float dx = c.x - point.x, dy = c.y - point.y, dz = c.z - point.z;
      const float d = dx * dx + dy * dy + dz * dz;
      if (found && !(d < best)) return;
      best = d;
      nearest = c;
      found = true;
    };
    for (int x = px - r; x <= px + r; ++x) visit(x, pz - r);
    for (int x = px - r; x <= px + r; ++x) visit(x, pz + r);
    for (int z = pz - r + 1; z <= pz + r - 1; ++z) visit(px - r, z);
    for (int z = pz - r + 1; z <= pz + r - 1; ++z) visit(px + r, z);
    if (found) {
      if (wall) *wall = Vector(nearest.x, nearest.y, nearest.z, 1);
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Standing places and fits

bool CFreeSpaceMap::GetValidTile(COctElement* cell, const COctBox& box, int range, int flags,
                                 const CBaseCharacterObject* character,
                                 const CBaseObject* ignore1, const CBaseObject* ignore2) const {
  CQueryObjects objects(*this);
  CQueryTimer timer(objects.Main);
  const sTiles tiles = Clamped(box);
  if ((flags & INTERSECT_USE_MARKS) && AreColumnsMarked(tiles.x0, tiles.x1, tiles.z0, tiles.z1))
    return false;
  // No level beyond the grid's height can matter.
  range = std::min(range, kGrid);
  bool blockedBelow = false;
  int level = 0;
  bool found = false;
  for (int i = -(range + 1); i <= range && !found; ++i) {
    const sTiles moved = tiles.Raised(i);
    const bool blocked =
        !FreeOfMap(*this, moved) || ObjectIn(objects, moved, flags, character, ignore1, ignore2);
    if (!blocked && blockedBelow) {
      level = i;
      found = true;
    }
    blockedBelow = blockedBelow || blocked;
  }
  if (!found) return false;
  cell->y = int16_t(cell->y + level);
  const sTiles standing = tiles.Raised(level);

  if (WaterDetection(flags)) {
    COctElement floor = *cell;
    DropToFloor(&floor);
    const float under = (floor.y - kBias + 0.5f) * kCellSize - kCellSize;
    if (WaterAbove(OwnsSectors() ? *SectorTerrain : nullptr, cell->x, cell->z, under))
      return false;
  }
  if (gSceneMainFeel && gSceneMainFeel->Terrain_angle_detection &&
      !(flags & INTERSECT_TURNOFF_SLIDE)) {
    const float threshold = gGlobalFeel ? gGlobalFeel->Max_movement_surface_normal : 0.1f;
    return AnyColumnWalkable(*this, standing, threshold);
  }
  return true;
}

bool CFreeSpaceMap::GetValidTile_Flying(const COctElement& cell, const COctBox& box, int flags,
                                        const CBaseCharacterObject* character,
                                        const CBaseObject* ignore1,
                                        const CBaseObject* ignore2) const {
  CQueryObjects objects(*this);
  const sTiles tiles = Clamped(box);
  if ((flags & INTERSECT_USE_MARKS) && AreColumnsMarked(tiles.x0, tiles.x1, tiles.z0, tiles.z1))
    return false;
  if (ObjectIn(objects, tiles, flags, character, ignore1, ignore2)) return false;
  return FreeOfMap(*this, tiles);
}

bool CFreeSpaceMap::Fits_TileOnly(const COctBox& box, int flags,
                                  const CBaseCharacterObject* character,
                                  const CBaseObject* ignore1, const CBaseObject* ignore2) const {
  CQueryObjects objects(*this);
  CQueryTimer timer(objects.Main);
  const sTiles tiles = Clamped(box);
  if (ObjectIn(objects, tiles, flags, character, ignore1, ignore2) || !FreeOfMap(*this, tiles))
    return false;
  if (!WaterDetection(flags)) return true;
  const CTerrain* terrain = OwnsSectors() ? *SectorTerrain : nullptr;
  const float bottom = (tiles.y0 - kBias + 0.5f) * kCellSize;
  for (int x = tiles.x0; x <= std::min(tiles.x1, kGrid - 1); ++x)
    for (int z = tiles.z0; z <= std::min(tiles.z1, kGrid - 1); ++z)
      if (WaterAbove(terrain, x, z, bottom)) return false;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Tile-box movement

int CFreeSpaceMap::IntersectCharacterTileBox(const CBaseCharacterObject* character,
                                             const Vector& fromPoint, const Vector& toPoint,
                                             Vector* position, Vector* plane, int flags,
                                             const CBaseObject* ignore1,
                                             const CBaseObject* ignore2) const {
  CQueryObjects objects(*this);
  CQueryTimer timer(objects.Main);
  sFsmQueryContext& context = Context();
  const CVector3 from(fromPoint), to(toPoint);
  if (position) *position = Vector(to.x, to.y, to.z, 1);
  context.ResultKind = CI_NONE;
  if (!character || !CNavigationCharacters::Installed) return CI_NONE;
  const CNavigationCharacters& characters = *CNavigationCharacters::Installed;
  const CVector3 delta = to - from;
  const float length = delta.length();
  const CVector3 direction = length > 0 ? delta * (1 / length) : CVector3(0, 0, 0);

  CVector3 previous = from;
  COctBox previousBox = characters.GetTileBoxV(character, from);
  int snapped = 0;  // levels the terrain snap has moved the walk by
  int kind = CI_NONE;
  COctBox hitBox;
  CFsmSegmentWalker walker;
  walker.Begin(from, to);
  COctElement cell;
  CVector3 p;
  while (kind == CI_NONE && walker.NextCellAndPoint(cell, p)) {
    const COctBox box = characters.GetTileBoxV(character, p);
    if (SameBox(box, previousBox)) {
      previous = p;
      continue;
    }
    const sTiles tiles = Tiles(box);
    COctBox passed = box;
    sCharacterView c{};
    sMeshView m{};
    if (!(flags & INTERSECT_TURNOFF_CHARACTERS) &&
        CharacterIn(objects, tiles, flags, ignore1, ignore2, c)) {
      KeepCharacter(context, c);
      kind = CI_CHARACTER;
    } else if (!(flags & INTERSECT_TURNOFF_DCMESHES) &&
               MeshIn(objects, tiles, character, ignore1, ignore2, m)) {
      KeepMesh(context, m);
      kind = CI_DCMESH;
    } else if (!(flags & INTERSECT_TURNOFF_WALLS)) {
      if (flags & INTERSECT_TURNOFF_TERRAIN_SNAP) {
        if (!FreeOfMap(*this, tiles)) kind = CI_WALL;
      } else {
        // The box follows the ground up or down one level; a higher step or a deeper drop
        // stops it.
        bool blockedBelow = false, taken = false;
        for (int i = -2; i <= 1 && !taken; ++i) {
          const bool free = FreeOfMap(*this, tiles.Raised(i));
          if (free && blockedBelow) {
            walker.ShiftY(i);
            p.y += kCellSize * float(i);
            snapped += i;
            passed = tiles.Raised(i).Box();
            taken = true;
          }
          blockedBelow = blockedBelow || !free;
        }
        if (!taken) kind = CI_WALL;
      }
    }
    if (kind != CI_NONE) {
      hitBox = box;
      break;
    }
    previousBox = passed;
    previous = p;
  }

  if (kind == CI_NONE) {
    if (position) *position = Vector(to.x, to.y + kCellSize * float(snapped), to.z, 1);
    return CI_NONE;
  }
  const float travelled = std::max(0.0f, (previous - from).length() - 1e-6f);
  if (!(travelled < length)) return CI_NONE;
  if (position) *position = Vector(previous.x, previous.y, previous.z, 1);
  if (plane) {
    const float corner[3] = {
        hitBox.min.x * kCellSize + (direction.x < 0 ? kCellSize : 0),
        (hitBox.min.y - kBias) * kCellSize + (direction.y < 0 ? kCellSize : 0),
        hitBox.min.z * kCellSize + (direction.z < 0 ? kCellSize : 0)};
    const float d =
        -(direction.x * corner[0] + direction.y * corner[1] + direction.z * corner[2]);
    *plane = Vector(direction.x, direction.y, direction.z, d);
  }
  context.Material = kMarkFull;
  context.ResultKind = kind;
  return kind;
}

// ---------------------------------------------------------------------------------------------
// Reservations

void CFreeSpaceMap::MarkColumns(int x0, int x1, int z0, int z1, bool mark) {
  if (x0 > x1) std::swap(x0, x1);
  if (z0 > z1) std::swap(z0, z1);
  const sTiles columns{std::max(x0, 0), 0, std::max(z0, 0), std::min(x1, kGrid - 1), 0,
                       std::min(z1, kGrid - 1)};
  for (int x = columns.x0; x <= columns.x1; ++x) {
    for (int z = columns.z0; z <= columns.z1; ++z) {
      sFsmSector* sector = GetSector(x / kSectorColumns, z / kSectorColumns);
      if (!sector) continue;
      std::atomic<uint8_t>& byte = sector->Marks[sFsmSector::ColumnIndex(x, z)];
      // The main thread alone writes: a load and a store make no lost update. The count
      // saturates, so an unmatched removal cannot leave a reservation no one holds.
      const uint8_t now = byte.load(std::memory_order_relaxed);
      if (mark && now < kMarkFull) byte.store(uint8_t(now + 1), std::memory_order_relaxed);
      if (!mark && now > 0) byte.store(uint8_t(now - 1), std::memory_order_relaxed);
    }
  }
}

bool CFreeSpaceMap::AreColumnsMarked(int x0, int x1, int z0, int z1) const {
  if (x0 > x1) std::swap(x0, x1);
  if (z0 > z1) std::swap(z0, z1);
  for (int x = std::max(x0, 0); x <= std::min(x1, kGrid - 1); ++x) {
    for (int z = std::max(z0, 0); z <= std::min(z1, kGrid - 1); ++z) {
      const sFsmSector* sector = GetSector(x / kSectorColumns, z / kSectorColumns);
      if (sector &&
          sector->Marks[sFsmSector::ColumnIndex(x, z)].load(std::memory_order_relaxed) != 0)
        return true;
    }
  }
  return false;
}

void CFreeSpaceMap::SetMark(const Vector& a, const Vector& b, bool mark) {
  MarkColumns(CellX(a.x), CellX(b.x), CellZ(a.z), CellZ(b.z), mark);
}
