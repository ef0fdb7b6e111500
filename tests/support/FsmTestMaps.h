// Free-space maps for tests: a builder of maps made of axis-aligned blocks of cells (each block
// the twelve triangles of its box, listed by one leaf in every column it covers), and a writer of
// "freespacemap.data" bytes in every version the reader knows, the older ones with their quadtree
// of columns built from the map's sectors.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/LittleEndian.h"
#include "navigation/FreeSpaceMap.h"
#include "terrain/Terrain.h"

namespace test_support {

// A map with a terrain of its own for its sectors.
struct CFsmTestWorld {
  CFsmTestWorld() { Map.AttachSectors(&TerrainHolder); }
  ~CFsmTestWorld() {
    Map.Clear(-1, -1);
    delete TerrainHolder;
    TerrainHolder = nullptr;  // the map, destroyed after this, finds no terrain
  }
  CFsmTestWorld(const CFsmTestWorld&) = delete;
  CFsmTestWorld& operator=(const CFsmTestWorld&) = delete;

  CTerrain* TerrainHolder = new CTerrain;
  CFreeSpaceMap Map;
};

// Blocks of cells: x0..x1, y0..y1 (biased by 1024), z0..z1, all inclusive. Blocks must not share
// a cell: a column's leaves never overlap.
struct sFsmTestBlock {
  int x0, y0, z0, x1, y1, z1;
  uint8_t kind = 1;
  uint8_t material = 0;
};

// Fills the map (cleared first) with the blocks: their triangles, then column by column (in
// sector and column order) one leaf per block over the column with the block's own twelve
// triangles as a list of its own.
inline void BuildFsmTestMap(CFreeSpaceMap& map, const std::vector<sFsmTestBlock>& blocks) {
  map.Clear(-1, -1);
  std::vector<int> firstTriangle;
  for (const sFsmTestBlock& b : blocks) {
    const float x0 = b.x0 * 5.0f, x1 = (b.x1 + 1) * 5.0f;
    const float y0 = (b.y0 - 1024) * 5.0f, y1 = (b.y1 - 1023) * 5.0f;
    const float z0 = b.z0 * 5.0f, z1 = (b.z1 + 1) * 5.0f;
    const CVector3 c[8] = {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0},
                           {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}};
    static const int kFaces[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7},
                                      {0, 1, 5}, {0, 5, 4}, {3, 6, 2}, {3, 7, 6},
                                      {0, 4, 7}, {0, 7, 3}, {1, 2, 6}, {1, 6, 5}};
    firstTriangle.push_back(map.TriangleList.Triangles.count);
    for (const auto& f : kFaces)
      map.AddTriangle(c[f[0]], c[f[1]], c[f[2]], false, b.material, b.kind);
  }
  // Columns in a fixed order, each with the blocks over it.
  std::map<std::pair<int, int>, std::vector<int>> columns;
  for (size_t i = 0; i < blocks.size(); ++i)
    for (int x = blocks[i].x0; x <= blocks[i].x1; ++x)
      for (int z = blocks[i].z0; z <= blocks[i].z1; ++z) columns[{x, z}].push_back(int(i));
  for (const auto& [column, over] : columns) {
    sFsmSector* sector = map.MakeSector(column.first / 32, column.second / 32);
    if (!sector) continue;
    sFsmCell& cell = sector->Cells[sFsmSector::ColumnIndex(column.first, column.second)];
    cell = {map.Leaves.count, int32_t(over.size())};
    for (int block : over) {
      const int first = map.Indices.count;
      for (int t = 0; t < 12; ++t) map.Indices.Add(firstTriangle[size_t(block)] + t);
      map.Leaves.Add(sFsmLeaf{uint16_t(blocks[size_t(block)].y0),
                              uint16_t(blocks[size_t(block)].y1), first, 12});
    }
  }
}

namespace fsm_detail {

inline void Put32(std::string& out, uint32_t value) {
  uint8_t bytes[4];
  StoreU32(bytes, value);
  out.append(reinterpret_cast<const char*>(bytes), 4);
}
inline void PutF(std::string& out, float value) {
  uint8_t bytes[4];
  StoreF32(bytes, value);
  out.append(reinterpret_cast<const char*>(bytes), 4);
}

// The old quadtree over x0..x1 - 1, z0..z1 - 1: a column entry for a single column that has
// leaves, an empty node for a range without any, else four children split at the middle (a
// side of one column gives an empty child).
struct CTreeBuilder {
  explicit CTreeBuilder(const CFreeSpaceMap& map) : map(map), nodes(1) {
    for (int sx = 0; sx < 64; ++sx) {
      for (int sz = 0; sz < 64; ++sz) {
        if (!map.GetSector(sx, sz)) continue;
        for (int i = 0; i < 1024; ++i)
          if (Stored(sx * 32 + i / 32, sz * 32 + i % 32))
            columns.emplace_back(sx * 32 + i / 32, sz * 32 + i % 32);
      }
    }
  }
  const CFreeSpaceMap& map;
  std::vector<std::string> nodes;
  std::vector<std::pair<int, int>> columns;  // those with leaves

