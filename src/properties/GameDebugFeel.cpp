/*
 * Sets the defaults of the "Game debug" section, binds its members to the keys that settings files
 * carry, and opens the lists of missing data files. Construction links the section into the
 * manager's list and fills its text members. When a settings file is read,
 * CFeelManager::ReadSections fills the members through the schema and then calls UpdateProperties,
 * which normalises the event names and passes the progress switch on. OpenMissingFilesList works
 * apart from the section: it takes a key's text and returns an open file, leaving it to the caller
 * to keep the handle.
 */
#include "properties/GameDebugFeel.h"

#include "core/ProgressScheme.h"

#include <cstring>
#include <string>

#include "core/Console.h"
#include "platform/Ascii.h"
#include "platform/Platform.h"
#include "properties/DescribedClassRow.h"

std::FILE* gMissingTexturesList = nullptr;
std::FILE* gMissingTemplatesList = nullptr;
std::FILE* gMissingSoundsList = nullptr;

namespace {

// The order is fixed by the numbers kept in Report_generated_events: the text at position 3,
// "Selected events", belongs to value 3. Inserting or reordering a text would change the meaning
// of values already stored. The closing null is no mode.
const char* const kReportedEventModes[] = {"Disabled",
                                           "All events",
                                           "Only character events",
                                           "Selected events",
                                           "All events for selected objects",
                                           "Selected events for selected objects",
                                           nullptr};
// Positions match the values of Display_description in the same way, so "Characters" is 4.
const char* const kDescriptionModes[] = {"Disabled",
                                         "Sort distance",
                                         "Distance to player",
                                         "All objects",
                                         "Characters",
                                         "Objects with debugstring",
                                         nullptr};

}  // namespace

// The switches have their defaults in the class, but the character arrays have none there and
// would hold indeterminate bytes if they were not filled here.
CGameDebugFeel::CGameDebugFeel() : CFeel(FEEL_STANDARD_FILE, "Game debug") {
  Selected_events[0] = '\0';
  // Every row starts hidden: 99 characters '0' make up the text.
  std::memset(Visible_statistics, '0', 99);
  // The remaining 101 - 99 = 2 bytes become zero, which ends the text; memset above writes no
  // terminator.
  std::memset(Visible_statistics + 99, 0, sizeof Visible_statistics - 99);
  // Only the last part of these three default paths matters to OpenMissingFilesList, which drops
  // the folder.
  std::snprintf(Missing_textures_file, sizeof Missing_textures_file, "%s",
                "c:\\temp\\Missing_textures.txt");
  std::snprintf(Missing_templates_file, sizeof Missing_templates_file, "%s",
                "c:\\temp\\Missing_templates.txt");
  std::snprintf(Missing_sounds_file, sizeof Missing_sounds_file, "%s",
                "c:\\temp\\Missing_sounds.txt");
}

// Runs after each read of the section's block, so it must give the same result when repeated;
// upper-casing twice and setting the same switch again both do.
void CGameDebugFeel::UpdateProperties() {
  // The change is made in place, so the length stays the same and a later save writes the
  // upper-case text.
  for (char* c = Selected_events; *c; c++) *c = AsciiUpper(*c);
  // The progress object is handed the switch as a plain yes or no, so any value other than 0 turns
  // reporting on.
  gProgress.SetReporting(Report_progress_scheme_blocks_and_comments != 0);
}

