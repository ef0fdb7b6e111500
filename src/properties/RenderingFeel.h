// The "Rendering" section: drawing options of the renderer, the terrain, meshes and the editor
// views (debug colours, texture options and degradation, terrain and water detail, interpolation
// and level of detail, the editor grid, lighting and shadows, editor drawing switches).
#pragma once

#include "properties/Feel.h"
#include "world/math/MathTypes.h"

class CRenderingFeel : public CFeel {
  ITEM_CLASS(CRenderingFeel)
  CRenderingFeel();
  // Raises Terrain_vertices_size to 1 when it was read smaller.
  void UpdateProperties() override;

  Vector Havok_map_fill_static_color{0, 0, 1, 1};
  Vector Havok_map_line_static_color{0, 0.5f, 1, 1};
  Vector Havok_map_fill_dynamic_color{0, 1, 0, 1};
  Vector Havok_map_line_dynamic_color{0.5f, 1, 0, 1};
  int32_t Degrade_to_wireframe_if_fps_is_less_than = 30;
  int32_t Gameview_glasses_support = 0;
  Vector Textured_view_background_color{0.2f, 0.2f, 0.2f, 1};
  float Lightmapped_objects_threshold = 1;
  Vector Sector_box_wireframe_color{0.7f, 0.7f, 1, 1};
  Vector Sector_box_fill_color{0.5f, 0.3f, 0.3f, 0.2f};
  Vector Sector_box_selected_face_color{0.5f, 1, 0.5f, 0.8f};
  int32_t Draw_compiled_sector_box = 0;
  int32_t Force_wireframe = 0;
  int32_t Display_hierarchies_in_wireframe = 0;
  int32_t Display_normals = 0;
  int32_t Use_BGRA_extension_if_available = 0;
  int32_t Use_texture_compression_extension_if_available = 1;
  int32_t Texture_filtering = 1;  // 0 nearest, 1 bilinear, 2 trilinear
  int32_t Texture_degradation = 0;  // 0 none, 1 to 9 the largest size: 1024 down to 4
  int32_t Object_texture_degradation_scale = 1;
  int32_t Lightmap_degradation_scale = 1;
  int32_t UI_texture_degradation_scale = 1;
  int32_t Force_16bpp_lightmaps = 0;
  int32_t Force_16bpp_textures = 0;
  int32_t Water_detail = 1;
  int32_t Render_water = 1;
  Vector Terrain_wireframe_color{0.8f, 0.8f, 0.9f, 1};
  float Terrain_upper_height = 300;
  float Terrain_lower_height = -200;
  Vector Terrain_upper_wireframe_color{0.7f, 0, 0, 1};
  Vector Terrain_middle_wireframe_color{0.8f, 0.8f, 0, 1};
  Vector Terrain_lower_wireframe_color{0.2f, 0.4f, 0.2f, 1};
  Vector Terrain_vertices_color{1, 0, 0, 1};
  Vector Selected_terrain_vertices_color{1, 1, 1, 1};
  float Terrain_vertices_size = 2;  // at least 1 once read
  int32_t Render_clouds_shadow = 1;
  int32_t Allow_terrain_shaders = 1;
  int32_t Detail_textures = 1;
  float Detail_textures_distance = 150;
  float Detail_water_distance = 300;
  // Handed to the fast video memory allocation at start.
  float AGP_param_read = 0;
  float AGP_param_write = 0.2f;
  float AGP_param_priority = 0.5f;
  // Interpolations: 0 constant, 1 linear, 2 spline.
  int32_t Keyframe_interpolation = 2;
  int32_t Animation_interpolation = 1;
  float Animation_interpolation_time = 0.2f;
  int32_t Use_mesh_LOD = 1;
  int32_t Progressive_meshing = 0;
  int32_t Draw_hierarchical_bounding_boxes = 0;
  int32_t Draw_object_center = 0;
  int32_t Draw_all_subobjects_in_wireframe = 0;
  int32_t Enable_grid = 1;
  int32_t Draw_tiled_bounding_box = 0;
  int32_t Snap_to_grid = 1;
  Vector Grid_size{5, 5, 5, 1};
  Vector Grid_color{0.3f, 0.3f, 0.3f, 1};
  int32_t Use_default_light = 0;
  int32_t Dynamic_lighting = 1;
  int32_t Max_lights_per_object = 0;
  int32_t Max_specular_lights_per_object = 1;
  float Specular_light_exponent = 32;
  int32_t Dynamic_shadows = 1;  // 0 none, 1 texture, 2 projected, 3 shadow volumes
  int32_t Objects_self_shadow = 0;
  Vector Shadow_color{0, 0, 0, 0.5f};
  Vector SV_shadow_color{0, 0, 0, 0.25f};
  char Game_screen_properties[101];  // text describing the display mode
  int32_t Draw_action_spheres_for_selected_characters = 0;
  int32_t Draw_tile_forms_for_selected_characters = 0;
  int32_t Show_freespacemap_surface = 0;
  int32_t Draw_walls_for_wallpaths = 1;
  int32_t Normalize_normals = 1;
};

void DescribeRenderingFeel(CSchemaBuilder<CRenderingFeel>& fields);

extern CRenderingFeel* gRenderingFeel;
