// The "Game debug" section: diagnostic switches of every subsystem (console reports, debug drawing
// in the 3D view, the statistics rows on the overlay, a few debug behaviours) and the three files
// in which loaders list the names of data files they could not find.
#pragma once

#include <cstdio>

#include "properties/Feel.h"

class CGameDebugFeel : public CFeel {
  ITEM_CLASS(CGameDebugFeel)
  CGameDebugFeel();
  // Upper-cases Selected_events, so event names match whatever case was typed.
  void UpdateProperties() override;

  int32_t Ask_before_switching = 0;
  int32_t Precache_effect3dvis = 1;
  int32_t Force_freelook = 0;
  int32_t Report_LUA_gc_stats = 0;
  int32_t Report_started_animations = 0;
  int32_t Report_loaded_animations = 0;
  int32_t Report_movement_params = 0;
  int32_t Report_movement_modes = 0;
  int32_t Report_action_modes = 0;
  int32_t Report_attack_results = 0;
  int32_t Report_spoken_text = 0;
  int32_t Report_lightmap_data = 0;
  int32_t Report_started_effects = 0;
  int32_t Report_efx3d_visualizations_loading = 0;
  int32_t Report_efx3d_rendering = 0;
  int32_t Report_pathfinding_information = 0;
  int32_t Report_pathfinding_information_2 = 0;
  int32_t Report_missing_objects_in_dialogs = 0;
  int32_t Report_texture_loading = 0;
  int32_t Report_mesh_optimization = 0;
  int32_t Report_texture_degradation = 0;
  int32_t Report_mesh_memory_stats = 0;
  int32_t Report_loading_sounds = 0;
  int32_t Report_all_played_sounds = 0;
  int32_t Report_played_sound_blocks_from_animations = 0;
  int32_t Report_played_sounds_in_sound_blocks_from_animations = 0;
  int32_t Report_progress_scheme_blocks_and_comments = 0;
  int32_t Report_dialog_actions = 0;
  // 0 disabled, 1 all events, 2 only character events, 3 selected events, 4 all events for
  // selected objects, 5 selected events for selected objects.
  int32_t Report_generated_events = 0;
  char Selected_events[2049];  // the event names the selective report modes report
  int32_t Report_LUA_validation = 0;
  int32_t Display_paths = 0;
  int32_t Display_paths_marks = 0;
  int32_t Display_marks = 0;
  int32_t Display_marks_map = 0;
  int32_t Display_tile_forms = 0;
  int32_t Display_LOS = 0;
  int32_t Display_LOS_state = 0;
  int32_t Display_LOS_boxes = 0;
  int32_t Display_terrain_bounding_boxes = 0;
  int32_t Display_character_spheres = 0;
  int32_t Display_statistics = 0;
  int32_t Display_dialog_flags = 0;
  int32_t Display_pathfinding_info = 0;
  int32_t Display_pathfinding_stats = 0;
  int32_t Display_bounding_boxes = 0;
  int32_t Display_dynamic_lights = 0;
  int32_t Display_PC_info = 0;
  int32_t Display_scene_name = 0;
  int32_t Display_animated_objects = 0;
  int32_t Display_lipsync_lines = 0;
  // One character per statistics row, in row order: "1" shows the row. Only the first 60 count.
  char Visible_statistics[101];
  int32_t Display_precise_manual_targetter = 0;
  int32_t Display_precise_areamap_surface = 0;
  // 0 disabled, 1 sort distance, 2 distance to player, 3 all objects, 4 characters, 5 objects
  // with a debug string.
  int32_t Display_description = 0;
  int32_t Display_sfx_bounding_boxes = 0;
  int32_t Display_Null_render_names = 1;
  int32_t Display_lights = 0;
  int32_t Path_smoothing = 1;
  int32_t Use_uncompressed_savegame_format = 0;
  // Where the texture manager, the template registry and the sound engine list missing names;
  // empty for no list. See OpenMissingFilesList.
  char Missing_textures_file[261];
  char Missing_templates_file[261];
  char Missing_sounds_file[261];
};

void DescribeGameDebugFeel(CSchemaBuilder<CGameDebugFeel>& fields);

extern CGameDebugFeel* gGameDebugFeel;

// Creates (truncating) the missing-file list a Game debug key names; null for an empty key or a
// file that cannot be created. Whatever folder the key gives, the list goes into the user folder
// under the key's last name ("c:\temp\Missing_textures.txt" becomes Missing_textures.txt there);
// a name that is not a plain file name is refused with an error line.
std::FILE* OpenMissingFilesList(const char* fileKey);

// Where the texture, template and sound loaders append the names of files they do not find;
// null while the key that names the list is empty. Start-up opens and closes them.
extern std::FILE* gMissingTexturesList;
extern std::FILE* gMissingTemplatesList;
extern std::FILE* gMissingSoundsList;
