// The "Engine" section: so far the console's keys, the remembered console placement and the
// switch of the four-lane vector paths.
#pragma once

#include "properties/Feel.h"

class CEngineFeel : public CFeel {
 public:
  CEngineFeel() : CFeel("Engine") {}

  bool Show_console_automatically = true;
  bool Save_console_to_file = true;
  bool Unsafe_but_fast_console_saving = false;
  bool Save_each_console_in_a_separate_file = false;
  bool Show_red_errors_in_annoying_message_boxes = false;
  // Fractions of the screen size; start-up keeps its own placement for values outside their
  // ranges, such as the default -1.
  float Console_X_coordinate = -1;
  float Console_Y_coordinate = -1;
  float Console_width = -1;
  float Console_height = -1;
  // Lets the SSE variants of bounds and skinning run (they also need the processor to have SSE).
  bool Use_SSE_extension = true;
};

extern CEngineFeel* gEngineFeel;