  bool AnyColumn(int x0, int x1, int z0, int z1) const {
    for (const auto& [x, z] : columns)
      if (x >= x0 && x < x1 && z >= z0 && z < z1) return true;
    return false;
  }
  const sFsmCell* Stored(int x, int z) const {
    const sFsmSector* sector = map.GetSector(x / 32, z / 32);
    if (!sector) return nullptr;
    const sFsmCell& cell = sector->Cells[sFsmSector::ColumnIndex(x, z)];
    return cell.count > 0 ? &cell : nullptr;
  }
  static std::string Node(uint8_t empty, int splitX, int splitZ, int hasChildren, int32_t a,
                          int32_t b) {
    std::string out(16, '\0');
    auto* p = reinterpret_cast<uint8_t*>(&out[0]);
    p[0] = empty;
    StoreU16(p + 2, uint16_t(splitX));
    StoreU16(p + 4, uint16_t(splitZ));
    StoreU16(p + 6, uint16_t(hasChildren));
    StoreI32(p + 8, a);
    StoreI32(p + 12, b);
    return out;
  }
  void Fill(size_t at, int x0, int x1, int z0, int z1) {
    if (x0 >= x1 || z0 >= z1 || !AnyColumn(x0, x1, z0, z1)) {
      nodes[at] = Node(1, 0, 0, 0, 0, 0);
      return;
    }
    if (x1 - x0 == 1 && z1 - z0 == 1) {
      const sFsmCell* cell = Stored(x0, z0);
      nodes[at] = Node(0, 0, 0, 0, cell->first, cell->count);
      return;
    }
    const int sx = x1 - x0 > 1 ? (x0 + x1) / 2 : x1;
    const int sz = z1 - z0 > 1 ? (z0 + z1) / 2 : z1;
    const size_t children = nodes.size();
    nodes[at] = Node(0, sx, sz, 1, int32_t(children), 0);
    nodes.resize(children + 4);
    Fill(children + 0, x0, sx, z0, sz);
    Fill(children + 1, sx, x1, z0, sz);
    Fill(children + 2, x0, sx, sz, z1);
    Fill(children + 3, sx, x1, sz, z1);
  }
};

}  // namespace fsm_detail

// The map's file in the given version (16 to 19): version 19 as the map writes it, the older
// ones with the quadtree; version 16 with its own info records (material first, no kind).
inline std::string FsmFileBytes(const CFreeSpaceMap& map, int version) {
  using fsm_detail::Put32;
  using fsm_detail::PutF;
  if (version == 19) {
    std::string out;
    map.WriteBytes(out);
    return out;
  }
  std::string out = "FSM";
  Put32(out, uint32_t(version));
  const int n = map.TriangleList.Triangles.count;
  Put32(out, uint32_t(n));
  for (const sFsmTriangle& t : map.TriangleList.Triangles)
    for (const float* corner : {t.a, t.b, t.c})
      for (int k = 0; k < 3; ++k) PutF(out, corner[k]);
  for (const sFsmTriangleInfo& info : map.TriangleList.Infos) {
    if (version == 16) {
      out += char(info.material), out += char(info.unused[0]), out += char(info.unused[1]);
      out += char(0x5A);  // dropped by the reader
    } else {
      out += char(info.kind), out += char(info.material), out += char(info.unused[0]);
      out += char(info.unused[1]);
    }
    PutF(out, info.nx), PutF(out, info.ny), PutF(out, info.nz), PutF(out, info.d);
  }
  fsm_detail::CTreeBuilder tree(map);
  tree.Fill(0, 0, 2048, 0, 2048);
  Put32(out, uint32_t(tree.nodes.size()));
  for (const std::string& node : tree.nodes) out += node;
  Put32(out, uint32_t(map.Leaves.count));
  for (const sFsmLeaf& leaf : map.Leaves) {
    Put32(out, uint32_t(leaf.bottom) | uint32_t(leaf.top) << 16);
    Put32(out, uint32_t(leaf.first));
    Put32(out, uint32_t(leaf.count));
  }
  Put32(out, uint32_t(map.Indices.count));
  for (int32_t index : map.Indices) Put32(out, uint32_t(index));
  return out;
}

}  // namespace test_support
