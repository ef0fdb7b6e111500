// Scales a picture (or progress bar) to a target scale; other elements have no scale
// and are left alone.
#pragma once

#include "ui/LEUIAction.h"

class CLEUIActionScale : public CLEUIAction {
 public:
  CLEUIActionScale(float duration, float target, bool blocking = true,
                   int easing = UI_ACTION_LINEAR, bool repeat = false, float linearBlend = 0);

  float Target;
  float From = 1;

 protected:
  void TakeStartValue(CLEUserInterfaceElement& element) override;
  void Apply(CLEUserInterfaceElement& element, float factor) override;
};
