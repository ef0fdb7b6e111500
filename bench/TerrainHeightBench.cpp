// Ground height under 4,096 points of a block with hills and mixed subdivision: the terrain's
// exact height on the drawn triangles, its interpolated height for particles, and as the
// baseline a plain bilinear read of a 65 x 65 height array, all in the same run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "terrain/Terrain.h"

namespace {

struct sGround {
  std::unique_ptr<CTerrain> terrain = std::make_unique<CTerrain>();
  std::vector<float> heights;  // the baseline's array, the same lattice
  std::vector<Vector> points;
  sGround() {
    terrain->CreateBlock(3, 3);
    CTerrainBlock& block = *terrain->GetBlock(3, 3);
    heights.resize(65 * 65);
    for (int lx = 0; lx < 65; ++lx)
      for (int lz = 0; lz < 65; ++lz)
        heights[lx * 65 + lz] = block.Height(lx, lz) = 5 * std::sin(lx * 0.2f) * std::cos(lz * 0.15f);
    for (int c = 0; c < 256; ++c) block.Cells[c].Flags = uint16_t((c % 3) << 3);
    for (int i = 0; i < 4096; ++i)
      points.emplace_back(480 + (i % 64) * 2.49f + 0.3f, 0, 480 + (i / 64) * 2.49f + 0.7f, 1);
  }
};

const sGround& Ground() {
  static const sGround ground;
  return ground;
}

void BM_TerrainGetHeightAt(benchmark::State& state) {
  const sGround& g = Ground();
  for (auto _ : state) {
    for (const Vector& p : g.points) benchmark::DoNotOptimize(g.terrain->GetHeightAt(p.x, p.z));
  }
  state.SetItemsProcessed(state.iterations() * int64_t(g.points.size()));
}
BENCHMARK(BM_TerrainGetHeightAt);

void BM_TerrainGetInterpolatedHeight(benchmark::State& state) {
  const sGround& g = Ground();
  for (auto _ : state) {
    for (const Vector& p : g.points)
      benchmark::DoNotOptimize(g.terrain->GetInterpolatedHeight(p.x, p.z));
  }
  state.SetItemsProcessed(state.iterations() * int64_t(g.points.size()));
}
BENCHMARK(BM_TerrainGetInterpolatedHeight);

void BM_BilinearHeightArray(benchmark::State& state) {
  const sGround& g = Ground();
  for (auto _ : state) {
    for (const Vector& p : g.points) {
      const float lx = p.x * 0.4f - 192, lz = p.z * 0.4f - 192;
      const int ix = int(lx), iz = int(lz);
      const float fx = lx - ix, fz = lz - iz;
      const float* h = &g.heights[ix * 65 + iz];
      benchmark::DoNotOptimize((h[0] * (1 - fz) + h[1] * fz) * (1 - fx) +
                               (h[65] * (1 - fz) + h[66] * fz) * fx);
    }
  }
  state.SetItemsProcessed(state.iterations() * int64_t(g.points.size()));
}
BENCHMARK(BM_BilinearHeightArray);

}  // namespace
