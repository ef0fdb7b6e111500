/*
 * Does its work in the start hook and inherits the empty Apply, so the duration merely delays the
 * finish, and a restart applies it again.
 */
#include "ui/LEUIActionShowHide.h"

#include "ui/LEUserInterfaceElement.h"

CLEUIActionShowHide::CLEUIActionShowHide(float duration, bool show, bool blocking, int easing,
                                         bool repeat, float linearBlend)
    : CLEUIAction(duration, blocking, easing, repeat, linearBlend), Show(show ? 1 : 0) {
  SetTag("CLEUIActionShowHide");
}

void CLEUIActionShowHide::TakeStartValue(CLEUserInterfaceElement& element) {
  if (Show) {
    element.Show();
  } else {
    element.Hide();
  }
}
