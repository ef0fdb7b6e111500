// Cost of keyframed effect parameters: one frame's evaluation of 1,000 enveloped parameters of
// 16 linear keys at advancing times, against a plain lerp over the same keys.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "visuals/Efx3dParameter.h"

namespace {

const int kParameters = 1000;
const int kKeys = 16;
const float kFrame = 1.0f / 60;

// The fixed seed makes each call produce the same keys, so both benchmarks work on identical data
// although each builds its own set.
std::vector<std::unique_ptr<CEfx3dFloatParameter>> MakeParameters() {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> value(-10, 10);
  std::vector<std::unique_ptr<CEfx3dFloatParameter>> parameters;
  for (int p = 0; p < kParameters; ++p) {
    auto parameter = std::make_unique<CEfx3dFloatParameter>();
    parameter->mode = EFX3D_ENVELOPED;
    parameter->interpolation = EFX3D_LINEAR;
    // Looping over the whole envelope keeps the evaluation between keys however long the run
    // lasts; key k sits at time k, so the loop spans times 0 to 15.
    parameter->loop = 1;
    parameter->loopBegin = 0;
    parameter->loopEnd = kKeys - 1;
    for (int k = 0; k < kKeys; ++k) {
      sEfx3dKey key;
      key.time = float(k);
      key.value = value(random);
      parameter->envelopes[0].push_back(key);
    }
    parameters.push_back(std::move(parameter));
  }
  return parameters;
}

void BM_EvaluateEnvelopedParameters(benchmark::State& state) {
  auto parameters = MakeParameters();
  // Time carries on across iterations, so successive frames move through the segments: with keys
  // one unit apart, a segment lasts about 60 iterations.
  float t = 0;
  for (auto _ : state) {
    for (auto& parameter : parameters) parameter->EvaluateAt(t);
    benchmark::DoNotOptimize(parameters.back()->value);
    t += kFrame;
  }
  state.SetItemsProcessed(state.iterations() * kParameters);
}
BENCHMARK(BM_EvaluateEnvelopedParameters);

// The floor: the same keys as flat arrays, the segment found by a linear scan and lerped.
void BM_PlainLerpOverTheSameKeys(benchmark::State& state) {
  auto parameters = MakeParameters();
  // Key k of parameter p lands at index p * kKeys + k in both arrays.
  std::vector<float> times, values;
  for (auto& parameter : parameters)
    for (const sEfx3dKey& key : parameter->envelopes[0]) {
      times.push_back(key.time);
      values.push_back(key.value);
    }
  // Sized before the timed loop, so the loop itself allocates nothing.
  std::vector<float> out(kParameters);
  float t = 0;
  for (auto _ : state) {
    // Wraps time to the 15 units the keys span, as the parameters' loop does: t = 16.5 reads at
    // 1.5.
    const float local = std::fmod(t, float(kKeys - 1));
    for (int p = 0; p < kParameters; ++p) {
      const float* keyTimes = &times[size_t(p) * kKeys];
      const float* keyValues = &values[size_t(p) * kKeys];
      // Starting at 1 and stopping at the last key keeps both k - 1 and k in range. For local =
      // 1.5 the scan stops at k = 2 and o is 0.5; for local = 0 it stays at k = 1 and o is 0.
      int k = 1;
      while (k < kKeys - 1 && keyTimes[k] < local) ++k;
      const float o = (local - keyTimes[k - 1]) / (keyTimes[k] - keyTimes[k - 1]);
      out[size_t(p)] = keyValues[k - 1] + o * (keyValues[k] - keyValues[k - 1]);
    }
    benchmark::DoNotOptimize(out.data());
    t += kFrame;
  }
  state.SetItemsProcessed(state.iterations() * kParameters);
}
BENCHMARK(BM_PlainLerpOverTheSameKeys);

}  // namespace
