// Moves the element's pivot to a target position.
#pragma once

#include "ui/LEUIAction.h"
#include "world/math/MathTypes.h"

// Holds the two ends of a move; the base class supplies the timing and the eased factor. From
// means nothing until the action has started, when it takes the element's position at that moment.
class CLEUIActionPosition : public CLEUIAction {
 public:
  CLEUIActionPosition(float duration, const CVector2& target, bool blocking = true,
                      int easing = UI_ACTION_LINEAR, bool repeat = false, float linearBlend = 0);
  CLEUIActionPosition(float duration, float x, float y, bool blocking = true,
                      int easing = UI_ACTION_LINEAR, bool repeat = false, float linearBlend = 0);

  CVector2 Target;
  CVector2 From{0, 0};

 protected:
  void TakeStartValue(CLEUserInterfaceElement& element) override;
  void Apply(CLEUserInterfaceElement& element, float factor) override;
};
