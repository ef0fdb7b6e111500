// Generation of the free-space map from the scene's geometry: the static-collision meshes, the
// terrain blocks and the wall paths, as the world gathers them (navigation/FsmSources.h). Every
// obstacle triangle is stored once in world space and
// entered into the leaves of every column cell it touches; the clean-up
// (FreeSpaceMapCleanup.cpp) then merges and removes what is left over.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/Console.h"
#include "navigation/FreeSpaceMap.h"
#include "navigation/FsmArrays.h"
#include "navigation/FsmSceneObjects.h"
#include "navigation/FsmSources.h"
#include "platform/Platform.h"
#include "render/TextureManager.h"
#include "terrain/Terrain.h"

namespace {

double Seconds(int64_t start) {
  return double(Sys_QueryPerformanceCounter() - start) / double(Sys_QueryPerformanceFrequency());
}

Vector Point(const CVector3& p) { return Vector(p.x, p.y, p.z, 1); }

bool Finite(const CVector3& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// A cell range of a coordinate range, each end floored and clamped to the grid, so that a huge or
// far triangle cannot walk for ever or write a wrapped 16-bit cell.
void CellRange(float low, float high, int bias, int& first, int& last) {
  const float limit = float(CFreeSpaceMap::kOutside - 1);
  const float a = std::clamp(std::floor(low * CFreeSpaceMap::kCellsPerUnit) + bias, 0.0f, limit);
  const float b = std::clamp(std::floor(high * CFreeSpaceMap::kCellsPerUnit) + bias, 0.0f, limit);
  first = int(a);
  last = int(b);
}

// The material the texture manager records for a texture slot; 0 for none.
uint8_t SlotMaterial(int slot) {
  if (!gTextureManager || slot < 0 || slot >= int(gTextureManager->Slots.size())) return 0;
  const int material = gTextureManager->Slots[size_t(slot)].Material;
  return material < 0 || material > 255 ? 0 : uint8_t(material);
}

}  // namespace

// How far the cells of floors are raised: a cell holds what lies above its floor plus the margin
// up to the next cell's floor plus the margin. A floor, a deck or the ground lying on a cell
// boundary (a hall's floor or a level meadow at height 0), or a hair above it, belongs to the cell
// below it only: counted in the cell above too, it would fill the very cell a character standing
// on it takes, and the character would be lifted a whole cell to fit and drawn lowered back to
// it. Wall paths keep their cells: they are walls, not floors.
constexpr float kFloorMargin = 0.01f;
thread_local bool tFloorsBelongBelow = false;

// The generator's state for one run: where triangles go, and what restricts them.
struct sFsmGenerator {
  CFreeSpaceMap& Map;
  const COctBox* Restriction = nullptr;
  int Skipped = 0;

  void Add(const CVector3& a, const CVector3& b, const CVector3& c, uint8_t material,
           uint8_t kind) {
    if (!Finite(a) || !Finite(b) || !Finite(c)) {
      // A broken corner would give a plane of NaNs and columns without end.
      CConsole::print(2, "FS map: a triangle with a corner that is not a number is skipped.");
      ++Skipped;
      return;
    }
    const int n = Map.AddTriangle(a, b, c, false, material, kind);
    const CVector3 corners[3] = {a, b, c};
    Map.InsertTriangle(corners, n, Restriction);
  }

