/*
 * Turns the element by blending plain angles, without looking for the shorter way round.
 */
#include "ui/LEUIActionRotation.h"

#include <cmath>

#include "ui/LEUserInterfaceElement.h"

CLEUIActionRotation::CLEUIActionRotation(float duration, float target, bool blocking, int easing,
                                         bool repeat, float linearBlend)
    : CLEUIAction(duration, blocking, easing, repeat, linearBlend), Target(target) {
  SetTag("CLEUIActionRotation");
}

void CLEUIActionRotation::TakeStartValue(CLEUserInterfaceElement& element) {
  From = element.Rotation();
}

void CLEUIActionRotation::Apply(CLEUserInterfaceElement& element, float factor) {
  // From 350 to 370 ends at 10, and a blend of -450 gives -90.
  element.SetRotation(std::fmod(Lerp(From, Target, factor), 360.0f));
}