// The quoted strings are the key names found in settings files, and they are matched exactly.
// Changing one means that files written with the old name no longer set the member.
void DescribeGameDebugFeel(CSchemaBuilder<CGameDebugFeel>& fields) {
  using D = CGameDebugFeel;
  fields.Bool<&D::Ask_before_switching>("Ask_before_switching");
  fields.Bool<&D::Precache_effect3dvis>("Precache_effect3dvis");
  fields.Bool<&D::Force_freelook>("Force_freelook", FIELD_EDITOR);
  // Section takes no member, unlike the calls around it; it is a heading inside this block and not
  // a settings section of the manager.
  fields.Section("Reporting_to_console");
  fields.Bool<&D::Report_LUA_gc_stats>("Report_LUA_gc_stats");
  fields.Bool<&D::Report_started_animations>("Report_started_animations");
  fields.Bool<&D::Report_loaded_animations>("Report_loaded_animations");
  fields.Bool<&D::Report_movement_params>("Report_movement_params");
  fields.Bool<&D::Report_movement_modes>("Report_movement_modes");
  fields.Bool<&D::Report_action_modes>("Report_action_modes");
  fields.Bool<&D::Report_attack_results>("Report_attack_results");
  fields.Bool<&D::Report_spoken_text>("Report_spoken_text");
  fields.Bool<&D::Report_lightmap_data>("Report_lightmap_data");
  fields.Bool<&D::Report_started_effects>("Report_started_effects");
  fields.Bool<&D::Report_efx3d_visualizations_loading>("Report_efx3d_visualizations_loading");
  fields.Bool<&D::Report_efx3d_rendering>("Report_efx3d_rendering");
  fields.Bool<&D::Report_pathfinding_information>("Report_pathfinding_information");
  fields.Bool<&D::Report_pathfinding_information_2>("Report_pathfinding_information_2");
  fields.Bool<&D::Report_missing_objects_in_dialogs>("Report_missing_objects_in_dialogs");
  fields.Bool<&D::Report_texture_loading>("Report_texture_loading");
  fields.Bool<&D::Report_mesh_optimization>("Report_mesh_optimization");
  fields.Bool<&D::Report_texture_degradation>("Report_texture_degradation");
  fields.Bool<&D::Report_mesh_memory_stats>("Report_mesh_memory_stats");
  fields.Bool<&D::Report_loading_sounds>("Report_loading_sounds");
  fields.Bool<&D::Report_all_played_sounds>("Report_all_played_sounds");
  fields.Bool<&D::Report_played_sound_blocks_from_animations>(
      "Report_played_sound_blocks_from_animations");
  fields.Bool<&D::Report_played_sounds_in_sound_blocks_from_animations>(
      "Report_played_sounds_in_sound_blocks_from_animations");
  fields.Bool<&D::Report_progress_scheme_blocks_and_comments>(
      "Report_progress_scheme_blocks_and_comments");
  fields.Bool<&D::Report_dialog_actions>("Report_dialog_actions");
  fields.Enum<&D::Report_generated_events>("Report_generated_events", kReportedEventModes);
  fields.Chars<&D::Selected_events>("Selected_events");
  fields.Bool<&D::Report_LUA_validation>("Report_LUA_validation");
  fields.Section("Rendering");
  fields.Bool<&D::Display_paths>("Display_paths");
  fields.Bool<&D::Display_paths_marks>("Display_paths_marks");
  fields.Bool<&D::Display_marks>("Display_marks");
  fields.Bool<&D::Display_marks_map>("Display_marks_map");
  fields.Bool<&D::Display_tile_forms>("Display_tile_forms");
  fields.Bool<&D::Display_LOS>("Display_LOS");
  fields.Bool<&D::Display_LOS_state>("Display_LOS_state");
  fields.Bool<&D::Display_LOS_boxes>("Display_LOS_boxes");
  fields.Bool<&D::Display_terrain_bounding_boxes>("Display_terrain_bounding_boxes");
  fields.Bool<&D::Display_character_spheres>("Display_character_spheres");
  fields.Bool<&D::Display_statistics>("Display_statistics");
  fields.Bool<&D::Display_dialog_flags>("Display_dialog_flags");
  fields.Bool<&D::Display_pathfinding_info>("Display_pathfinding_info");
  fields.Bool<&D::Display_pathfinding_stats>("Display_pathfinding_stats");
  fields.Bool<&D::Display_bounding_boxes>("Display_bounding_boxes");
  fields.Bool<&D::Display_dynamic_lights>("Display_dynamic_lights");
  fields.Bool<&D::Display_PC_info>("Display_PC_info");
  fields.Bool<&D::Display_scene_name>("Display_scene_name");
  fields.Bool<&D::Display_animated_objects>("Display_animated_objects");
  fields.Bool<&D::Display_lipsync_lines>("Display_lipsync_lines");
  fields.Chars<&D::Visible_statistics>("Visible_statistics", FIELD_EDITOR);
  fields.Bool<&D::Display_precise_manual_targetter>("Display_precise_manual_targetter");
  fields.Bool<&D::Display_precise_areamap_surface>("Display_precise_areamap_surface");
  fields.Enum<&D::Display_description>("Display_description", kDescriptionModes);
  fields.Bool<&D::Display_sfx_bounding_boxes>("Display_sfx_bounding_boxes");
  fields.Bool<&D::Display_Null_render_names>("Display_Null_render_names");
  fields.Bool<&D::Display_lights>("Display_lights");
  fields.Section("Debug_options");
  fields.Bool<&D::Path_smoothing>("Path_smoothing");
  fields.Bool<&D::Use_uncompressed_savegame_format>("Use_uncompressed_savegame_format");
  fields.Section("Debug_files");
  fields.Chars<&D::Missing_textures_file>("Missing_textures_file");
  fields.Chars<&D::Missing_templates_file>("Missing_templates_file");
  fields.Chars<&D::Missing_sounds_file>("Missing_sounds_file");
}

// Returns null without a message for a null or empty key, which is how a list is switched off; the
// two failures further down print a line first.
std::FILE* OpenMissingFilesList(const char* fileKey) {
  if (!fileKey || !*fileKey) return nullptr;
  // The key is data: only its last name is used, and only a plain one, so a list can never be
  // written outside the user folder.
  const char* name = fileKey;
  // Each separator moves the start of the name just past it, so the last one wins:
  // "c:\temp\Missing_sounds.txt" passes through "\temp\Missing_sounds.txt" and
  // "temp\Missing_sounds.txt" to "Missing_sounds.txt". The colon counts too, so "c:list.txt" gives
  // "list.txt". A key ending in a separator leaves an empty name for the check below.
  for (const char* c = fileKey; *c; c++) {
    if (*c == '\\' || *c == '/' || *c == ':') name = c + 1;
  }
  if (!Sys_IsPlainName(name)) {
    CConsole::print(1, "Missing-file list %s refused: not a plain file name", fileKey);
    return nullptr;
  }
  // No separator is added here, so the folder's text has to end with its own. Keys that differ
  // only in their folder lead to the same file.
  const std::string path = Sys_GetUserFolder() + name;
  // Mode "w" empties an existing list, so it holds only the names written after this call. The
  // caller owns the handle and has to close it.
  std::FILE* list = std::fopen(path.c_str(), "w");
  if (!list) CConsole::print(2, "Cannot create the missing-file list %s", path.c_str());
  return list;
}

namespace {

// This class's row in the table of described classes.
const CDescribedClassRow<CGameDebugFeel, CFeel, DescribeGameDebugFeel> kGameDebugFeelRow(
    "CGameDebugFeel", 25);

}  // namespace
