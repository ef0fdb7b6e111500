// A line of text in the user interface: its wide text drawn with a font of the font manager in
// window pixels, the element's size following the text and its pivot following the alignment.
// Narrow texts are UTF-8, game texts come from the string table by identifier. Line feeds and
// carriage returns are skipped: the text is one line. Main thread only.
#pragma once

#include <string>

#include "ui/LEUserInterfaceElement.h"

class CFont;

// Alignments, horizontal and vertical.
enum : int { UITEXTALIGN_LEFT = 0, UITEXTALIGN_CENTER = 1, UITEXTALIGN_RIGHT = 2 };

class CLEUserInterfaceText : public CLEUserInterfaceElement {
 public:
  // With the font "dialog" and the text, when it is not empty.
  explicit CLEUserInterfaceText(const char* text = nullptr);
  ~CLEUserInterfaceText() override = default;

  // Measures the text with the font into the element's size (virtual units) and sets the pivot
  // by the alignment; (0, 0) without text or font.
  virtual void Layout();
  // A null or empty text leaves none.
  virtual void SetText(const char* text);
  // The string table's text, or "String: <identifier> not found".
  virtual void SetGameText(const char* identifier);
  // The font manager's font of that name; none when it has no such font.
  virtual void SetFont(const char* name);
  virtual void SetAlignment(int horizontal, int vertical);
  // Appends and lays out again; null or empty appends nothing.
  virtual void AppendWideText(const char16_t* text);
  virtual void AppendText(const char* text);
  // Nothing when the string table has no such text.
  virtual void AppendGameText(const char* identifier);

  void Draw() override;
  void OnScreenResolutionChanged() override;

  std::u16string Text;
  CFont* Font = nullptr;  // the manager's entry's font, which a reload keeps in place
  int32_t HorizontalAlignment = UITEXTALIGN_LEFT;
  int32_t VerticalAlignment = UITEXTALIGN_LEFT;

 protected:
  // Draws units of the text from the point (pixels) in the element's colour.
  void DrawRun(size_t first, size_t count, float x, float y) const;
};
