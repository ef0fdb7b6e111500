// Cost of the frame's four walks over the Attacks and Effects lists: 500 waiting attacks of 4
// elements each (the attacks' state step, the effects' hook, the elements' step, the running
// effects' step), against the same 2,000 elements stepped straight from a plain vector. And the
// culling's world bounds of 10,000 elements of mixed anchor kinds, against the box expansion
// alone on fixed matrices. And an effect string of 128 items started, against a plain split of
// the same string at "#"; the start allocates only its elements. And a blade trail of a full ring
// and an arc of 31 points drawn into the frame's pools, against writing the same vertices into
// plain arrays.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "effects/EffectStrings.h"

#include "CurrentWorldRestore.h"
#include "QuietConsole.h"
#include "effects/CombatEffect.h"
#include "effects/ElectricityElement.h"
#include "effects/SwordLineElement.h"
#include "render/NRAEffects.h"
#include "render/RenderQueue.h"
#include "render/RenderShader.h"
#include "support/GLBenchContext.h"
#include "world/manager/TimedEventManager.h"
#include "world/manager/EffectElement.h"
#include "world/manager/EffectParameters.h"
#include "world/manager/ObjectManager.h"
#include "world/objects/MeshObject.h"

namespace {

const int kAttacks = 500;
const int kElementsPerAttack = 4;
const double kEndlessSeconds = 2147483648.0;

// An element of no kind: the base's life cycle only, endless.
class CPlainElement : public CEffectElement {};

CEffectElement* MakeElement(CCombatEffect* attack) {
  auto* element = new CPlainElement;
  element->SetTiming(4, 0, kEndlessSeconds);
  element->Attach(attack);
  return element;
}

// The game time of frame n at 60 frames a second.
CGameTime Frame(int n) {
  return CGameTime(int64_t(n + 1) * CGlobalTimer::GetFrequencyTicks() / 60);
}

void BM_FourWalksOverWaitingAttacks(benchmark::State& state) {
  sCurrentWorldRestore restore;
  CQuietConsole quiet;
  CObjectManager manager;
  manager.Init();
  for (int a = 0; a < kAttacks; ++a) {
    auto* attack = new CCombatEffect;
    attack->AttackState = CCombatEffect::ATTACK_WAITING;
    for (int e = 0; e < kElementsPerAttack; ++e) MakeElement(attack);
    manager.AddObjectToAttacksList(attack);
  }
  int frame = 0;
  for (auto _ : state) manager.UpdateAttacksAndEffects(Frame(frame++));
  benchmark::DoNotOptimize(manager.Attacks.first->Elements.front()->lastUpdate);
  state.SetItemsProcessed(state.iterations() * kAttacks * kElementsPerAttack);
}
BENCHMARK(BM_FourWalksOverWaitingAttacks);

// The floor: the elements' state step alone, from one vector, with no lists and no records.
void BM_PlainVectorOfTheSameElements(benchmark::State& state) {
  CCombatEffect owner;
  for (int e = 0; e < kAttacks * kElementsPerAttack; ++e) MakeElement(&owner);
  std::vector<CEffectElement*> elements = owner.Elements;
  int frame = 0;
  for (auto _ : state) {
    const CGameTime now = Frame(frame++);
    for (CEffectElement* element : elements) element->UpdateState(&owner, now);
  }
  benchmark::DoNotOptimize(elements.front()->lastUpdate);
  state.SetItemsProcessed(state.iterations() * kAttacks * kElementsPerAttack);
}
BENCHMARK(BM_PlainVectorOfTheSameElements);

const int kBoundedElements = 10000;

class CBenchMesh : public CMeshObject {
 public:
  void Draw(int) override {}
  void GetMyBoundingBox(CBoundingBox& box) const override {
    box.Set(CVector3(-1, 0, -1), CVector3(1, 4, 1));
  }
};

Matrix Placed(float x, float y, float z) {
  Matrix m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  m[3] = Vector(x, y, z, 1);
  return m;
}

// The anchors an effect's elements are placed by most: the default (the source), boxes, objects,
// the target point, the hit on the target and the frozen placement.
const char* const kAnchorParameters[] = {"",           "useBBCenter 1", "useTBBYMin 1",
                                         "useObjPos 1", "useTObjPos 1",  "useTargetP 1",
                                         "useHit 1",    "useHitM 1",     "stayStill 1"};

void BM_WorldBoundsOfMixedAnchors(benchmark::State& state) {
  CQuietConsole quiet;
  CBenchMesh source, target;
  source.renderMatrix = Placed(10, 0, 0);
  target.renderMatrix = Placed(30, 0, 5);
  CCombatEffect effect;
  effect.SetSource(&source);
  effect.SetTarget(&target);
  effect.TargetPoint = CVector3(30, 2, 5);
  effect.PreciseHit.valid = 1;
  effect.PreciseHit.object.Set(&target);
  effect.PreciseHit.point = CVector3(0, 2, 1);
  effect.PreciseHit.matrix = Placed(0, 2, 1);
  const int kinds = int(sizeof kAnchorParameters / sizeof kAnchorParameters[0]);
  for (int e = 0; e < kBoundedElements; ++e) {
    auto* element = new CPlainElement;
    element->Attach(&effect);
    CEffectParameterText text(kAnchorParameters[e % kinds]);
    while (text.Next()) element->ParseBaseParameter(text);
  }
  CBoundingBox bounds;
  for (auto _ : state) {
    for (CEffectElement* element : effect.Elements) element->GetWorldBounds(bounds);
    benchmark::DoNotOptimize(bounds);
  }
  state.SetItemsProcessed(state.iterations() * kBoundedElements);
  while (!effect.Elements.empty()) effect.Elements.front()->Remove(&effect);
  effect.Source.Clear();
  effect.Target.Clear();
  effect.PreciseHit.object.Clear();
}
BENCHMARK(BM_WorldBoundsOfMixedAnchors);

// The floor: the same number of boxes expanded through fixed matrices, no anchors.
void BM_ExpandOnFixedMatrices(benchmark::State& state) {
  std::vector<Matrix> matrices;
  for (int e = 0; e < kBoundedElements; ++e) matrices.push_back(Placed(float(e % 97), 0, 1));
  const CBoundingBox cube(CVector3(-50, -50, -50), CVector3(50, 50, 50));
  CBoundingBox bounds;
  for (auto _ : state) {
    for (const Matrix& matrix : matrices) {
      bounds.Reset();
      bounds.Expand(cube, matrix);
      benchmark::DoNotOptimize(bounds);
    }
  }
  state.SetItemsProcessed(state.iterations() * kBoundedElements);
}
BENCHMARK(BM_ExpandOnFixedMatrices);


// 128 items of a kind with no work of its own, each with a few parameters.
std::string HundredTwentyEightItems() {
  std::string text;
  for (int i = 0; i < 128; ++i) text += "#(flare)life=1 color=1,1,1";
  return text;
}

void BM_StartEffectsOf128Items(benchmark::State& state) {
  CQuietConsole quiet;
  const std::string text = HundredTwentyEightItems();
  CCombatEffect effect;
  long extra = 0;
  for (auto _ : state) {
    effect.Elements.reserve(128);
    const long before = BenchAllocations();
    StartEffects(&effect, 4, text.c_str(), 0, 0, 0, nullptr, sEffectSelector());
    extra += BenchAllocations() - before - long(effect.Elements.size());
    state.PauseTiming();
    while (!effect.Elements.empty()) effect.Elements.back()->Remove(&effect);
    state.ResumeTiming();
  }
  state.counters["allocations beyond the elements"] = double(extra);
  state.SetItemsProcessed(state.iterations() * 128);
}
BENCHMARK(BM_StartEffectsOf128Items)->Repetitions(1);

// The floor: the same string cut at "#" into strings, nothing started.
void BM_PlainSplitAtHash(benchmark::State& state) {
  const std::string text = HundredTwentyEightItems();
  std::vector<std::string> items;
  for (auto _ : state) {
    items.clear();
    size_t start = 0;
    for (size_t hash = text.find('#'); hash != std::string::npos; hash = text.find('#', start)) {
      if (hash > start) items.emplace_back(text, start, hash - start);
      start = hash + 1;
    }
    if (start < text.size()) items.emplace_back(text, start);
    benchmark::DoNotOptimize(items.data());
  }
  state.SetItemsProcessed(state.iterations() * 128);
}
BENCHMARK(BM_PlainSplitAtHash)->Repetitions(1);

// ---- the trail and the arc through the pools ----

// Empties the queue without drawing.
void DropQueue() {
  const int32_t filter = gRenderDrawFilter;
  gRenderDrawFilter |= DRAW_FILTER_QUEUE;
  gRenderQueue.Flush(0);
  gRenderDrawFilter = filter;
}

// A trail whose ring is full (199 samples, none old enough to fade), then no longer sampling,
// and an arc of 31 points, both drawn once a frame.
void BM_TrailAndArcIntoThePools(benchmark::State& state) {
  if (!test_support::EnsureBenchGLContext()) {
    state.SkipWithError("no GL context");
    return;
  }
  gNRAEffects.Allocate(4000, 16);
  CCombatEffect effect;
  auto* trail = new CSwordLineElement;
  trail->SetTiming(4, 0, 1000);
  trail->Init(&effect, "life 500", nullptr);
  trail->UpdateState(&effect, CGameTime(0));
  for (int i = 1; i <= 250; ++i) {
    trail->SetManualPoints(Vector(float(i), 0, 0, 1), Vector(float(i), 1, 0, 1));
    gTimedEventManager.SetFrameTime(Frame(i));
    trail->Draw();
    DropQueue();
    gNRAEffects.ResetFrame();
  }
  trail->active = 0;
  auto* arc = new CElectricityElement;
  arc->SetTiming(4, 0, 1000);
  arc->Init(&effect, "points 31", Vector(0, 0, 0, 1), Vector(0, 0, 0, 1), 3.0f, nullptr);
  for (auto _ : state) {
    trail->Draw();
    arc->Draw();
    DropQueue();
    gNRAEffects.ResetFrame();
  }
  state.counters["trail samples"] = trail->SampleCount();
  state.counters["arc segments"] = arc->pointCount;
  while (!effect.Elements.empty()) effect.Elements.back()->Remove(&effect);
  gNRAEffects.Free();
  gTimedEventManager.SetFrameTime(CGameTime(0));
}
BENCHMARK(BM_TrailAndArcIntoThePools)->Repetitions(1);

// The floor: the trail's 398 strip vertices and the arc's 124 quad corners written to plain
// arrays of positions, texture coordinates and colours.
void BM_SameVerticesIntoPlainArrays(benchmark::State& state) {
  constexpr int kVertices = 199 * 2 + 31 * 4;
  std::vector<float> positions(kVertices * 4), coords(kVertices * 2);
  std::vector<uint32_t> colors(kVertices);
  for (auto _ : state) {
    for (int n = 0; n < kVertices; ++n) {
      positions[size_t(n) * 4] = float(n >> 1);
      positions[size_t(n) * 4 + 1] = float(n & 1);
      positions[size_t(n) * 4 + 2] = 0;
      positions[size_t(n) * 4 + 3] = 1;
      coords[size_t(n) * 2] = 0;
      coords[size_t(n) * 2 + 1] = float(n & 1);
      colors[size_t(n)] = 0x80FFD0B0u;
    }
    benchmark::DoNotOptimize(positions.data());
    benchmark::DoNotOptimize(colors.data());
  }
}
BENCHMARK(BM_SameVerticesIntoPlainArrays)->Repetitions(1);

}  // namespace
