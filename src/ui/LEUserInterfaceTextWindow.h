// Text broken into lines inside the element's width: words (split at blanks and tabs) fill a
// line while it stays within the width, a word too wide for any line stands alone. The height
// may follow the lines; otherwise lines below the box are not drawn.
#pragma once

#include <string>
#include <vector>

#include "ui/LEUserInterfaceText.h"

class CLEUserInterfaceTextWindow : public CLEUserInterfaceText {
 public:
  struct sLine {
    int32_t First;  // the first character's index in the text
    int32_t Count;
    float X;  // pixels from the pivot
    float Y;
  };

  CLEUserInterfaceTextWindow();

  // Rebuilds the text from its words, one blank after each, and breaks it into lines.
  void Layout() override;
  // Continues the text as it was given: the blank the layout put after the last word is the
  // window's own, so a speaker's name followed by ": " reads "name: ", not "name : ".
  void AppendWideText(const char16_t* text) override;
  virtual void SetLineSpacing(float factor);
  // Whether the element's height follows the text.
  virtual void SetYScalability(bool on);
  void Draw() override;

  float LineSpacing = 1.0f;
  // The text as the last layout left it, and whether the text it was given ended in a blank.
  std::u16string LaidOut;
  uint8_t GivenEndsInBlank = 0;
  uint8_t HeightFollowsText = 0;
  std::vector<sLine> Lines;
};