  void AddMesh(const sFsmSourceObject& object);
  void AddTerrainBlock(const CTerrainBlock& block);
  void AddWallPath(const sFsmSourcePath& path);
};

void sFsmGenerator::AddMesh(const sFsmSourceObject& object) {
  tFloorsBelongBelow = true;
  for (const sFsmSourceTriangle& t : object.Triangles)
    Add(t.Corners[0], t.Corners[1], t.Corners[2], t.Material, t.Kind);
  tFloorsBelongBelow = false;
}

void sFsmGenerator::AddTerrainBlock(const CTerrainBlock& block) {
  constexpr int n = CTerrainBlock::kCells;
  auto corner = [&](int i, int j) {
    const Vector p = block.GetCornerPosition(i, j);
    return CVector3(p.x, p.y, p.z);
  };
  // The quad of corners (i0, j0) to (i1, j1) as two triangles split from (i0, j0) to (i1, j1).
  auto quad = [&](int i0, int j0, int i1, int j1, uint8_t material) {
    Add(corner(i0, j0), corner(i0, j1), corner(i1, j1), material, 1);
    Add(corner(i1, j1), corner(i1, j0), corner(i0, j0), material, 1);
  };
  auto full = [&](int i, int j) { return block.Cell(i, j).GetShape() == 0; };
  auto material = [&](int i, int j) { return SlotMaterial(block.Cell(i, j).BaseTexture); };

  bool flat = true, uniform = true;
  const float first = block.Height(0, 0);
  for (int i = 0; i <= n && flat; ++i)
    for (int j = 0; j <= n && flat; ++j)
      flat = block.Height(4 * i, 4 * j) == first &&
             block.CornerXOffsets[i * CTerrainBlock::kCorners + j] == 0;
  for (int i = 0; i < n && uniform; ++i)
    for (int j = 0; j < n && uniform; ++j)
      uniform = full(i, j) && material(i, j) == material(0, 0);

  if (flat && uniform) {
    quad(0, 0, n, n, material(0, 0));
    return;
  }
  if (flat) {
    bool done[n][n] = {};
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) {
        const sTerrainCell& cell = block.Cell(i, j);
        if (!full(i, j) || cell.TexturePosition != 0) continue;
        const int size = std::max(1, int(cell.TextureSize));
        const int i1 = std::min(i + size, n), j1 = std::min(j + size, n);
        bool all = true;
        for (int a = i; a < i1 && all; ++a)
          for (int b = j; b < j1 && all; ++b) all = full(a, b);
        if (!all) continue;
        quad(i, j, i1, j1, material(i, j));
        for (int a = i; a < i1; ++a)
          for (int b = j; b < j1; ++b) done[a][b] = true;
      }
    }
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        if (full(i, j) && !done[i][j]) quad(i, j, i + 1, j + 1, material(i, j));
    return;
  }
  // Only the four corner heights count, whatever the cell's subdivision.
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      if (!full(i, j)) continue;
      const uint8_t m = material(i, j);
      if (block.Cell(i, j).CollisionSplitsMainDiagonal()) {
        quad(i, j, i + 1, j + 1, m);
      } else {
        Add(corner(i, j), corner(i, j + 1), corner(i + 1, j), m, 1);
        Add(corner(i, j + 1), corner(i + 1, j + 1), corner(i + 1, j), m, 1);
      }
    }
  }
}

void sFsmGenerator::AddWallPath(const sFsmSourcePath& path) {
  for (size_t i = 0; i + 1 < path.Points.size(); ++i) {
    const CVector3 p = path.Points[i], q = path.Points[i + 1];
    const float top = std::max(p.y, q.y);
    Add(CVector3(p.x, top - 50, p.z), CVector3(p.x, top + 150, p.z),
        CVector3(q.x, top + 150, q.z), 0, 1);
    Add(CVector3(q.x, top - 50, q.z), CVector3(q.x, top + 150, q.z),
        CVector3(p.x, top - 50, p.z), 0, 1);
  }
}

