// Moves a progress bar's value to a target value; other elements have no value and are
// left alone.
#pragma once

#include "ui/LEUIAction.h"

class CLEUIActionProgress : public CLEUIAction {
 public:
  CLEUIActionProgress(float duration, float target, bool blocking = true,
                      int easing = UI_ACTION_LINEAR, bool repeat = false, float linearBlend = 0);

  float Target;
  float From = 0;

 protected:
  void TakeStartValue(CLEUserInterfaceElement& element) override;
  void Apply(CLEUserInterfaceElement& element, float factor) override;
};
