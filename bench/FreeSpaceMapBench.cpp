// IntersectLine over a generated map of 3,600 triangles (300 pillars of cells), against the
// baseline of the core's ray-triangle test run over every triangle for the same segments, in the
// same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/GeometryRoutines.h"
#include "navigation/FreeSpaceMap.h"
#include "support/FsmTestMaps.h"

namespace {

struct sPillars {
  test_support::CFsmTestWorld world;
  std::vector<CVector3> from, to;
  sPillars() {
    std::vector<test_support::sFsmTestBlock> blocks;
    for (int i = 0; i < 20; ++i)
      for (int k = 0; k < 15; ++k)
        blocks.push_back({100 + 3 * i, 1024 + (i + k) % 3, 100 + 3 * k, 100 + 3 * i,
                          1025 + (i + k) % 3, 100 + 3 * k, 1, 0});
    test_support::BuildFsmTestMap(world.Map, blocks);
    // Segments across the field at pillar height, in every direction over it.
    for (int i = 0; i < 64; ++i) {
      const float a = 495 + float(i % 8) * 37, b = 495 + float(i / 8) * 29;
      from.emplace_back(a, 3 + float(i % 5), 492);
      to.emplace_back(790 - b * 0.3f, 2 + float(i % 3), 740);
    }
  }
};

sPillars& Pillars() {
  static sPillars pillars;
  return pillars;
}

void BM_FreeSpaceMapIntersectLine(benchmark::State& state) {
  sPillars& p = Pillars();
  int hits = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < p.from.size(); ++i) {
      float t;
      Vector plane;
      hits += p.world.Map.IntersectLine(Vector(p.from[i]), Vector(p.to[i]), &t, &plane, 0,
                                        nullptr, nullptr, nullptr, nullptr) != CI_NONE;
    }
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations() * int64_t(p.from.size()));
  state.counters["triangles"] = p.world.Map.TriangleList.Triangles.count;
}
BENCHMARK(BM_FreeSpaceMapIntersectLine);

// Every triangle against every segment, keeping the nearest hit.
void BM_RayTriangleIntersectEveryTriangle(benchmark::State& state) {
  sPillars& p = Pillars();
  const auto& triangles = p.world.Map.TriangleList.Triangles;
  int hits = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < p.from.size(); ++i) {
      const CVector3 d = p.to[i] - p.from[i];
      const float origin[3] = {p.from[i].x, p.from[i].y, p.from[i].z};
      const float direction[3] = {d.x, d.y, d.z};
      float best = 1;
      for (const sFsmTriangle& t : triangles) {
        float corners[9], s, hit[3];
        std::memcpy(corners, &t, sizeof corners);
        if (RayTriangleIntersect(corners, origin, direction, s, hit) && s > 0 && s < best)
          best = s;
      }
      hits += best < 1;
    }
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations() * int64_t(p.from.size()));
}
BENCHMARK(BM_RayTriangleIntersectEveryTriangle);

}  // namespace
