// The "Engine" section: processor extensions, the console and its log, the remembered console
// placement. The keys of animation caches, scripts and textures come with those subsystems.
#pragma once

#include "properties/Feel.h"

class CEngineFeel : public CFeel {
  ITEM_CLASS(CEngineFeel)
  CEngineFeel() : CFeel(FEEL_STANDARD_FILE, "Engine") {}

  // Lets the SSE variants of bounds and skinning run (they also need the processor to have SSE).
  int32_t Use_SSE_extension = 1;
  int32_t Show_console_automatically = 1;
  int32_t Save_console_to_file = 1;
  int32_t Unsafe_but_fast_console_saving = 0;
  int32_t Save_each_console_in_a_separate_file = 0;
  int32_t Show_red_errors_in_annoying_message_boxes = 0;
  // Fractions of the screen size; start-up keeps its own placement for values outside their
  // ranges, such as the default -1.
  float Console_X_coordinate = -1;
  float Console_Y_coordinate = -1;
  float Console_width = -1;
  float Console_height = -1;
};

void DescribeEngineFeel(CSchemaBuilder<CEngineFeel>& fields);

extern CEngineFeel* gEngineFeel;
