// The automatic selection over 200 characters and 500 usable objects around the player, against
// a plain loop of the same distance tests over the same objects in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "CurrentWorldRestore.h"
#include "AllocationCounter.h"
#include "properties/GlobalFeel.h"
#include "render/control/GameControl.h"
#include "world/manager/ObjectManager.h"
#include "world/scene/Scene.h"
#include "world/TargetingSupport.h"

namespace {

constexpr int kCharacters = 200;
constexpr int kUsable = 500;
constexpr float kCentre = 5000;

// The player in the middle of a square of characters and usable objects 8 units apart, a few
// dozen of them within the pickup distances. Made once and kept for the program's life.
struct sSelectionWorld {
  sSelectionWorld() {
    CObjectManager* saved = gObjectManager;
    gObjectManager = &manager;
    manager.Init();
    manager.FreeSpaceMap = &map;
    player = Add<test_support::CStandInCharacter>("Player", 0);
    player->SetPosition(Vector(kCentre + 3, 0, kCentre + 3));
    manager.AddObjectToCharactersList(player);
    manager.AddObjectToPlayerCharactersList(player);
    for (int i = 0; i < kCharacters; ++i) {
      auto* c = Add<test_support::CStandInCharacter>("Character", i + 1);
      manager.AddObjectToCharactersList(c);
      characters.push_back(c);
    }
    for (int i = 0; i < kUsable; ++i) {
      auto* o = Add<test_support::CStandInMesh>("Usable", kCharacters + 1 + i);
      manager.AddObjectToUsableList(o);
      usable.push_back(o);
    }
    gObjectManager = saved;
  }
  // The n-th place of a square grid around the centre, 27 places a row.
  template <class T>
  T* Add(const char* name, int n) {
    auto* o = new T;
    std::snprintf(o->Name, sizeof o->Name, "%s-%d", name, n);
    manager.GetScene()->AddChild(o);
    const int side = 27;
    const float x = kCentre + 8.0f * float(n % side - side / 2);
    const float z = kCentre + 8.0f * float(n / side - side / 2);
    o->SetPosition(Vector(x, 0, z));
    return o;
  }

  CObjectManager manager;
  test_support::CScriptedMap map;
  test_support::CStandInCharacter* player = nullptr;
  std::vector<CBaseObject*> characters;
  std::vector<CBaseObject*> usable;
};

sSelectionWorld& World() {
  static sSelectionWorld* world = MakeKeptWorld<sSelectionWorld>();
  return *world;
}

void AutoSelection(benchmark::State& state) {
  sSelectionWorld& world = World();
  CObjectManager* saved = gObjectManager;
  gObjectManager = &world.manager;
  const CGameTime now(0);
  world.manager.UpdateAutoSelection(now);  // warm
  const long before = BenchAllocations();
  for (auto _ : state) {
    world.manager.SelectedObject = world.manager.SelectedItem = nullptr;
    world.manager.UpdateAutoSelection(now);
    benchmark::DoNotOptimize(world.manager.SelectedItem);
  }
  state.counters["allocations"] = double(BenchAllocations() - before);
  state.counters["selected"] = world.manager.SelectedItem ? 1 : 0;
  state.SetItemsProcessed(state.iterations() * (kCharacters + kUsable));
  gObjectManager = saved;
}
BENCHMARK(AutoSelection)->Unit(benchmark::kMicrosecond);

// The distance tests alone: the nearest character by cells, the nearest usable object by boxes.
void PlainDistanceLoop(benchmark::State& state) {
  sSelectionWorld& world = World();
  const float range = CurrentGlobalFeel().Min_pickup_distance;
  for (auto _ : state) {
    CBaseObject* nearestCharacter = nullptr;
    CBaseObject* nearestUsable = nullptr;
    float bestCharacter = range, bestUsable = range;
    for (CBaseObject* c : world.characters) {
      const float d = CObjectManager::CellDistance(world.player, c);
      if (d < bestCharacter) bestCharacter = d, nearestCharacter = c;
    }
    for (CBaseObject* o : world.usable) {
      const float d = CObjectManager::BoxDistance(world.player, o);
      if (d < bestUsable) bestUsable = d, nearestUsable = o;
    }
    benchmark::DoNotOptimize(nearestCharacter);
    benchmark::DoNotOptimize(nearestUsable);
  }
  state.SetItemsProcessed(state.iterations() * (kCharacters + kUsable));
}
BENCHMARK(PlainDistanceLoop)->Unit(benchmark::kMicrosecond);

}  // namespace
