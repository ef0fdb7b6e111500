// The "Engine" section: processor extensions, animation caches, the script garbage-collection
// interval, the console and its log, the texture budget and the remembered console placement.
#pragma once

#include "properties/Feel.h"

class CEngineFeel : public CFeel {
  ITEM_CLASS(CEngineFeel)
  CEngineFeel() : CFeel(FEEL_STANDARD_FILE, "Engine") {}
  // The console follows its keys: they are handed down as they are read, and the defaults again
  // when the section goes.
  ~CEngineFeel() override;
  void UpdateProperties() override;

  // Lets the SSE variants of bounds and skinning run (they also need the processor to have SSE).
  int32_t Use_SSE_extension = 1;
  int32_t Skeletal_normals_animation = 1;
  int32_t Save_bin_animations = 1;
  int32_t Force_loading_bin_animations = 0;
  // 0: the object manager never runs the script garbage collector; n > 0: every n-th frame.
  int32_t LUA_gc_call_interval = 0;
  int32_t Show_console_automatically = 1;
  int32_t Save_console_to_file = 1;
  int32_t Unsafe_but_fast_console_saving = 0;
  int32_t Save_each_console_in_a_separate_file = 0;
  int32_t Show_red_errors_in_annoying_message_boxes = 0;
  int32_t Disable_textures = 0;
  int32_t Textures_memory_buffer_in_MB = 128;  // the texture manager's unload budget
  // Fractions of the screen size; start-up keeps its own placement for values outside their
  // ranges, such as the default -1.
  float Console_X_coordinate = -1;
  float Console_Y_coordinate = -1;
  float Console_width = -1;
  float Console_height = -1;
};

void DescribeEngineFeel(CSchemaBuilder<CEngineFeel>& fields);

extern CEngineFeel* gEngineFeel;
