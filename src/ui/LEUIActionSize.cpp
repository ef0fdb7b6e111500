/*
 * Resizes the element from its size at the start to the target, both dimensions sharing one eased
 * factor.
 */
#include "ui/LEUIActionSize.h"

#include "ui/LEUserInterfaceElement.h"

CLEUIActionSize::CLEUIActionSize(float duration, const CVector2& target, bool blocking, int easing,
                                 bool repeat, float linearBlend)
    : CLEUIAction(duration, blocking, easing, repeat, linearBlend), Target(target) {
  SetTag("CLEUIActionSize");
}

CLEUIActionSize::CLEUIActionSize(float duration, float width, float height, bool blocking,
                                 int easing, bool repeat, float linearBlend)
    : CLEUIActionSize(duration, CVector2(width, height), blocking, easing, repeat, linearBlend) {}

void CLEUIActionSize::TakeStartValue(CLEUserInterfaceElement& element) {
  From.Set(element.SizeX(), element.SizeY());
}

// Blends from the stored start size, not the element's present one, so rounding in the element
// does not build up from update to update.
void CLEUIActionSize::Apply(CLEUserInterfaceElement& element, float factor) {
  element.SetSizeV(CVector2(Lerp(From.x, Target.x, factor), Lerp(From.y, Target.y, factor)));
}
