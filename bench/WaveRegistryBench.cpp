// Looking a wave up by name in a registry of 20,000 missing names, as a level that names many
// absent sounds leaves it, against a bare hash look-up of the same names in the same run.
#include <benchmark/benchmark.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "QuietConsole.h"
#include "sound/SoundDevice.h"
#include "sound/SoundEngine.h"

namespace {

const int kWaves = 20000;

struct sWaveScene {
  CSoundDevice device;
  CSoundEngine engine;
  std::vector<std::string> names;  // asked for in capitals: the registry ignores case
  std::unordered_map<std::string, int> bare;
  std::vector<std::string> bareKeys;
  sWaveScene() {
    engine.SetDevice(&device);
    // Each name is reported missing once as it registers: 20,000 lines nobody reads.
    CQuietConsole quiet;
    for (int i = 0; i < kWaves; i++) {
      char name[32];
      std::snprintf(name, sizeof name, "missing\\w%05d.wav", i);
      engine.FindWave(name, i % 2 == 0);
      std::string upper = name;
      for (char& letter : upper) letter = char(std::toupper(static_cast<unsigned char>(letter)));
      names.push_back(upper);
      bareKeys.push_back(std::string(name) + (i % 2 == 0 ? '3' : '2'));
      bare.emplace(bareKeys.back(), i);
    }
  }
};

sWaveScene& Scene() {
  static sWaveScene* scene = new sWaveScene;  // left to the process's end
  return *scene;
}

void FindRegisteredWave(benchmark::State& state) {
  sWaveScene& scene = Scene();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(scene.engine.FindWave(scene.names[i].c_str(), i % 2 == 0));
    i = (i + 7919) % size_t(kWaves);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(FindRegisteredWave);

void BareHashLookup(benchmark::State& state) {
  sWaveScene& scene = Scene();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(scene.bare.find(scene.bareKeys[i])->second);
    i = (i + 7919) % size_t(kWaves);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BareHashLookup);

}  // namespace
