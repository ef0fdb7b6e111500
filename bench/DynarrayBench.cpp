// Growth cost of the engine's growable array: one-at-a-time appends (doubling) against block
// appends (sized from the requested total, with slack), with std::vector as the yardstick.
#include "core/Dynarray.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

void BM_DynarrayAdd(benchmark::State& state) {
  const int n = int(state.range(0));
  for (auto _ : state) {
    Dynarray<int> array;
    for (int i = 0; i < n; ++i) array.Add(i);
    benchmark::DoNotOptimize(array.data);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DynarrayAdd)->Arg(16)->Arg(1024)->Arg(65536)->Arg(1 << 20);

void BM_DynarrayAddByLoad(benchmark::State& state) {
  const int n = int(state.range(0));
  for (auto _ : state) {
    Dynarray<int> array;
    for (int i = 0; i < n; ++i) array.Add(i, true);
    benchmark::DoNotOptimize(array.data);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DynarrayAddByLoad)->Arg(1024)->Arg(65536);

void BM_VectorPushBack(benchmark::State& state) {
  const int n = int(state.range(0));
  for (auto _ : state) {
    std::vector<int> vector;
    for (int i = 0; i < n; ++i) vector.push_back(i);
    benchmark::DoNotOptimize(vector.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_VectorPushBack)->Arg(16)->Arg(1024)->Arg(65536)->Arg(1 << 20);

// Blocks of 16 elements, as chunk loaders append records; args: total elements, slack on/off.
void BM_DynarrayGrowBlocks(benchmark::State& state) {
  const int n = int(state.range(0));
  const bool slack = state.range(1) != 0;
  const int block = 16;
  for (auto _ : state) {
    Dynarray<int> array;
    for (int done = 0; done < n; done += block) {
      const int first = array.Grow(block, false, slack);
      for (int i = 0; i < block; ++i) array.data[first + i] = done + i;
    }
    benchmark::DoNotOptimize(array.data);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DynarrayGrowBlocks)->ArgsProduct({{1024, 65536, 1 << 20}, {0, 1}});

// Class elements move by their move constructor on growth.
void BM_DynarrayAddStrings(benchmark::State& state) {
  const int n = int(state.range(0));
  const std::string text(40, 'x');
  for (auto _ : state) {
    Dynarray<std::string> array;
    for (int i = 0; i < n; ++i) array.Add(text);
    benchmark::DoNotOptimize(array.data);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DynarrayAddStrings)->Arg(1024)->Arg(65536);

}  // namespace
