// One sound tick of 256 positioned sources: each is moved to its stub's place and updated
// (distance gain, volume and pan sent to the output), through the loopback output, against a
// bare loop over the same distances in the same run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/Platform.h"
#include "sound/SoundDevice.h"
#include "sound/SoundSource.h"

namespace {

const int kSources = 256;

struct sSoundScene {
  CSoundDevice device;
  std::vector<CSoundSource*> sources;
  bool ready = false;
  sSoundScene() {
    device.SetLoopback(true);
    if (!device.Create(nullptr)) return;
    // Half a second of a quiet tone, the master of every source.
    std::vector<int16_t> samples(22050);
    for (size_t i = 0; i < samples.size(); i++) samples[i] = int16_t(1000 * std::sin(i * 0.06));
    CSoundSource* master = device.CreateMaster(true);
    master->buffer = Sys_CreateSoundBuffer(samples.data(), uint32_t(samples.size() * 2), 1, 44100);
    master->duration = 0.5f;
    master->is3D = true;
    for (int i = 0; i < kSources; i++) {
      CSoundSource* source = device.CreateInstance(master);
      if (!source) return;
      source->range = 100;
      source->smallRangePercent = 20;
      source->SetPosition(float(i % 16) * 20, 0, float(i / 16) * 20, 1);
      source->Play(0);
      sources.push_back(source);
    }
    ready = true;
  }
};

sSoundScene& Scene() {
  static sSoundScene* scene = new sSoundScene;  // left to the process's end with the output
  return *scene;
}

void UpdateSources(benchmark::State& state) {
  sSoundScene& scene = Scene();
  if (!scene.ready) {
    state.SkipWithError("no sound output");
    return;
  }
  float shift = 0;
  for (auto _ : state) {
    shift = shift > 10 ? 0 : shift + 0.5f;  // every source moves, so every one is recomputed
    for (CSoundSource* source : scene.sources) {
      source->SetPosition(source->position[0] + (shift > 5 ? 0.5f : -0.5f), 0, source->position[2],
                          1);
      source->Update();
    }
  }
  state.SetItemsProcessed(state.iterations() * kSources);
}
BENCHMARK(UpdateSources);

void BareDistances(benchmark::State& state) {
  sSoundScene& scene = Scene();
  std::vector<float> positions;
  for (int i = 0; i < kSources; i++) {
    positions.push_back(float(i % 16) * 20);
    positions.push_back(float(i / 16) * 20);
  }
  for (auto _ : state) {
    float sum = 0;
    for (size_t i = 0; i < positions.size(); i += 2)
      sum += CSoundSource::DistanceGain(100, 20,
                                        std::sqrt(positions[i] * positions[i] +
                                                  positions[i + 1] * positions[i + 1]));
    benchmark::DoNotOptimize(sum);
  }
  (void)scene;
  state.SetItemsProcessed(state.iterations() * kSources);
}
BENCHMARK(BareDistances);

}  // namespace
