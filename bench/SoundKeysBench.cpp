// The sound thread's key step over 500 stubs: each looks at its distance from the listener and,
// when near, at the keys its looping animation passed since the last tick, against a bare loop
// over the same distances in the same run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/GlobalTimer.h"
#include "sound/SoundDevice.h"
#include "sound/SoundEngine.h"
#include "sound/SoundKeyBlock.h"
#include "sound/SoundStub.h"

namespace {

const int kStubs = 500;

struct sKeyScene {
  CSoundDevice device;
  CSoundEngine engine;
  std::unique_ptr<CSoundKeyBlockList> lists[1];
  std::vector<std::unique_ptr<CSoundStub>> stubs;
  sKeyScene() {
    engine.SetDevice(&device);
    // A walk of four steps a second on two grounds; the waves name no registered wave, so the
    // step goes as far as the play request and no further.
    lists[0] = std::make_unique<CSoundKeyBlockList>();
    CSoundKeyBlock* block = lists[0]->AddBlock("_default_");
    for (int k = 0; k < 4; ++k) {
      CSoundKey* key = block->AddKey("step", 0.25 * k + 0.1);
      for (int w = 0; w < 3; ++w) {
        key->waves[w].used = 1;
        key->waves[w].wave = 1000000 + w;
      }
    }
    lists[0]->AddBlock("wood")->material = 1;
    const int64_t second = CGlobalTimer::GetFrequencyTicks();
    for (int i = 0; i < kStubs; ++i) {
      auto stub = std::make_unique<CSoundStub>(30.0f, 20.0f);
      stub->SetKeyBlockLists(lists, 1);
      // A grid of 25 x 20 stubs 10 apart: about a third lie within three ranges of the origin.
      stub->UpdatePosition(Vector(float(i % 25) * 10, 0, float(i / 25) * 10, 1), i % 2);
      stub->UpdateAnimationChannels(0, 0, second, -int64_t(i) * second / 7, true);
      device.AddStub(stub.get());
      stubs.push_back(std::move(stub));
    }
  }
};

sKeyScene& Scene() {
  static sKeyScene* scene = new sKeyScene;  // left to the process's end
  return *scene;
}

void AnimationKeyStep(benchmark::State& state) {
  sKeyScene& scene = Scene();
  const int64_t frame = CGlobalTimer::GetFrequencyTicks() / 60;
  int64_t now = 0;
  for (auto _ : state) {
    now += frame;
    scene.engine.UpdateAnimationSounds(now);
  }
  state.SetItemsProcessed(state.iterations() * kStubs);
}
BENCHMARK(AnimationKeyStep);

void BareStubDistances(benchmark::State& state) {
  sKeyScene& scene = Scene();
  for (auto _ : state) {
    int near = 0;
    for (const auto& stub : scene.stubs) {
      const sSoundStubState s = stub->GetState();
      const float d = std::sqrt(s.position[0] * s.position[0] + s.position[1] * s.position[1] +
                                s.position[2] * s.position[2]);
      near += d < 3.0f * s.range ? 1 : 0;
    }
    benchmark::DoNotOptimize(near);
  }
  state.SetItemsProcessed(state.iterations() * kStubs);
}
BENCHMARK(BareStubDistances);

}  // namespace
