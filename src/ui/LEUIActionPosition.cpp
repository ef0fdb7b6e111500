/*
 * Slides the element in a straight line from where it stands at the start to the target. Reading
 * the place at the start, not at construction, lets queued moves follow on from one another.
 */
#include "ui/LEUIActionPosition.h"

#include "ui/LEUserInterfaceElement.h"

CLEUIActionPosition::CLEUIActionPosition(float duration, const CVector2& target, bool blocking,
                                         int easing, bool repeat, float linearBlend)
    : CLEUIAction(duration, blocking, easing, repeat, linearBlend), Target(target) {
  SetTag("CLEUIActionPosition");
}

CLEUIActionPosition::CLEUIActionPosition(float duration, float x, float y, bool blocking,
                                         int easing, bool repeat, float linearBlend)
    : CLEUIActionPosition(duration, CVector2(x, y), blocking, easing, repeat, linearBlend) {}

void CLEUIActionPosition::TakeStartValue(CLEUserInterfaceElement& element) {
  From = element.GetPosition();
}

void CLEUIActionPosition::Apply(CLEUserInterfaceElement& element, float factor) {
  // Both axes share one factor: from (0, 100) to (200, 0), factor 0.25 gives (50, 75).
  element.SetPositionV(CVector2(Lerp(From.x, Target.x, factor), Lerp(From.y, Target.y, factor)));
}
