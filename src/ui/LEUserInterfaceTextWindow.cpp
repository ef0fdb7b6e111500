/*
 * Breaks the text into lines that fit the element's width and draws them one by one. Layout
 * rewrites Text with one blank after each word and stores every line as an index range into that
 * rewritten text, so Text must not change between Layout and Draw. LaidOut keeps a copy of the
 * result, by which Layout and AppendWideText tell the window's own text from newly given text.
 */
#include "ui/LEUserInterfaceTextWindow.h"

#include <cmath>

#include "render/Font.h"
#include "ui/LEUserInterfaceScreen.h"

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

}  // namespace

CLEUserInterfaceTextWindow::CLEUserInterfaceTextWindow() { SetTag("CLEUserInterfaceTextWindow"); }

void CLEUserInterfaceTextWindow::SetLineSpacing(float factor) {
  LineSpacing = factor;
  Layout();
}

void CLEUserInterfaceTextWindow::SetYScalability(bool on) {
  if (bool(HeightFollowsText) == on) return;
  HeightFollowsText = on;
  Layout();
}

void CLEUserInterfaceTextWindow::Layout() {
  Center.Set(0, 0);
  Lines.clear();
  // Looks only at text that changed since the last layout: laid out text always ends in a blank,
  // and a second layout would take that blank for a given one.
  if (Text != LaidOut) GivenEndsInBlank = !Text.empty() && IsBlank(Text.back());
  if (Text.empty() || !Font) return;

  const float lineStep = float(Font->LineHeight) * LineSpacing;
  std::u16string words;
  words.reserve(Text.size() + 1);
  size_t lineStart = 0;
  int wordsInLine = 0;
  float sum = 0;
  const auto closeLine = [&](size_t end) {
    Lines.push_back({int32_t(lineStart), int32_t(end - lineStart), 0.0f, sum});
    sum += lineStep;
  };
  for (size_t i = 0; i < Text.size();) {
    while (i < Text.size() && IsBlank(Text[i])) ++i;
    if (i >= Text.size()) break;
    size_t end = i;
    while (end < Text.size() && !IsBlank(Text[end])) ++end;
    const size_t wordStart = words.size();
    words.append(Text, i, end - i);
    words.push_back(u' ');
    i = end;
    // The first word of a line is taken unmeasured, so a word wider than the box still gets its
    // line and the loop moves on. For "aa bb cc" with room for two words, measuring "cc" closes
    // the line as First 0, Count 6, and the rest becomes First 6, Count 3.
    if (wordsInLine > 0) {
      CVector2 width(Font->Measure(words.c_str() + lineStart, words.size() - lineStart), 0);
      CLEUserInterfaceScreen::ScreenToUI(width);
      if (width.x > Size.x) {
        closeLine(wordStart);
        lineStart = wordStart;
        wordsInLine = 0;
      }
    }
    ++wordsInLine;
  }
  if (wordsInLine > 0) closeLine(words.size());
  Text.swap(words);
  LaidOut = Text;

  if (HeightFollowsText) {
    CVector2 height(0, sum);
    CLEUserInterfaceScreen::ScreenToUI(height);
    Size.y = std::floor(height.y);
  }
  // Read after Size.y may have been set above, so the vertical shift uses the new height. In a box
  // of 100 pixels, three lines of 20 give a sum of 60 and shift by 20 when centred, by 40 when
  // aligned to the far edge.
  CVector2 box = Size;
  CLEUserInterfaceScreen::UIToScreen(box);
  float shift = 0;
  if (VerticalAlignment == UITEXTALIGN_CENTER) shift = std::trunc((box.y - sum) * 0.5f);
  if (VerticalAlignment == UITEXTALIGN_RIGHT) shift = std::trunc(box.y - sum);
  for (sLine& line : Lines) {
    line.Y += shift;
    if (HorizontalAlignment != UITEXTALIGN_CENTER && HorizontalAlignment != UITEXTALIGN_RIGHT)
      continue;
    const float free = box.x - Font->Measure(Text.c_str() + line.First, size_t(line.Count));
    line.X += HorizontalAlignment == UITEXTALIGN_RIGHT ? free : free * 0.5f;
  }
}

void CLEUserInterfaceTextWindow::AppendWideText(const char16_t* text) {
  if (!text || !*text) return;
  // Equality with LaidOut proves that the last character is the blank Layout added. Text given as
  // "name: " keeps its blank, so appending "Hello" gives "name: Hello".
  if (!GivenEndsInBlank && !Text.empty() && Text == LaidOut) Text.pop_back();
  CLEUserInterfaceText::AppendWideText(text);
}

void CLEUserInterfaceTextWindow::Draw() {
  if (Text.empty() || !Font) return;
  CVector2 box = Size;
  CLEUserInterfaceScreen::UIToScreen(box);
  const float lineStep = float(Font->LineHeight) * LineSpacing;
  for (const sLine& line : Lines) {
    // Skipped when the height follows the text, because the height was rounded down there and
    // could fall just short of the last line.
    if (!HeightFollowsText && line.Y + lineStep > box.y) break;
    DrawRun(size_t(line.First), size_t(line.Count), line.X, std::floor(line.Y));
  }
}
