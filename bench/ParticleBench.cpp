// The particle system: one frame's Update and Draw of a system holding 511 live textured
// particles (camera-facing quads with frames, into the particle pools), against a bare loop that
// advances the same positions and velocities, in one run so that they compare; both report
// particles per second on one core. The queue is emptied each frame with its drawing switched
// off, so the driver's work is not counted. Beside them: the allocations of a steady-state frame
// (none expected).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "AllocationCounter.h"
#include "QuietConsole.h"
#include "render/NRAEffects.h"
#include "render/RenderQueue.h"
#include "render/RenderShader.h"
#include "support/GLBenchContext.h"
#include "visuals/ParticleSystem.h"
#include "visuals/ParticleSystemTemplate.h"

namespace {

constexpr int kLive = CParticleSystem::kRingSize - 1;
constexpr float kStep = 1.0f / 60;
const Matrix kEmitter(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 100, 5, 200, 1);

bool Ready(benchmark::State& state) {
  if (!test_support::EnsureBenchGLContext()) {
    state.SkipWithError("no GL context");
    return false;
  }
  CQuietConsole quiet;
  gNRAParticles.Allocate(kLive * 4 + 64, 16);
  return true;
}

void DropQueue() {
  const int32_t filter = gRenderDrawFilter;
  gRenderDrawFilter |= DRAW_FILTER_QUEUE;
  gRenderQueue.Flush(0);
  gRenderDrawFilter = filter;
}

// A fire-like template whose particles outlive the run, and a system with a full ring that no
// longer spawns.
struct sFullSystem {
  sFullSystem() {
    settings.SetDefaults();
    settings.Life_time = 1e6f;
    settings.UV_repeats = 2;
    settings.Node_0 = 1;
    settings.Rand_velocity = 2;
    settings.Gravity.Set(0, -9.8f, 0, 0);
    settings.Spread = 0.1f;
    settings.UpdateProperties();
    system.Start(1, &settings, nullptr);
    system.TextureSlot = 1;
    system.StartSpawning();
    system.Spawn(kLive, kEmitter);
    system.StopSpawning();
  }
  void Frame() {
    time += kStep;
    system.SetTime(time);
    system.Update(kEmitter);
    system.Draw(false);
    DropQueue();
    gNRAParticles.ResetFrame();
  }
  CParticleSystemTemplate settings{-1, "BenchFire", nullptr};
  CParticleSystem system;
  float time = 1;
};

void ParticleSystemUpdateAndDraw(benchmark::State& state) {
  if (!Ready(state)) return;
  auto full = std::make_unique<sFullSystem>();
  for (auto _ : state) full->Frame();
  if (full->system.LiveCount() != kLive) state.SkipWithError("the ring lost particles");
  state.SetItemsProcessed(state.iterations() * kLive);
  gNRAParticles.Free();
}

void BareParticleAdvance(benchmark::State& state) {
  std::vector<Vector> positions(kLive, Vector(100, 5, 200, 1));
  std::vector<Vector> velocities(kLive, Vector(0.5f, 1, -0.25f, 0));
  const Vector gravity(0, -9.8f * kStep, 0, 0);
  for (auto _ : state) {
    for (int i = 0; i < kLive; ++i) {
      positions[size_t(i)] = positions[size_t(i)] + velocities[size_t(i)] * kStep;
      velocities[size_t(i)] = velocities[size_t(i)] + gravity;
    }
    benchmark::DoNotOptimize(positions.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kLive);
}

void ParticleSteadyFrameAllocations(benchmark::State& state) {
  if (!Ready(state)) return;
  auto full = std::make_unique<sFullSystem>();
  full->Frame();  // warm-up: the queue's arrays grow to the peak here
  long allocations = 0;
  for (auto _ : state) {
    const long before = BenchAllocations();
    full->Frame();
    allocations += BenchAllocations() - before;
  }
  state.counters["allocations_per_frame"] =
      benchmark::Counter(double(allocations), benchmark::Counter::kAvgIterations);
  gNRAParticles.Free();
  if (allocations != 0) state.SkipWithError("a steady-state frame allocated");
}

BENCHMARK(ParticleSystemUpdateAndDraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareParticleAdvance)->Unit(benchmark::kMicrosecond);
BENCHMARK(ParticleSteadyFrameAllocations)->Unit(benchmark::kMicrosecond);

}  // namespace
