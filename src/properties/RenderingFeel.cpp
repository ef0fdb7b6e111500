/*
 * Describes the rendering options to the property system and sets up their initial state. The
 * describe function appends one descriptor per option to the class's schema, and the row at the
 * end registers it so that BuildAllPropertySchemas can fill that schema at start-up. After that
 * the options are found, read and written by name through the schema. UpdateProperties then
 * corrects the one value that has a lower limit, so it has to run after a read.
 */
#include "properties/RenderingFeel.h"

#include "properties/DescribedClassRow.h"

#include <cstdio>

namespace {

// A name's position is the number held in the member, so reordering a list changes what a stored
// number means: the default Texture_filtering of 1 is "Bilinear". The closing null marks the end,
// because the field is given a pointer and no count.
const char* const kTextureFilterings[] = {"Nearest", "Bilinear", "Trilinear", nullptr};
// Entry n from 1 to 9 stands for a size of 2048 >> n: 1 gives 1024, 3 gives 256 and 9 gives 4.
const char* const kTextureDegradations[] = {"No degradation", "1024x1024", "512x512", "256x256",
                                            "128x128", "64x64", "32x32", "16x16", "8x8", "4x4",
                                            nullptr};
// Shared by two fields with different defaults: keyframes start at 2, "Spline", and animations at
// 1, "Linear".
const char* const kInterpolations[] = {"Constant", "Linear", "Spline", nullptr};
const char* const kShadowKinds[] = {"No shadow", "Texture", "Projected", "Shadow volumes", nullptr};

}  // namespace

CRenderingFeel::CRenderingFeel() : CFeel(FEEL_STANDARD_FILE, "Rendering") {
  // The array has no initializer in the class, so it gets its text here; sizeof limits that to 100
  // characters and the terminating zero.
  std::snprintf(Game_screen_properties, sizeof Game_screen_properties, "%s",
                "640x480, 32bits, 75Hz");
}

// Works on the value already in the member: 0.25 or -3 becomes 1, while the default of 2 stays.
// ReadFields does not call it, so the caller must.
void CRenderingFeel::UpdateProperties() {
  if (Terrain_vertices_size < 1) Terrain_vertices_size = 1;
}

