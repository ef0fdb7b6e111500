// Shows or hides the element as it starts; the rest of its time changes nothing.
#pragma once

#include "ui/LEUIAction.h"

class CLEUIActionShowHide : public CLEUIAction {
 public:
  CLEUIActionShowHide(float duration, bool show, bool blocking = true,
                      int easing = UI_ACTION_LINEAR, bool repeat = false, float linearBlend = 0);

  uint8_t Show = 1;

 protected:
  void TakeStartValue(CLEUserInterfaceElement& element) override;
};
