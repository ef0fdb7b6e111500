// The object manager's lookups over a scene of 10,000 objects, against a plain loop over a
// vector of the same objects, and the cost of joining and leaving a list.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "world/ObjectManager.h"
#include "world/Scene.h"

namespace {

std::atomic<long> gAllocations{0};

class CBenchObject : public CBaseObject {
 public:
  void Draw(int) override {}
};

constexpr int kObjects = 10000;

// A scene of groups of ten: a parent under the root and nine children under it.
struct sBenchWorld {
  CObjectManager* saved = gObjectManager;
  CObjectManager manager;
  std::vector<CBaseObject*> objects;

  sBenchWorld() {
    manager.Init();
    CBaseObject* parent = nullptr;
    for (int i = 0; i < kObjects; ++i) {
      auto* o = new CBenchObject;
      std::snprintf(o->Name, sizeof o->Name, "Object-%d", i);
      (i % 10 == 0 ? static_cast<CBaseObject*>(manager.GetScene()) : parent)->AddChild(o);
      if (i % 10 == 0) parent = o;
      objects.push_back(o);
    }
  }
  ~sBenchWorld() { gObjectManager = saved; }
};

sBenchWorld& World() {
  static sBenchWorld* world = [] {
    CObjectManager* saved = gObjectManager;
    auto* w = new sBenchWorld;
    w->saved = saved;
    return w;
  }();
  gObjectManager = &world->manager;
  return *world;
}

void BM_FindObjectByID(benchmark::State& state) {
  sBenchWorld& w = World();
  const uint32_t id = w.objects.back()->id;
  for (auto _ : state) benchmark::DoNotOptimize(w.manager.FindObjectByID(id));
}
BENCHMARK(BM_FindObjectByID);

void BM_VectorLoopByID(benchmark::State& state) {
  sBenchWorld& w = World();
  const uint32_t id = w.objects.back()->id;
  for (auto _ : state) {
    CBaseObject* found = nullptr;
    for (CBaseObject* o : w.objects)
      if (o->id == id) {
        found = o;
        break;
      }
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_VectorLoopByID);

void BM_FindObjectByName(benchmark::State& state) {
  sBenchWorld& w = World();
  const char* name = w.objects.back()->Name;
  for (auto _ : state) benchmark::DoNotOptimize(w.manager.FindObjectByName(name));
}
BENCHMARK(BM_FindObjectByName);

void BM_VectorLoopByName(benchmark::State& state) {
  sBenchWorld& w = World();
  const char* name = w.objects.back()->Name;
  for (auto _ : state) {
    CBaseObject* found = nullptr;
    for (CBaseObject* o : w.objects)
      if (std::strcmp(o->Name, name) == 0) {
        found = o;
        break;
      }
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_VectorLoopByName);

void BM_IsObjectPointerValid(benchmark::State& state) {
  sBenchWorld& w = World();
  const CBaseObject* last = w.objects.back();
  for (auto _ : state) benchmark::DoNotOptimize(w.manager.IsObjectPointerValid(last));
}
BENCHMARK(BM_IsObjectPointerValid);

void BM_VectorLoopPointer(benchmark::State& state) {
  sBenchWorld& w = World();
  const CBaseObject* last = w.objects.back();
  for (auto _ : state) {
    bool found = false;
    for (CBaseObject* o : w.objects)
      if (o == last) {
        found = true;
        break;
      }
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_VectorLoopPointer);

// Every object joins the Update list and leaves it again; nothing may be allocated.
void BM_ListAddRemove(benchmark::State& state) {
  sBenchWorld& w = World();
  const long before = gAllocations.load();
  for (auto _ : state) {
    for (CBaseObject* o : w.objects) w.manager.AddObjectToUpdateList(o);
    for (CBaseObject* o : w.objects) w.manager.RemoveObjectFromUpdateList(o);
  }
  const long allocated = gAllocations.load() - before;
  state.counters["allocations"] = double(allocated);
  if (allocated != 0) state.SkipWithError("joining or leaving a list allocated memory");
  state.SetItemsProcessed(state.iterations() * 2 * kObjects);
}
BENCHMARK(BM_ListAddRemove);

}  // namespace

// Counts every allocation of the program, so a benchmark can tell whether its loop allocated.
// The replacement pairs malloc with free on both sides, which the compiler cannot see.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
