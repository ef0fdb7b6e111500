/*
 * Runs a progress bar's value from its current one to the target, both hooks testing the element's
 * type for themselves.
 */
#include "ui/LEUIActionProgress.h"

#include "ui/LEUserInterfaceElement.h"
#include "ui/LEUserInterfaceProgressBar.h"

CLEUIActionProgress::CLEUIActionProgress(float duration, float target, bool blocking, int easing,
                                         bool repeat, float linearBlend)
    : CLEUIAction(duration, blocking, easing, repeat, linearBlend), Target(target) {
  SetTag("CLEUIActionProgress");
}

void CLEUIActionProgress::TakeStartValue(CLEUserInterfaceElement& element) {
  // On an element that is not a progress bar the cast gives null and From keeps its old value,
  // which Apply then never uses.
  if (auto* bar = dynamic_cast<CLEUserInterfaceProgressBar*>(&element)) From = bar->CurrentValue();
}

void CLEUIActionProgress::Apply(CLEUserInterfaceElement& element, float factor) {
  if (auto* bar = dynamic_cast<CLEUserInterfaceProgressBar*>(&element)) {
    bar->SetCurrentValue(Lerp(From, Target, factor));
  }
}
