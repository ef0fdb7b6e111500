/*
 * Keeps a rolling row of integer samples and draws it as a graph. AddValue shifts the samples and
 * stores the new one at the end of the shown part; FormatLabel and BarFraction turn them into text
 * and bar heights, which Draw puts on the screen. Adding, labelling and drawing clamp SampleCount
 * to 1 to 256 alike, so an odd setting neither divides by zero nor runs past the arrays.
 */
#include "render/PerfGraph.h"

#include <algorithm>
#include <cstdio>

#include "render/Font.h"
#include "render/RenderState.h"
#include "render/RenderStatistics.h"

namespace {

// One decimal for small numbers, none for the rest.
void AppendNumber(std::string& text, float value, bool small) {
  char number[32];
  std::snprintf(number, sizeof number, small ? "%.1f" : "%.0f", value);
  text += number;
}

}  // namespace

// The range and the label flags keep their values here.
void CPerfGraph::Reset() {
  CTextPanel::Reset();
  std::fill(Samples, Samples + kSamples, 0);
  const float outline[4] = {1, 0, 0, 1}, text[4] = {0.5f, 1, 0.5f, 1};
  std::copy(outline, outline + 4, OutlineColor);
  std::copy(text, text + 4, TextColor);
  SampleCount = 128;
  SetName("<unnamed>");
}

void CPerfGraph::SetName(const char* name) {
  std::snprintf(Name, sizeof Name, "%s", name ? name : "");
}

void CPerfGraph::AddValue(int32_t value) {
  if (!Shown) return;
  const int count = std::min(std::max(SampleCount, 1), kSamples);
  // Copying forwards onto lower places is allowed for overlapping ranges. With 128 shown, places 1
  // to 127 move to 0 to 126 and the new value lands in 127.
  std::copy(Samples + 1, Samples + count, Samples);
  Samples[count - 1] = std::max(value, 0);
}

std::string CPerfGraph::FormatLabel() const {
  const int count = std::min(std::max(SampleCount, 1), kSamples);
  float minimum = float(Maximum), maximum = float(Minimum), sum = 0;
  for (int i = 0; i < count; i++) {
    minimum = std::min(minimum, float(Samples[i]));
    maximum = std::max(maximum, float(Samples[i]));
    sum += float(Samples[i]);
  }
  const float average = sum / float(count);
  std::string label;
  // With both flags on, a minimum of 5, an average of 12.5 and a maximum of 40 give 5.0/12.5/40.
  if (ShowMinimum) AppendNumber(label, minimum, minimum < 20);
  if (average != 0) {
    if (ShowMinimum) label += "/";
    AppendNumber(label, average, minimum < 20);
  }
  if (ShowMaximum) {
    label += "/";
    AppendNumber(label, maximum, maximum < 20);
  }
  return label;
}

float CPerfGraph::BarFraction(int32_t sample) const {
  if (Maximum == Minimum) return 0.0f;
  // Converting before subtracting keeps a wide range from overflowing int32_t. In a range of 0 to
  // 200, a sample of 50 gives 0.25.
  const float f = (float(sample) - float(Minimum)) / (float(Maximum) - float(Minimum));
  return std::min(std::max(f, 0.0f), 1.0f);
}

void CPerfGraph::Draw() {
  UpdateSlide();
  const int count = std::min(std::max(SampleCount, 1), kSamples);
  CScreenRect area = Rect;
  // Widens a local copy, not Rect. With 128 samples, a view 800 wide and Left at 700, Right
  // becomes 832, so the area moves back by 33 and spans 667 to 799.
  if (area.Right - area.Left < float(count + 4)) {
    area.Right = area.Left + float(count + 4);
    if (area.Right >= float(ViewWidth)) {
      area.Left -= area.Right - float(ViewWidth - 1);
      area.Right = float(ViewWidth - 1);
    }
  }
  GLSetBlendMode(2);
  // Through the centres of the area's edge pixels, so the outline lights exactly the area's
  // first and last columns and rows.
  CScreenRect outline;
  outline.Set(area.Left + 0.5f, area.Top + 0.5f, area.Right - 0.5f, area.Bottom - 0.5f);
  outline.DrawOutline(OutlineColor);
  area.Set(area.Left + 2, area.Top + 2, area.Right - 2, area.Bottom - 2);
  GLSetBlendMode(0);

  float lineBottom = area.Top;
  if (SystemFont) {
    float x = area.Left, y = area.Top;
    SystemFont->PrintNarrow(Name, x, y, true, TextColor, false);
    lineBottom = y;
    const std::string label = FormatLabel();
    // Measures first: the pen starts at 0, so where it ends is the label's width, and the second
    // print can end at the right edge.
    float width = 0, ignored = area.Top;
    SystemFont->PrintNarrow(label.c_str(), width, ignored, false, TextColor, false);
    x = area.Right - width;
    y = area.Top;
    SystemFont->PrintNarrow(label.c_str(), x, y, true, TextColor, false);
  }

  GLSetBlendMode(2);
  const uint8_t R = CScreenRect::ColorByte(OutlineColor[0]), G = CScreenRect::ColorByte(OutlineColor[1]),
                B = CScreenRect::ColorByte(OutlineColor[2]), A = CScreenRect::ColorByte(OutlineColor[3]);
  sColorVertex rule[2];
  rule[0].Set(area.Left, lineBottom + 1, 0, R, G, B, A);
  rule[1].Set(area.Right, lineBottom + 1, 0, R, G, B, A);
  GLDrawVertexArray(GL_LINES, 2, rule, 1);
  area.Set(area.Left + 2, lineBottom + 3, area.Right - 2, area.Bottom - 2);

  // One bar per shown sample, from the bottom up, as one line list.
  const uint8_t r = CScreenRect::ColorByte(TextColor[0]), g = CScreenRect::ColorByte(TextColor[1]),
                b = CScreenRect::ColorByte(TextColor[2]), a = CScreenRect::ColorByte(TextColor[3]);
  sColorVertex bars[2 * kSamples];
  for (int i = 0; i < count; i++) {
    const float x = area.Left + float(i);
    // The extra 1 gives even an empty bar a line one pixel long.
    const float top = area.Bottom - 1 - (area.Bottom - area.Top) * BarFraction(Samples[i]);
    bars[2 * i].Set(x, area.Bottom, 0, r, g, b, a);
    bars[2 * i + 1].Set(x, top, 0, r, g, b, a);
  }
  GLDrawVertexArray(GL_LINES, 2 * count, bars, 1);
  gRenderStatistics.AddTriangles(2);
  GLSetBlendMode(0);
}
