// The per-frame geometry pools: a frame of 1,000 four-vertex sprite batches (colour, texture
// coordinates and position per vertex, one indexed strip each) through BeginBatch ... EndBatch and
// the next frame's reset, against writing the same vertices into plain arrays, in one run so that
// they compare. The queue is emptied each frame with its drawing switched off, so the driver's
// work is not counted. Beside them: the allocations of a steady-state frame (none expected).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "AllocationCounter.h"
#include "render/NRAEffects.h"
#include "render/RenderQueue.h"
#include "render/RenderShader.h"
#include "support/GLBenchContext.h"

namespace {

constexpr int kSprites = 1000;

bool Ready(benchmark::State& state) {
  if (test_support::EnsureBenchGLContext()) return true;
  state.SkipWithError("no GL context");
  return false;
}

void SpriteFrame(CNRAEffects& pools) {
  for (int i = 0; i < kSprites; ++i) {
    if (!pools.BeginBatch()) return;
    if (!pools.BeginElement(PRIMITIVE_TRIANGLE_STRIP)) return;
    const float x = float(i % 40), y = float(i / 40);
    for (int corner = 0; corner < 4; ++corner) {
      const float u = float(corner & 1), v = float(corner >> 1);
      pools.SetColor(1, 0.5f, 0.25f, 1);
      pools.SetTexCoord0(u, v);
      pools.AddPosition(x + u, y + v, 0);
    }
    pools.AddSequentialIndices(4);
    pools.EndElement();
    pools.EndBatch();
  }
}

// Empties the queue without drawing.
void DropQueue() {
  const int32_t filter = gRenderDrawFilter;
  gRenderDrawFilter |= DRAW_FILTER_QUEUE;
  gRenderQueue.Flush(0);
  gRenderDrawFilter = filter;
}

void PoolsSpriteFrame(benchmark::State& state) {
  if (!Ready(state)) return;
  auto pools = std::make_unique<CNRAEffects>();
  pools->Allocate(kSprites * 4, kSprites);
  for (auto _ : state) {
    SpriteFrame(*pools);
    DropQueue();
    pools->ResetFrame();
  }
  state.SetItemsProcessed(state.iterations() * kSprites);
  pools->Free();
}

void PlainArraysSpriteFrame(benchmark::State& state) {
  std::vector<float> positions(kSprites * 4 * 4), coords(kSprites * 4 * 2);
  std::vector<uint32_t> colors(kSprites * 4);
  std::vector<uint16_t> indices(kSprites * 4);
  for (auto _ : state) {
    size_t n = 0;
    for (int i = 0; i < kSprites; ++i) {
      const float x = float(i % 40), y = float(i / 40);
      for (int corner = 0; corner < 4; ++corner, ++n) {
        const float u = float(corner & 1), v = float(corner >> 1);
        colors[n] = 0xFF4080FFu;
        coords[n * 2] = u;
        coords[n * 2 + 1] = v;
        positions[n * 4] = x + u;
        positions[n * 4 + 1] = y + v;
        positions[n * 4 + 2] = 0;
        positions[n * 4 + 3] = 1;
        indices[n] = uint16_t(corner);
      }
    }
    benchmark::DoNotOptimize(positions.data());
    benchmark::DoNotOptimize(indices.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kSprites);
}

// Allocations of a frame once the queue has seen the frame's peak.
void PoolsSteadyFrameAllocations(benchmark::State& state) {
  if (!Ready(state)) return;
  auto pools = std::make_unique<CNRAEffects>();
  pools->Allocate(kSprites * 4, kSprites);
  SpriteFrame(*pools);  // warm-up: the queue's arrays grow to the peak here
  DropQueue();
  pools->ResetFrame();
  long allocations = 0;
  for (auto _ : state) {
    const long before = BenchAllocations();
    SpriteFrame(*pools);
    DropQueue();
    pools->ResetFrame();
    allocations += BenchAllocations() - before;
  }
  state.counters["allocations_per_frame"] =
      benchmark::Counter(double(allocations), benchmark::Counter::kAvgIterations);
  pools->Free();
  if (allocations != 0) state.SkipWithError("a steady-state frame allocated");
}

BENCHMARK(PoolsSpriteFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainArraysSpriteFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(PoolsSteadyFrameAllocations)->Unit(benchmark::kMicrosecond);

}  // namespace
