// The character frame of 200 characters that stand at rest against the same 200 walking back
// and forth with a movement step each frame, in the same run: what the movement step adds to a
// frame, and that characters at rest skip it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "CurrentWorldRestore.h"
#include "BenchCharacters.h"
#include "characters/BaseCharacterObject.h"
#include "characters/BaseCharacterTemplate.h"
#include "characters/MovementModes.h"
#include "mesh/MeshModel.h"
#include "navigation/FreeSpaceMap.h"
#include "support/FsmTestMaps.h"
#include "world/manager/ObjectManager.h"
#include "world/scene/Scene.h"

namespace {

constexpr int kCharacters = 200;

using bench_support::CBenchCharacter;
using bench_support::CBenchCharacterTemplate;

// Twenty rows of ten characters 15 units apart on flat ground. Made once for the program's life.
struct sWalkWorld {
  sWalkWorld() {
    CObjectManager* saved = gObjectManager;
    gObjectManager = &manager;
    manager.Init();
    manager.FreeSpaceMap = &world.Map;
    test_support::BuildFsmTestMap(world.Map, {{780, 1023, 780, 840, 1023, 840}});
    for (int i = 0; i < kCharacters; ++i) {
      auto* c = new CBenchCharacter;
      std::snprintf(c->Name, sizeof c->Name, "walker-%d", i);
      manager.GetScene()->AddChild(c);
      c->BindTemplate(&characterTemplate);
      c->GroundSnap = true;
      c->MoveToPosition(Vector(3910 + 15.0f * float(i % 10), 0.01f, 3910 + 14.0f * float(i / 10), 1),
                        0, nullptr, 1);
      c->OnGround = true;
      characters.push_back(c);
    }
    gObjectManager = saved;
  }
  CObjectManager manager;
  test_support::CFsmTestWorld world;
  CBenchCharacterTemplate characterTemplate;
  std::vector<CBenchCharacter*> characters;
};

sWalkWorld& World() {
  static sWalkWorld* world = MakeKeptWorld<sWalkWorld>();
  return *world;
}

float gFrame = 0.05f;

void RunFrames(benchmark::State& state, bool walking) {
  sWalkWorld& w = World();
  CObjectManager* saved = gObjectManager;
  gObjectManager = &w.manager;
  CObjectManager::FrameElapsed = &gFrame;
  int frame = 0;
  for (auto _ : state) {
    const CGameTime now(int64_t(frame) * 50000000);
    const CVector3 wish((frame / 8) % 2 ? -1.0f : 1.0f, 0, 0);
    for (CBenchCharacter* c : w.characters) {
      c->ResetFrameFlags();
      if (walking) {
        c->MoveAndRotateCharacter(wish, 20, MOVE_FORWARD, 0);
      } else {
        c->AtRest = true;
      }
      c->UpdateFrame(now);
    }
    ++frame;
  }
  state.SetItemsProcessed(state.iterations() * kCharacters);
  CObjectManager::FrameElapsed = nullptr;
  gObjectManager = saved;
}

void BM_CharacterFramesAtRest(benchmark::State& state) { RunFrames(state, false); }
BENCHMARK(BM_CharacterFramesAtRest);

void BM_CharacterFramesWalking(benchmark::State& state) { RunFrames(state, true); }
BENCHMARK(BM_CharacterFramesWalking);

}  // namespace
