// A text element of the user interface: the wide text it shows. So far the text itself and the
// two operations the Unicode helper uses; layout, fonts and drawing come with the
// user-interface code.
#pragma once

#include <string>

#include "script/LuaElement.h"

class CLEUserInterfaceText : public CLuaElement {
 public:
  ~CLEUserInterfaceText() override = default;

  // A null or empty text leaves none.
  virtual void SetText(const char* text);
  virtual void AppendText(const char* text);
  // A wide text as it is, for the dialog lines the screen hands on; null appends nothing.
  virtual void AppendWideText(const char16_t* text);

  std::u16string Text;
};
