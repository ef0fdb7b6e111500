// The "Current scene" section: the settings of one scene (path-finder detection, water damage,
// ambient light, fog, visibility and terrain detail, water and underwater rendering, cloud
// shadows, the sky dome, the editor's remembered view and camera starts, lightmap shadowing, the
// level's name key). Scene files carry it as a settings block; saved games carry part of it as
// chunk items (Transfer). Nothing resets it between scenes: a scene without the block keeps the
// previous scene's values.
#pragma once

#include <string>

#include "properties/Feel.h"
#include "world/math/MathTypes.h"

class CChunkFile;

class CSceneMainFeel : public CFeel {
  ITEM_CLASS(CSceneMainFeel)
  CSceneMainFeel();

  // Writes or reads, as the file's mode is, the saved game's items of the section, always in the
  // same order. An item the file lacks leaves its key as it was; UpdateProperties is not run.
  virtual void Transfer(CChunkFile& file);

  // The section's values reach the water and the textures, which lie above this floor: the
  // application hands down the function that passes them on.
  void UpdateProperties() override {
    if (UpdateHook) UpdateHook(*this);
  }
  static inline void (*UpdateHook)(CSceneMainFeel& section) = nullptr;

  int32_t Terrain_angle_detection = 0;
  int32_t Water_level_detection = 0;
  Vector In_game_mesh_wireframe_color{0, 1, 1, 1};
  Vector In_game_terrain_wireframe_color{0, 0.5f, 1, 1};
  int32_t Water_damage = 1;  // 0 none, 1 drowning, 2 fire
  float Fire_time = 1000;
  float Fire_strength = 500;
  Vector Scene_ambient_color{0.2f, 0.2f, 0.2f, 1};
  Vector Game_ambient_color{0.2f, 0.2f, 0.2f, 1};
  int32_t Fog_mode = 0;  // 0 none, 1 linear, 2 exponential, 3 exponential squared
  Vector Fog_color{0, 0, 0, 1};
  float Linear_fog_start = 10;
  float Linear_fog_end = 500;
  float Visibility_end = 500;
  float Aiming_limit = 1000;
  float Exponential_fog_density = 0.0004f;
  float Initial_X_position_on_Schematic_View = 0;
  float Initial_Y_position_on_Schematic_View = 0;
  int32_t Visible_terrain_size = 1;
  float Terrain_LOD_distance_Q0 = 160;
  float Terrain_LOD_distance_Q1 = 320;
  float Terrain_LOD_distance_Q2 = 480;
  // Text fields of 260.
  char Water_pass2_texture[261];  // the water's second-pass texture
  float Water_alpha_scale = 5;
  float Water_alpha_bias = 64;
  float Water_animation_speed = 1;
  float Water_amplitude = 1;
  float Wave_x_period = 1;
  float Wave_z_period = 1;
  int32_t Water_fog_mode = 2;  // as Fog_mode
  Vector Water_fog_color{0.117188f, 0.289062f, 0.28125f, 0};
  float Linear_water_fog_start = 10;
  float Linear_water_fog_end = 250;
  float Exponential_water_fog_density = 0.03f;
  float Water_squeeze_freq = 5;
  float Water_squeeze_ampl_perc = 5;
  int32_t Render_clouds_shadow = 0;
  char Clouds_shadow_texture[261];
  float Clouds_shadow_texture_tiling = 1;
  float Clouds_shadow_u_drift = 0;
  float Clouds_shadow_v_drift = 0;
  int32_t Render_sky = 0;
  char Sky_shader_name[261];
  float Fog_start = 8;
  float Fog_end = 1.5f;
  int32_t Segments = 20;
  float Eye_radius = 30;
  float Dome_radius = 31;
  char Sky0_texture[261];
  float Sky0_texture_tiling = 1;
  float Sky0_u_drift = 0;
  float Sky0_v_drift = 0;
  char Sky1_texture[261];
  float Sky1_texture_tiling = 1;
  float Sky1_u_drift = 0;
  float Sky1_v_drift = 0;
  // The editor's remembered view; a fresh section holds none, so zeros.
  int32_t SAVE_maximized_viewport = 0;
  float SAVE_central_point_X = 0;
  float SAVE_central_point_Y = 0;
  int32_t SAVE_visibleRolledView = 0;
  int32_t SAVE_left_docking_window_size = 0;
  int32_t SAVE_rolledViewsVisible = 1;
  Vector FPP_camera_initial_position{4000, 0, 4000, 1};
  Vector FPP_camera_initial_rotation{-35, 75, 0, 1};
  Vector TPP_camera_initial_position{4000, 0, 4000, 1};
  Vector TPP_camera_initial_rotation{-35, 75, 0, 1};
  float TPP_camera_initial_zoom = 30;
  int32_t Lightmap_shadowing = 1;
  int32_t Lightmap_terrain_shadowing = 0;
  std::string Identyfikator_nazwy_levelu;  // the text key naming the level
};

void DescribeSceneMainFeel(CSchemaBuilder<CSceneMainFeel>& fields);

extern CSceneMainFeel* gSceneMainFeel;
