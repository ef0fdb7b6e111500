/*
 * Keeps a map of triangles in cells: a world position is scaled to a cell, the cell leads to a
 * sector held in the terrain's slots, and the sector's column names a run of leaves with their
 * entries. Triangles, their plane records and two sets of visit stamps are parallel arrays under
 * one index, so they grow and shrink together. A thread chooses which query context it works in,
 * and a query calls BeginVisit before it tests or marks triangles. The rest copies, clears and
 * measures the map.
 */
#include "navigation/FreeSpaceMap.h"

#include <array>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "core/Console.h"
#include "core/GlobalTimer.h"
#include "platform/Platform.h"
#include "script/LuaSystem.h"
#include "terrain/Terrain.h"

namespace {

// The array's own add operation (neither zeroed nor with slack) and then the elements one by
// one, after the old content is gone.
template <class T>
void CopyArray(Dynarray<T>& to, const Dynarray<T>& from) {
  // The target is emptied first, so from must be another array; both callers rule out
  // self-assignment before they get here.
  to.Clear();
  const int first = to.Grow(from.count);
  if (first < 0) return;
  for (int i = 0; i < from.count; ++i) to.data[first + i] = from.data[i];
}

// Removes element n of an array, moving the later ones down.
template <class T>
void RemoveAt(Dynarray<T>& array, int n) {
  if (n < 0 || n >= array.count) return;
  // The elements are moved as raw bytes without constructors, so T must be a plain type. Removing
  // element 1 of 5 moves three elements down.
  std::memmove(static_cast<void*>(array.data + n), array.data + n + 1,
               size_t(array.count - n - 1) * sizeof(T));
  --array.count;
}

// Every thread starts in the main context, and a scope object changes the choice for its own
// thread only.
thread_local int tQueryContext = FSM_CONTEXT_MAIN;

// A cell coordinate from a value already scaled to cells: floor, clamped to 0..2048. Comparing
// before converting keeps NaN and huge values away from the integer conversion.
int ClampedCell(float cells) {
  // The negated comparison is true for NaN, which would slip through a plain >= test. So 3.7 gives
  // 3, -0.5 gives 0, and 2048 or more gives kOutside.
  if (!(cells < float(CFreeSpaceMap::kOutside))) return CFreeSpaceMap::kOutside;  // NaN too
  if (!(cells >= 0)) return 0;
  return int(std::floor(cells));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Query contexts

void sFsmQueryContext::CopyFrom(const sFsmQueryContext& other) {
  if (this == &other) return;
  CopyArray(Stamps, other.Stamps);
  // The counter goes along with the stamps, because a triangle reads as visited when its stamp
  // equals the counter.
  Stamp = other.Stamp;
  CopyArray(Hits, other.Hits);
  LastCharacter = other.LastCharacter;
  LastMesh = other.LastMesh;
  Material = other.Material;
  LastTargetable = other.LastTargetable;
  HitPoint = other.HitPoint;
  TriangleInfo = other.TriangleInfo;
  ResultKind = other.ResultKind;
  LastCharacterStamp = other.LastCharacterStamp;
  LastMeshStamp = other.LastMeshStamp;
  LastTargetableStamp = other.LastTargetableStamp;
}

// Scopes can be nested: each remembers the context it found and its destructor puts that one back.
// A scope must therefore end on the thread that made it, inner scopes first.
CFsmQueryContextScope::CFsmQueryContextScope(int context) : Previous(tQueryContext) {
  tQueryContext = context;
}

CFsmQueryContextScope::~CFsmQueryContextScope() { tQueryContext = Previous; }

// The map is itself the main context through its base class, and any value other than the path
// finder's selects it. The result is writable even from const queries, which record their stamps
// and results in it.
sFsmQueryContext& CFreeSpaceMap::Context() const {
  const sFsmQueryContext& context =
      tQueryContext == FSM_CONTEXT_PATHFINDER ? PathfinderContext : *this;
  return const_cast<sFsmQueryContext&>(context);
}

// ---------------------------------------------------------------------------------------------
// Life

CFreeSpaceMap::CFreeSpaceMap() { Clear(-1, -1); }

// The base starts out default-made rather than copied, and the assignment then fills it through
// CopyFrom together with the arrays.
CFreeSpaceMap::CFreeSpaceMap(const CFreeSpaceMap& other) : sFsmQueryContext() { *this = other; }

CFreeSpaceMap::~CFreeSpaceMap() {
  const int64_t start = Sys_QueryPerformanceCounter();
  // This also deletes the sectors, which the terrain's slots hold as plain pointers, so the
  // terrain must still be there when an owning map goes.
  Clear(-1, -1);
  CConsole::print("Removing fsmap = %.3f sec.",
                  double(Sys_QueryPerformanceCounter() - start) /
                      double(Sys_QueryPerformanceFrequency()));
  // Scripts may hold the map (a manager's fsmap) and its triangle record: they read as gone.
  gLua.RemoveMate(this, "CFreeSpaceMap");
  gLua.RemoveMate(&TriangleInfo, "sRayShootTriangleInfo");
}

CFreeSpaceMap& CFreeSpaceMap::operator=(const CFreeSpaceMap& other) {
  // Emptying an array before refilling it from itself would lose the map.
  if (this == &other) return *this;
  // Sectors and SectorTerrain take no part in the copy; only the arrays, the main context and the
  // file path do.
  CopyArray(TriangleList.Triangles, other.TriangleList.Triangles);
  CopyArray(TriangleList.Infos, other.TriangleList.Infos);
  CopyArray(Leaves, other.Leaves);
  CopyArray(Indices, other.Indices);
  sFsmQueryContext::CopyFrom(other);
  // The path finder's stamps must cover the new triangles; its outputs start afresh.
  PathfinderContext.Stamps.Clear();
  PathfinderContext.Stamps.Grow(TriangleList.Triangles.count, true);
  FilePath = other.FilePath;
  return *this;
}

// ---------------------------------------------------------------------------------------------
// Cells and sectors

int CFreeSpaceMap::CellX(float x) { return ClampedCell(x * kCellsPerUnit); }

int CFreeSpaceMap::CellY(float y) {
  // The bias is added in cells after the floor, as floor(y * 0.2) + 1024.
  const float cells = y * kCellsPerUnit;
  // The limits are tested on the value before the bias. y = 12 gives 2.4, floor 2, cell 1026; y =
  // -12 gives -2.4, floor -3, cell 1021. Adding 1024 before the floor would round a tiny negative
  // such as -0.00001 up to 1024 instead of landing in cell 1023.
  if (!(cells < float(kOutside - kHeightBias))) return kOutside;
  if (!(cells >= float(-kHeightBias))) return 0;
  return int(std::floor(cells)) + kHeightBias;
}

sFsmSector* CFreeSpaceMap::GetSector(int sx, int sz) const {
  // Each index is checked by itself, since an sz one past the end would otherwise land in the next
  // row of slots. Sector (2, 3) is slot 2 * 64 + 3 = 131.
  if (!OwnsSectors() || sx < 0 || sx >= kSectors || sz < 0 || sz >= kSectors) return nullptr;
  return (*SectorTerrain)->Slots[sx * kSectors + sz].Sector;
}

sFsmSector* CFreeSpaceMap::MakeSector(int sx, int sz) {
  if (!OwnsSectors() || sx < 0 || sx >= kSectors || sz < 0 || sz >= kSectors) return nullptr;
  // The reference to the slot lets the new sector be stored in place. A sector already there is
  // returned with its content.
  sFsmSector*& sector = (*SectorTerrain)->Slots[sx * kSectors + sz].Sector;
  if (!sector) sector = new sFsmSector;
  return sector;
}

void CFreeSpaceMap::FreeSector(int sx, int sz) {
  if (!OwnsSectors() || sx < 0 || sx >= kSectors || sz < 0 || sz >= kSectors) return;
  sFsmSector*& sector = (*SectorTerrain)->Slots[sx * kSectors + sz].Sector;
  delete sector;
  // The slot must read as empty afterwards, since GetSector and MakeSector take a non-null pointer
  // as a live sector. Deleting an empty slot does nothing.
  sector = nullptr;
}

const sFsmCell* CFreeSpaceMap::GetColumn(int x, int z) const {
  // Integer division rounds towards zero, so -1 would otherwise fall into sector 0. Columns
  // without leaves answer null just like missing sectors, so callers have one case to handle.
  if (x < 0 || z < 0) return nullptr;
  const sFsmSector* sector = GetSector(x / kSectorColumns, z / kSectorColumns);
  if (!sector) return nullptr;
  const sFsmCell& cell = sector->Cells[sFsmSector::ColumnIndex(x, z)];
  return cell.count > 0 ? &cell : nullptr;
}

int CFreeSpaceMap::GetSectorCount() const {
  int count = 0;
  for (int sx = 0; sx < kSectors; ++sx)
    for (int sz = 0; sz < kSectors; ++sz)
      if (GetSector(sx, sz)) ++count;
  return count;
}

// ---------------------------------------------------------------------------------------------
// Triangles and visits

int CFreeSpaceMap::AddTriangle(const CVector3& a, const CVector3& b, const CVector3& c,
                               bool reuse, uint8_t material, uint8_t kind) {
  const sFsmTriangle corners{{a.x, a.y, a.z}, {b.x, b.y, b.z}, {c.x, c.y, c.z}};
  // The search compares all nine coordinates exactly and in order, so the same corners starting
  // from another one make a new triangle. A match keeps its old material and kind; the ones passed
  // in are ignored. The scan covers the whole list, so adding n triangles with reuse takes on the
  // order of n * n comparisons.
  if (reuse) {
    const float want[9] = {a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z};
    for (int i = 0; i < TriangleList.Triangles.count; ++i) {
      const sFsmTriangle& t = TriangleList.Triangles.data[i];
      const float have[9] = {t.a[0], t.a[1], t.a[2], t.b[0], t.b[1], t.b[2], t.c[0], t.c[1], t.c[2]};
      bool same = true;
      for (int k = 0; k < 9 && same; ++k) same = want[k] == have[k];
      if (same) return i;
    }
  }
  // The plane: the unit normal of (b - a) x (c - a), (1, 0, 0) when that has no length.
  const float ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
  const float vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
  float nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
  const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
  // A NaN length fails this test too and gets the substitute normal.
  if (length > 0) {
    nx /= length, ny /= length, nz /= length;
  } else {
    nx = 1, ny = 0, nz = 0;
  }
  sFsmTriangleInfo info{};
  info.kind = kind;
  info.material = material;
  info.nx = nx, info.ny = ny, info.nz = nz;
  // Points p of the plane satisfy n * p + d = 0. For a = (0, 2, 0), b = (0, 2, 1), c = (1, 2, 0)
  // the normal is (0, 1, 0) and d is -2.
  info.d = -(nx * a.x + ny * a.y + nz * a.z);
  TriangleList.Triangles.Add(corners, true);
  TriangleList.Infos.Add(info, true);
  // Both contexts need a stamp for the new triangle, or its number would lie outside their arrays
  // and could not be marked. The 0 reads as unvisited once BeginVisit has raised the counter.
  for (sFsmQueryContext* context : {static_cast<sFsmQueryContext*>(this), &PathfinderContext})
    context->Stamps.Add(0, true);
  return TriangleList.Triangles.count - 1;
}

// Every triangle above n moves down by one number, so numbers kept elsewhere must be adjusted by
// the caller. An n outside the list changes nothing.
void CFreeSpaceMap::RemoveTriangle(int n) {
  RemoveAt(TriangleList.Triangles, n);
  RemoveAt(TriangleList.Infos, n);
  for (sFsmQueryContext* context : {static_cast<sFsmQueryContext*>(this), &PathfinderContext})
    RemoveAt(context->Stamps, n);
}

// Raising the counter drops all marks at once without touching the array: after 7 becomes 8,
// triangles stamped 7 read as unvisited. Only the calling thread's context is affected.
void CFreeSpaceMap::BeginVisit() const {
  sFsmQueryContext& context = Context();
  // Before the stamp would wrap, every stamp starts afresh so none reads as visited.
  if (context.Stamp == INT32_MAX) {
    for (int32_t& stamp : context.Stamps) stamp = 0;
    context.Stamp = 0;
  }
  ++context.Stamp;
}

bool CFreeSpaceMap::IsVisited(int n) const {
  const sFsmQueryContext& context = Context();
  // A number outside the stamps reads as unvisited, and MarkVisited ignores it, so such a number
  // never becomes visited.
  return n >= 0 && n < context.Stamps.count && context.Stamps.data[n] == context.Stamp;
}

void CFreeSpaceMap::MarkVisited(int n) const {
  sFsmQueryContext& context = Context();
  if (n >= 0 && n < context.Stamps.count) context.Stamps.data[n] = context.Stamp;
}

// ---------------------------------------------------------------------------------------------
// Whole-map operations

void CFreeSpaceMap::Clear(int sx, int sz) {
  // The pair -1, -1 empties everything. Any other pair frees one sector and leaves the triangle
  // list and its stamps alone.
  if (sx == -1 && sz == -1) {
    TriangleList.Triangles.Clear();
    TriangleList.Infos.Clear();
    Stamps.Clear();
    Stamp = 0;
    PathfinderContext.Stamps.Clear();
    PathfinderContext.Stamp = 0;
    Leaves.Clear();
    Indices.Clear();
    // The terrain's extra slot holds no sector: only the 64 x 64 block slots are freed.
    for (int x = 0; x < kSectors; ++x)
      for (int z = 0; z < kSectors; ++z) FreeSector(x, z);
    return;
  }
  const int64_t start = Sys_QueryPerformanceCounter();
  if (gConsole) gConsole->AutoShow(true);
  CConsole::print("Clearing map [%d,%d]", sx, sz);
  FreeSector(sx, sz);
  // Comes after the sector is freed, so its columns no longer take part in the merge.
  MergeAdjacentLeaves();
  CConsole::print("Map cleared in %.2f s.", double(Sys_QueryPerformanceCounter() - start) /
                                                 double(Sys_QueryPerformanceFrequency()));
  if (gConsole) gConsole->AutoShow(false);
}

int CFreeSpaceMap::CountDistinctCorners() const {
  // A corner counts when no corner counted before it lies within the float epsilon on every
  // axis. The counted ones are filed in a grid of epsilon-sized cells, so a corner is compared
  // only with those in the 27 cells around its own. Corners too far out for the grid (or not
  // finite) compare with each other alone: out there two floats within the epsilon are equal.
  constexpr float kEpsilon = 1.1920929e-7f;
  // At this reach a cell number is about 1e9 / 1.19e-7 = 8.4e15, still below 2^53 (about 9.0e15),
  // so the double holds it exactly and it fits an int64_t.
  constexpr float kGridReach = 1e9f;
  struct sKeyHash {
    size_t operator()(const std::array<int64_t, 3>& k) const {
      // The unsigned products may wrap without harm, negative keys included. Keys that share a
      // hash only cost time, as the map compares the full key.
      return size_t(uint64_t(k[0]) * 73856093u ^ uint64_t(k[1]) * 19349663u ^
                    uint64_t(k[2]) * 83492791u);
    }
  };
  std::unordered_map<std::array<int64_t, 3>, std::vector<CVector3>, sKeyHash> grid;
  std::vector<CVector3> farOut;
  auto near = [](const CVector3& q, const float* p) {
    return std::fabs(q.x - p[0]) <= kEpsilon && std::fabs(q.y - p[1]) <= kEpsilon &&
           std::fabs(q.z - p[2]) <= kEpsilon;
  };
  int count = 0;
  for (const sFsmTriangle& t : TriangleList.Triangles) {
    for (const float* p : {t.a, t.b, t.c}) {
      const bool inGrid = std::fabs(p[0]) < kGridReach && std::fabs(p[1]) < kGridReach &&
                          std::fabs(p[2]) < kGridReach;
      bool seen = false;
      if (!inGrid) {
        // A corner with a NaN or infinite coordinate matches nothing, not even its equal, so each
        // one is counted.
        for (const CVector3& q : farOut) seen = seen || near(q, p);
        if (!seen) farOut.emplace_back(p[0], p[1], p[2]);
      } else {
        std::array<int64_t, 3> key;
        // Two values at most one epsilon apart have floors that differ by at most 1, which is why
        // one neighbour on each side is enough.
        for (int k = 0; k < 3; ++k) key[k] = int64_t(std::floor(double(p[k]) / kEpsilon));
        for (int dx = -1; dx <= 1 && !seen; ++dx) {
          for (int dy = -1; dy <= 1 && !seen; ++dy) {
            for (int dz = -1; dz <= 1 && !seen; ++dz) {
              auto found = grid.find({key[0] + dx, key[1] + dy, key[2] + dz});
              if (found == grid.end()) continue;
              for (const CVector3& q : found->second) seen = seen || near(q, p);
            }
          }
        }
        // Only counted corners are filed, so the result can depend on the order: values 0, 0.8 and
        // 1.6 epsilons along one axis count as two, since the middle one is seen and not stored.
        if (!seen) grid[key].emplace_back(p[0], p[1], p[2]);
      }
      if (!seen) ++count;
    }
  }
  return count;
}

int CFreeSpaceMap::GetStatistic(int kind) const {
  // These four kinds need no walk over the sectors and return before it.
  if (kind == 7) return Indices.count;
  if (kind == 8) return Leaves.count;
  if (kind == 11) return TriangleList.Triangles.count;
  if (kind == 12) return CountDistinctCorners();
  int columns = 0, leaves = 0, mostLeaves = 0, entries = 0, under4 = 0, upTo10 = 0, upTo20 = 0,
      mostEntries = 0, mostColumnEntries = 0;
  for (int sx = 0; sx < kSectors; ++sx) {
    for (int sz = 0; sz < kSectors; ++sz) {
      const sFsmSector* sector = GetSector(sx, sz);
      if (!sector) continue;
      for (const sFsmCell& cell : sector->Cells) {
        if (cell.count <= 0) continue;
        ++columns;
        leaves += cell.count;
        mostLeaves = std::max(mostLeaves, int(cell.count));
        int columnEntries = 0;
        for (int i = 0; i < cell.count; ++i) {
          // Summed in 64 bits so that a large first cannot overflow. A leaf outside the array adds
          // no entries, although its column has already counted it.
          const int64_t leaf = int64_t(cell.first) + i;
          if (leaf < 0 || leaf >= Leaves.count) continue;
          const int n = Leaves.data[leaf].count;
          entries += n;
          columnEntries += n;
          // The three classes overlap. A single column with leaves of 3 and 12 entries gives
          // under4 1, upTo10 1, upTo20 2, entries 15, mostEntries 12 and mostColumnEntries 15.
          if (n < 4) ++under4;
          if (n <= 10) ++upTo10;
          if (n <= 20) ++upTo20;
          mostEntries = std::max(mostEntries, n);
        }
        mostColumnEntries = std::max(mostColumnEntries, columnEntries);
      }
    }
  }
  switch (kind) {
    case 0: return columns;
    case 1: return leaves;
    case 2: return mostLeaves;
    case 3: return entries;
    case 4: return under4;
    case 5: return upTo10;
    case 6: return upTo20;
    case 9: return mostEntries;
    case 10: return mostColumnEntries;
    default: return 0;
  }
}

int64_t CFreeSpaceMap::GetSectorsMemorySize() const {
  const int present = GetSectorCount();
  // Every slot counts 4 bytes for its pointer, and a present sector adds kBytes. With 10 sectors
  // the other 4086 slots add 16344 bytes.
  return int64_t(present) * (sFsmSector::kBytes + 4) + int64_t(kSectors * kSectors - present) * 4;
}

int64_t CFreeSpaceMap::GetTriangleListMemorySize() const {
  // Counted in words of 4 bytes: 5 for a plane record, 9 for the corners, 1 for a stamp of the
  // main context and 10 fixed. 100 triangles make 1510 words, or 6040 bytes.
  return 4 * (5 * int64_t(TriangleList.Infos.count) + 9 * int64_t(TriangleList.Triangles.count) +
              Stamps.count + 10);
}

int64_t CFreeSpaceMap::GetLeavesMemorySize() const {
  // 10 leaves with 50 indices give 120 + 200 + 24 = 344 bytes.
  return 12 * int64_t(Leaves.count) + 4 * int64_t(Indices.count) + 24;
}

int64_t CFreeSpaceMap::GetMemorySize() const {
  return GetSectorsMemorySize() + GetTriangleListMemorySize() + GetLeavesMemorySize();
}
