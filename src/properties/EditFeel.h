// The "Editor" section: the level editor's preferences and remembered state (snapping, selection
// behaviour, autosave, tips, brushes, load slots, template shortcuts).
#pragma once

#include "properties/Feel.h"
#include "world/math/MathTypes.h"

class CEditFeel : public CFeel {
  ITEM_CLASS(CEditFeel)
  CEditFeel();

  // The selection mode bits for Default_selection_behaviour: 4 toggle, 1 add, 2 remove, 17 a new
  // selection; -1 for a behaviour the editor does not know.
  int GetSelectionMode() const;

  int32_t Snap_to_ground = 1;
  Vector Grid_size{5, 5, 5, 1};
  Vector SectorBox_grid_size{0.5f, 0.5f, 0.5f, 1};
  // 0 toggle, 1 add to selection, 2 remove from selection, 3 new selection.
  int32_t Default_selection_behaviour = 0;
  int32_t Unselect_before_adding_new_object = 1;
  int32_t Select_created_object = 1;
  int32_t Show_properties_window_when_creating_object = 0;
  float Rotation_angle_step = 5;
  int32_t Autosave = 1;
  float Autosave_frequency = 120;
  int32_t Show_tips_at_startup = 1;
  int32_t Snap_textures = 1;
  int32_t Use_only_selected_lights = 0;
  float Terrain_horizontal_random_shift_strength = 1;
  int32_t Drag_brush_size = 15;
  float Drag_brush_power = 16;
  int32_t Report_loaded_files = 0;
  int32_t Tips_filepos = 0;
  // Text fields of 260.
  char Tips_stored_time[261];
  char SAVE_load_slot_1[261];
  char SAVE_load_slot_2[261];
  char SAVE_load_slot_3[261];
  char SAVE_load_slot_4[261];
  char Template_shortcut_1[261];
  char Template_shortcut_2[261];
  char Template_shortcut_3[261];
  char Template_shortcut_4[261];
  char Template_shortcut_5[261];
  char Template_shortcut_6[261];
  char Template_shortcut_7[261];
  char Template_shortcut_8[261];
  char Template_shortcut_9[261];
};

void DescribeEditFeel(CSchemaBuilder<CEditFeel>& fields);

extern CEditFeel* gEditFeel;
