// One step of every character of a crowd of 200, each with its two perception spheres (10 and 30
// units) listening to the player as the game start makes them: ResolveEncounters, which asks the
// moveable boxes and meets the others through the terrain grid's character lists, against a
// plain all-pairs test of the same two radii at the same old and new places in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "CurrentWorldRestore.h"
#include "AllocationCounter.h"
#include "characters/BaseCharacterObject.h"
#include "terrain/Terrain.h"
#include "characters/BaseCharacterTemplate.h"
#include "world/manager/ObjectManager.h"
#include "world/scene/Scene.h"
#include "world/objects/TestBoxObject.h"

namespace {

constexpr int kCharacters = 200;
constexpr int kRow = 20;
constexpr float kSpacing = 25;
constexpr float kCorner = 3000;
constexpr float kRadii[2] = {10, 30};

class CCrowdCharacter : public CBaseCharacterObject {
 public:
  void Draw(int) override {}
};

// The crowd on a square of 20 by 10 places 25 units apart, over some eight terrain blocks, each
// member one unit along x from where it stood. Made once and kept for the program's life.
struct sCrowd {
  sCrowd() {
    CObjectManager* saved = gObjectManager;
    gObjectManager = &manager;
    manager.Init();
    crowdTemplate.Action_range_0 = kRadii[0];
    crowdTemplate.Action_range_1 = kRadii[1];
    for (int i = 0; i < kCharacters; ++i) {
      auto* c = new CCrowdCharacter;
      std::snprintf(c->Name, sizeof c->Name, "member-%d", i);
      c->Template = &crowdTemplate;
      manager.GetScene()->AddChild(c);
      const Vector at(kCorner + kSpacing * float(i % kRow), 0, kCorner + kSpacing * float(i / kRow),
                      1);
      c->SetPosition(at);
      c->PreviousPosition = CVector3(at.x - 1, at.y, at.z);
      manager.AddObjectToCharactersList(c);
      manager.Terrain->GetBlockSlotAt(at)->AddCharacter(c);
      for (int s = 0; s < CBaseCharacterObject::kActionSpheres; ++s) {
        auto* sphere = new CTestSphereObject;
        c->AddChild(sphere);
        sphere->Setup(s ? "OnEnterAS1" : "OnEnterAS0", s ? "OnExitAS1" : "OnExitAS0", true,
                      Vector(kRadii[s], 0, 0, 0), c);
        sphere->Check_for_player_only = 1;
        manager.AddObjectToMoveableTestBoxesList(sphere);
        c->ActionSpheres[s] = sphere;
      }
      crowd.push_back(c);
    }
    crowd[kCharacters / 2 + kRow / 2]->SetPlayerCharacter(true);
    gObjectManager = saved;
  }

  CObjectManager manager;
  CBaseCharacterTemplate crowdTemplate{-1, "Crowd", nullptr};
  std::vector<CCrowdCharacter*> crowd;
};

sCrowd& Crowd() {
  static sCrowd* crowd = MakeKeptWorld<sCrowd>();
  return *crowd;
}

void EncountersOfACrowd(benchmark::State& state) {
  sCrowd& crowd = Crowd();
  CObjectManager* saved = gObjectManager;
  gObjectManager = &crowd.manager;
  for (CCrowdCharacter* c : crowd.crowd) c->ResolveEncounters(0);  // warm the scratch lists
  const long before = BenchAllocations();
  for (auto _ : state)
    for (CCrowdCharacter* c : crowd.crowd) c->ResolveEncounters(0);
  state.counters["allocations"] = double(BenchAllocations() - before);
  state.SetItemsProcessed(state.iterations() * kCharacters);
  gObjectManager = saved;
}
BENCHMARK(EncountersOfACrowd)->Unit(benchmark::kMicrosecond);

// Every member against every other, both radii, inside before and after the step.
void PlainAllPairsSpheres(benchmark::State& state) {
  sCrowd& crowd = Crowd();
  std::vector<CVector3> now, before;
  for (CCrowdCharacter* c : crowd.crowd) {
    now.push_back(CVector3(c->Position));
    before.push_back(c->PreviousPosition);
  }
  for (auto _ : state) {
    int crossings = 0;
    for (int i = 0; i < kCharacters; ++i) {
      for (int j = 0; j < kCharacters; ++j) {
        if (i == j) continue;
        const float was = (now[j] - before[i]).length2();
        const float is = (now[j] - now[i]).length2();
        for (float r : kRadii) crossings += (was < r * r) != (is < r * r);
      }
    }
    benchmark::DoNotOptimize(crossings);
  }
  state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(PlainAllPairsSpheres)->Unit(benchmark::kMicrosecond);

}  // namespace
