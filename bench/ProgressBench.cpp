// The loading bar is told of every step of a load, often thousands of times: a reported element
// with its update against an empty call, and neither may allocate.
#include <benchmark/benchmark.h>

#include "AllocationCounter.h"
#include "core/ProgressScheme.h"

namespace {

struct sNoView : IProgressView {
  void RedrawLoadingScreen() override {}
  void OnSchemeEnded() override {}
};

void __attribute__((noinline)) EmptyStep(int element) { benchmark::DoNotOptimize(element); }

void BM_EmptyCall(benchmark::State& state) {
  int element = 0;
  for (auto _ : state) EmptyStep(++element);
}
BENCHMARK(BM_EmptyCall);

void BM_NextElement(benchmark::State& state) {
  sNoView view;
  CProgressScheme progress;
  progress.SetView(&view);
  progress.Start(PS_LOAD_SAVEGAME);
  progress.StartBlock(PB_GAME_REINIT, 1 << 30);
  const long before = BenchAllocations();
  for (auto _ : state) {
    progress.NextElement(-1);
    benchmark::DoNotOptimize(progress.Progress);
  }
  const long allocated = BenchAllocations() - before;
  state.counters["allocations"] = double(allocated);
  if (allocated != 0) state.SkipWithError("reporting an element allocated memory");
}
BENCHMARK(BM_NextElement);

}  // namespace
