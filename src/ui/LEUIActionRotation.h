// Turns the element to a target angle in degrees; the angle set is reduced modulo 360
// with the sign of the value.
#pragma once

#include "ui/LEUIAction.h"

class CLEUIActionRotation : public CLEUIAction {
 public:
  CLEUIActionRotation(float duration, float target, bool blocking = true,
                      int easing = UI_ACTION_LINEAR, bool repeat = false, float linearBlend = 0);

  float Target;
  float From = 0;

 protected:
  void TakeStartValue(CLEUserInterfaceElement& element) override;
  void Apply(CLEUserInterfaceElement& element, float factor) override;
};
