// One graph of the statistics overlay: a 132 by 64 pixel panel with a name, a range and a
// colour. So far what the user-interface layer sets; the history and its drawing come with the
// statistics overlay.
#pragma once

#include <cstdint>

#include "render/HotRect.h"

class CPerfGraph : public CHotRect {
 public:
  // A fresh start: no name, no history.
  void OnStart() override { SetName("<unnamed>"); }
  void SetName(const char* name);  // at most 31 characters
  void SetRange(int32_t minimum, int32_t maximum) {
    Minimum = minimum;
    Maximum = maximum;
  }
  void SetColor(uint8_t red, uint8_t green, uint8_t blue) {
    Color[0] = red;
    Color[1] = green;
    Color[2] = blue;
  }

  char Name[32] = "<unnamed>";
  int32_t Minimum = 0;
  int32_t Maximum = 0;
  uint8_t Color[3] = {};
};
