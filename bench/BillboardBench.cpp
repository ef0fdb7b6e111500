// The billboard system: one frame's Update of 1,000 animated systems (the sine colour animation
// with a u drift and a turn, each a little out of phase), against a bare loop that computes the
// same sines and colour blends over plain records, in one run so that they compare; both report
// systems per second on one core.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/GlobalTimer.h"
#include "visuals/BillboardSystem.h"

namespace {

constexpr int kSystems = 1000;
constexpr int64_t kFrame = 1000000000 / 60;

void BM_BillboardUpdate(benchmark::State& state) {
  std::vector<std::unique_ptr<CBillboardSystem>> systems;
  for (int i = 0; i < kSystems; ++i) {
    auto s = std::make_unique<CBillboardSystem>();
    s->Flare_animation_mode = CBillboardSystem::ANIMATION_SINE;
    s->Flare_animation_cycle_time = 1.5f;
    s->Texture_U_drift = 0.25f;
    s->Texture_rotation = 20;
    s->Color.Set(1, 0.6f, 0.2f, 1);
    s->Restart(-int64_t(i) * 1000000);
    systems.push_back(std::move(s));
  }
  int64_t now = 0;
  for (auto _ : state) {
    now += kFrame;
    for (auto& s : systems) s->Update(now);
    benchmark::DoNotOptimize(systems.front()->currentColor);
  }
  state.SetItemsProcessed(state.iterations() * kSystems);
}
BENCHMARK(BM_BillboardUpdate);

// The yardstick: per record the same drift, turn, sine and four-component blend.
struct sBareGlow {
  int64_t start;
  float u, rotation;
  float colour[4], secondary[4], current[4];
};

void BM_BareSineBlendLoop(benchmark::State& state) {
  std::vector<sBareGlow> glows(kSystems);
  for (int i = 0; i < kSystems; ++i) {
    glows[size_t(i)] = {-int64_t(i) * 1000000, 0, 0, {1, 0.6f, 0.2f, 1}, {1, 1, 1, 0.1f}, {}};
  }
  const double frequency = CGlobalTimer::GetFrequency();
  int64_t now = 0;
  for (auto _ : state) {
    now += kFrame;
    for (sBareGlow& g : glows) {
      const double t = double(now - g.start) / frequency;
      g.u = float(t * 0.25);
      g.rotation = float(t * 20);
      const double a = 0.5 - 0.5 * std::cos(2 * M_PI * t / 1.5);
      for (int k = 0; k < 4; ++k)
        g.current[k] = float(a) * g.colour[k] + (1 - float(a)) * g.secondary[k];
    }
    benchmark::DoNotOptimize(glows.front().current);
  }
  state.SetItemsProcessed(state.iterations() * kSystems);
}
BENCHMARK(BM_BareSineBlendLoop);

}  // namespace
