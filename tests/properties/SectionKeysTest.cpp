// The Game debug, Engine, Editor, User interface, Rendering and Current scene sections: their
// keys and defaults as the program writes them, the values derived after reading, the saved-game
// items of the scene section and the missing-file lists.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/ChunkFile.h"
#include "core/LittleEndian.h"
#include "platform/Platform.h"
#include "properties/EditFeel.h"
#include "properties/GameDebugFeel.h"
#include "properties/RenderingFeel.h"
#include "properties/SceneMainFeel.h"
#include "support/FeelSandbox.h"

namespace {

// The sections come from the sandbox. Keys are compared as the text a section writes, and
// saved-game items by way of a small chunk file that one transfer writes and another reads back.
class SectionKeysTest : public test_support::FeelSandbox {
 protected:
  // Writing and reading use the same path, so a test can inspect the bytes between the two
  // transfers and each write replaces what the last one left.
  std::string ChunkPath() const { return (Program() / "adds.chk").string(); }

  // The section's saved-game items inside an "ADDS" chunk, as the saved game holds them.
  void TransferScene(int mode) {
    // One Transfer call serves both directions and the mode decides which. A failed ASSERT here
    // leaves this helper only, not the test that called it, so the test goes on with whatever
    // state it has.
    CChunkFile file;
    ASSERT_TRUE(file.Open(mode, ChunkPath().c_str()));
    file.BeginChunk("ADDS");
    gSceneMainFeel->Transfer(file);
    file.EndChunk("ADDS");
    // The file has to be closed before a test reads its bytes or opens it again in the other mode.
    ASSERT_TRUE(file.Close());
  }