// The order of the calls is the order of the list, and so of the search and the written lines. The
// quoted string is the key used in the text; renaming a member leaves it unchanged, and changing
// it makes lines with the old key name no field.
void DescribeRenderingFeel(CSchemaBuilder<CRenderingFeel>& fields) {
  using R = CRenderingFeel;
  // A section header has no member behind it; it takes a place in the list ahead of the fields
  // that follow.
  fields.Section("Havok");
  fields.Vector4<&R::Havok_map_fill_static_color>("Havok_map_fill_static_color");
  fields.Vector4<&R::Havok_map_line_static_color>("Havok_map_line_static_color");
  fields.Vector4<&R::Havok_map_fill_dynamic_color>("Havok_map_fill_dynamic_color");
  fields.Vector4<&R::Havok_map_line_dynamic_color>("Havok_map_line_dynamic_color");
  fields.Section("Miscellaneous");
  fields.Int<&R::Degrade_to_wireframe_if_fps_is_less_than>(
      "Degrade_to_wireframe_if_fps_is_less_than");
  fields.Bool<&R::Gameview_glasses_support>("Gameview_glasses_support");
  fields.Vector4<&R::Textured_view_background_color>("Textured_view_background_color");
  fields.Float<&R::Lightmapped_objects_threshold>("Lightmapped_objects_threshold");
  fields.Vector4<&R::Sector_box_wireframe_color>("Sector_box_wireframe_color");
  fields.Vector4<&R::Sector_box_fill_color>("Sector_box_fill_color");
  fields.Vector4<&R::Sector_box_selected_face_color>("Sector_box_selected_face_color");
  // The flag is stored in the descriptor. ReadFields does not test it, so an editor switch is
  // looked up like a plain field.
  fields.Bool<&R::Draw_compiled_sector_box>("Draw_compiled_sector_box", FIELD_EDITOR);
  fields.Bool<&R::Force_wireframe>("Force_wireframe");
  fields.Bool<&R::Display_hierarchies_in_wireframe>("Display_hierarchies_in_wireframe",
                                                    FIELD_EDITOR);
  fields.Bool<&R::Display_normals>("Display_normals", FIELD_EDITOR);
  fields.Section("Texturing");
  fields.Bool<&R::Use_BGRA_extension_if_available>("Use_BGRA_extension_if_available");
  fields.Bool<&R::Use_texture_compression_extension_if_available>(
      "Use_texture_compression_extension_if_available");
  // CheckChoiceRanges is not called here, so RangeChecked stays false for the Enum fields of this
  // class. Code that indexes a table with such a value cannot take its range for granted.
  fields.Enum<&R::Texture_filtering>("Texture_filtering", kTextureFilterings);
  fields.Enum<&R::Texture_degradation>("Texture_degradation", kTextureDegradations);
  fields.Int<&R::Object_texture_degradation_scale>("Object_texture_degradation_scale");
  fields.Int<&R::Lightmap_degradation_scale>("Lightmap_degradation_scale");
  fields.Int<&R::UI_texture_degradation_scale>("UI_texture_degradation_scale");
  fields.Bool<&R::Force_16bpp_lightmaps>("Force_16bpp_lightmaps");
  fields.Bool<&R::Force_16bpp_textures>("Force_16bpp_textures");
  fields.Bool<&R::Water_detail>("Water_detail");
  fields.Section("Terrain_rendering");
  fields.Bool<&R::Render_water>("Render_water");
  fields.Vector4<&R::Terrain_wireframe_color>("Terrain_wireframe_color");
  fields.Float<&R::Terrain_upper_height>("Terrain_upper_height");
  fields.Float<&R::Terrain_lower_height>("Terrain_lower_height");
  fields.Vector4<&R::Terrain_upper_wireframe_color>("Terrain_upper_wireframe_color");
  fields.Vector4<&R::Terrain_middle_wireframe_color>("Terrain_middle_wireframe_color");
  fields.Vector4<&R::Terrain_lower_wireframe_color>("Terrain_lower_wireframe_color");
  fields.Vector4<&R::Terrain_vertices_color>("Terrain_vertices_color");
  fields.Vector4<&R::Selected_terrain_vertices_color>("Selected_terrain_vertices_color");
  fields.Float<&R::Terrain_vertices_size>("Terrain_vertices_size");
  fields.Bool<&R::Render_clouds_shadow>("Render_clouds_shadow");
  fields.Section("NRA");
  fields.Bool<&R::Allow_terrain_shaders>("Allow_terrain_shaders");
  fields.Bool<&R::Detail_textures>("Detail_textures");
  fields.Float<&R::Detail_textures_distance>("Detail_textures_distance");
  fields.Float<&R::Detail_water_distance>("Detail_water_distance");
  fields.Float<&R::AGP_param_read>("AGP_param_read");
  fields.Float<&R::AGP_param_write>("AGP_param_write");
  fields.Float<&R::AGP_param_priority>("AGP_param_priority");
  fields.Section("Mesh_properties");
  fields.Enum<&R::Keyframe_interpolation>("Keyframe_interpolation", kInterpolations);
  fields.Enum<&R::Animation_interpolation>("Animation_interpolation", kInterpolations);
  fields.Float<&R::Animation_interpolation_time>("Animation_interpolation_time");
  fields.Bool<&R::Use_mesh_LOD>("Use_mesh_LOD");
  fields.Bool<&R::Progressive_meshing>("Progressive_meshing");
  fields.Bool<&R::Draw_hierarchical_bounding_boxes>("Draw_hierarchical_bounding_boxes");
  fields.Bool<&R::Draw_object_center>("Draw_object_center");
  fields.Bool<&R::Draw_all_subobjects_in_wireframe>("Draw_all_subobjects_in_wireframe");
  fields.Section("Grid_properties");
  fields.Bool<&R::Enable_grid>("Enable_grid", FIELD_EDITOR);
  fields.Bool<&R::Draw_tiled_bounding_box>("Draw_tiled_bounding_box");
  fields.Bool<&R::Snap_to_grid>("Snap_to_grid", FIELD_EDITOR);
  fields.Vector4<&R::Grid_size>("Grid_size", FIELD_EDITOR);
  fields.Vector4<&R::Grid_color>("Grid_color");
  fields.Section("Lighting");
  fields.Bool<&R::Use_default_light>("Use_default_light", FIELD_EDITOR);
  fields.Bool<&R::Dynamic_lighting>("Dynamic_lighting");
  fields.Int<&R::Max_lights_per_object>("Max_lights_per_object");
  fields.Int<&R::Max_specular_lights_per_object>("Max_specular_lights_per_object");
  fields.Float<&R::Specular_light_exponent>("Specular_light_exponent");
  fields.Enum<&R::Dynamic_shadows>("Dynamic_shadows", kShadowKinds);
  fields.Bool<&R::Objects_self_shadow>("Objects_self_shadow");
  fields.Vector4<&R::Shadow_color>("Shadow_color");
  fields.Vector4<&R::SV_shadow_color>("SV_shadow_color");
  // The field length follows from the array: char[101] gives 100, which keeps the last byte for
  // the terminating zero. No new section starts here, so this field and those below still stand
  // under "Lighting" in the list.
  fields.Chars<&R::Game_screen_properties>("Game_screen_properties", FIELD_EDITOR);
  fields.Bool<&R::Draw_action_spheres_for_selected_characters>(
      "Draw_action_spheres_for_selected_characters", FIELD_EDITOR);
  fields.Bool<&R::Draw_tile_forms_for_selected_characters>(
      "Draw_tile_forms_for_selected_characters", FIELD_EDITOR);
  fields.Bool<&R::Show_freespacemap_surface>("Show_freespacemap_surface", FIELD_EDITOR);
  fields.Bool<&R::Draw_walls_for_wallpaths>("Draw_walls_for_wallpaths", FIELD_EDITOR);
  fields.Bool<&R::Normalize_normals>("Normalize_normals");
}

namespace {

// This class's row in the table of described classes.
const CDescribedClassRow<CRenderingFeel, CFeel, DescribeRenderingFeel> kRenderingFeelRow(
    "CRenderingFeel", 15);

}  // namespace
