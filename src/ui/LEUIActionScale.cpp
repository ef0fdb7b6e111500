/*
 * Blends a picture's scale from its value at the start to the target, through a type test in both
 * hooks.
 */
#include "ui/LEUIActionScale.h"

#include "ui/LEUserInterfaceElement.h"
#include "ui/LEUserInterfacePicture.h"

CLEUIActionScale::CLEUIActionScale(float duration, float target, bool blocking, int easing,
                                   bool repeat, float linearBlend)
    : CLEUIAction(duration, blocking, easing, repeat, linearBlend), Target(target) {
  SetTag("CLEUIActionScale");
}

void CLEUIActionScale::TakeStartValue(CLEUserInterfaceElement& element) {
  // For an element that is not a picture From stays as it was, and Apply skips it by the same
  // test.
  if (auto* picture = dynamic_cast<CLEUserInterfacePicture*>(&element)) From = picture->GetScale();
}

void CLEUIActionScale::Apply(CLEUserInterfaceElement& element, float factor) {
  if (auto* picture = dynamic_cast<CLEUserInterfacePicture*>(&element)) {
    picture->SetScale(Lerp(From, Target, factor));
  }
}
