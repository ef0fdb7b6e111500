// Resizes the element to a target size (whole units, as the element rounds).
#pragma once

#include "ui/LEUIAction.h"
#include "world/math/MathTypes.h"

// Holds the two ends of a resize; the base class supplies the timing and the eased factor. From is
// a placeholder until the action starts and reads the element's width and height into it.
class CLEUIActionSize : public CLEUIAction {
 public:
  CLEUIActionSize(float duration, const CVector2& target, bool blocking = true,
                  int easing = UI_ACTION_LINEAR, bool repeat = false, float linearBlend = 0);
  CLEUIActionSize(float duration, float width, float height, bool blocking = true,
                  int easing = UI_ACTION_LINEAR, bool repeat = false, float linearBlend = 0);

  CVector2 Target;
  CVector2 From{0, 0};

 protected:
  void TakeStartValue(CLEUserInterfaceElement& element) override;
  void Apply(CLEUserInterfaceElement& element, float factor) override;
};
