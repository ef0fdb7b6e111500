// The light-map coordinate layout of a mesh model and its size estimate. Every lit triangle gets
// its own spot in one square texture: triangles that share their longest edge make a square
// block together, the others go two by two, blocks grow by area while the grid has room, and a
// quadtree places them. Offline work, done once per model.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <vector>

#include "core/Console.h"
#include "mesh/MeshMaterial.h"
#include "mesh/MeshModel.h"
#include "mesh/ModelOwner.h"

float EdgeLength(const float* a, const float* b) {
  const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

float TriangleArea(float a, float b, float c) {
  const float s = (a + b + c) * 0.5f;
  const float product = s * (s - a) * (s - b) * (s - c);
  // A sliver's product can round below 0, whose root would be NaN.
  return product > 0 ? std::sqrt(product) : 0.0f;
}

namespace {

// One square block of the layout.
struct sLayoutRecord {
  int32_t first = -1;
  int32_t second = -1;  // -1 for a single triangle
  float area = 0;
  int32_t size = 1;  // side in grid cells
  uint8_t placed = 0;
  uint8_t pair = 0;
  uint8_t excluded = 0;
};

bool Lit(const CMeshMaterial& m) { return !m.fullbright && m.enabled; }

// Per triangle whether it is lit: the materials cover consecutive ranges in list order.
std::vector<uint8_t> LitTriangles(const CMeshModel& model) {
  const int32_t count = model.TriangleCount();
  std::vector<uint8_t> lit(size_t(count), 0);
  int32_t begin = 0;
  for (const CMeshMaterial* m = model.materials; m; m = m->next) {
    const int32_t end = std::min(m->triangleEnd, count);
    for (int32_t t = std::max(begin, 0); t < end; ++t) lit[size_t(t)] = Lit(*m) ? 1 : 0;
    begin = m->triangleEnd;
  }
  return lit;
}

// The grid side in cells for n lit triangles of total area A; clamped so that the texture stays
// within the largest side the renderer takes (the area term alone grows without limit).
int32_t LightmapCells(int32_t n, double area, const std::string& name) {
  const double byCount = std::trunc(std::pow(2.0, std::ceil(std::log2(std::sqrt(n * 0.5)))));
  const double byArea = std::trunc(std::pow(2.0, std::ceil(std::log2(area * 0.3) * 0.5) - 3));
  double cells = std::max(byCount, 1.0);
  if (byArea > cells) cells = byArea;  // NaN compares false and leaves the count's side
  const int32_t most = CMeshModel::kMaxLightmapSide / 8;
  if (cells > most) {
    CConsole::print(2, "The light map of %s would be %.0f texels wide: clamped to %d", name.c_str(),
                    std::min(cells * 8, 1e12), CMeshModel::kMaxLightmapSide);
    return most;
  }
  return int32_t(cells);
}

bool SamePosition(const float* a, const float* b) {
  return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

// The longest edge of a triangle: its two ends (corner numbers in corner order) and the corner
// opposite it. Ties go to c1c2.
struct sLongestEdge {
  int k, m, n;
};

sLongestEdge LongestEdge(const sMeshVertex* const* c) {
  const float l01 = EdgeLength(c[0]->position, c[1]->position);
  const float l02 = EdgeLength(c[0]->position, c[2]->position);
  const float l12 = EdgeLength(c[1]->position, c[2]->position);
  int code;
  if (l01 >= l02) {
    code = l01 <= l12 ? 2 : 0;
  } else {
    code = l02 <= l12 ? 2 : 1;
  }
  if (code == 0) return {0, 1, 2};
  if (code == 1) return {0, 2, 1};
  return {1, 2, 0};
}

void SetUV(sMeshVertex* corner, double u, double v) {
  corner->lightmapUV[0] = float(u);
  corner->lightmapUV[1] = float(v);
}

// A copy of the triangle list in another order (the height-sorted or sub-object-grouped one),
// moved to the new vertex numbers: each row takes the new row of the triangle it copied.
void RemapTriangleCopy(std::vector<int32_t>& copy, const std::vector<int32_t>& before,
                       const std::vector<int32_t>& after) {
  if (copy.empty()) return;
  std::map<std::array<int32_t, 3>, std::deque<size_t>> rows;
  for (size_t t = 0; t + 2 < before.size(); t += 3)
    rows[{before[t], before[t + 1], before[t + 2]}].push_back(t);
  std::vector<int32_t> result;
  result.reserve(copy.size());
  for (size_t r = 0; r + 2 < copy.size(); r += 3) {
    auto found = rows.find({copy[r], copy[r + 1], copy[r + 2]});
    if (found == rows.end() || found->second.empty()) {
      copy = after;  // a row of no triangle: the copy cannot be followed, the list stands in
      return;
    }
    const size_t t = found->second.front();
    found->second.pop_front();
    result.insert(result.end(), &after[t], &after[t] + 3);
  }
  copy.swap(result);
}

}  // namespace

void CMeshModel::ComputeLightmapSize(const Matrix* matrix) {
  lightmapSize = 0;
  const int32_t count = TriangleCount();
  if (count == 0) return;
  const std::vector<uint8_t> lit = LitTriangles(*this);
  int32_t n = 0;
  double area = 0;
  for (int32_t t = 0; t < count; ++t) {
    if (!lit[size_t(t)]) continue;
    const sMeshVertex* corners[3];
    if (!GetTriangleVertexRecords(t, corners)) continue;
    float p[3][4];
    for (int c = 0; c < 3; ++c) {
      Vector v(corners[c]->position[0], corners[c]->position[1], corners[c]->position[2],
               corners[c]->position[3]);
      if (matrix) v = *matrix * v;
      p[c][0] = v.x;
      p[c][1] = v.y;
      p[c][2] = v.z;
      p[c][3] = v.w;
    }
    ++n;
    area += TriangleArea(EdgeLength(p[0], p[1]), EdgeLength(p[1], p[2]), EdgeLength(p[2], p[0]));
  }
  if (n >= 1) lightmapSize = LightmapCells(n, area, name) * 8;
}

void CMeshModel::BuildUVMap() {
  if (owner && !owner->LaysOutLightmaps()) return;
  if (uvMapBuilt) return;
  CConsole::print(0, "Building UV map for mesh: \n");
  uvMapBuilt = true;
  const int32_t count = TriangleCount();
  if (count == 0) return;
  for (int32_t index : triangles) {
    if (index < 0 || index >= VertexCount()) {
      CConsole::print(1, "Model %s names vertex %d of %d: no light-map layout", name.c_str(),
                      index, VertexCount());
      return;
    }
  }
  const std::vector<uint8_t> lit = LitTriangles(*this);
  const int32_t litCount = int32_t(std::count(lit.begin(), lit.end(), uint8_t(1)));
  if (litCount == 0) return;

  // Corners: copies when vertices are shared, so that each triangle can take its own spot.
  const size_t cornerCount = size_t(count) * 3;
  const bool copied = size_t(VertexCount()) < cornerCount;
  std::vector<sMeshVertex> copies;
  std::vector<sMeshVertex*> corner(cornerCount);
  if (copied) {
    copies.resize(cornerCount);
    for (size_t i = 0; i < cornerCount; ++i) copies[i] = vertices[size_t(triangles[i])];
    for (size_t i = 0; i < cornerCount; ++i) corner[i] = &copies[i];
  } else {
    for (size_t i = 0; i < cornerCount; ++i) corner[i] = &vertices[size_t(triangles[i])];
  }
  auto cornersOf = [&](int32_t t) { return &corner[size_t(3 * t)]; };

  std::vector<float> areas(static_cast<size_t>(count));
  double litArea = 0;
  for (int32_t t = 0; t < count; ++t) {
    sMeshVertex* const* c = cornersOf(t);
    areas[size_t(t)] = TriangleArea(EdgeLength(c[0]->position, c[1]->position),
                                    EdgeLength(c[1]->position, c[2]->position),
                                    EdgeLength(c[2]->position, c[0]->position));
    if (lit[size_t(t)]) litArea += areas[size_t(t)];
  }
  const int32_t grid = LightmapCells(litCount, litArea, name);
  lightmapSize = grid * 8;

  std::vector<int32_t> byArea(static_cast<size_t>(count));
  for (int32_t t = 0; t < count; ++t) byArea[size_t(t)] = t;
  std::stable_sort(byArea.begin(), byArea.end(),
                   [&](int32_t a, int32_t b) { return areas[size_t(a)] < areas[size_t(b)]; });
  std::vector<sLongestEdge> longest(static_cast<size_t>(count));
  for (int32_t t = 0; t < count; ++t) longest[size_t(t)] = LongestEdge(cornersOf(t));

  auto excludedFor = [&](int32_t t) -> uint8_t {
    for (const CMeshMaterial* m = materials; m; m = m->next)
      if (m->triangleEnd >= t) return Lit(*m) ? 0 : 1;
    return 0;
  };
  std::vector<sLayoutRecord> records;
  std::vector<uint8_t> paired(size_t(count), 0);
  for (int32_t i = 0; i < count; ++i) {
    if (!lit[size_t(i)] || paired[size_t(i)]) continue;
    const float* ik = cornersOf(i)[longest[size_t(i)].k]->position;
    const float* im = cornersOf(i)[longest[size_t(i)].m]->position;
    for (int32_t j = i + 1; j < count; ++j) {
      if (!lit[size_t(j)] || paired[size_t(j)]) continue;
      const float* jk = cornersOf(j)[longest[size_t(j)].k]->position;
      const float* jm = cornersOf(j)[longest[size_t(j)].m]->position;
      if ((SamePosition(ik, jk) && SamePosition(im, jm)) ||
          (SamePosition(ik, jm) && SamePosition(im, jk))) {
        sLayoutRecord r;
        r.first = i;
        r.second = j;
        r.area = areas[size_t(i)] + areas[size_t(j)];
        r.pair = 1;
        r.excluded = excludedFor(i);
        records.push_back(r);
        paired[size_t(i)] = paired[size_t(j)] = 1;
        break;
      }
    }
  }
  int32_t waiting = -1;
  for (int32_t t : byArea) {
    if (!lit[size_t(t)] || paired[size_t(t)]) continue;
    if (waiting < 0) {
      waiting = t;
      continue;
    }
    sLayoutRecord r;
    r.first = waiting;
    r.second = t;
    r.area = areas[size_t(waiting)] + areas[size_t(t)];
    r.excluded = excludedFor(waiting);
    records.push_back(r);
    waiting = -1;
  }
  if (waiting >= 0) {
    sLayoutRecord r;
    r.first = waiting;
    r.area = areas[size_t(waiting)];
    r.excluded = excludedFor(waiting);
    records.push_back(r);
  }

  // Growth: the block with the least area per cell doubles while the grid has room.
  const int64_t cells = int64_t(grid) * grid;
  int64_t used = (int64_t(count) + 1) / 2;
  auto before = [](const sLayoutRecord& a, const sLayoutRecord& b) {
    if (a.excluded != b.excluded) return a.excluded > b.excluded;
    return a.area / (float(a.size) * float(a.size)) < b.area / (float(b.size) * float(b.size));
  };
  for (;;) {
    std::stable_sort(records.begin(), records.end(), before);
    bool grew = false;
    for (sLayoutRecord& r : records) {
      const int64_t b = r.size;
      if (used + 3 * b * b <= cells) {
        r.size *= 2;
        used += 3 * b * b;
        grew = true;
        break;
      }
    }
    if (!grew) break;
  }

  // Placement: a region takes the first waiting block of its side, else splits in four.
  std::map<int32_t, std::deque<size_t>> waitingBySize;
  for (size_t r = 0; r < records.size(); ++r) waitingBySize[records[r].size].push_back(r);
  const double cell = 1.0 / grid;
  const double o = 1.0 / (16.0 * grid);
  auto place = [&](sLayoutRecord& r, double u, double v) {
    r.placed = 1;
    const double s = r.size * cell;
    const double k = r.pair ? 1 : 3;
    sMeshVertex* const* a = cornersOf(r.first);
    const sLongestEdge& e = longest[size_t(r.first)];
    SetUV(a[e.n], u + o, v + o);
    SetUV(a[e.k], u + s - k * o, v + o);
    SetUV(a[e.m], u + o, v + s - k * o);
    if (r.second < 0) return;
    sMeshVertex* const* b = cornersOf(r.second);
    const sLongestEdge& f = longest[size_t(r.second)];
    sMeshVertex* nearK = b[f.m];
    sMeshVertex* nearM = b[f.k];
    if (r.pair && SamePosition(b[f.k]->position, a[e.k]->position)) {
      nearK = b[f.k];
      nearM = b[f.m];
    }
    SetUV(nearK, u + s - o, v + k * o);
    SetUV(nearM, u + k * o, v + s - o);
    SetUV(b[f.n], u + s - o, v + s - o);
  };
  auto fill = [&](auto& self, double u, double v, int32_t side) -> void {
    if (side <= 0) return;
    auto found = waitingBySize.find(side);
    if (found != waitingBySize.end() && !found->second.empty()) {
      place(records[found->second.front()], u, v);
      found->second.pop_front();
      return;
    }
    const double h = side * cell * 0.5;
    self(self, u, v, side / 2);
    self(self, u + h, v, side / 2);
    self(self, u, v + h, side / 2);
    self(self, u + h, v + h, side / 2);
  };
  fill(fill, 0, 0, grid);

  if (!copied) return;
  WeldLightmapCorners(copies, lit);
}

void CMeshModel::WeldLightmapCorners(const std::vector<sMeshVertex>& corners,
                                     const std::vector<uint8_t>& litTriangles) {
  const size_t cornerCount = corners.size();
  const size_t formerCount = vertices.size();
  // Per former vertex, the new vertices made from it (their first corners).
  std::vector<std::vector<int32_t>> madeFrom(formerCount);
  std::vector<size_t> firstCorner;
  std::vector<int32_t> number(cornerCount);
  std::vector<sMeshVertex> welded;
  for (size_t i = 0; i < cornerCount; ++i) {
    const size_t source = size_t(triangles[i]);
    const sMeshVertex& c = corners[i];
    const bool unlit = !litTriangles[i / 3];
    int32_t found = -1;
    for (int32_t candidate : madeFrom[source]) {
      const sMeshVertex& e = welded[size_t(candidate)];
      if (!SamePosition(e.position, c.position) || e.uv[0] != c.uv[0] || e.uv[1] != c.uv[1])
        continue;
      if (unlit || (e.lightmapUV[0] == c.lightmapUV[0] && e.lightmapUV[1] == c.lightmapUV[1])) {
        found = candidate;
        break;
      }
    }
    if (found < 0) {
      found = int32_t(welded.size());
      welded.push_back(c);
      madeFrom[source].push_back(found);
    }
    number[i] = found;
  }
  const std::vector<int32_t> former = triangles;
  triangles = number;
  vertices.swap(welded);
  RemapTriangleCopy(groupedTriangles, former, triangles);
  RemapTriangleCopy(sortedTriangles, former, triangles);
  if (!edges.empty()) {
    edges.clear();
    BuildEdges();
  }

  // Each weight of a former vertex moves to every vertex made from it.
  bool bones = false;
  for (sHierarchyNode& node : nodes) {
    if (!node.boneData) continue;
    bones = true;
    std::vector<sBoneWeight> moved;
    moved.reserve(node.boneData->weights.size());
    for (const sBoneWeight& w : node.boneData->weights) {
      if (w.vertex < 0 || size_t(w.vertex) >= formerCount) continue;
      for (int32_t made : madeFrom[size_t(w.vertex)]) {
        moved.push_back(w);
        moved.back().vertex = made;
      }
    }
    node.boneData->weights.swap(moved);
  }
  if (bones) {
    BuildSkinTables();
    FixWeights();
  } else if (!vertexFirstInfluence.empty()) {
    BuildSkinTables();
  }
}