void CFreeSpaceMap::InsertTriangle(const CVector3 (&corners)[3], int n,
                                   const COctBox* restriction) {
  float low[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, high[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
  for (const CVector3& p : corners) {
    const float v[3] = {p.x, p.y, p.z};
    for (int k = 0; k < 3; ++k) low[k] = std::min(low[k], v[k]), high[k] = std::max(high[k], v[k]);
  }
  if (!std::isfinite(low[0] + low[1] + low[2] + high[0] + high[1] + high[2])) return;
  int x0, x1, z0, z1, y0, y1;
  CellRange(low[0], high[0], 0, x0, x1);
  CellRange(low[2], high[2], 0, z0, z1);
  const float margin = tFloorsBelongBelow ? kFloorMargin : 0;
  CellRange(low[1] - margin, high[1] - margin, kHeightBias, y0, y1);
  if (restriction) {
    x0 = std::max(x0, int(restriction->min.x)), x1 = std::min(x1, int(restriction->max.x));
    z0 = std::max(z0, int(restriction->min.z)), z1 = std::min(z1, int(restriction->max.z));
  }
  const Vector a = Point(corners[0]), b = Point(corners[1]), c = Point(corners[2]);
  for (int x = x0; x <= x1; ++x) {
    for (int z = z0; z <= z1; ++z) {
      const float bx = x * kCellSize, bz = z * kCellSize;
      const CBoundingBox column(CVector3(bx, -5120, bz), CVector3(bx + kCellSize, 5120, bz + kCellSize));
      if (!column.OverlapsTriangle(a, b, c)) continue;
      sFsmSector* sector = MakeSector(x / kSectorColumns, z / kSectorColumns);
      if (!sector) continue;
      sFsmCell& cell = sector->Cells[sFsmSector::ColumnIndex(x, z)];
      for (int y = y0; y <= y1; ++y) {
        bool held = false;
        for (int l = 0; l < std::max(cell.count, 0) && !held; ++l) {
          const sFsmLeaf& leaf = Leaves.data[cell.first + l];
          held = leaf.bottom <= y && y <= leaf.top;
        }
        if (held) continue;
        const float by = float(y - kHeightBias) * kCellSize;
        const CBoundingBox box(CVector3(bx, by + margin, bz),
                               CVector3(bx + kCellSize, by + kCellSize + margin, bz + kCellSize));
        if (!box.OverlapsTriangle(a, b, c)) continue;
        fsm_arrays::AppendLeaf(*this, cell, uint16_t(y));
      }
      for (int l = 0; l < std::max(cell.count, 0); ++l) {
        const int number = cell.first + l;
        const sFsmLeaf& leaf = Leaves.data[number];
        const CBoundingBox box(
            CVector3(bx, float(leaf.bottom - kHeightBias) * kCellSize + margin, bz),
            CVector3(bx + kCellSize, float(leaf.top + 1 - kHeightBias) * kCellSize + margin,
                     bz + kCellSize));
        if (box.OverlapsTriangle(a, b, c)) fsm_arrays::AppendEntry(*this, number, n);
      }
    }
  }
}

void CFreeSpaceMap::Generate(int sx, int sz, CObjectManager* manager) {
  const bool whole = sx == -1 && sz == -1;
  sFsmSources sources;
  // Gathering poses the meshes: nothing is gathered for a sector outside the map.
  if ((whole || (sx >= 0 && sx < kSectors && sz >= 0 && sz < kSectors)) &&
      CFsmSceneObjects::Installed &&
      CFsmSceneObjects::Installed->GatherSources(manager, sx, sz, sources)) {
    Generate(sx, sz, sources);
    return;
  }
  CConsole::print(1, "FS map: nothing to generate for [%d,%d].", sx, sz);
}

void CFreeSpaceMap::Generate(int sx, int sz, const sFsmSources& sources) {
  const bool whole = sx == -1 && sz == -1;
  if (!whole && (sx < 0 || sx >= kSectors || sz < 0 || sz >= kSectors)) {
    CConsole::print(1, "FS map: nothing to generate for [%d,%d].", sx, sz);
    return;
  }
  if (gConsole) gConsole->AutoShow(true);
  const int64_t start = Sys_QueryPerformanceCounter();
  if (whole)
    CConsole::print("Generating FS map, edition %d...", kFileVersion);
  else
    CConsole::print("Generating FS map for [%d,%d], edition %d...", sx, sz, kFileVersion);

  sFsmGenerator generator{*this};
  COctBox restriction(COctElement(kSectorColumns * sx, 0, kSectorColumns * sz),
                      COctElement(kSectorColumns * sx + kSectorColumns, kOutside,
                                  kSectorColumns * sz + kSectorColumns));
  if (!whole) generator.Restriction = &restriction;

  const int objects = sources.SceneObjects, paths = int(sources.Paths.size());
  int blocks = 0;
  CTerrain* terrain = sources.Terrain;
  if (terrain)
    for (int x = 0; x < kSectors; ++x)
      for (int z = 0; z < kSectors; ++z) blocks += terrain->GetBlock(x, z) != nullptr;
  const int total = objects + paths + (whole ? blocks : 1);
  int done = 0;
  CConsole::print("... current triangles = %d", GetStatistic(3));
  if (gConsole) gConsole->BeginProgress("Processing geometry");
  auto advance = [&] {
    if (gConsole) gConsole->ShowProgress(int32_t(++done), int32_t(std::max(total, 1)));
  };

  CConsole::print("... inserting object geometry data");
  for (const sFsmSourceObject& object : sources.Obstacles) {
    advance();
    generator.AddMesh(object);
  }

  CConsole::print("... current triangles = %d", GetStatistic(3));
  CConsole::print("... inserting terrain geometry data");
  if (terrain) {
    for (int x = 0; x < kSectors; ++x) {
      for (int z = 0; z < kSectors; ++z) {
        if (!whole && (x != sx || z != sz)) continue;
        const CTerrainBlock* block = terrain->GetBlock(x, z);
        if (!block) continue;
        if (whole) advance();
        tFloorsBelongBelow = true;
        generator.AddTerrainBlock(*block);
        tFloorsBelongBelow = false;
      }
    }
  }
  if (!whole) advance();

  CConsole::print("... current triangles = %d", GetStatistic(3));
  CConsole::print("... inserting wallpath geometry data");
  for (const sFsmSourcePath& path : sources.Paths) {
    advance();
    if (path.Wall) generator.AddWallPath(path);
  }
  CConsole::print("... current triangles = %d", GetStatistic(3));

  CConsole::print("Map generated in %.2f s.", Seconds(start));
  const int64_t cleanup = Sys_QueryPerformanceCounter();
  MergeAdjacentLeaves();
  RemoveSuperfluousElements();
  RemoveDuplicateTriangles();
  CConsole::print("Superfluous elements removed in %.2f s.", Seconds(cleanup));
  if (gConsole) {
    gConsole->EndProgress();
    gConsole->AutoShow(false);
  }
}

int CFreeSpaceMap::RunEditorMode(int mode, int sx, int sz, CObjectManager* manager) {
  if (mode == 0) {
    Generate(sx, sz, manager);
    return 0;
  }
  if (mode == 1) {
    Clear(sx, sz);
    return 0;
  }
  return mode - 1;
}
