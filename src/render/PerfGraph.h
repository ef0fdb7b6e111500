// One graph of the statistics overlay: a panel of 132 by 64 pixels that keeps the last samples of
// one statistics row and draws them as bars under its name and a label of minimum, average and
// maximum.
#pragma once

#include <cstdint>
#include <string>

#include "render/TextPanel.h"

class CPerfGraph : public CTextPanel {
 public:
  static constexpr int kSamples = 256;

  void OnStart() override { Reset(); }
  // The panel's reset, then no samples, red outline, light green text and bars, 128 samples
  // shown, no name.
  void Reset() override;
  void Draw() override;

  // The newest sample, while the graph is shown: the others move one place towards the start.
  // A negative value is stored as 0.
  void AddValue(int32_t value);
  void SetName(const char* name);  // at most 31 characters
  void SetRange(int32_t low, int32_t high) {
    Minimum = low;
    Maximum = high;
  }
  void SetLabels(bool showMinimum, bool second, bool showMaximum) {
    ShowMinimum = showMinimum;
    SecondLabel = second;
    ShowMaximum = showMaximum;
  }

  // The label right of the name: the minimum, the average (when not 0) and the maximum of the
  // shown samples, as the flags ask, "/" between them.
  std::string FormatLabel() const;
  // The share of the bar height a sample fills, 0 to 1. A range with equal ends has no height to
  // share: its bars are empty.
  float BarFraction(int32_t sample) const;

  int32_t Samples[kSamples] = {};
  char Name[32] = "<unnamed>";
  int32_t Minimum = 0;  // the range's low end
  int32_t Maximum = 0;  // and its high end
  bool ShowMinimum = false;
  bool SecondLabel = false;  // kept; the drawing does not read it
  bool ShowMaximum = false;
  float OutlineColor[4] = {1, 0, 0, 1};
  float TextColor[4] = {0.5f, 1, 0.5f, 1};
  int32_t SampleCount = 128;
};
