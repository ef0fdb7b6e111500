/*
 * Lays out a text with inline tags and moves its panel between two offsets over time. DrawText
 * cuts the text at its tags and hands each run to DrawTextSegment, which prints it whole or word
 * by word; both carry one cursor and the largest x and y reached, so measuring takes the same path
 * as drawing. StartSlide records the ends and the start time, and UpdateSlide must then be called
 * repeatedly to move the offsets. Hover, events and the end of a slide call entries of the Hooks
 * table.
 */
#include "render/TextPanel.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/ChunkFile.h"
#include "platform/Ascii.h"
#include "render/Font.h"

namespace {

struct sTagColor {
  const char* Name;
  float Color[4];
};

const sTagColor* TagColors() {
  // DrawText starts with entry 0, so white must stay first; the null name ends its search.
  static const sTagColor kColors[] = {{"white", {1, 1, 1, 1}},  {"red", {1, 0, 0, 1}},
                                      {"green", {0, 1, 0, 1}},  {"blue", {0, 0, 1, 1}},
                                      {"yellow", {1, 1, 0, 1}}, {nullptr, {}}};
  return kColors;
}

CGameTime Now() { return gGlobalTimer.GetScaledUniversalTime(); }

bool IsWordBreak(char c) { return c == ' ' || c == '\t'; }

}  // namespace

void CTextPanel::Reset() {
  BackgroundColor[0] = BackgroundColor[1] = BackgroundColor[2] = BackgroundColor[3] = 1;
  SlideTime = 0;
  OffsetX = OffsetY = 0;
  SlideStartX = SlideStartY = SlideTargetX = SlideTargetY = 0;
  SlideStartTime = Now();
  Shown = false;
  Opaque = false;
  AcceptsEscape = SpareFlag = WordWrap = false;
  KeptOutOfDrawing = DrawnWhenHidden = false;
  NoBroadcast = Locked = false;
  for (Hook& hook : Hooks) hook = nullptr;
  Text[0] = '\0';
}

void CTextPanel::SetColor(const float* rgba) {
  std::memcpy(BackgroundColor, rgba, sizeof BackgroundColor);
}

void CTextPanel::SetText(const char* text) {
  if (!text) text = "";
  const size_t length = std::min(std::strlen(text), size_t(kTextSize - 1));
  std::memcpy(Text, text, length);
  Text[length] = '\0';
}

void CTextPanel::StartSlide(float toX, float toY, float seconds) {
  SlideTargetX = toX;
  SlideTargetY = toY;
  // Starting from the present offset lets a new slide take over from a running one without a jump.
  SlideStartX = OffsetX;
  SlideStartY = OffsetY;
  SlideTime = seconds;
  SlideStartTime = Now();
  // UpdateSlide returns at once for a time of 0, so the jump is made here, and the slide-end hook
  // is not called for it.
  if (seconds == 0) {
    OffsetX = toX;
    OffsetY = toY;
  }
}

void CTextPanel::UpdateSlide() {
  if (SlideTime == 0) return;
  // In doubles: a start time read from a saved game may lie anywhere on the counter. A slide
  // that started "later" than now waits at its start; one of no positive length (a broken
  // saved time) ends like a finished one.
  double p = 1;
  if (SlideTime > 0)
    p = std::max(0.0, (double(Now().Value) - double(SlideStartTime.Value)) /
                          CGlobalTimer::GetFrequency() / double(SlideTime));
  if (!(p < 1)) {
    OffsetX = SlideTargetX;
    OffsetY = SlideTargetY;
    // Cleared before the hook runs, so that a slide the hook starts is not wiped out.
    SlideTime = 0;
    CallHook(kSlideEndHook);
    return;
  }
  // Half a second into a slide of 2 seconds p is 0.25, so an offset going from 10 to 50 stands at
  // 20.
  OffsetX = SlideStartX + float(p) * (SlideTargetX - SlideStartX);
  OffsetY = SlideStartY + float(p) * (SlideTargetY - SlideStartY);
}

void CTextPanel::CallHook(int index) {
  if (index >= 0 && index < kHookCount && Hooks[index]) Hooks[index](this);
}

void CTextPanel::OnHover(int, int, int) { CallHook(0); }

void CTextPanel::OnEvent(int number, int, int) {
  switch (number) {
    case 3:
      CallHook(1);
      break;
    case 7:
      CallHook(2);
      break;
    case 9:
      CallHook(3);
      break;
    case 12:
      CallHook(4);
      break;
    default:
      break;
  }
}

