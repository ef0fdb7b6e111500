// A panel of the 2D overlay that shows a text with inline tags ("<red>", "<br>", ...) in the
// system font, optionally wrapped at its right edge by measured words, and that can slide between
// two offsets over a time. The in-game console and the statistics graphs build on it; the
// user-interface layer offers it mouse and key notices and draws the visible ones.
#pragma once

#include <cstdint>

#include "core/GlobalTimer.h"
#include "render/HotRect.h"

class CFont;

class CTextPanel : public CHotRect {
 public:
  enum : int { kTextSize = 2048, kHookCount = 7, kSlideEndHook = 6 };
  using Hook = void (*)(CTextPanel* panel);

  CTextPanel() = default;
  ~CTextPanel() override = default;

  void Transfer(CChunkFile& file) override;
  // Draws (or, with draw false, measures) one run of text at the cursor, moving it on; maxX and
  // maxY grow to the cursor reached. Wraps by words when WordWrap is set.
  virtual void DrawTextSegment(float lineStartX, const float* colour, const char* text,
                               float& cursorX, float& cursorY, float& maxX, float& maxY, bool draw);
  virtual bool ContainsPoint(const float* point) const { return Contains(point[0], point[1]); }
  // The topmost visible panel under the mouse hears OnHover; the layer's other notices arrive
  // numbered 3 to 12 through OnEvent. Only 1, 3, 7, 9 and 12 reach a hook.
  void OnHover(int flags, int x, int y) override;
  virtual void OnEvent(int number, int a, int b);
  virtual void Reset();
  virtual void ReleaseResources() {}
  // The per-frame draw operation: here only the slide moves on.
  virtual void Draw() { UpdateSlide(); }
  virtual void PreDraw() {}
  virtual void SetColor(const float* rgba);
  virtual void StartSlide(float toX, float toY, float seconds);
  virtual bool IsSliding() const { return SlideTime != 0; }
  // x and y give the start on entry and receive the largest x and y reached.
  virtual void DrawText(float& x, float& y, bool draw);

  void UpdateSlide();
  // Sets the text, cut to what the panel holds.
  void SetText(const char* text);

  float SlideStartX = 0, SlideStartY = 0;
  float SlideTargetX = 0, SlideTargetY = 0;
  float SlideTime = 0;  // seconds; 0 while no slide runs
  CGameTime SlideStartTime;
  float BackgroundColor[4] = {1, 1, 1, 1};
  char Text[kTextSize] = {};
  bool SpareFlag = false;
  bool WordWrap = false;
  bool Opaque = false;
  bool KeptOutOfDrawing = false;   // a visible panel the layer does not draw
  float OffsetX = 0, OffsetY = 0;  // added to the rectangle when drawn
  bool DrawnWhenHidden = false;
  Hook Hooks[kHookCount] = {};

  // The font panels print with; the user-interface layer hands down the system font. Without
  // one, text is neither drawn nor measured.
  static inline CFont* SystemFont = nullptr;

 protected:
  void CallHook(int index);
};
