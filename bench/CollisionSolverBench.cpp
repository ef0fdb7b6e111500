// A frame of 100 non-player characters each taking one general-solver step over a field of
// ground and low walls, against the bare cell-line queries of the same moves in the same run:
// what the solver adds to the map's query (the standing-cell search, the bookkeeping of the move).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "CurrentWorldRestore.h"
#include "BenchCharacters.h"
#include "characters/BaseCharacterObject.h"
#include "mesh/MeshModel.h"
#include "navigation/FreeSpaceMap.h"
#include "support/FsmTestMaps.h"
#include "characters/BaseCharacterTemplate.h"
#include "world/manager/ObjectManager.h"
#include "world/scene/Scene.h"

namespace {

constexpr int kCharacters = 100;

using bench_support::CBenchCharacter;
using bench_support::CBenchCharacterTemplate;

// Ten rows of ten characters 20 units apart on flat ground, a wall of two cells between every
// second row; each walks 1.5 units a step, back and forth. Made once for the program's life.
struct sSolverWorld {
  sSolverWorld() {
    CObjectManager* saved = gObjectManager;
    gObjectManager = &manager;
    manager.Init();
    manager.FreeSpaceMap = &world.Map;
    std::vector<test_support::sFsmTestBlock> blocks = {{780, 1023, 780, 840, 1023, 840}};
    for (int row = 0; row < 10; row += 2)
      blocks.push_back({782, 1024, 783 + 4 * row, 838, 1025, 783 + 4 * row});
    test_support::BuildFsmTestMap(world.Map, blocks);
    for (int i = 0; i < kCharacters; ++i) {
      auto* c = new CBenchCharacter;
      std::snprintf(c->Name, sizeof c->Name, "walker-%d", i);
      manager.GetScene()->AddChild(c);
      c->BindTemplate(&characterTemplate);
      c->GroundSnap = true;
      c->MoveToPosition(Vector(3912.5f + 20.0f * float(i % 10), 0.01f, 3912.5f + 20.0f * float(i / 10), 1),
                        0, nullptr, 1);
      characters.push_back(c);
    }
    gObjectManager = saved;
  }
  CVector3 Move(int i, int frame) const {
    return CVector3((frame / 4) % 2 ? -1.5f : 1.5f, 0, i % 3 == 0 ? 1.5f : 0);
  }

  CObjectManager manager;
  test_support::CFsmTestWorld world;
  CBenchCharacterTemplate characterTemplate;
  std::vector<CBenchCharacter*> characters;
};

sSolverWorld& World() {
  static sSolverWorld* world = MakeKeptWorld<sSolverWorld>();
  return *world;
}

float gFrame = 0.05f;

void BM_GeneralSolverFrame(benchmark::State& state) {
  sSolverWorld& w = World();
  CObjectManager* saved = gObjectManager;
  gObjectManager = &w.manager;
  CObjectManager::FrameElapsed = &gFrame;
  int frame = 0, moved = 0;
  for (auto _ : state) {
    for (int i = 0; i < kCharacters; ++i) {
      CVector3 d = w.Move(i, frame), velocity;
      int result;
      moved += w.characters[size_t(i)]->GeneralCollisionSolver(d, result, velocity, false, false,
                                                              nullptr);
    }
    ++frame;
  }
  benchmark::DoNotOptimize(moved);
  state.SetItemsProcessed(state.iterations() * kCharacters);
  CObjectManager::FrameElapsed = nullptr;
  gObjectManager = saved;
}
BENCHMARK(BM_GeneralSolverFrame);

// The same moves as the map's cell-line query alone, from where the characters stand.
void BM_CellLineQueriesOfTheSameMoves(benchmark::State& state) {
  sSolverWorld& w = World();
  CObjectManager* saved = gObjectManager;
  gObjectManager = &w.manager;
  int frame = 0, free = 0;
  for (auto _ : state) {
    for (int i = 0; i < kCharacters; ++i) {
      CBenchCharacter* c = w.characters[size_t(i)];
      const CVector3 from(c->Position), to = from + w.Move(i, frame);
      Vector reached;
      free += w.world.Map.IntersectCharacterTileBox(
                  c, Vector(from.x, from.y, from.z, 1), Vector(to.x, to.y, to.z, 1), &reached,
                  nullptr, INTERSECT_USE_WATERLEVEL, c, nullptr) == CI_NONE;
    }
    ++frame;
  }
  benchmark::DoNotOptimize(free);
  state.SetItemsProcessed(state.iterations() * kCharacters);
  gObjectManager = saved;
}
BENCHMARK(BM_CellLineQueriesOfTheSameMoves);

}  // namespace
