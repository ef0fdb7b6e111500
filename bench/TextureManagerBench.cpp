// The texture manager's two hot paths: finding a registered name (every registration of a scene
// load searches first), set against a hash lookup of the same names, and binding an uploaded
// slot, which every draw does and which must allocate nothing.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "AllocationCounter.h"
#include "render/Image.h"
#include "render/TextureManager.h"
#include "support/GLBenchContext.h"

namespace {

constexpr int kNames = 5000;

std::vector<std::string> Names() {
  std::vector<std::string> names;
  for (int i = 0; i < kNames; ++i) names.push_back("objects\\prop_" + std::to_string(i) + ".tga");
  return names;
}

// Looks up every 97th name, so hits spread over the whole table.
void BM_FindAmongRegistered(benchmark::State& state) {
  const std::vector<std::string> names = Names();
  CTextureManager manager;
  for (const std::string& name : names) manager.Register(name.c_str(), TEXTURE_OBJECT);
  size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(manager.Find(names[next].c_str(), TEXTURE_OBJECT));
    next = (next + 97) % names.size();
  }
}
BENCHMARK(BM_FindAmongRegistered);

void BM_HashLookupOfTheSameNames(benchmark::State& state) {
  const std::vector<std::string> names = Names();
  std::unordered_map<std::string, int> table;
  for (int i = 0; i < kNames; ++i) table.emplace(names[size_t(i)], i);
  size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(table.find(names[next]));
    next = (next + 97) % names.size();
  }
}
BENCHMARK(BM_HashLookupOfTheSameNames);

void BM_BindUploadedSlot(benchmark::State& state) {
  if (!test_support::EnsureBenchGLContext()) {
    state.SkipWithError("no GL context");
    return;
  }
  CTextureManager manager;
  const int slot = manager.Register("bench.tga", TEXTURE_OBJECT);
  auto* image = new CImage;
  image->CreateBlank(64, 64, 32);
  manager.Slots[size_t(slot)].AttachImage(image);
  manager.Slots[size_t(slot)].Bind(true);
  const long before = BenchAllocations();
  for (auto _ : state) {
    benchmark::DoNotOptimize(manager.Slots[size_t(slot)].Bind(true));
    manager.Slots[size_t(slot)].Release();
  }
  const long allocated = BenchAllocations() - before;
  state.counters["allocations"] = double(allocated);
  if (allocated != 0) state.SkipWithError("binding an uploaded slot allocated memory");
  manager.Slots[size_t(slot)].Unload();
}
BENCHMARK(BM_BindUploadedSlot);

}  // namespace
