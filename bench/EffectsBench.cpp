// Cost of the frame's four walks over the Attacks and Effects lists: 500 waiting attacks of 4
// elements each (the attacks' state step, the effects' hook, the elements' step, the running
// effects' step), against the same 2,000 elements stepped straight from a plain vector.
#include <benchmark/benchmark.h>

#include <vector>

#include "CurrentWorldRestore.h"
#include "QuietConsole.h"
#include "effects/CombatEffect.h"
#include "world/manager/EffectElement.h"
#include "world/manager/ObjectManager.h"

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

}  // namespace
