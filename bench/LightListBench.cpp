// Picking the lights of one draw: CollectForBox of one object over four terrain blocks that each
// hold the same 32 lights, sDrawLights::Apply of the picked eight, and, in the same run, a plain
// sort of the same 32 strengths for comparison. The "allocations" counter must stay 0.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "AllocationCounter.h"
#include "properties/PropertySchema.h"
#include "render/DynamicLight.h"
#include "render/RenderState.h"
#include "support/GLBenchContext.h"
#include "terrain/Terrain.h"
#include "world/manager/ObjectManager.h"

namespace {

const int kLights = 32;

// The object manager's terrain with 32 registered lights around (100, 0, 100).
struct sLightScene {
  std::unique_ptr<CObjectManager> manager;
  std::vector<std::unique_ptr<CDynamicLight>> lights;
  sLightScene() {
    BuildAllPropertySchemas();
    manager = std::make_unique<CObjectManager>();
    for (int i = 0; i < kLights; ++i) {
      auto light = std::make_unique<CDynamicLight>();
      const float color[4] = {1, 1, 1, 1};
      light->SetColorTerms(color);
      light->lightModel = 1;
      light->SetRange(0, 20.0f + float(i));
      light->position = Vector(90.0f + float(i % 8) * 3, 0, 90.0f + float(i / 8) * 3, 1);
      light->UpdateBlocks();
      lights.push_back(std::move(light));
    }
  }
};

// Made once and kept for the whole run: a light leaves the blocks of the world current when it
// goes, which at exit is whichever world another benchmark left, perhaps one already deleted. The
// scene's world is current while a benchmark of this file runs, and the one before comes back.
sLightScene& SceneMade() {
  static sLightScene* scene = [] {
    CObjectManager* saved = gObjectManager;
    auto* made = new sLightScene;
    gObjectManager = saved;
    return made;
  }();
  return *scene;
}

struct sSceneInUse {
  CObjectManager* saved = gObjectManager;
  sLightScene& scene = SceneMade();
  sSceneInUse() { gObjectManager = scene.manager.get(); }
  ~sSceneInUse() { gObjectManager = saved; }
};

void CollectForBox(benchmark::State& state) {
  sSceneInUse inUse;
  gInGameLighting = true;  // the picked lights go to the draw state, not the GL
  const Vector point(100, 0, 100, 1);
  const long before = BenchAllocations();
  for (auto _ : state) {
    CLightList list;
    list.CollectForBox(point, 0, 1, 0, 1);
    benchmark::DoNotOptimize(list.entries[0].strength);
  }
  state.counters["allocations"] = double(BenchAllocations() - before);
  gInGameLighting = false;
}

void PlainSortOfStrengths(benchmark::State& state) {
  sSceneInUse inUse;
  sLightScene& scene = inUse.scene;
  const Vector point(100, 0, 100, 1);
  float strengths[kLights];
  const long before = BenchAllocations();
  for (auto _ : state) {
    for (int i = 0; i < kLights; ++i) {
      const Vector& p = scene.lights[i]->position;
      const float dx = p.x - point.x, dz = p.z - point.z;
      strengths[i] = scene.lights[i]->GetRankStrength(dx * dx + dz * dz);
    }
    std::sort(strengths, strengths + kLights, std::greater<float>());
    benchmark::DoNotOptimize(strengths[0]);
  }
  state.counters["allocations"] = double(BenchAllocations() - before);
}

void DrawLightsApply(benchmark::State& state) {
  if (!test_support::EnsureBenchGLContext()) {
    state.SkipWithError("no GL context");
    return;
  }
  sSceneInUse inUse;
  sLightScene& scene = inUse.scene;
  sDrawLights draw;
  const long before = BenchAllocations();
  int turn = 0;
  for (auto _ : state) {
    // Half the lights change each time, so slots are both kept and refilled.
    draw.Clear();
    for (int i = 0; i < 8; ++i) draw.Add(scene.lights[(i + (i % 2) * turn) % kLights].get());
    draw.Apply();
    turn = (turn + 1) % kLights;
  }
  state.counters["allocations"] = double(BenchAllocations() - before);
}

BENCHMARK(CollectForBox);
BENCHMARK(PlainSortOfStrengths);
BENCHMARK(DrawLightsApply);

}  // namespace
