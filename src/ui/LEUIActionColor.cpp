/*
 * Blends the element's colour from the one it has at the start to the target. The base class calls
 * TakeStartValue after "OnStart", then Apply with the eased factor on its updates.
 */
#include "ui/LEUIActionColor.h"

#include "ui/LEUserInterfaceElement.h"

CLEUIActionColor::CLEUIActionColor(float duration, const Vector& target, bool blocking, int easing,
                                   bool repeat, float linearBlend)
    : CLEUIAction(duration, blocking, easing, repeat, linearBlend), Target(target) {
  SetTag("CLEUIActionColor");
}

CLEUIActionColor::CLEUIActionColor(float duration, float r, float g, float b, float a,
                                   bool blocking, int easing, bool repeat, float linearBlend)
    : CLEUIActionColor(duration, Vector(r, g, b, a), blocking, easing, repeat, linearBlend) {}

void CLEUIActionColor::TakeStartValue(CLEUserInterfaceElement& element) {
  From = element.GetColor();
}

void CLEUIActionColor::Apply(CLEUserInterfaceElement& element, float factor) {
  // The fourth component blends like the others: going from 1 to 0, it is 0.75 at factor 0.25.
  element.SetColorV(Vector(Lerp(From.x, Target.x, factor), Lerp(From.y, Target.y, factor),
                           Lerp(From.z, Target.z, factor), Lerp(From.w, Target.w, factor)));
}