  // One string stands for all written keys of a section, so a single comparison covers names,
  // order and values. Plain floats are written with six decimals, so smaller differences between
  // two sections do not show.
  static std::string Keys(const CFeel& feel) {
    std::string text;
    feel.GetSchema()->WriteFields(&feel, text);
    return text;
  }
};

// Every key in schema order with its default, as a fresh section writes it. Flag-2 keys are
// written like the others; the editor's remembered view starts at zeros.
TEST_F(SectionKeysTest, DefaultsAreWrittenInSchemaOrder) {
  // Blanks at line ends count: a key with an empty text is written as its name and one blank, as
  // in "Selected_events ". An editor that strips trailing blanks would break the comparison.
  // "Name" leads each section because the parent's fields are written first. A key that is added,
  // moved or given a new default needs the same change here.
  const struct {
    const char* section;
    const char* text;
  } golden[] = {
      {"Game debug", R"(    Name Game debug
    Ask_before_switching 0
    Precache_effect3dvis 1
    Force_freelook 0
    Report_LUA_gc_stats 0
    Report_started_animations 0
    Report_loaded_animations 0
    Report_movement_params 0
    Report_movement_modes 0
    Report_action_modes 0
    Report_attack_results 0
    Report_spoken_text 0
    Report_lightmap_data 0
    Report_started_effects 0
    Report_efx3d_visualizations_loading 0
    Report_efx3d_rendering 0
    Report_pathfinding_information 0
    Report_pathfinding_information_2 0
    Report_missing_objects_in_dialogs 0
    Report_texture_loading 0
    Report_mesh_optimization 0
    Report_texture_degradation 0
    Report_mesh_memory_stats 0
    Report_loading_sounds 0
    Report_all_played_sounds 0
    Report_played_sound_blocks_from_animations 0
    Report_played_sounds_in_sound_blocks_from_animations 0
    Report_progress_scheme_blocks_and_comments 0
    Report_dialog_actions 0
    Report_generated_events 0
    Selected_events 
    Report_LUA_validation 0
    Display_paths 0
    Display_paths_marks 0
    Display_marks 0
    Display_marks_map 0
    Display_tile_forms 0
    Display_LOS 0
    Display_LOS_state 0
    Display_LOS_boxes 0
    Display_terrain_bounding_boxes 0
    Display_character_spheres 0
    Display_statistics 0
    Display_dialog_flags 0
    Display_pathfinding_info 0
    Display_pathfinding_stats 0
    Display_bounding_boxes 0
    Display_dynamic_lights 0
    Display_PC_info 0
    Display_scene_name 0
    Display_animated_objects 0
    Display_lipsync_lines 0
    Visible_statistics 000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000
    Display_precise_manual_targetter 0
    Display_precise_areamap_surface 0
    Display_description 0
    Display_sfx_bounding_boxes 0
    Display_Null_render_names 1
    Display_lights 0
    Path_smoothing 1
    Use_uncompressed_savegame_format 0
    Missing_textures_file c:\temp\Missing_textures.txt
    Missing_templates_file c:\temp\Missing_templates.txt
    Missing_sounds_file c:\temp\Missing_sounds.txt
)"},
      {"Engine", R"(    Name Engine
    Use_SSE_extension 1
    Skeletal_normals_animation 1
    Save_bin_animations 1
    Force_loading_bin_animations 0
    LUA_gc_call_interval 0
    Show_console_automatically 1
    Save_console_to_file 1
    Unsafe_but_fast_console_saving 0
    Save_each_console_in_a_separate_file 0
    Show_red_errors_in_annoying_message_boxes 0
    Disable_textures 0
    Textures_memory_buffer_in_MB 128
    Console_X_coordinate -1.000000
    Console_Y_coordinate -1.000000
    Console_width -1.000000
    Console_height -1.000000
)"},
      {"Editor", R"(    Name Editor
    Snap_to_ground 1
    Grid_size 5 5 5 1
    SectorBox_grid_size 0.5 0.5 0.5 1
    Default_selection_behaviour 0
    Unselect_before_adding_new_object 1
    Select_created_object 1
    Show_properties_window_when_creating_object 0
    Rotation_angle_step 5.000000
    Autosave 1
    Autosave_frequency 120.000000
    Show_tips_at_startup 1
    Snap_textures 1
    Use_only_selected_lights 0
    Terrain_horizontal_random_shift_strength 1.000000
    Drag_brush_size 15
    Drag_brush_power 16.000000
    Report_loaded_files 0
    Tips_filepos 0
    Tips_stored_time 
    SAVE_load_slot_1 
    SAVE_load_slot_2 
    SAVE_load_slot_3 
    SAVE_load_slot_4 
    Template_shortcut_1 
    Template_shortcut_2 
    Template_shortcut_3 
    Template_shortcut_4 
    Template_shortcut_5 
    Template_shortcut_6 
    Template_shortcut_7 
    Template_shortcut_8 
    Template_shortcut_9 
)"},
      {"User interface", R"(    Name User interface
    Commercial_screen_params 
    Commercial_screen_music 
    Commercial_screen_loop_music 
    Min_display_time 0.000000
)"},
      {"Rendering", R"(    Name Rendering
    Havok_map_fill_static_color 0 0 1 1
    Havok_map_line_static_color 0 0.5 1 1
    Havok_map_fill_dynamic_color 0 1 0 1
    Havok_map_line_dynamic_color 0.5 1 0 1
    Degrade_to_wireframe_if_fps_is_less_than 30
    Gameview_glasses_support 0
    Textured_view_background_color 0.2000000029802322 0.2000000029802322 0.2000000029802322 1
    Lightmapped_objects_threshold 1.000000
    Sector_box_wireframe_color 0.699999988079071 0.699999988079071 1 1
    Sector_box_fill_color 0.5 0.300000011920929 0.300000011920929 0.2000000029802322
    Sector_box_selected_face_color 0.5 1 0.5 0.800000011920929
    Draw_compiled_sector_box 0
    Force_wireframe 0
    Display_hierarchies_in_wireframe 0
    Display_normals 0
    Use_BGRA_extension_if_available 0
    Use_texture_compression_extension_if_available 1
    Texture_filtering 1
    Texture_degradation 0
    Object_texture_degradation_scale 1
    Lightmap_degradation_scale 1
    UI_texture_degradation_scale 1
    Force_16bpp_lightmaps 0
    Force_16bpp_textures 0
    Water_detail 1
    Render_water 1
    Terrain_wireframe_color 0.800000011920929 0.800000011920929 0.8999999761581421 1
    Terrain_upper_height 300.000000
    Terrain_lower_height -200.000000
    Terrain_upper_wireframe_color 0.699999988079071 0 0 1
    Terrain_middle_wireframe_color 0.800000011920929 0.800000011920929 0 1
    Terrain_lower_wireframe_color 0.2000000029802322 0.4000000059604645 0.2000000029802322 1
    Terrain_vertices_color 1 0 0 1
    Selected_terrain_vertices_color 1 1 1 1
    Terrain_vertices_size 2.000000
    Render_clouds_shadow 1
    Allow_terrain_shaders 1
    Detail_textures 1
    Detail_textures_distance 150.000000
    Detail_water_distance 300.000000
    AGP_param_read 0.000000
    AGP_param_write 0.200000
    AGP_param_priority 0.500000
    Keyframe_interpolation 2
    Animation_interpolation 1
    Animation_interpolation_time 0.200000
    Use_mesh_LOD 1
    Progressive_meshing 0
    Draw_hierarchical_bounding_boxes 0
    Draw_object_center 0
    Draw_all_subobjects_in_wireframe 0
    Enable_grid 1
    Draw_tiled_bounding_box 0
    Snap_to_grid 1
    Grid_size 5 5 5 1
    Grid_color 0.300000011920929 0.300000011920929 0.300000011920929 1
    Use_default_light 0
    Dynamic_lighting 1
    Max_lights_per_object 0
    Max_specular_lights_per_object 1
    Specular_light_exponent 32.000000
    Dynamic_shadows 1
    Objects_self_shadow 0
    Shadow_color 0 0 0 0.5
    SV_shadow_color 0 0 0 0.25
    Game_screen_properties 640x480, 32bits, 75Hz
    Draw_action_spheres_for_selected_characters 0
    Draw_tile_forms_for_selected_characters 0
    Show_freespacemap_surface 0
    Draw_walls_for_wallpaths 1
    Normalize_normals 1
)"},
      {"Current scene", R"(    Name Current scene
    Terrain_angle_detection 0
    Water_level_detection 0
    In_game_mesh_wireframe_color 0 1 1 1
    In_game_terrain_wireframe_color 0 0.5 1 1
    Water_damage 1
    Fire_time 1000.000000
    Fire_strength 500.000000
    Scene_ambient_color 0.2000000029802322 0.2000000029802322 0.2000000029802322 1
    Game_ambient_color 0.2000000029802322 0.2000000029802322 0.2000000029802322 1
    Fog_mode 0
    Fog_color 0 0 0 1
    Linear_fog_start 10.000000
    Linear_fog_end 500.000000
    Visibility_end 500.000000
    Aiming_limit 1000.000000
    Exponential_fog_density 0.000400
    Initial_X_position_on_Schematic_View 0.000000
    Initial_Y_position_on_Schematic_View 0.000000
    Visible_terrain_size 1
    Terrain_LOD_distance_Q0 160.000000
    Terrain_LOD_distance_Q1 320.000000
    Terrain_LOD_distance_Q2 480.000000
    Water_pass2_texture sfx/water_spec1.tga
    Water_alpha_scale 5.000000
    Water_alpha_bias 64.000000
    Water_animation_speed 1.000000
    Water_amplitude 1.000000
    Wave_x_period 1.000000
    Wave_z_period 1.000000
    Water_fog_mode 2
    Water_fog_color 0.1171879991889 0.2890619933605194 0.28125 0
    Linear_water_fog_start 10.000000
    Linear_water_fog_end 250.000000
    Exponential_water_fog_density 0.030000
    Water_squeeze_freq 5.000000
    Water_squeeze_ampl_perc 5.000000
    Render_clouds_shadow 0
    Clouds_shadow_texture 
    Clouds_shadow_texture_tiling 1.000000
    Clouds_shadow_u_drift 0.000000
    Clouds_shadow_v_drift 0.000000
    Render_sky 0
    Sky_shader_name 
    Fog_start 8.000000
    Fog_end 1.500000
    Segments 20
    Eye_radius 30.000000
    Dome_radius 31.000000
    Sky0_texture 
    Sky0_texture_tiling 1.000000
    Sky0_u_drift 0.000000
    Sky0_v_drift 0.000000
    Sky1_texture 
    Sky1_texture_tiling 1.000000
    Sky1_u_drift 0.000000
    Sky1_v_drift 0.000000
    SAVE_maximized_viewport 0
    SAVE_central_point_X 0.000000
    SAVE_central_point_Y 0.000000
    SAVE_visibleRolledView 0
    SAVE_left_docking_window_size 0
    SAVE_rolledViewsVisible 1
    FPP_camera_initial_position 4000 0 4000 1
    FPP_camera_initial_rotation -35 75 0 1
    TPP_camera_initial_position 4000 0 4000 1
    TPP_camera_initial_rotation -35 75 0 1
    TPP_camera_initial_zoom 30.000000
    Lightmap_shadowing 1
    Lightmap_terrain_shadowing 0
    Identyfikator_nazwy_levelu 
)"}
  };
  for (const auto& expected : golden) {
    const CFeel* feel = gFeelManager->FindByName(expected.section);
    // Stops the test, since the next line dereferences the pointer.
    ASSERT_NE(feel, nullptr) << expected.section;
    EXPECT_EQ(Keys(*feel), expected.text) << expected.section;
  }
  // The text above is a long row of zeros in which one too many or too few is hard to see, so its
  // length is stated as a number.
  EXPECT_EQ(std::strlen(gGameDebugFeel->Visible_statistics), 99u);
}

TEST_F(SectionKeysTest, ValuesDerivedAfterReading) {
  Load("Name Rendering\n Terrain_vertices_size 0.5\nend-variables\n"
       "Name Game debug\n Selected_events OnHit onDeath_2 x\nend-variables\n");
  // Sizes below 1 are raised to 1 after reading: 0.5 becomes 1, while the 3 loaded further down
  // stays 3.
  EXPECT_EQ(gRenderingFeel->Terrain_vertices_size, 1.0f);
  // The names are put in upper case; digits, underscores and the blanks between names stay as they
  // are.
  EXPECT_STREQ(gGameDebugFeel->Selected_events, "ONHIT ONDEATH_2 X");
  Load("Name Rendering\n Terrain_vertices_size 3\nend-variables\n");
  EXPECT_EQ(gRenderingFeel->Terrain_vertices_size, 3.0f);

  // Each pair is a stored setting and the selection mode it gives. Settings 0 to 3 map to 4, 1, 2
  // and 17; values just outside on both sides, -1 and 4, and the distant 7 give -1.
  const int modes[][2] = {{0, 4}, {1, 1}, {2, 2}, {3, 17}, {7, -1}, {-1, -1}, {4, -1}};
  for (const auto& mode : modes) {
    // Set directly with no load in between, so the mode has to be worked out at the call and not
    // remembered from reading.
    gEditFeel->Default_selection_behaviour = mode[0];
    EXPECT_EQ(gEditFeel->GetSelectionMode(), mode[1]) << mode[0];
  }
}

// A section whose every saved-game key differs from its default.
void SetSavedKeys(CSceneMainFeel& s) {
  // One line for each of the 38 items that the round trip expects. A key newly added to saved
  // games needs a line here, or a transfer that loses it would still pass.
  s.Terrain_angle_detection = 1;
  s.Scene_ambient_color = Vector(0.1f, 0.2f, 0.3f, 0.4f);
  s.Game_ambient_color = Vector(0.5f, 0.6f, 0.7f, 0.8f);
  // Neither the default 0 nor the 2 used by the partial file below, so the tests can tell which of
  // the three a section ended up with.
  s.Fog_mode = 3;
  s.Fog_color = Vector(1, 0.5f, 0.25f, 0.125f);
  // From here the plain numbers run from 11 to 33 with no repeats, apart from a few small
  // settings, so two items that swap places on the way change the written text.
  s.Linear_fog_start = 11;
  s.Linear_fog_end = 12;
  s.Visibility_end = 13;
  s.Exponential_fog_density = 0.5f;
  // The two lightmap switches have opposite defaults, 1 here and 0 for the terrain, so differing
  // from the default means 0 for this one and 1 for the next.
  s.Lightmap_shadowing = 0;
  s.Lightmap_terrain_shadowing = 1;
  s.Visible_terrain_size = 7;
  s.Water_alpha_scale = 14;
  s.Water_alpha_bias = 15;
  s.Water_amplitude = 16;
  s.Water_animation_speed = 17;
  s.Wave_x_period = 18;
  s.Wave_z_period = 19;
  s.Render_clouds_shadow = 1;
  // The length matters below: 14 characters and the closing zero make the 15 bytes expected for
  // "Cstx". The two sky textures have 12 characters and give 13.
  std::strcpy(s.Clouds_shadow_texture, "sky\\clouds.tga");
  s.Clouds_shadow_texture_tiling = 20;
  s.Clouds_shadow_u_drift = 21;
  s.Clouds_shadow_v_drift = 22;
  s.Render_sky = 1;
  s.Fog_start = 23;
  s.Fog_end = 24;
  s.Segments = 25;
  s.Eye_radius = 26;
  s.Dome_radius = 27;
  std::strcpy(s.Sky0_texture, "sky\\dawn.tga");
  s.Sky0_texture_tiling = 28;
  s.Sky0_u_drift = 29;
  s.Sky0_v_drift = 30;
  std::strcpy(s.Sky1_texture, "sky\\dusk.tga");
  s.Sky1_texture_tiling = 31;
  s.Sky1_u_drift = 32;
  s.Sky1_v_drift = 33;
  // Fifteen characters, stored as 16 bytes with the closing zero.
  s.Identyfikator_nazwy_levelu = "LEVEL_RIVERSIDE";
}

TEST_F(SectionKeysTest, TransferRoundTripsTheSavedGameItemsInOrder) {
  SetSavedKeys(*gSceneMainFeel);
  gSceneMainFeel->Water_level_detection = 1;  // a key saved games do not carry
  TransferScene(CChunkFile::MODE_WRITE);

  // The items follow each other in the table's order, each with its size.
  const std::string bytes = ReadFile(ChunkPath());
  // Numbers take 4 bytes, colors 16 for their four floats, and a text that is not empty its length
  // plus the closing zero. Changing a text in SetSavedKeys changes its size here.
  const struct {
    const char* tag;
    uint32_t size;
  } items[] = {
      {"TADe", 4},  {"Ambi", 16}, {"Gamb", 16}, {"F-Md", 4},  {"F-co", 16}, {"F-lS", 4},
      {"F-lE", 4},  {"F-vE", 4},  {"F-eF", 4},  {"L-sh", 4},  {"L-ts", 4},  {"VTS ", 4},
      {"W-as", 4},  {"M-ab", 4},  {"M-am", 4},  {"M-As", 4},  {"M-Xp", 4},  {"M-Yp", 4},
      {"Cren", 4},  {"Cstx", 15}, {"Cstt", 4},  {"Csud", 4},  {"Csvd", 4},  {"Sren", 4},
      {"FoSt", 4},  {"FoEn", 4},  {"Segm", 4},  {"EyeR", 4},  {"DomR", 4},  {"S0tx", 13},
      {"S0tt", 4},  {"S0ud", 4},  {"S0vd", 4},  {"S1tx", 13}, {"S1tt", 4},  {"S1ud", 4},
      {"S1vd", 4},  {"INLe", 16},
  };
  ASSERT_GE(bytes.size(), 8u);
  EXPECT_EQ(bytes.substr(0, 4), "ADDS");
  // The chunk's own header, a four-byte tag and a four-byte size, comes before the first item.
  size_t at = 8;
  for (const auto& item : items) {
    // Makes sure the item's eight header bytes exist before the tag and size are read from them.
    ASSERT_LE(at + 8, bytes.size()) << item.tag;
    EXPECT_EQ(bytes.substr(at, 4), item.tag);
    // The size follows the tag, lowest byte first.
    const uint32_t size = LoadU32(reinterpret_cast<const uint8_t*>(bytes.data()) + at + 4);
    EXPECT_EQ(size, item.size) << item.tag;
    // Moves on by the size found in the file, not the expected one, so after a wrong size the walk
    // still follows the item boundaries the file itself states.
    at += 8 + size;
  }
  // Ending exactly at the last byte shows that no item follows the table's last one. For these
  // values that is 541 bytes: 8 for the chunk header, 304 for 38 item headers and 229 of data.
  EXPECT_EQ(at, bytes.size());
  // Offset 28 is the chunk header's 8 bytes, the first item's 8 and 4, and the 8 of Ambi's header.
  // The float 0.1f is 0x3DCCCCCD, stored lowest byte first.
  EXPECT_EQ(bytes.substr(28, 4), std::string("\xcd\xcc\xcc\x3d", 4));  // Ambi's x, 0.1f

  // Puts the defaults back before reading. Without this the section would still hold the values
  // just written, and the comparison would pass even if nothing were read.
  FreshSections();
  TransferScene(CChunkFile::MODE_READ);
  CSceneMainFeel expected;
  SetSavedKeys(expected);
  // The text also holds the keys that saved games do not carry, so these must have stayed at their
  // defaults during the read.
  EXPECT_EQ(Keys(*gSceneMainFeel), Keys(expected));
  EXPECT_EQ(gSceneMainFeel->Water_level_detection, 0);
}

TEST_F(SectionKeysTest, TransferKeepsKeysTheFileLacks) {
  // A saved game holding only an empty level name and the fog mode.
  CChunkFile file;
  ASSERT_TRUE(file.Open(CChunkFile::MODE_WRITE, ChunkPath().c_str()));
  // Items are passed by address because the same calls fill the variable when a file is read.
  int32_t fogMode = 2;
  // A null text is written as an item of size zero, which differs from leaving the item out.
  char* noText = nullptr;
  file.BeginChunk("ADDS").ItemI32("F-Md", &fogMode).ItemOwnedString("INLe", &noText);
  file.EndChunk("ADDS");
  ASSERT_TRUE(file.Close());

  // All saved keys start away from their defaults, so a read that reset a key the file does not
  // name would show in the comparison.
  SetSavedKeys(*gSceneMainFeel);
  TransferScene(CChunkFile::MODE_READ);
  EXPECT_EQ(gSceneMainFeel->Fog_mode, 2);
  // An item that is present but empty clears the name, while the texts without an item, such as
  // the sky textures, keep theirs.
  EXPECT_EQ(gSceneMainFeel->Identyfikator_nazwy_levelu, "");
  CSceneMainFeel expected;
  SetSavedKeys(expected);
  // Only the two keys the file holds are changed; the rest of the expected section keeps what
  // SetSavedKeys gave it.
  expected.Fog_mode = 2;
  expected.Identyfikator_nazwy_levelu.clear();
  EXPECT_EQ(Keys(*gSceneMainFeel), Keys(expected));

  // An empty level name is saved as an empty item.
  TransferScene(CChunkFile::MODE_WRITE);
  const std::string bytes = ReadFile(ChunkPath());
  // The level name is the last item, so the file ends with its tag and a size of zero, with no
  // closing zero stored. The length 8 is given because the literal contains zero bytes, at which a
  // plain string would end.
  EXPECT_EQ(bytes.substr(bytes.size() - 8), std::string("INLe\0\0\0\0", 8));
}

TEST_F(SectionKeysTest, MissingFileListsGoIntoTheUserFolder) {
  // File names are appended without a separator, so the folder has to end in one.
  const std::string home = Sys_GetUserFolder();
  // An older list is put in place first, so that the check further down can tell a fresh start
  // from appending.
  WriteFile(home + "Missing_textures.txt", "old names\n");
  // The setting's default names a folder on drive c:, but just the last part, the file name, is
  // used. The relative path with a forward slash below is cut in the same way.
  std::FILE* list = OpenMissingFilesList(gGameDebugFeel->Missing_textures_file);
  ASSERT_NE(list, nullptr);
  std::fputs("walls.tga\n", list);
  // Closing flushes the line to disk; before that the read below could miss it.
  std::fclose(list);
  EXPECT_EQ(ReadFile(home + "Missing_textures.txt"), "walls.tga\n");  // truncated at open

  list = OpenMissingFilesList("sounds/missing.txt");
  ASSERT_NE(list, nullptr);
  std::fclose(list);
  EXPECT_TRUE(std::filesystem::exists(home + "missing.txt"));

  // Nothing usable is left of these once the folder is cut off: no text at all, a step to the
  // parent folder, a path ending in its separator, and a bare drive. The result is null, which a
  // caller has to check before writing.
  for (const char* refused : {"", "c:\\temp\\..", "lists\\", "d:"}) {
    EXPECT_EQ(OpenMissingFilesList(refused), nullptr) << refused;
  }
  EXPECT_EQ(OpenMissingFilesList(nullptr), nullptr);
}

}  // namespace
