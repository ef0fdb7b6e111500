// An element's action queue per frame: ProcessUIActions over 100 running, non-blocking actions
// (colour, position, rotation and size, 25 of each, none near its end) against the same eased
// values computed and written into the same elements by a plain C++ loop. Both move the clock on
// by a millisecond a frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/GlobalTimer.h"
#include "ui/LEUIActionColor.h"
#include "ui/LEUIActionPosition.h"
#include "ui/LEUIActionRotation.h"
#include "ui/LEUIActionSize.h"
#include "ui/LEUserInterfaceElement.h"
#include "ui/LEUserInterfaceScreen.h"

namespace {

constexpr int kActions = 100;
constexpr float kDuration = 1.0e6f;  // seconds: the actions run through every frame measured

// A pause-aware element (the game clock) with its actions, and the clock moved a millisecond a
// frame.
struct sActionBed {
  CGameTime Clock;
  sUIHostHooks SavedHost;
  std::unique_ptr<CLEUserInterfaceElement> Element;
  CGameTime Step;

  sActionBed() {
    SavedHost = CLEUserInterfaceScreen::Host;
    CLEUserInterfaceScreen::Host.GameTime = &Clock;
    CLEUserInterfaceScreen::Host.UniversalTime = &Clock;
    Step = CGameTime(int64_t(std::llround(0.001 * CGlobalTimer::GetFrequency())));
    Element = std::make_unique<CLEUserInterfaceElement>(0, 0, 32, 32);
    Element->SetTag(nullptr);
  }
  ~sActionBed() {
    Element.reset();
    CLEUserInterfaceScreen::Host = SavedHost;
  }
};

// The actions are owned here, not by scripts: the queue never finishes them.
std::vector<std::unique_ptr<CLEUIAction>> MakeActions(CLEUserInterfaceElement& element) {
  std::vector<std::unique_ptr<CLEUIAction>> actions;
  for (int i = 0; i < kActions; ++i) {
    const int easing = i % 4;
    std::unique_ptr<CLEUIAction> action;
    switch (i % 4) {
      case 0:
        action = std::make_unique<CLEUIActionColor>(kDuration, Vector(1, 0, 0, 1), false, easing);
        break;
      case 1:
        action = std::make_unique<CLEUIActionPosition>(kDuration, CVector2(500, 300), false, easing);
        break;
      case 2:
        action = std::make_unique<CLEUIActionRotation>(kDuration, 720.0f, false, easing);
        break;
      default:
        action = std::make_unique<CLEUIActionSize>(kDuration, CVector2(256, 128), false, easing);
        break;
    }
    action->SetTag(nullptr);
    element.AddUIAction(action.get());
    actions.push_back(std::move(action));
  }
  return actions;
}

void ProcessUIActionsOf100(benchmark::State& state) {
  sActionBed bed;
  auto actions = MakeActions(*bed.Element);
  bed.Element->ProcessUIActions();  // started
  for (auto _ : state) {
    bed.Clock += bed.Step;
    bed.Element->ProcessUIActions();
    benchmark::DoNotOptimize(bed.Element->Rotation());
  }
  state.SetItemsProcessed(state.iterations() * kActions);
  for (auto& action : actions) bed.Element->RemoveUIAction(action.get());
}
BENCHMARK(ProcessUIActionsOf100);

// The baseline: the same hundred values, their start values and start time kept in a plain
// array, eased and written straight into the element.
void ActionValuesSetDirectly(benchmark::State& state) {
  sActionBed bed;
  CLEUserInterfaceElement& e = *bed.Element;
  struct sRecord {
    int kind, easing;
    Vector fromColor;
    CVector2 fromVector;
    float fromAngle;
  };
  std::vector<sRecord> records;
  for (int i = 0; i < kActions; ++i) {
    records.push_back({i % 4, i % 4, e.GetColor(), i % 4 == 1 ? e.GetPosition()
                                                              : CVector2(e.SizeX(), e.SizeY()),
                       e.Rotation()});
  }
  const CGameTime start = bed.Clock;
  const auto lerp = CLEUIAction::Lerp;
  for (auto _ : state) {
    bed.Clock += bed.Step;
    const float p =
        std::fmin(1.0f, std::fmax(0.0f, float(bed.Clock.TimeDifference(start)) / kDuration));
    for (const sRecord& r : records) {
      const float f = CLEUIAction::Ease(r.easing, 0, p);
      switch (r.kind) {
        case 0:
          e.SetColorV(Vector(lerp(r.fromColor.x, 1, f), lerp(r.fromColor.y, 0, f),
                             lerp(r.fromColor.z, 0, f), lerp(r.fromColor.w, 1, f)));
          break;
        case 1:
          e.SetPositionV(CVector2(lerp(r.fromVector.x, 500, f), lerp(r.fromVector.y, 300, f)));
          break;
        case 2:
          e.SetRotation(std::fmod(lerp(r.fromAngle, 720, f), 360.0f));
          break;
        default:
          e.SetSizeV(CVector2(lerp(r.fromVector.x, 256, f), lerp(r.fromVector.y, 128, f)));
          break;
      }
    }
    benchmark::DoNotOptimize(e.Rotation());
  }
  state.SetItemsProcessed(state.iterations() * kActions);
}
BENCHMARK(ActionValuesSetDirectly);

}  // namespace