void CTextPanel::Transfer(CChunkFile& file) {
  CHotRect::Transfer(file);
  file.ItemFloat("so-X", &SlideStartX).ItemFloat("so-Y", &SlideStartY);
  file.ItemFloat("do-X", &SlideTargetX).ItemFloat("do-Y", &SlideTargetY);
  file.ItemFloat("woTi", &SlideTime);
  file.ItemI64("woST", &SlideStartTime.Value);
  file.ItemFloats("bkgC", BackgroundColor, 4);
  uint8_t visible = Shown ? 1 : 0;
  file.Item("isVi", &visible, 1);
  Shown = visible != 0;
  file.ItemFloat("wo-X", &OffsetX).ItemFloat("wo-Y", &OffsetY);
  uint8_t opaque = Opaque ? 1 : 0;
  file.Item("opaq", &opaque, 1);
  Opaque = opaque != 0;
}

void CTextPanel::DrawText(float& x, float& y, bool draw) {
  const float* colour = TagColors()[0].Color;
  const float lineStartX = x;
  float cursorX = x, cursorY = y, lineY = y;
  float maxX = x, maxY = y;
  char run[kTextSize];
  const char* rest = Text;
  for (;;) {
    const char* open = std::strchr(rest, '<');
    if (!open) {
      if (*rest) DrawTextSegment(lineStartX, colour, rest, cursorX, cursorY, maxX, maxY, draw);
      break;
    }
    if (open > rest) {
      const size_t length = std::min(size_t(open - rest), sizeof run - 1);
      std::memcpy(run, rest, length);
      run[length] = '\0';
      DrawTextSegment(lineStartX, colour, run, cursorX, cursorY, maxX, maxY, draw);
    }
    const char* close = std::strchr(open + 1, '>');
    // A '<' that is never closed ends the text: it and what follows are not printed.
    if (!close) break;
    const std::string name(open + 1, close);
    // A <br> takes the height the last run left in cursorY as the new line. Other tags put cursorY
    // back to lineY; one with an unknown name leaves the colour alone and prints nothing.
    if (EqualsNoCase(name, "br")) {
      cursorX = lineStartX;
      lineY = cursorY;
    } else {
      for (const sTagColor* tag = TagColors(); tag->Name; tag++)
        if (EqualsNoCase(name, tag->Name)) colour = tag->Color;
      cursorY = lineY;
    }
    rest = close + 1;
  }
  x = maxX;
  y = maxY;
}

void CTextPanel::DrawTextSegment(float lineStartX, const float* colour, const char* text,
                                 float& cursorX, float& cursorY, float& maxX, float& maxY,
                                 bool draw) {
  if (!SystemFont) return;
  if (!WordWrap) {
    SystemFont->PrintNarrow(text, cursorX, cursorY, draw, colour, false);
    maxX = std::max(maxX, cursorX);
    maxY = std::max(maxY, cursorY);
    return;
  }
  bool first = true;
  float lastY = cursorY;
  std::string piece;
  for (const char* p = text; *p;) {
    while (*p && IsWordBreak(*p)) p++;
    const char* end = p;
    while (*end && !IsWordBreak(*end)) end++;
    if (end == p) break;
    const std::string word(p, end);
    p = end;
    // Several blanks between words shrink to one space, and blanks at either end of the run print
    // nothing.
    piece = first ? word : " " + word;
    float measuredX = cursorX, measuredY = cursorY;
    SystemFont->PrintNarrow(piece.c_str(), measuredX, measuredY, false, colour, false);
    // The trial print above moved only copies of the cursor. A word ending past the right edge
    // goes to the line start at the measured height, without its leading space; a word wider than
    // the panel is not split.
    if (measuredX > Rect.Right + OffsetX) {
      cursorX = lineStartX;
      cursorY = measuredY;
      piece = word;
    }
    // The word moves a copy of the height, so the next word still starts on this line; lastY hands
    // the final height to the caller.
    float wordY = cursorY;
    SystemFont->PrintNarrow(piece.c_str(), cursorX, wordY, draw, colour, false);
    maxX = std::max(maxX, cursorX);
    maxY = std::max(maxY, wordY);
    lastY = wordY;
    first = false;
  }
  // A run of blanks alone has no word to print but still moves the cursor by a fixed step.
  if (first) {
    cursorX += 4;
    cursorY += 10;
    return;
  }
  cursorY = lastY;
}
