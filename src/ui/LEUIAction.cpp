#include "ui/LEUIAction.h"

#include <cmath>

#include "ui/LEUserInterfaceElement.h"
#include "ui/LEUserInterfaceScreen.h"

namespace {

// A clock before the application has handed its clocks down.
const CGameTime kNoTime;

uint8_t Flag(bool on) { return on ? 1 : 0; }

}  // namespace

CLEUIAction::CLEUIAction(float duration, bool blocking, int easing, bool repeat, float linearBlend)
    : Blocking(Flag(blocking)),
      Duration(duration),
      Easing(easing),
      LinearBlend(linearBlend),
      repeat(Flag(repeat)) {
  SetTag("CLEUIAction");
}

CLEUIAction::~CLEUIAction() {
  // A listed action's parent is alive: an element unlinks its actions as it goes.
  if (Listed) Parent->RemoveUIAction(this);
}

void CLEUIAction::SetParent(CLEUserInterfaceElement* element) {
  if (Listed && Parent != element) Parent->RemoveUIAction(this);
  Parent = element;
  ParentStamp = element ? element->GetLifeStamp() : 0;
}

CLEUserInterfaceElement* CLEUIAction::GetParent() const {
  // A listed action's parent is alive: an element unlinks its actions as it goes.
  if (Listed) return Parent;
  return Parent && IsAlive(Parent, ParentStamp) ? Parent : nullptr;
}

void CLEUIAction::EnableHandlers(bool start, bool execute, bool finish) {
  StartEvent = Flag(start);
  ExecuteEvent = Flag(execute);
  FinishEvent = Flag(finish);
}

const CGameTime& CLEUIAction::Clock() const {
  if (const CLEUserInterfaceElement* parent = GetParent()) return parent->GetTimeSource();
  const CGameTime* frame = CLEUserInterfaceScreen::Host.GameTime;
  return frame ? *frame : kNoTime;
}

float CLEUIAction::Ease(int easing, float linearBlend, float p) {
  constexpr float kPi = 3.1415927f;
  const float L = linearBlend;
  switch (easing) {
    case UI_ACTION_HALF_SINE:
      return std::sin(p * kPi / 2) * (1 - L) + L * p;
    case UI_ACTION_INV_HALF_SINE:
      return (1 - std::sin((1 - p) * kPi / 2)) * (1 - L) + L * p;
    case UI_ACTION_SINE:
      return (std::sin((p - 0.5f) * kPi) + 1) * ((1 - L) * 0.5f) + L * p;
    default:
      return p;
  }
}

void CLEUIAction::Start() {
  Running = 1;
  StartTime = Clock();
  if (StartEvent) {
    const uint64_t stamp = GetLifeStamp();
    RaiseEvent("OnStart");
    if (!IsAlive(this, stamp)) return;
  }
  if (CLEUserInterfaceElement* parent = GetParent()) TakeStartValue(*parent);
}

bool CLEUIAction::Update() {
  if (!Running) return true;
  float p = 1;
  bool finished = true;
  if (Duration > 0) {
    // A clock set back (a load, a switch of the parent's clock) holds the action at its start.
    p = std::fmax(0.0f, float(Clock().TimeDifference(StartTime)) / Duration);
    if (p < 1) {
      finished = false;
    } else {
      p = 1;
    }
  }
  Factor = Ease(Easing, LinearBlend, p);
  const uint64_t stamp = GetLifeStamp();
  Execute();
  if (finished && IsAlive(this, stamp)) Finish();
  return finished;
}

void CLEUIAction::Execute() {
  if (ExecuteEvent) {
    const uint64_t stamp = GetLifeStamp();
    RaiseEvent("OnExecute");
    if (!IsAlive(this, stamp)) return;
  }
  if (CLEUserInterfaceElement* parent = GetParent()) Apply(*parent, Factor);
}

void CLEUIAction::Finish() {
  Running = 0;
  if (FinishEvent) RaiseEvent("OnFinish");
}
