// Fades the element's colour to a target colour.
#pragma once

#include "ui/LEUIAction.h"
#include "world/math/MathTypes.h"

// Holds the two ends of a colour blend; the base class supplies the timing and the factor. Target
// is fixed at construction, while From is a placeholder until the action starts and reads the
// element's colour.
class CLEUIActionColor : public CLEUIAction {
 public:
  CLEUIActionColor(float duration, const Vector& target, bool blocking = true,
                   int easing = UI_ACTION_LINEAR, bool repeat = false, float linearBlend = 0);
  CLEUIActionColor(float duration, float r, float g, float b, float a, bool blocking = true,
                   int easing = UI_ACTION_LINEAR, bool repeat = false, float linearBlend = 0);

  Vector Target;
  Vector From{0, 0, 0, 0};

 protected:
  void TakeStartValue(CLEUserInterfaceElement& element) override;
  void Apply(CLEUserInterfaceElement& element, float factor) override;
};
